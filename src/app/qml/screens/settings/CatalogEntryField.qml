// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import LumenoAvmesh

// The entry field of a catalog editor: the setup screens' validated field
// with the add button (a plus sign in a blue filled circle) at its right
// end. Return or Enter in the field adds as the button does, so a list of
// names can be typed without reaching for the screen.
ValidatedTextField {
    id: entry

    property real addButtonSize: 44

    signal addClicked()

    fieldName: "entryField"
    trailingSpace: addButtonSize + 8
    minimumFieldHeight: Math.max(48, addButtonSize + 8)
    verticalPadding: 12
    onAccepted: addClicked()

    RoundButton {
        id: addButton
        objectName: "addButton"
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        width: entry.addButtonSize
        height: entry.addButtonSize
        padding: 0
        Accessible.name: "Add"
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        Accessible.description: entry.hint
        onClicked: entry.addClicked()
        contentItem: Icon {
            name: "add"
            size: entry.addButtonSize * 0.7
            color: Theme.textOnPrimary
        }
        background: Rectangle {
            radius: width / 2
            color: addButton.down ? Theme.primaryPressed : addButton.hovered ? Theme.primaryHover : Theme.primary
            FocusMark { control: addButton; radius: width / 2 }
        }
    }
}
