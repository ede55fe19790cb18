// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import LumenoAvmesh

// The foot of a catalog editor: a line saying why the setup cannot be or was
// not saved, and the Save button. Save waits for the writes: when they
// worked every sheet closes; when not, the sheet stays with the reason and
// the edits stay in memory for another try.
ColumnLayout {
    id: foot
    spacing: Theme.spacing

    // A function that starts the editor's writes and returns a task that
    // resolves to an empty text, or the sentence saying why nothing was saved.
    property var saveTask
    // The sentences of the editor's lists that cannot be read (empty when all can).
    property string readError: ""
    // Why the last Save did not save; empty until a Save fails.
    property string failure: ""
    property bool saving: false

    signal saved()

    function save() {
        if (saving)
            return
        saving = true
        const startWrites = saveTask
        startWrites().then(function (reason) {
            foot.saving = false
            foot.failure = reason
            if (reason === "") {
                foot.saved()
                Navigation.closeAll()
            }
        })
    }

    Label {
        textFormat: Text.PlainText
        objectName: "saveStatus"
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: foot.Window.width / 2
        visible: text !== ""
        text: foot.failure !== "" ? foot.failure : foot.readError
        color: Theme.error
        font.pixelSize: Theme.fontButton
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
    }

    SetupButton {
        objectName: "saveButton"
        Layout.alignment: Qt.AlignHCenter
        Layout.bottomMargin: Theme.spacing
        raised: true
        iconName: "save"
        label: "Save"
        onClicked: foot.save()
    }
}
