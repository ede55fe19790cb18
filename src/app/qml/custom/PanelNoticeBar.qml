// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import LumenoAvmesh

// The top of the zone overview and the zone view: a banner while the switch
// does not answer, and a message for each failed route until it is dismissed
// or its displays are routed again (PanelNotices says which).
Column {
    id: bar

    spacing: Theme.spacingXSmall

    Rectangle {
        objectName: "switchBanner"
        width: bar.width
        height: visible ? bannerText.implicitHeight + 2 * Theme.spacingMedium : 0
        visible: PanelNotices.switchBanner !== ""
        color: Theme.warning
        Accessible.role: Accessible.AlertMessage
        Accessible.name: PanelNotices.switchBanner

        Row {
            anchors.fill: parent
            anchors.leftMargin: Theme.spacingLarge
            anchors.rightMargin: Theme.spacingLarge
            spacing: Theme.spacingMedium

            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "warning"
                color: Theme.text
                size: 28
            }
            Label {
                id: bannerText
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 28 - Theme.spacingMedium
                textFormat: Text.PlainText
                text: PanelNotices.switchBanner
                color: Theme.text
                font.pixelSize: Theme.fontBody
                font.bold: true
                wrapMode: Text.Wrap
            }
        }
    }

    Repeater {
        model: PanelNotices.failures
        delegate: Rectangle {
            id: failure
            required property var modelData
            objectName: "failureMessage"
            width: bar.width
            height: Math.max(Theme.minimumControl, failureText.implicitHeight) + 2 * Theme.spacingSmall
            color: Theme.routeFailed
            Accessible.role: Accessible.AlertMessage
            Accessible.name: failure.modelData.text

            Label {
                id: failureText
                anchors.left: parent.left
                anchors.leftMargin: Theme.spacingLarge
                anchors.right: dismissButton.left
                anchors.rightMargin: Theme.spacing
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: failure.modelData.text
                color: Theme.textOnMark
                font.pixelSize: Theme.fontBody
                wrapMode: Text.Wrap
            }
            Button {
                id: dismissButton
                objectName: "dismissFailure"
                anchors.right: parent.right
                anchors.rightMargin: Theme.spacingSmall
                anchors.verticalCenter: parent.verticalCenter
                width: Theme.minimumControl
                height: Theme.minimumControl
                Accessible.name: "Dismiss: " + failure.modelData.text
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                contentItem: Icon { name: "close"; color: Theme.textOnMark; size: 28 }
                background: Rectangle {
                    radius: width / 2
                    color: dismissButton.down ? Theme.barButtonPressed : Theme.noFill
                    FocusMark { control: dismissButton; radius: Theme.minimumControl / 2 + Theme.focusRingWidth }
                }
                onClicked: PanelNotices.dismiss(failure.modelData.route)
            }
        }
    }
}
