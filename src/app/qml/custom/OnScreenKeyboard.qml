// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls
import QtQuick.VirtualKeyboard
import LumenoAvmesh

// Qt's keyboard on the screen, for a touch-only control PC (kiosk mode, or
// lumeno-avmesh-setup set on-screen-keyboard on). It lies over every sheet
// and dialog, and the sheets rise by its height (Navigation.keyboardHeight)
// so that the field being typed into stays in sight.
InputPanel {
    id: panel
    objectName: "onScreenKeyboard"
    parent: Overlay.overlay
    z: 1000
    width: parent ? parent.width : 0
    y: active && parent ? parent.height - height : (parent ? parent.height : 0)
    visible: active

    Binding {
        target: Navigation
        property: "keyboardHeight"
        value: panel.active ? panel.height : 0
    }
}
