// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import LumenoAvmesh

// One scene in the scene editor, addressed by its number. A press on the
// card (outside its name field) picks it for the list of its displays.
CardFrame {
    id: card

    required property int sceneID
    required property string sceneName
    required property int routeCount

    signal picked()

    title: "Scene " + sceneID
    subtitle: routeCount === 1 ? "1 display" : routeCount + " displays"
    showSubtitle: true
    hint: "Scene Name"
    name: sceneName
    deleteDescription: "Scene " + sceneID + " " + sceneName

    onNameEdited: text => SceneNamesModel.editSceneName(sceneID, text)
    onDeleteClicked: SceneNamesModel.deleteScene(sceneID)

    TapHandler {
        onTapped: card.picked()
    }
}
