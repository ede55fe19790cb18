// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import LumenoAvmesh

// A display of the zone view (a row of DisplayRows.ofZone): its name, its
// switch port, and under it the source its port is in now, as the last poll
// read it, and why its latest route failed while it has not been shown.
Column {
    id: display

    required property int rxID
    required property string displayName
    required property string portLabel
    required property string sourceName
    // RouteRequests.RouteMark
    required property int routeMark
    // "Route failed: <reason>", or ""
    required property string failure

    topPadding: Theme.scaled(50)
    leftPadding: 8
    rightPadding: 8
    spacing: 6

    Component.onCompleted: {
        SourceNamesModel.getSourceInfo()
        SiteRules.refresh()
    }

    Button {
        id: tvButton
        width: Math.max(Theme.minimumDisplayButtonWidth, display.Window.width / 12)
        height: Theme.displayButtonHeight
        text: display.displayName
        font.pixelSize: Theme.fontButton
        Accessible.name: display.displayName
        Accessible.description: display.failure
        // Return and Enter activate it, as Space does.
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()

        background: Rectangle {
            radius: Theme.radius
            color: tvButton.down ? Theme.displayButtonPressed : Theme.surface
            FocusMark { control: tvButton }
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
            text: display.portLabel
            color: Theme.text
            font.pixelSize: Theme.fontTiny
        }

        // A route to this display waits for the switch or for a poll to show
        // it (blue), or was not seen on the switch (orange "!"); nothing once a
        // poll has confirmed it.
        Rectangle {
            id: markDot
            readonly property int mark: display.routeMark
            visible: mark !== RouteRequests.None
            anchors.top: parent.top
            anchors.topMargin: 6
            anchors.left: parent.left
            anchors.leftMargin: 6
            width: Theme.scaled(14)
            height: width
            radius: width / 2
            color: mark === RouteRequests.Failed ? Theme.routeFailed : Theme.routing
            Accessible.role: Accessible.Indicator
            Accessible.name: RouteRequests.routeMarkText(mark)

            Label {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                visible: markDot.mark === RouteRequests.Failed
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

    Label {
        objectName: "routeFailure"
        textFormat: Text.PlainText
        width: tvButton.width
        visible: text !== ""
        text: display.failure
        color: Theme.routeFailed
        font.pixelSize: Theme.fontSmall
        font.bold: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        maximumLineCount: 3
        elide: Text.ElideRight
    }
}
