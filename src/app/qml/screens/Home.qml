// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import LumenoAvmesh

// The zone overview: one round button per zone, then "ALL" for every display;
// under them, once scenes are saved, a row of scene buttons: the stored
// scenes, not what the scene editor holds unsaved.
// A settings file that cannot be used is said here instead of the welcome of
// a fresh installation, which it would otherwise look like.
Item {
    id: home

    readonly property int zoneCount: ZoneNamesModel.count
    readonly property bool settingsUnreadable: Settings.fileStatus === Settings.Unreadable

    // Set in the window (the first run's settings) or by the setup tool before start.
    readonly property bool adminPasswordSet: AdminGate.passwordSet
    Component.onCompleted: StoredScenesModel.load()

    // What to do first on a fresh installation, in the order it must be done.
    readonly property string firstStep: !adminPasswordSet
        ? "First press the gear at the top right and choose an admin password; then give the switch's address "
          + "under \"Synch Switch\"."
        : !SwitchSettings.addressStored
        ? "First press the gear at the top right, enter the admin password, and give the switch's address under "
          + "\"Synch Switch\"."
        : ""

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * Theme.spacingWide, 900)
        visible: home.zoneCount === 0 && !home.settingsUnreadable
        spacing: Theme.spacingWide

        Label {
            textFormat: Text.PlainText
            width: parent.width
            text: "Welcome. Goto Settings To Start"
            color: Theme.textOnWindow
            font.pixelSize: Theme.fontWelcome
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Label {
            objectName: "firstStep"
            textFormat: Text.PlainText
            width: parent.width
            visible: text !== ""
            text: home.firstStep
            color: Theme.textOnWindow
            font.pixelSize: Theme.fontHeading
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
    }

    Column {
        objectName: "settingsProblem"
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 900)
        visible: home.settingsUnreadable
        spacing: 16

        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "warning"
            color: Theme.warning
            size: 64
        }
        Label {
            textFormat: Text.PlainText
            width: parent.width
            text: Settings.fileProblem
            color: Theme.textOnWindow
            font.pixelSize: 24
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
    }

    PanelNoticeBar {
        id: notices
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
    }

    Flickable {
        id: overview
        anchors.top: notices.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: Math.max(height, zoneRow.height + sceneRow.height)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Flow {
            id: zoneRow
            // a button plus half the spacing on each side
            readonly property real cell: Theme.zoneButtonSize + spacing
            // the zones and "ALL"
            readonly property int buttonCount: home.zoneCount > 0 ? home.zoneCount + 1 : 0
            x: (parent.width - width) / 2
            y: Math.max(0, (overview.height - height - sceneRow.height) / 2)
            // as many whole buttons per line as fit, so the lines sit centred
            width: cell * Math.max(1, Math.min(buttonCount, Math.floor(parent.width / cell)))
            padding: spacing / 2
            spacing: Theme.scaled(20)

            Repeater {
                model: ZoneNamesModel
                delegate: RoundZoneButton {
                    required property string zoneName
                    label: zoneName
                }
            }

            // Last, once there are zones.
            Repeater {
                model: home.zoneCount > 0 ? 1 : 0
                delegate: RoundZoneButton {
                    target: RoundZoneButton.AllDisplays
                    zoneID: 0
                    label: "ALL"
                }
            }
        }

        Flow {
            id: sceneRow
            objectName: "sceneRow"
            // The buttons' own widths: one line sits centred, more wrap.
            property real buttonsWidth: 0
            function measure() {
                let total = 2 * padding
                for (let i = 0; i < sceneButtons.count; ++i) {
                    const button = sceneButtons.itemAt(i)
                    total += button ? button.width + (i > 0 ? spacing : 0) : 0
                }
                buttonsWidth = total
            }
            width: Math.min(parent.width - 2 * Theme.spacingWide, buttonsWidth)
            x: (parent.width - width) / 2
            y: zoneRow.y + zoneRow.height
            visible: StoredScenesModel.count > 0 && home.zoneCount > 0
            height: visible ? implicitHeight : 0
            padding: 10
            spacing: Theme.spacingLarge

            Repeater {
                id: sceneButtons
                model: StoredScenesModel
                delegate: SceneButton {}
                onItemAdded: (index, item) => {
                    item.widthChanged.connect(sceneRow.measure)
                    sceneRow.measure()
                }
                onCountChanged: sceneRow.measure()
            }
        }
    }
}
