// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import LumenoAvmesh

// A source of the picker. A press routes the source to what was selected
// before the picker opened, and marks the button for 3 seconds; with
// `asksFirst` it only asks (confirmationWanted), and route() sends once the
// person has said yes.
Button {
    id: button

    required property string label
    required property int sourceID
    readonly property int vlan: SiteRules.vlanOfSource(sourceID)
    // What the picker's target shows now.
    property bool current: false
    property bool asksFirst: false
    property bool highlight: false
    // How long a press marks the button: 3 seconds; tests shorten it.
    property int highlightDuration: 3000
    // The timer that ends the mark of the latest press, while it runs.
    property Timer lastFlip: null

    signal confirmationWanted()

    width: Math.max(Theme.minimumInputButtonWidth, Window.width / 10)
    text: label
    font.pixelSize: Theme.fontButton
    Accessible.name: label
    Accessible.description: current ? "Shown now" : ""
    // Return and Enter activate it, as Space does.
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        implicitHeight: Theme.sourceButtonHeight
        radius: Theme.sheetRadius
        border.width: button.current ? 4 : 2
        border.color: button.highlight ? Theme.pressMark : button.current ? Theme.primary : Theme.text
        color: button.down ? Theme.inputButtonPressed : Theme.surface
        FocusMark { control: button; radius: Theme.sheetRadius + Theme.focusRingWidth }
    }
    contentItem: Row {
        spacing: Theme.spacingSmall
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "input"
            color: Theme.inputIcon
        }
        Label {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - x
            text: button.text
            font: button.font
            color: Theme.text
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }

    // Each press has its own timer, so two quick presses flip the mark back
    // twice, each 3 s after its own press. Timers go with the button when
    // the picker closes.
    Component {
        id: flipBack
        Timer {
            running: true
            onTriggered: {
                button.highlight = !button.highlight
                destroy()
            }
        }
    }

    // The current source's tag, in the corner as the display button's port.
    Label {
        objectName: "currentTag"
        textFormat: Text.PlainText
        visible: button.current
        anchors.top: parent.top
        anchors.topMargin: Theme.spacingXSmall
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacing
        text: "NOW"
        color: Theme.primary
        font.pixelSize: Theme.fontSmall
        font.bold: true
    }

    onClicked: {
        if (asksFirst)
            confirmationWanted()
        else
            route()
    }

    function route() {
        highlight = !highlight
        lastFlip = flipBack.createObject(button, { interval: highlightDuration }) as Timer
        // A refused route sends nothing: the operator is told why.
        const problem = RouteRequests.routeSource(sourceID)
        if (problem !== "")
            Navigation.showAlert(problem)
    }
}
