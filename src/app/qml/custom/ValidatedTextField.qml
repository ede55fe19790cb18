// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import LumenoAvmesh

// The one text field of the setup screens: an outlined field with an
// optional label above it and the validation message under it. The owner
// validates (on Submit, or when its add button is pressed; typing never
// does) and sets `validationMessage`, empty when the text is valid. Items
// declared inside go into the field itself (the catalog editors' add
// button); `trailingSpace` keeps the text clear of them.
Column {
    id: entry

    // The hint inside the empty field, also its accessible name.
    property string hint
    // Above the field while `showLabel` is set.
    property string label
    property bool showLabel: false
    property string validationMessage: ""
    // Names the field item, for finding it (tests, assistive tools).
    property string fieldName: "field"
    property int echoMode: TextInput.Normal
    property int inputMethodHints: Qt.ImhNone
    property real trailingSpace: 0
    property real minimumFieldHeight: 0
    property real verticalPadding: Theme.spacingSmall
    readonly property alias text: field.text
    default property alias fieldData: field.data

    // Typing only; setText() and clear() do not count.
    signal textEdited(string text)
    // Return or Enter in the field: the owner submits its form.
    signal accepted()

    function setText(value: string) {
        field.text = value
    }
    function clear() {
        field.clear()
    }
    function focusField() {
        field.forceActiveFocus()
    }

    spacing: Theme.spacingXSmall

    Label {
        textFormat: Text.PlainText
        objectName: "fieldLabel"
        width: entry.width
        visible: entry.showLabel
        text: entry.label
        color: Theme.primary
        font.pixelSize: Theme.fontSmall
    }

    TextField {
        id: field
        objectName: entry.fieldName
        width: entry.width
        placeholderText: entry.hint
        echoMode: entry.echoMode
        inputMethodHints: entry.inputMethodHints
        font.pixelSize: Theme.fontBody
        rightPadding: 6 + entry.trailingSpace
        topPadding: entry.verticalPadding
        bottomPadding: entry.verticalPadding
        Accessible.name: entry.hint
        Accessible.description: entry.validationMessage
        onTextEdited: entry.textEdited(text)
        onAccepted: entry.accepted()
        background: Rectangle {
            implicitHeight: Math.max(Theme.minimumControl, entry.minimumFieldHeight)
            radius: Theme.radius
            border.width: field.activeFocus ? 2 : 1
            border.color: entry.validationMessage !== "" ? Theme.error
                        : field.activeFocus ? Theme.primary : Theme.outline
        }
    }

    Label {
        textFormat: Text.PlainText
        objectName: "validationMessage"
        width: entry.width
        visible: entry.validationMessage !== ""
        text: entry.validationMessage
        color: Theme.error
        font.pixelSize: Theme.fontSmall
    }
}
