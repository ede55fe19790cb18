// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import LumenoAvmesh

// A ring around a control while it has the keyboard focus (Tab): put it in
// the control's background. Touch and mouse presses show none.
Rectangle {
    required property T.Control control
    anchors.fill: parent
    anchors.margins: -(Theme.focusRingWidth + 1)
    radius: Theme.radius + Theme.focusRingWidth
    visible: control.visualFocus
    color: Theme.noFill
    border.width: Theme.focusRingWidth
    border.color: Theme.focusRing
}
