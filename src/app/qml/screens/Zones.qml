// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import LumenoAvmesh

// The zone view: the zone's name, a button that routes the whole zone, and
// a button per display of the zone.
Item {
    id: zoneView

    readonly property int zoneToShow: UserInterfaceModel.zoneToShow
    // False while zoneToShow names no zone of the list (the list being
    // reloaded, or the zone just deleted): then no name and no displays.
    readonly property bool zoneShown: shownZone.exists
    readonly property string zoneName: shownZone.zoneName

    ZoneEntry {
        id: shownZone
        zoneID: zoneView.zoneToShow
    }

    Component.onCompleted: DisplayInfoModel.getDisplayInfo()

    PanelNoticeBar {
        id: notices
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
    }

    Flickable {
        id: zoneScroll
        anchors.top: notices.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: Math.max(height, content.height)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: content
            width: parent.width
            y: Math.max(0, (zoneScroll.height - height) / 2)

            // The zone's name is only a heading; the button under it routes
            // the zone, and says so.
            Label {
                objectName: "zoneHeading"
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                topPadding: 20
                text: zoneView.zoneName
                color: Theme.textOnWindow
                font.pixelSize: Theme.fontZoneName
                font.bold: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            SetupButton {
                objectName: "routeZoneButton"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: zoneView.zoneShown
                raised: true
                iconName: "input"
                label: "Pick a source for all of " + zoneView.zoneName
                // The picker first, then the zone: selectedPort stays as it is.
                onClicked: {
                    Navigation.openVideoInputPicker()
                    SwitchingModel.selectZone(zoneView.zoneToShow)
                }
            }

            Flow {
                id: displayRow
                readonly property real cell: Math.max(Theme.minimumDisplayButtonWidth, zoneView.Window.width / 12) + 16
                anchors.horizontalCenter: parent.horizontalCenter
                // as many whole buttons per line as fit, so the lines sit centred
                width: cell * Math.max(1, Math.min(displayButtons.count, Math.floor(parent.width / cell)))

                Repeater {
                    id: displayButtons
                    model: zoneView.zoneShown ? DisplayRows.ofZone(zoneView.zoneToShow) : null
                    delegate: ButtonTV {}
                }
            }
        }
    }
}
