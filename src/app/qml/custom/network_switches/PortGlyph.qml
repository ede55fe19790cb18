// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import LumenoAvmesh

// A switch port symbol in the colour of its kind: the copper (RJ45) socket,
// or the wider SFP cage.
Item {
    id: glyph

    property bool sfp: false
    property color color: Theme.networkPort
    property real size: 32

    implicitWidth: size
    implicitHeight: sfp ? size * 0.6 : size * 0.85
    Accessible.ignored: true

    // Copper: a filled socket with its latch notch below and the contacts on top.
    Rectangle {
        visible: !glyph.sfp
        anchors.fill: parent
        radius: glyph.size * 0.06
        color: glyph.color

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            y: parent.height * 0.14
            spacing: glyph.size * 0.07
            Repeater {
                model: 4
                Rectangle {
                    width: glyph.size * 0.08
                    height: glyph.size * 0.2
                    color: Theme.surface
                }
            }
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            width: parent.width * 0.42
            height: parent.height * 0.24
            color: Theme.surface
        }
    }

    // SFP: an open cage with the module's tongue in the middle.
    Rectangle {
        visible: glyph.sfp
        anchors.fill: parent
        radius: glyph.size * 0.04
        color: Theme.surface
        border.width: Math.max(2, glyph.size * 0.1)
        border.color: glyph.color

        Rectangle {
            anchors.centerIn: parent
            width: parent.width * 0.56
            height: Math.max(2, parent.height * 0.2)
            color: glyph.color
        }
    }
}
