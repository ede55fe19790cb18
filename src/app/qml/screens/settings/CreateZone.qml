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
    spacing: 16

    // The entry field's text as last typed.
    property string enteredName: ""
    // The zone list as of the last redraw.
    property var zones: []

    // The entry field starts empty at every redraw; the entered name stays.
    function redraw() {
        zones = ZoneNamesModel.zones
        entry.clear()
    }

    function add() {
        if (entry.text === "") {
            entry.validationMessage = "Enter a Zone name"
            return
        }
        if (!SiteRules.canAddZone(ZoneNamesModel.zones.length))
            Navigation.showAlert("Max Number of Zones is 8")
        else
            ZoneNamesModel.appendZone(enteredName) // announces nothing
        entry.validationMessage = ""
        redraw()
    }

    // Set once Save has written both lists.
    property bool saved: false

    Component.onCompleted: {
        ZoneNamesModel.getZoneInfo()
        DisplayInfoModel.getDisplayInfo()
        redraw()
    }
    Component.onDestruction: {
        if (!saved) {
            ZoneNamesModel.getZoneInfo()
            DisplayInfoModel.getDisplayInfo()
        }
    }
    Connections {
        target: ZoneNamesModel
        function onChanged() { editor.redraw() }
    }

    Label {
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 8
        text: "Create Zones"
        font.pixelSize: 30
        font.bold: true
        color: "#2C3E50"
    }

    CatalogEntryField {
        id: entry
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: editor.Window.width / 2
        hint: "Enter Name of Zone/Group"
        addButtonSize: 44
        onTextEdited: text => editor.enteredName = text
        onAddClicked: editor.add()
    }

    CatalogCardGrid {
        id: grid
        objectName: "cardGrid"
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: width
        Layout.preferredHeight: height
        model: editor.zones.length
        delegate: Item {
            required property int index
            readonly property var record: editor.zones[index] || ({})
            width: grid.cellWidth
            height: grid.cellHeight
            CardZone {
                anchors.fill: parent
                anchors.margins: 4
                zoneID: parent.record.zoneID || 0
                zoneName: parent.record.zoneName || ""
            }
        }
    }

    CatalogSave {
        Layout.alignment: Qt.AlignHCenter
        saveTask: () => CatalogSaves.saveZones()
        readError: [ZoneNamesModel.readError, DisplayInfoModel.readError].filter(t => t !== "").join("\n")
        onSaved: editor.saved = true
    }
}
