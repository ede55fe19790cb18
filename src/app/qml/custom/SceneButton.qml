// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import LumenoAvmesh

// A scene button of the zone overview: one press recalls the stored scene,
// every display of it in one route. What was skipped, or why nothing was
// sent, is said in an alert; under its name, its latest recall's state
// (Routing, Confirmed, Route failed: why), as the web remote shows it.
Button {
    id: button

    required property int sceneID
    required property string sceneName
    // {state, text} of the latest recall, undefined before the first
    readonly property var recall: PanelNotices.sceneRecalls[String(sceneID)]
    readonly property string recallText: recall ? recall.text : ""
    readonly property bool failed: recall !== undefined && recall.state === "failed"

    readonly property int stateRoom: recallText !== "" ? Theme.fontSmall + Theme.spacing : 0
    height: Theme.sceneButtonHeight + stateRoom
    bottomPadding: padding + stateRoom
    leftPadding: Theme.spacingWide
    rightPadding: Theme.spacingWide
    text: sceneName
    font.pixelSize: Theme.fontButton
    font.bold: true
    Accessible.name: "Scene " + sceneName
    Accessible.description: recallText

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

    // Under the name, in the room the bottom padding leaves it.
    Label {
        objectName: "recallState"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.spacingSmall
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - button.leftPadding - button.rightPadding
        visible: text !== ""
        textFormat: Text.PlainText
        text: button.recallText
        font.pixelSize: Theme.fontSmall
        font.bold: button.failed
        color: button.failed ? Theme.warning : Theme.textOnPrimary
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
    }

    onClicked: {
        const problem = RouteRequests.recallScene(sceneID)
        if (problem !== "")
            Navigation.showAlert(problem)
    }
}
