pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import LumenoAvmesh

// A display of the zone view: its name, its switch port, and under it the
// source its port is in now, as the last poll read it.
Column {
    id: display

    required property int rxID
    required property string displayName
    // The receiver's switch port as the stored counts give it.
    readonly property int port: SiteRules.portLabel(SiteRules.txCount, rxID)
    // Only a name the port's VLAN really stands for: while the VLAN entry is
    // missing, not a plain number, or outside the source list, show nothing.
    readonly property string sourceName: {
        // Used, not only read: a compiled binding follows only what it uses.
        if (SourceNamesModel.revision < 0 || port < 1 || port > SnmpModel.portVlans.length)
            return ""
        return SourceNamesModel.sourceNameForVlan(SnmpModel.portVlans[port - 1])
    }

    topPadding: 50
    leftPadding: 8
    rightPadding: 8
    spacing: 6

    Component.onCompleted: {
        SourceNamesModel.getSourceInfo()
        SiteRules.refresh()
    }

    Button {
        id: tvButton
        width: Math.max(60, display.Window.width / 12)
        height: 60
        text: display.displayName
        font.pixelSize: 16
        Accessible.name: display.displayName

        background: Rectangle {
            radius: 4
            color: tvButton.down ? "#D5D8DC" : "white"
        }
        contentItem: Label {
            text: tvButton.text
            font: tvButton.font
            color: "black"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }

        Label {
            anchors.top: parent.top
            anchors.topMargin: 8
            anchors.right: parent.right
            anchors.rightMargin: 5
            text: "P" + display.port
            color: "black"
            font.pixelSize: 10
        }

        onClicked: {
            SwitchingModel.selectDisplay(display.rxID)
            Navigation.openVideoInputPicker()
        }
    }

    Label {
        width: tvButton.width
        text: display.sourceName
        color: "white"
        font.pixelSize: 14
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
    }
}
