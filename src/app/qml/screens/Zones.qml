// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import LumenoAvmesh

// The zone view: the zone's name (press: route to the whole zone) and a
// button per display of the zone.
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

            Button {
                id: zoneNameButton
                anchors.horizontalCenter: parent.horizontalCenter
                // 20 around it
                topInset: 20; bottomInset: 20; leftInset: 20; rightInset: 20
                topPadding: 32; bottomPadding: 32; leftPadding: 44; rightPadding: 44
                text: zoneView.zoneName
                font.pixelSize: Theme.fontZoneName
                Accessible.name: text
                // Return and Enter activate it, as Space does.
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                background: Rectangle {
                    radius: Theme.radius
                    color: zoneNameButton.down ? Theme.brandPressed : Theme.brand
                    FocusMark { control: zoneNameButton }
                }
                contentItem: Label {
                    textFormat: Text.PlainText
                    text: zoneNameButton.text
                    font: zoneNameButton.font
                    color: Theme.textOnBrand
                    horizontalAlignment: Text.AlignHCenter
                }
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
