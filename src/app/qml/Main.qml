// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import LumenoAvmesh

ApplicationWindow {
    id: window

    // Kiosk mode (lumeno-avmesh-setup set kiosk on): full screen, and no
    // close by accident (a window manager's close, Alt+F4). The settings stay
    // behind the admin gate.
    property bool kiosk: false
    // Qt's keyboard on the screen (the controller chose its input method at
    // start: kiosk mode, or lumeno-avmesh-setup set on-screen-keyboard on).
    property bool onScreenKeyboard: false

    // The size it was made for, or less on a smaller screen (a control PC's
    // 1024×600 panel), where it opens maximised.
    readonly property bool screenIsSmall: Screen.desktopAvailableWidth < 1280 || Screen.desktopAvailableHeight < 800
    width: Math.min(1280, Screen.desktopAvailableWidth)
    height: Math.min(800, Screen.desktopAvailableHeight)
    minimumWidth: Theme.minimumWindowWidth
    minimumHeight: Theme.minimumWindowHeight
    title: homePage.title
    color: Theme.window

    Component.onCompleted: {
        if (kiosk) {
            // The screen's size as well: a bare X session with no window
            // manager (a kiosk PC's) leaves a window at the size it asked for.
            width = Screen.width
            height = Screen.height
            showFullScreen()
        }
        else if (screenIsSmall)
            showMaximized()
        else
            show()
    }

    onClosing: close => {
        if (window.kiosk)
            close.accepted = false
    }

    Loader {
        objectName: "onScreenKeyboardLoader"
        active: window.onScreenKeyboard
        sourceComponent: Screens.component(Screens.OnScreenKeyboard)
    }

    MyHomePage {
        id: homePage
        anchors.fill: parent
        title: "Lumeno AVMESH Controller"
    }
}
