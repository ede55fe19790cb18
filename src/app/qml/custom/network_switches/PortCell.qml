import QtQuick
import QtQuick.Controls

// One cell of a front panel: the port's glyph in its VLAN colour, fully
// opaque while the link is up (state 1), at half opacity otherwise, and
// the port's label below it. A cell without a port stays empty.
Rectangle {
    id: cell

    property int port: 0          // 0: an empty cell
    property string label
    property bool sfp: false
    property string portColor: "black"
    property int linkState: 0
    property real size: 48

    readonly property bool linkUp: linkState === 1

    width: size
    height: size
    color: "white"

    Accessible.role: Accessible.StaticText
    Accessible.name: port > 0 ? "Port " + label : ""
    Accessible.description: port > 0
        ? (portColor === "black" ? "network" : portColor === "blue" ? "receiver" : "transmitter")
          + (linkUp ? ", link up" : ", link down")
        : ""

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
            opacity: cell.linkUp ? 1.0 : 0.5
        }
        Label {
            objectName: "portLabel"
            anchors.horizontalCenter: parent.horizontalCenter
            text: cell.label
            color: "black"
            font.pixelSize: Math.max(9, cell.size * (cell.sfp ? 0.22 : 0.26))
        }
    }
}
