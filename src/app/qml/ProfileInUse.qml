// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LumenoAvmesh

// The window of a controller that does not start because another program
// holds its profile: the alert's look, and Close ends the program.
ApplicationWindow {
    id: window

    required property string message

    width: 640
    height: 280
    visible: true
    title: "Lumeno AVMESH Controller"

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        RowLayout {
            spacing: 8
            Icon { name: "warning"; color: Theme.warning; size: 28; Accessible.ignored: true }
            Label { text: "Important"; font.pixelSize: 22; font.bold: true }
        }
        Label {
            objectName: "refusalText"
            Layout.fillWidth: true
            Layout.fillHeight: true
            textFormat: Text.PlainText
            text: window.message
            wrapMode: Text.WordWrap
            font.pixelSize: 18
        }
        Button {
            objectName: "closeButton"
            Layout.alignment: Qt.AlignRight
            text: "Close"
            focus: true
            implicitHeight: Math.max(Theme.minimumControl, implicitContentHeight + topPadding + bottomPadding)
            Accessible.name: "Close"
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            onClicked: window.close()
        }
    }
}
