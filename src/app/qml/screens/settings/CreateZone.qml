// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import LumenoAvmesh

// The zone editor: adds (at most 8), renames and deletes zones in memory;
// Save writes them. Deleting a zone moves displays along with their zones,
// so Save writes the display list too. Closed without Save, the editor puts
// both lists back as stored: a zone list renumbered in memory beside a
// display list reloaded from the store would show the deleted zone's
// displays, and route them, under the next zone.
ColumnLayout {
    id: editor
    spacing: Theme.spacingLarge

    // The entry field's text as last typed.
    property string enteredName: ""

    function add() {
        if (entry.text.trim() === "") {
            entry.validationMessage = "Enter a Zone name"
            return
        }
        if (!SiteRules.canAddZone(ZoneNamesModel.count))
            Navigation.showAlert("Max Number of Zones is 8")
        else
            ZoneNamesModel.appendZone(enteredName) // announces nothing; the grid shows the new card
        entry.validationMessage = ""
        entry.clear()
    }

    Component.onCompleted: {
        ZoneNamesModel.getZoneInfo()
        DisplayInfoModel.getDisplayInfo()
    }
    // Every announced change of the zone list (a rename, a delete, the end
    // of a load) empties the entry field; the entered name stays.
    Connections {
        target: ZoneNamesModel
        function onChanged() { entry.clear() }
    }

    Label {
        textFormat: Text.PlainText
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: Theme.spacing
        text: "Create Zones"
        font.pixelSize: Theme.fontTitle
        font.bold: true
        color: Theme.brand
    }

    CatalogEntryField {
        id: entry
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: editor.Window.width / 2
        hint: "Enter Name of Zone/Group"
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
        model: ZoneNamesModel
        delegate: Item {
            id: cell
            required property int zoneID
            required property string zoneName
            width: grid.cellWidth
            height: grid.cellHeight
            CardZone {
                anchors.fill: parent
                anchors.margins: 4
                zoneID: cell.zoneID
                zoneName: cell.zoneName
            }
        }
    }

    CatalogSave {
        Layout.alignment: Qt.AlignHCenter
        saveTask: () => CatalogSaves.saveZones()
        savedText: () => CatalogSaves.savedText(ZoneNamesModel.count, "zone", "zones")
        reload: () => {
            ZoneNamesModel.getZoneInfo()
            DisplayInfoModel.getDisplayInfo()
        }
        revision: ZoneNamesModel.revision + DisplayInfoModel.revision
        readError: ZoneNamesModel.readError !== "" && DisplayInfoModel.readError !== ""
                   ? ZoneNamesModel.readError + "\n" + DisplayInfoModel.readError
                   : ZoneNamesModel.readError + DisplayInfoModel.readError
    }
}
