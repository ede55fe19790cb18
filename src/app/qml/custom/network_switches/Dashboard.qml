import QtQuick
import QtQuick.Controls
import Lumeno.Models

// The counts of the last complete poll, under a front panel.
Column {
    id: dashboard

    // Where the counts come from; the program's SnmpModel unless a test
    // hands in another.
    property QtObject snmp: SnmpModel

    spacing: 6

    component CountLine: Row {
        property color glyphColor
        property string text
        spacing: 10
        PortGlyph {
            anchors.verticalCenter: parent.verticalCenter
            size: 22
            color: parent.glyphColor
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: parent.text
            color: "black"
            font.pixelSize: 18
        }
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    CountLine {
        objectName: "transmitters"
        glyphColor: "orange"
        text: "Transmitters = " + (dashboard.snmp ? dashboard.snmp.txCount : 0)
    }
    CountLine {
        objectName: "receivers"
        glyphColor: "blue"
        text: "Receivers = " + (dashboard.snmp ? dashboard.snmp.rxCount : 0)
    }
    CountLine {
        objectName: "network"
        glyphColor: "black"
        text: "Network = " + (dashboard.snmp ? dashboard.snmp.networkCount : 0)
    }
}
