// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import LumenoAvmesh

// A Material Design icon drawn from the bundled icon font by its ligature
// name ("settings", "home", "tv", …).
Text {
    textFormat: Text.PlainText
    property string name
    property real size: Theme.iconSize

    text: name
    font.family: Theme.iconFont
    font.pixelSize: size
    color: Theme.text
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
