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

    // The lists of the last announcement, entry port − 1 for port `port`:
    // the program's SnmpModel unless a test hands in others.
    property list<string> colors: SnmpModel.portColors
    property list<int> linkStates: SnmpModel.portLinkStates
    property list<string> vlans: SnmpModel.portVlans
    // False for a port the switch does not have; a port past the end of
    // the list counts as present.
    property list<bool> present: SnmpModel.portPresent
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
    function isSfp(port: int): bool {
        for (let i = 0; i < sfpPorts.length; ++i) {
            if (sfpPorts[i] === port)
                return true
        }
        return false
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

    component CellRow: Row {
        id: row
        required property list<int> cells
        spacing: 1
        Repeater {
            model: row.cells
            PortCell {
                required property int modelData
                port: modelData
                sfp: panel.isSfp(modelData)
                label: modelData <= 0 ? "" : sfp ? modelData + "SFP" : String(modelData)
                size: panel.cellSize
                // Guarded although `detecting` already keeps short lists out.
                portColor: port > 0 && port <= panel.colors.length ? panel.colors[port - 1] : "black"
                linkState: port > 0 && port <= panel.linkStates.length ? panel.linkStates[port - 1] : 0
                present: port <= 0 || port > panel.present.length || panel.present[port - 1]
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
