// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import LumenoAvmesh

// The foot of a catalog editor: a line saying what the last Save stored, or
// why the setup cannot be or was not saved, then Cancel and Save. Save
// waits for the writes and the editor stays open either way, so the next
// list can be set up without the menu; when the writes failed the edits
// stay in memory for another try. Cancel puts the lists back as stored and
// closes the editor, as closing it any other way does.
ColumnLayout {
    id: foot
    objectName: "catalogSave"
    spacing: Theme.spacing

    // A function that starts the editor's writes and returns a task that
    // resolves to an empty text, or the sentence saying why nothing was saved.
    property var saveTask
    // A function giving what a Save that worked says ("Saved: 4 zones.").
    property var savedText
    // A function that loads the editor's lists again from the store.
    property var reload
    // Goes up at every change of the editor's lists: the models' revisions.
    property int revision: 0
    // The sentences of the editor's lists that cannot be read (empty when all can).
    property string readError: ""
    // Why the last Save did not save; empty until a Save fails.
    property string failure: ""
    // What the last Save stored; shown until the lists change again.
    property string savedNote: ""
    property bool saving: false
    // The revision the store holds; -1 until a Save worked.
    property int savedRevision: -1
    readonly property bool unsaved: revision !== savedRevision
    // Set by Cancel, which has reloaded already.
    property bool dropped: false

    signal saved()

    function save() {
        if (saving)
            return
        saving = true
        const startWrites = saveTask
        startWrites().then(function (reason) {
            if (!foot)
                return // the editor closed meanwhile
            foot.saving = false
            foot.failure = reason
            if (reason === "") {
                foot.savedRevision = foot.revision
                const describe = foot.savedText
                foot.savedNote = describe()
                foot.saved()
            }
        })
    }

    function cancel() {
        const load = reload
        load()
        dropped = true
        Navigation.closeAll()
    }

    // Closed any way but Cancel with changes not saved: the screens must not
    // go on showing lists the store does not hold.
    Component.onDestruction: {
        if (!dropped && revision !== savedRevision) {
            const load = reload
            load()
        }
    }

    Label {
        textFormat: Text.PlainText
        objectName: "saveStatus"
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: foot.Window.width / 2
        readonly property bool showsSaved: foot.failure === "" && foot.readError === "" && !foot.unsaved
        visible: text !== ""
        text: foot.failure !== "" ? foot.failure : foot.readError !== "" ? foot.readError
              : showsSaved ? foot.savedNote : ""
        color: showsSaved ? Theme.brand : Theme.error
        font.pixelSize: Theme.fontButton
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
    }

    RowLayout {
        Layout.alignment: Qt.AlignHCenter
        Layout.bottomMargin: Theme.spacing
        spacing: Theme.spacingWide

        SetupButton {
            objectName: "cancelEditsButton"
            iconName: "close"
            label: "Cancel"
            onClicked: foot.cancel()
        }
        SetupButton {
            objectName: "saveButton"
            raised: true
            iconName: "save"
            label: "Save"
            onClicked: foot.save()
        }
    }
}
