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
        height: Theme.displayButtonHeight
        text: display.displayName
        font.pixelSize: Theme.fontButton
        Accessible.name: display.displayName

        background: Rectangle {
            radius: Theme.radius
            color: tvButton.down ? Theme.displayButtonPressed : Theme.surface
        }
        contentItem: Label {
            textFormat: Text.PlainText
            text: tvButton.text
            font: tvButton.font
            color: Theme.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }

        Label {
            textFormat: Text.PlainText
            anchors.top: parent.top
            anchors.topMargin: 8
            anchors.right: parent.right
            anchors.rightMargin: 5
            text: "P" + display.port
            color: Theme.text
            font.pixelSize: Theme.fontTiny
        }

        // A route to this display waits for the switch or for a poll to show
        // it (blue), or was not seen on the switch (orange "!"); nothing once a
        // poll has confirmed it.
        Rectangle {
            id: routeMark
            readonly property int mark: RouteRequests.routeMarks[display.rxID] ?? RouteRequests.None
            visible: mark !== RouteRequests.None
            anchors.top: parent.top
            anchors.topMargin: 6
            anchors.left: parent.left
            anchors.leftMargin: 6
            width: 14
            height: 14
            radius: 7
            color: mark === RouteRequests.Failed ? Theme.routeFailed : Theme.routing
            Accessible.role: Accessible.Indicator
            Accessible.name: RouteRequests.routeMarkText(mark)

            Label {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                visible: routeMark.mark === RouteRequests.Failed
                text: "!"
                color: Theme.textOnMark
                font.pixelSize: Theme.fontMark
                font.bold: true
            }
        }

        onClicked: {
            SwitchingModel.selectDisplay(display.rxID)
            Navigation.openVideoInputPicker()
        }
    }

    Label {
        textFormat: Text.PlainText
        width: tvButton.width
        text: display.sourceName
        color: Theme.textOnWindow
        font.pixelSize: Theme.fontSmall
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
    }
}
