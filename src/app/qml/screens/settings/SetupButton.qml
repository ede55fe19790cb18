// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LumenoAvmesh

// The buttons of the setup screens: an icon and a label. Flat (a text
// button) unless `raised`.
Button {
    id: button

    property string iconName
    property string label
    property bool raised: false
    property color tint: raised ? Theme.textOnPrimary : Theme.primary

    text: label
    Accessible.name: label
    font.pixelSize: Theme.fontBody
    padding: 10
    leftPadding: 18
    rightPadding: 18
    hoverEnabled: true
    // Return and Enter activate it, as Space does.
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    // Icon and label side by side, centred in the button.
    contentItem: RowLayout {
        spacing: 0
        Item { Layout.fillWidth: true }
        Icon {
            name: button.iconName
            size: Theme.iconSize
            color: button.tint
        }
        Item { implicitWidth: Theme.spacing }
        Label {
            textFormat: Text.PlainText
            text: button.label
            font: button.font
            color: button.tint
        }
        Item { Layout.fillWidth: true }
    }

    background: Rectangle {
        implicitHeight: 44
        radius: Theme.radius
        color: button.raised ? (button.down ? Theme.primaryPressed : button.hovered ? Theme.primaryHover : Theme.primary)
                             : (button.down ? Theme.flatPressed : button.hovered ? Theme.flatHover : Theme.noFill)
        FocusMark { control: button }
    }
}
