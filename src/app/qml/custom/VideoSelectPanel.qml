// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LumenoAvmesh

// The content of the video input picker: what it routes to and what that
// shows now, then one button per source. It shows the source list as
// loaded; the buttons that open it load the list. A route to every display
// asks once more, naming how many.
Column {
    id: panel

    spacing: Theme.sheetMargin

    // For tests and the end-to-end driver.
    readonly property alias target: shownTarget
    readonly property alias question: question

    PickerTarget { id: shownTarget }

    function ask(button: VideoInputButton) {
        question.button = button
        question.text = shownTarget.question(button.sourceID)
        question.open()
    }

    // The title, and at its right the button that closes the picker (so do
    // Escape, a tap beside the sheet and a drag down).
    Item {
        width: panel.width
        height: Math.max(title.implicitHeight, closeButton.height)

        Label {
            id: title
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: "Video Inputs"
            color: Theme.text
            font.pixelSize: Theme.fontTitle
        }
        ToolButton {
            id: closeButton
            objectName: "closePickerButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: Theme.minimumControl + Theme.spacingXSmall
            height: width
            text: "Close"
            display: AbstractButton.IconOnly
            Accessible.name: "Close"
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            contentItem: Icon { name: "close"; color: Theme.iconMuted; size: 32 }
            background: Rectangle {
                radius: width / 2
                color: closeButton.down ? Theme.shade : closeButton.hovered ? Theme.shadeLight : Theme.noFill
                FocusMark { control: closeButton; radius: width / 2 }
            }
            onClicked: Navigation.closeTop()
        }
    }

    Label {
        objectName: "pickerTarget"
        textFormat: Text.PlainText
        width: panel.width
        text: shownTarget.title
        color: Theme.text
        font.pixelSize: Theme.fontHeading
        font.bold: true
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Label {
        objectName: "pickerNowShowing"
        textFormat: Text.PlainText
        width: panel.width
        visible: text !== ""
        text: shownTarget.nowShowing
        color: Theme.textMuted
        font.pixelSize: Theme.fontBody
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }

    Flow {
        // a button is a tenth of the window wide, with 50 around it
        readonly property real cell: Math.max(Theme.minimumInputButtonWidth, panel.Window.width / 10) + 100
        anchors.horizontalCenter: parent.horizontalCenter
        // as many whole buttons per line as fit, so the lines sit centred
        width: cell * Math.max(1, Math.min(inputs.count, Math.floor(panel.width / cell)))
        padding: 50
        spacing: 100

        Repeater {
            id: inputs
            model: SourceNamesModel
            delegate: VideoInputButton {
                id: input
                required property string sourceName
                label: sourceName
                current: sourceID === shownTarget.currentSourceID
                asksFirst: shownTarget.asksFirst
                onConfirmationWanted: panel.ask(input)
            }
        }
    }

    // The extra question before every display changes. Declining sends nothing.
    Dialog {
        id: question
        objectName: "routeAllQuestion"

        property VideoInputButton button: null
        property string text

        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape
        width: Math.min(implicitWidth, (parent ? parent.width : implicitWidth) - 2 * Theme.spacingWide)

        header: Label {
            textFormat: Text.PlainText
            text: "Every display changes"
            font.pixelSize: Theme.fontHeading
            font.bold: true
            padding: Theme.spacingLarge
            bottomPadding: 0
        }
        Label {
            objectName: "questionText"
            textFormat: Text.PlainText
            width: question.availableWidth
            text: question.text
            wrapMode: Text.WordWrap
            font.pixelSize: Theme.fontBody
        }
        footer: RowLayout {
            spacing: Theme.spacingWide
            Item { Layout.fillWidth: true }
            Button {
                objectName: "declineButton"
                text: "Cancel"
                Layout.bottomMargin: Theme.spacingLarge
                implicitHeight: Math.max(Theme.minimumControl, implicitContentHeight + topPadding + bottomPadding)
                implicitWidth: Math.max(Theme.minimumControl, implicitContentWidth + leftPadding + rightPadding)
                Accessible.name: text
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: question.reject()
            }
            Button {
                objectName: "confirmButton"
                text: shownTarget.displayCount > 0 ? "Switch all " + shownTarget.displayCount : "Switch all"
                focus: true
                Layout.bottomMargin: Theme.spacingLarge
                Layout.rightMargin: Theme.spacingLarge
                implicitHeight: Math.max(Theme.minimumControl, implicitContentHeight + topPadding + bottomPadding)
                implicitWidth: Math.max(Theme.minimumControl, implicitContentWidth + leftPadding + rightPadding)
                Accessible.name: text
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: question.accept()
            }
        }

        onAccepted: question.button?.route()
    }
}
