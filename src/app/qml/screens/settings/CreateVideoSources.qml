// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import LumenoAvmesh

// The video source editor: adds (up to the stored transmitter count),
// renames and deletes video sources in memory; Save writes them.
ColumnLayout {
    id: editor
    spacing: Theme.spacingLarge

    // The entry field's text as last typed.
    property string enteredName: ""
    // The stored transmitter count (read again when the editor opens); 0
    // until then or when never stored.
    readonly property int txCount: SiteRules.txCount

    function add() {
        if (entry.text.trim() === "") {
            entry.validationMessage = "Enter Video Source "
            return
        }
        if (SiteRules.canAddSource(SourceNamesModel.count))
            SourceNamesModel.appendSource(enteredName) // announces nothing; the grid shows the new card
        else
            Navigation.showAlert("Max Number of VideoInputs is " + txCount)
        entry.validationMessage = ""
        entry.clear()
    }

    Component.onCompleted: {
        SourceNamesModel.getSourceInfo()
        SceneNamesModel.getSceneInfo()
        SiteRules.refresh()
    }
    // The count has been read, or the source list announced a change (a
    // rename, a delete, the end of a load): the entry field starts empty
    // again; the entered name stays.
    Connections {
        target: SiteRules
        function onChanged() { entry.clear() }
    }
    Connections {
        target: SourceNamesModel
        function onChanged() { entry.clear() }
    }

    Label {
        textFormat: Text.PlainText
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: Theme.spacing
        text: "Add Video Inputs"
        font.pixelSize: Theme.fontTitle
        font.bold: true
        color: Theme.brand
    }

    CatalogEntryField {
        id: entry
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: editor.Window.width / 2
        hint: "Enter Video Source Name"
        addButtonSize: Theme.minimumControl
        onTextEdited: text => editor.enteredName = text
        onAddClicked: editor.add()
    }

    CatalogCardGrid {
        id: grid
        objectName: "cardGrid"
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: width
        Layout.preferredHeight: height
        model: SourceNamesModel
        delegate: Item {
            id: cell
            required property int sourceID
            required property string sourceName
            width: grid.cellWidth
            height: grid.cellHeight
            CardVideoSource {
                anchors.fill: parent
                anchors.margins: 4
                sourceID: cell.sourceID
                sourceName: cell.sourceName
            }
        }
    }

    // What Save takes out of the scenes with the deleted cards.
    Label {
        textFormat: Text.PlainText
        objectName: "sceneEntriesGoing"
        Layout.alignment: Qt.AlignHCenter
        readonly property int going: SceneNamesModel.entriesWithoutSource
        visible: going > 0
        text: (going === 1 ? "1 scene entry goes" : going + " scene entries go") + " with the deleted video sources on Save."
        color: Theme.textMuted
        font.pixelSize: Theme.fontButton
    }

    CatalogSave {
        Layout.alignment: Qt.AlignHCenter
        saveTask: () => CatalogSaves.saveSources()
        savedText: () => CatalogSaves.savedText(SourceNamesModel.count, "video source", "video sources")
        reload: () => SourceNamesModel.getSourceInfo()
        revision: SourceNamesModel.revision
        readError: SourceNamesModel.readError
    }
}
