// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import LumenoAvmesh

// The display editor: adds displays to the zone the drop-down shows (up to
// the stored receiver count), renames them, moves them to another zone and
// deletes them in memory; Save writes them.
ColumnLayout {
    id: editor
    spacing: Theme.spacingLarge

    // The entry field's text as last typed.
    property string enteredName: ""
    // Name of the zone last picked; empty while none has been picked, when
    // the drop-down shows, and "+" adds to, the first zone.
    property string chosenZoneName: ""
    // Number of the first zone of that name when it was picked.
    property int chosenZoneID: 0
    // Read when the editor opens; 0 until then or when never stored.
    readonly property int rxCount: SiteRules.rxCount
    // What the drop-down shows before a pick.
    readonly property string firstZoneName: firstZone.zoneName

    ZoneEntry {
        id: firstZone
        zoneID: 1
    }

    function _takeZone(position) {
        chosenZoneName = ZoneNamesModel.zoneName(position + 1)
        chosenZoneID = ZoneNamesModel.firstZoneNamed(chosenZoneName)
    }

    function chooseZone(position) {
        _takeZone(position)
        entry.clear()
    }

    function add() {
        // The zone shown is the zone chosen: before any pick, the first.
        if (chosenZoneName === "" && ZoneNamesModel.count > 0)
            _takeZone(0)
        if (chosenZoneName === "") {
            Navigation.showAlert("Assign a Zone from Drop Down Menu")
            return
        }
        if (entry.text.trim() === "") {
            entry.validationMessage = "Enter a display name"
            return
        }
        if (!SiteRules.canAddDisplay(DisplayInfoModel.count))
            Navigation.showAlert("Max Number of Displays is " + rxCount)
        else
            DisplayInfoModel.appendDisplay(chosenZoneID, chosenZoneName, enteredName) // announces nothing; the grid shows the new card
        entry.validationMessage = ""
        entry.clear()
    }

    Component.onCompleted: {
        ZoneNamesModel.getZoneInfo()
        DisplayInfoModel.getDisplayInfo()
        SceneNamesModel.getSceneInfo()
        SiteRules.refresh()
    }
    // The count has been read, or a list announced a change (a rename, a
    // delete, the end of a load): the entry field starts empty again; the
    // entered name stays.
    Connections {
        target: SiteRules
        function onChanged() { entry.clear() }
    }
    Connections {
        target: ZoneNamesModel
        function onChanged() { entry.clear() }
    }
    Connections {
        target: DisplayInfoModel
        function onChanged() { entry.clear() }
    }

    Label {
        textFormat: Text.PlainText
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: Theme.spacing
        text: "Add Displays"
        font.pixelSize: Theme.fontTitle
        font.bold: true
        color: Theme.brand
    }

    // The zone box.
    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: editor.Window.width / 2
        Layout.preferredHeight: zoneBox.implicitHeight + 8
        radius: Theme.radius
        border.color: Theme.outline
        border.width: 1

        ComboBox {
            id: zoneBox
            objectName: "zoneBox"
            anchors.fill: parent
            anchors.margins: Theme.spacingXSmall
            model: ZoneNamesModel
            textRole: "zoneName"
            displayText: editor.chosenZoneName !== "" ? editor.chosenZoneName
                       : count > 0 ? editor.firstZoneName : "Select Zone"
            font.pixelSize: Theme.fontBody
            implicitHeight: Math.max(Theme.minimumControl, implicitContentHeight + topPadding + bottomPadding)
            flat: true
            Accessible.name: "Select Zone"
            Accessible.description: displayText
            onActivated: index => editor.chooseZone(index)
            delegate: ItemDelegate {
                id: zoneItem
                required property int index
                required property string zoneName
                width: zoneBox.width
                text: zoneName
                font.pixelSize: Theme.fontBody
                highlighted: zoneBox.highlightedIndex === index
                Accessible.name: zoneName
                // A name is shown as it was entered, never as markup.
                contentItem: Label {
                    textFormat: Text.PlainText
                    text: zoneItem.text
                    font: zoneItem.font
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                }
            }
            indicator: Icon {
                x: zoneBox.width - width - 6
                anchors.verticalCenter: parent.verticalCenter
                name: "arrow_drop_down"
                size: 32
                color: Theme.primary
            }
            contentItem: Label {
                textFormat: Text.PlainText
                leftPadding: Theme.spacing
                rightPadding: 40
                text: zoneBox.displayText
                font: zoneBox.font
                color: zoneBox.count > 0 ? Theme.text : Theme.textMuted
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
        model: DisplayRows.all
        // Room under the title row for the card's zone choice.
        cellHeight: cellWidth + Theme.minimumControl
        delegate: Item {
            id: cell
            required property int rxID
            required property int zoneID
            required property string zoneName
            required property string displayName
            required property int port
            required property string portProblem
            width: grid.cellWidth
            height: grid.cellHeight
            CardDisplay {
                anchors.fill: parent
                anchors.margins: 4
                rxID: cell.rxID
                zoneID: cell.zoneID
                zoneName: cell.zoneName
                displayName: cell.displayName
                port: cell.port
                problem: cell.portProblem
            }
        }
    }

    // Displays the stored counts give no port (after a re-sync with fewer
    // receivers, say): which, and what to do. Routes leave them out.
    Label {
        textFormat: Text.PlainText
        objectName: "portProblems"
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: editor.Window.width * 0.8
        // The values it depends on are its arguments, so that the binding
        // follows them.
        function describe(revision: int, rxCount: int, txCount: int, model: string): string {
            const found = []
            for (let row = 0; row < DisplayInfoModel.count; ++row) {
                const problem = SiteRules.portProblem(DisplayInfoModel.get(row).rxID)
                if (problem !== "" && !found.includes(problem))
                    found.push(problem)
            }
            const shown = found.slice(0, 3).map(p => p.charAt(0).toUpperCase() + p.slice(1) + ".")
            if (found.length > 3)
                shown.push("And " + (found.length - 3) + " more.")
            return shown.join(" ")
        }
        readonly property string problems: describe(DisplayInfoModel.revision, SiteRules.rxCount, SiteRules.txCount,
                                                    SiteRules.storedModel)
        visible: problems !== ""
        text: problems
        color: Theme.error
        font.pixelSize: Theme.fontButton
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }

    // What Save takes out of the scenes with the deleted cards.
    Label {
        textFormat: Text.PlainText
        objectName: "sceneEntriesGoing"
        Layout.alignment: Qt.AlignHCenter
        readonly property int going: SceneNamesModel.entriesWithoutDisplay
        visible: going > 0
        text: (going === 1 ? "1 scene entry goes" : going + " scene entries go") + " with the deleted displays on Save."
        color: Theme.textMuted
        font.pixelSize: Theme.fontButton
    }

    CatalogSave {
        Layout.alignment: Qt.AlignHCenter
        saveTask: () => CatalogSaves.saveDisplays()
        savedText: () => CatalogSaves.savedText(DisplayInfoModel.count, "display", "displays")
        reload: () => DisplayInfoModel.getDisplayInfo()
        revision: DisplayInfoModel.revision
        readError: DisplayInfoModel.readError
    }
}
