// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Window
import LumenoAvmesh

// What the four front-panel views share: one or two rows of port cells in
// a heavy frame with thin lines between the cells, and the counts strip
// under it. A view gives the numbered ports of each row and the cells that
// end each row (0 for an empty cell), and which ports are SFP cages.
Item {
    id: panel

    property list<int> topRowPorts
    property list<int> bottomRowPorts
    property list<int> topRowEnd
    property list<int> bottomRowEnd
    // Drawn with the SFP glyph and labelled "<port>SFP".
    property list<int> sfpPorts

    // The switch's ports: the program's (the last poll's) unless a test
    // hands in others.
    property PortListModel ports: SwitchPorts
    property int txCount: SnmpModel.txCount
    property int rxCount: SnmpModel.rxCount
    property int networkCount: SnmpModel.networkCount

    function _joined(ports: list<int>, end: list<int>): list<int> {
        const cells = []
        for (let i = 0; i < ports.length; ++i)
            cells.push(ports[i])
        for (let i = 0; i < end.length; ++i)
            cells.push(end[i])
        return cells
    }

    // Port numbers of the cells of each row, left to right; 0 is an empty cell.
    readonly property list<int> topCells: _joined(topRowPorts, topRowEnd)
    readonly property list<int> bottomCells: _joined(bottomRowPorts, bottomRowEnd)
    readonly property int cellsPerRow: topCells.length
    readonly property int highestPort: {
        let highest = 0
        for (let i = 0; i < topCells.length; ++i)
            highest = Math.max(highest, topCells[i])
        for (let i = 0; i < bottomCells.length; ++i)
            highest = Math.max(highest, bottomCells[i])
        return highest
    }

    // Nothing to draw until the ports reach the highest port of the view:
    // before the first poll, after a poll that emptied the lists, or after a
    // larger switch was detected.
    readonly property bool detecting: ports.count < highestPort

    readonly property int frameWidth: 4
    // Cells as large as the window allows, up to 60 units.
    readonly property real cellSize: {
        const room = (panel.Window.width > 0 ? panel.Window.width : 1280) - 180
        return Math.max(24, Math.min(60, Math.floor((room - 2 * frameWidth - (cellsPerRow - 1)) / cellsPerRow)))
    }

    implicitWidth: detecting ? detectingLabel.implicitWidth : content.implicitWidth
    implicitHeight: detecting ? detectingLabel.implicitHeight : content.implicitHeight

    component CellRow: Row {
        id: row
        required property list<int> cells
        spacing: 1
        Repeater {
            model: PortCells {
                ports: panel.ports
                cells: row.cells
                sfpPorts: panel.sfpPorts
            }
            PortCell {
                size: panel.cellSize
            }
        }
    }

    Label {
        textFormat: Text.PlainText
        id: detectingLabel
        objectName: "detectingLabel"
        visible: panel.detecting
        anchors.centerIn: parent
        text: "Detecting Switch"
        color: Theme.text
        font.pixelSize: Theme.fontHeading
    }

    Column {
        id: content
        objectName: "panelContent"
        visible: !panel.detecting
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: Theme.spacingLarge

        Rectangle {
            objectName: "frame"
            anchors.horizontalCenter: parent.horizontalCenter
            color: Theme.outline // shows through the one-unit gaps as the lines between cells
            border.width: panel.frameWidth
            border.color: Theme.text
            width: cellGrid.width + 2 * panel.frameWidth
            height: cellGrid.height + 2 * panel.frameWidth

            Column {
                id: cellGrid
                x: panel.frameWidth
                y: panel.frameWidth
                spacing: 1
                CellRow {
                    objectName: "topRow"
                    cells: panel.topCells
                }
                CellRow {
                    objectName: "bottomRow"
                    visible: panel.bottomCells.length > 0
                    cells: panel.bottomCells
                }
            }
        }

        Dashboard {
            objectName: "dashboard"
            anchors.horizontalCenter: parent.horizontalCenter
            txCount: panel.txCount
            rxCount: panel.rxCount
            networkCount: panel.networkCount
        }
    }
}
