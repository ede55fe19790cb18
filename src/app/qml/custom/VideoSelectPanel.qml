// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import LumenoAvmesh

// The content of the video input picker: one button per source. It shows
// the source list as loaded; the buttons that open it load the list.
Column {
    id: panel

    spacing: Theme.sheetMargin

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
                required property string sourceName
                label: sourceName
            }
        }
    }
}
