// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import LumenoAvmesh

// A scene button of the zone overview: one press recalls the stored scene,
// every display of it in one route. What was skipped, or why nothing was
// sent, is said in an alert.
Button {
    id: button

    required property int sceneID
    required property string sceneName

    height: Theme.sceneButtonHeight
    leftPadding: Theme.spacingWide
    rightPadding: Theme.spacingWide
    text: sceneName
    font.pixelSize: Theme.fontButton
    font.bold: true
    Accessible.name: "Scene " + sceneName

    background: Rectangle {
        radius: height / 2
        color: button.down ? Theme.primaryPressed : Theme.primary
    }
    contentItem: Label {
        textFormat: Text.PlainText
        text: button.text
        font: button.font
        color: Theme.textOnPrimary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    onClicked: {
        const problem = RouteRequests.recallScene(sceneID)
        if (problem !== "")
            Navigation.showAlert(problem)
    }
}
