pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import LumenoAvmesh

// One cell of a front panel: the port's glyph in its VLAN colour, fully
// opaque while the link is up (state 1), at half opacity otherwise, and
// the port's label below it. A cell without a port stays empty. A port the
// switch does not have (absent) shows only its label, dimmed.
Rectangle {
    id: cell

    property int port: 0          // 0: an empty cell
    property string label
    property bool sfp: false
    property string portColor: "black"
    property int linkState: 0
    property bool present: true
    property real size: 48

    readonly property bool linkUp: linkState === 1

    width: size
    height: size
    color: port > 0 && !present ? Theme.shade : Theme.surface

    Accessible.role: Accessible.StaticText
    Accessible.name: port <= 0 ? "" : present ? "Port " + label : "Port " + label + ", absent"
    Accessible.description: port <= 0 ? ""
        : !present ? "the switch has no such port"
        : (portColor === "black" ? "network" : portColor === "blue" ? "receiver" : "transmitter")
          + (linkUp ? ", link up" : ", link down")

    Column {
        visible: cell.port > 0
        anchors.centerIn: parent
        spacing: cell.size * 0.04

        PortGlyph {
            objectName: "glyph"
            anchors.horizontalCenter: parent.horizontalCenter
            size: cell.size * 0.56
            sfp: cell.sfp
            color: cell.portColor
            // Transparent rather than hidden on an absent port, so its label
            // stays where the other cells' labels are.
            opacity: !cell.present ? 0.0 : cell.linkUp ? 1.0 : 0.5
        }
        Label {
            textFormat: Text.PlainText
            objectName: "portLabel"
            anchors.horizontalCenter: parent.horizontalCenter
            text: cell.label
            color: cell.present ? Theme.text : Theme.outline
            font.pixelSize: Math.max(9, cell.size * (cell.sfp ? 0.22 : 0.26))
        }
    }
}
