import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Lumeno.Models

// What the four front-panel views share: one or two rows of port cells in
// a heavy frame with thin lines between the cells, and the counts strip
// under it. A view gives the cells of its rows, left to right; a cell is
// {port, label, sfp}, or {port: 0} for an empty cell.
Item {
    id: panel

    // Where the port lists come from; the program's SnmpModel unless a test
    // hands in another.
    property QtObject snmp: SnmpModel
    // The lists as of the last announcement (none while no model is set).
    readonly property var colors: snmp ? snmp.portColors : []
    readonly property var linkStates: snmp ? snmp.portLinkStates : []
    readonly property var vlans: snmp ? snmp.portVlans : []
    // Ports the switch does not have; a list that is missing or too short
    // counts its ports as present.
    readonly property var present: snmp && snmp.portPresent ? snmp.portPresent : []
    property var topCells: []
    property var bottomCells: []

    // Numbered copper cells for the given ports.
    function numberedCells(ports) {
        return ports.map(p => ({ port: p, label: String(p), sfp: false }))
    }

    readonly property var rows: bottomCells.length > 0 ? [topCells, bottomCells] : [topCells]
    readonly property int cellsPerRow: topCells.length
    readonly property int highestPort: {
        let highest = 0
        for (const row of rows)
            for (const cell of row)
                highest = Math.max(highest, cell.port)
        return highest
    }

    // Nothing to draw until the lists reach the highest port of the view:
    // before the first poll, after a poll emptied them, while a poll fills
    // them, or after a larger switch was detected. No entry past a list's
    // end is ever looked up.
    readonly property bool detecting: colors.length === 0 || colors.length < highestPort
                                      || linkStates.length < highestPort || vlans.length < highestPort

    readonly property int frameWidth: 4
    // Cells as large as the window allows, up to 60 units.
    readonly property real cellSize: {
        const room = (panel.Window.width > 0 ? panel.Window.width : 1280) - 180
        return Math.max(24, Math.min(60, Math.floor((room - 2 * frameWidth - (cellsPerRow - 1)) / cellsPerRow)))
    }

    implicitWidth: detecting ? detectingLabel.implicitWidth : content.implicitWidth
    implicitHeight: detecting ? detectingLabel.implicitHeight : content.implicitHeight

    Label {
        id: detectingLabel
        objectName: "detectingLabel"
        visible: panel.detecting
        anchors.centerIn: parent
        text: "Detecting Switch"
        color: "black"
        font.pixelSize: 22
    }

    Loader {
        id: content
        objectName: "panelContent"
        active: !panel.detecting
        visible: active
        anchors.horizontalCenter: parent.horizontalCenter
        sourceComponent: Column {
            spacing: 16

            Rectangle {
                id: frame
                objectName: "frame"
                anchors.horizontalCenter: parent.horizontalCenter
                color: "#9E9E9E" // shows through the one-unit gaps as the lines between cells
                border.width: panel.frameWidth
                border.color: "black"
                width: cellGrid.width + 2 * panel.frameWidth
                height: cellGrid.height + 2 * panel.frameWidth

                Column {
                    id: cellGrid
                    x: panel.frameWidth
                    y: panel.frameWidth
                    spacing: 1
                    Repeater {
                        model: panel.rows
                        Row {
                            id: row
                            required property var modelData
                            required property int index
                            objectName: index === 0 ? "topRow" : "bottomRow"
                            spacing: 1
                            Repeater {
                                model: row.modelData
                                PortCell {
                                    required property var modelData
                                    port: modelData.port
                                    label: modelData.label || ""
                                    sfp: modelData.sfp === true
                                    size: panel.cellSize
                                    // Guarded although `detecting` already keeps short lists out.
                                    portColor: port > 0 && port <= panel.colors.length
                                               ? panel.colors[port - 1] : "black"
                                    linkState: port > 0 && port <= panel.linkStates.length
                                               ? panel.linkStates[port - 1] : 0
                                    present: port <= 0 || port > panel.present.length
                                             || panel.present[port - 1] !== false
                                }
                            }
                        }
                    }
                }
            }

            Dashboard {
                objectName: "dashboard"
                anchors.horizontalCenter: parent.horizontalCenter
                snmp: panel.snmp
            }
        }
    }
}
