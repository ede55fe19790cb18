// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import LumenoAvmesh

// The one page of the window: header bar with logo, version and settings,
// the body (zone overview or zone view) and the bottom bar with home.
Page {
    id: page

    // Whether the start hook starts the port-state poller. Tests of other
    // screens turn it off so that no poll runs behind them.
    property bool startsPoller: true

    background: Rectangle { color: Theme.window }

    Component.onCompleted: {
        Navigation.root = page
        if (page.startsPoller)
            SnmpModel.startPoll()
    }

    // An opening starts at the password gate unless the admin session of an
    // earlier password is still open.
    function openSettings() {
        if (AdminSession.open)
            UserInterfaceModel.hideAdmin()
        else
            UserInterfaceModel.showAdmin()
        Navigation.openSheet(Screens.component(Screens.SettingsSheet),
                             { maxHeightFraction: 1.0, horizontalMargin: Theme.sheetSideMargin, verticalMargin: Theme.sheetMargin })
    }

    // Input keeps the admin session open only while a settings screen is
    // shown: a sheet, but not the video input picker.
    Binding {
        target: AdminSession
        property: "watching"
        value: Navigation.openPopups.some(p => p.sheetContent !== undefined
                                               && p.sheetContent !== Screens.component(Screens.VideoInputPicker))
    }

    header: Rectangle {
        implicitHeight: Theme.headerHeight
        color: Theme.brand

        Image {
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            height: 30
            fillMode: Image.PreserveAspectFit
            source: "assets/lumeno-logo-white.png"
            Accessible.role: Accessible.Graphic
            Accessible.name: "Lumeno AVMESH"
        }

        Row {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: Theme.spacing

            Label {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: "V" + Qt.application.version
                color: Theme.textOnBrand
                font.pixelSize: Theme.fontButton
            }
            ToolButton {
                id: settingsButton
                objectName: "settingsButton"
                text: ""
                contentItem: Icon { name: "settings"; color: Theme.textOnBrand; size: 28 }
                background: Rectangle {
                    implicitWidth: 48
                    implicitHeight: 48
                    radius: 24
                    color: settingsButton.down ? Theme.barButtonPressed : Theme.noFill
                    FocusMark { control: settingsButton; radius: 24 + Theme.focusRingWidth }
                }
                Accessible.name: "Settings"
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: page.openSettings()
            }
        }
    }

    // A new screen each time the body switches, so its start hooks run again.
    Loader {
        objectName: "body"
        anchors.fill: parent
        sourceComponent: Screens.component(UserInterfaceModel.homeVisible ? Screens.Home : Screens.Zones)
    }

    footer: Rectangle {
        implicitHeight: Theme.footerHeight
        color: Theme.brand

        ToolButton {
            id: homeButton
            objectName: "homeButton"
            anchors.centerIn: parent
            contentItem: Icon { name: "home"; color: Theme.textOnBrand; size: 36 }
            background: Rectangle {
                implicitWidth: 52
                implicitHeight: 52
                radius: 26
                color: homeButton.down ? Theme.barButtonPressed : Theme.noFill
                FocusMark { control: homeButton; radius: 26 + Theme.focusRingWidth }
            }
            Accessible.name: "Home"
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            onClicked: {
                AdminSession.close() // leaving the settings for the venue
                UserInterfaceModel.showHomeScreen()
            }
        }
    }
}
