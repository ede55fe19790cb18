import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import LumenoAvmesh

// The display editor: adds displays to a chosen zone (up to the stored
// receiver count), renames and deletes them in memory; Save writes them.
ColumnLayout {
    id: editor
    spacing: 16

    // The entry field's text as last typed.
    property string enteredName: ""
    // Name of the zone last picked; empty while none has been picked.
    property string chosenZoneName: ""
    // Position (from 0) of the first zone of that name when it was picked.
    property int chosenZonePosition: 0
    // Read when the editor opens; 0 until then or when never stored.
    readonly property int rxCount: SiteRules.rxCount
    // The lists as of the last redraw.
    property var zones: []
    property var displays: []

    // The entry field starts empty at every redraw; the entered name stays.
    function redraw() {
        zones = ZoneNamesModel.zones
        displays = DisplayInfoModel.displays
        entry.clear()
    }

    function chooseZone(position) {
        chosenZoneName = zones[position].zoneName
        chosenZonePosition = zones.findIndex(z => z.zoneName === chosenZoneName)
        redraw()
    }

    function add() {
        // The drop-down shows the first zone before any pick, but only a
        // pick assigns one.
        if (chosenZoneName === "") {
            Navigation.showAlert("Assign a Zone from Drop Down Menu")
            return
        }
        if (entry.text === "") {
            entry.validationMessage = "Enter a display name"
            return
        }
        if (!SiteRules.canAddDisplay(DisplayInfoModel.displays.length))
            Navigation.showAlert("Max Number of Displays is " + rxCount)
        else
            DisplayInfoModel.appendDisplay(chosenZonePosition + 1, chosenZoneName, enteredName) // announces nothing
        entry.validationMessage = ""
        redraw()
    }

    Component.onCompleted: {
        ZoneNamesModel.getZoneInfo()
        DisplayInfoModel.getDisplayInfo()
        SiteRules.refresh() // redraws once the count has been read
        redraw()
    }
    Connections {
        target: SiteRules
        function onChanged() { editor.redraw() }
    }
    Connections {
        target: ZoneNamesModel
        function onChanged() { editor.redraw() }
    }
    Connections {
        target: DisplayInfoModel
        function onChanged() { editor.redraw() }
    }

    Label {
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 8
        text: "Add Displays"
        font.pixelSize: 30
        font.bold: true
        color: "#2C3E50"
    }

    // The zone box.
    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: editor.Window.width / 2
        Layout.preferredHeight: zoneBox.implicitHeight + 8
        radius: 4
        border.color: "#9E9E9E"
        border.width: 1

        ComboBox {
            id: zoneBox
            objectName: "zoneBox"
            anchors.fill: parent
            anchors.margins: 4
            model: editor.zones.map(z => z.zoneName)
            displayText: editor.chosenZoneName !== "" ? editor.chosenZoneName
                       : editor.zones.length > 0 ? editor.zones[0].zoneName : "Select Zone"
            font.pixelSize: 18
            flat: true
            Accessible.name: "Select Zone"
            Accessible.description: displayText
            onActivated: index => editor.chooseZone(index)
            delegate: ItemDelegate {
                required property int index
                required property string modelData
                width: zoneBox.width
                text: modelData
                font.pixelSize: 18
                highlighted: zoneBox.highlightedIndex === index
                Accessible.name: modelData
            }
            indicator: Icon {
                x: zoneBox.width - width - 6
                anchors.verticalCenter: parent.verticalCenter
                name: "arrow_drop_down"
                size: 32
                color: "#1976D2"
            }
            contentItem: Label {
                leftPadding: 8
                rightPadding: 40
                text: zoneBox.displayText
                font: zoneBox.font
                color: editor.zones.length > 0 ? "black" : "#757575"
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
        }
    }

    CatalogEntryField {
        id: entry
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: editor.Window.width / 2
        hint: "Enter Name of Display"
        addButtonSize: 34
        onTextEdited: text => editor.enteredName = text
        onAddClicked: editor.add()
    }

    CatalogCardGrid {
        id: grid
        objectName: "cardGrid"
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: width
        Layout.preferredHeight: height
        model: editor.displays.length
        delegate: Item {
            required property int index
            readonly property var record: editor.displays[index] || ({})
            width: grid.cellWidth
            height: grid.cellHeight
            CardDisplay {
                anchors.fill: parent
                anchors.margins: 4
                zoneID: parent.record.zoneID || 0
                rxID: parent.record.rxID || 0
                zoneName: parent.record.zoneName || ""
                displayName: parent.record.displayName || ""
            }
        }
    }

    CatalogSave {
        Layout.alignment: Qt.AlignHCenter
        saveTask: () => CatalogSaves.saveDisplays()
        readError: DisplayInfoModel.readError
    }
}
