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

    // The page fills the window: the sizes of every screen follow its size.
    Binding {
        target: Theme
        property: "screenSize"
        value: Qt.size(page.width, page.height)
        when: page.width > 0 && page.height > 0
    }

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
            height: Theme.scaled(30)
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
                contentItem: Icon { name: "settings"; color: Theme.textOnBrand; size: Theme.barIconSize }
                background: Rectangle {
                    implicitWidth: Theme.barButtonSize
                    implicitHeight: Theme.barButtonSize
                    radius: width / 2
                    color: settingsButton.down ? Theme.barButtonPressed : Theme.noFill
                    FocusMark { control: settingsButton; radius: settingsButton.width / 2 + Theme.focusRingWidth }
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
            contentItem: Icon { name: "home"; color: Theme.textOnBrand; size: Theme.barIconSize }
            background: Rectangle {
                implicitWidth: Theme.barButtonSize
                implicitHeight: Theme.barButtonSize
                radius: width / 2
                color: homeButton.down ? Theme.barButtonPressed : Theme.noFill
                FocusMark { control: homeButton; radius: homeButton.width / 2 + Theme.focusRingWidth }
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
