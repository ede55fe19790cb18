// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import LumenoAvmesh

// The scene editor: adds a scene from the routing the switch shows now (of
// every display, or of one zone), renames and deletes scenes, and changes or
// removes a display's source in the scene picked; all in memory, Save
// writes them.
ColumnLayout {
    id: editor
    spacing: Theme.spacingLarge

    // The entry field's text as last typed.
    property string enteredName: ""
    // Where a new scene takes its routing from: 0 every display, else a zone.
    property int captureZoneID: 0
    // The scene whose displays are listed; 0 while none is picked.
    property int pickedSceneID: 0
    readonly property string pickedSceneName: pickedScene.sceneName

    function add() {
        if (entry.text.trim() === "") {
            entry.validationMessage = "Enter a scene name"
            return
        }
        const problem = SceneCapture.addScene(enteredName, captureZoneID) // announces nothing; the grid shows the new card
        entry.validationMessage = ""
        entry.clear()
        if (problem !== "")
            Navigation.showAlert(problem)
    }

    // The scene's name and whether it is still there, for the list's title.
    QtObject {
        id: pickedScene
        property string sceneName: ""
    }
    function _followPicked() {
        for (let row = 0; row < SceneNamesModel.count; ++row) {
            const scene = SceneNamesModel.get(row)
            if (scene.sceneID === pickedSceneID) {
                pickedScene.sceneName = scene.sceneName
                return
            }
        }
        pickedSceneID = 0
        pickedScene.sceneName = ""
    }
    onPickedSceneIDChanged: _followPicked()

    Component.onCompleted: {
        ZoneNamesModel.getZoneInfo()
        DisplayInfoModel.getDisplayInfo()
        SourceNamesModel.getSourceInfo()
        SceneNamesModel.getSceneInfo()
        SiteRules.refresh()
    }
    Connections {
        target: SceneNamesModel
        function onChanged() {
            entry.clear()
            editor._followPicked()
        }
    }

    Label {
        textFormat: Text.PlainText
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: Theme.spacing
        text: "Scenes"
        font.pixelSize: Theme.fontTitle
        font.bold: true
        color: Theme.brand
    }

    // Where the new scene's routing comes from.
    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: editor.Window.width / 2
        Layout.preferredHeight: Math.max(Theme.minimumControl, captureBox.implicitHeight) + 2 * Theme.spacingXSmall
        radius: Theme.radius
        border.color: Theme.outline
        border.width: 1

        ComboBox {
            id: captureBox
            objectName: "captureBox"
            anchors.fill: parent
            anchors.margins: Theme.spacingXSmall
            // "All displays", then the zones by name.
            model: ZoneNamesModel.count + 1
            displayText: editor.captureZoneID === 0 ? "Take every display's source"
                       : "Take the sources of " + ZoneNamesModel.zoneName(editor.captureZoneID)
            font.pixelSize: Theme.fontBody
            flat: true
            Accessible.name: "Take the routing of"
            Accessible.description: displayText
            onActivated: index => editor.captureZoneID = index
            delegate: ItemDelegate {
                id: captureItem
                required property int index
                width: captureBox.width
                text: index === 0 ? "Every display" : ZoneNamesModel.zoneName(index)
                font.pixelSize: Theme.fontBody
                highlighted: captureBox.highlightedIndex === index
                Accessible.name: text
                contentItem: Label {
                    textFormat: Text.PlainText
                    text: captureItem.text
                    font: captureItem.font
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                }
            }
            contentItem: Label {
                textFormat: Text.PlainText
                leftPadding: Theme.spacing
                rightPadding: 40
                text: captureBox.displayText
                font: captureBox.font
                color: Theme.text
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
        }
    }

    CatalogEntryField {
        id: entry
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: editor.Window.width / 2
        hint: "Enter Scene Name"
        addButtonSize: Theme.minimumControl
        onTextEdited: text => editor.enteredName = text
        onAddClicked: editor.add()
    }

    CatalogCardGrid {
        id: grid
        objectName: "cardGrid"
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: width
        Layout.preferredHeight: height
        // a fifth of the window each for the cards and the displays, so Save stays in sight on a small panel
        height: Math.min(Window.height / 5, contentHeight)
        model: SceneNamesModel
        delegate: Item {
            id: cell
            required property int sceneID
            required property string sceneName
            required property int routeCount
            width: grid.cellWidth
            height: grid.cellHeight
            CardScene {
                anchors.fill: parent
                anchors.margins: 4
                compact: true
                highlighted: editor.pickedSceneID === cell.sceneID
                sceneID: cell.sceneID
                sceneName: cell.sceneName
                routeCount: cell.routeCount
                onPicked: editor.pickedSceneID = cell.sceneID
            }
        }
    }

    Label {
        textFormat: Text.PlainText
        objectName: "routesTitle"
        Layout.alignment: Qt.AlignHCenter
        text: editor.pickedSceneID === 0 ? (SceneNamesModel.count > 0 ? "Press a scene to change its displays" : "")
                                         : "Displays of " + editor.pickedSceneName
        visible: text !== ""
        color: Theme.textMuted
        font.pixelSize: Theme.fontButton
    }

    ListView {
        id: routeList
        objectName: "routeList"
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: editor.Window.width / 2
        Layout.preferredHeight: Math.min(editor.Window.height / 5, contentHeight)
        visible: editor.pickedSceneID !== 0
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: editor.pickedSceneID !== 0 ? SceneNamesModel.routesOf(editor.pickedSceneID) : null
        ScrollBar.vertical: ScrollBar {}
        delegate: RowLayout {
            id: routeRow
            required property int rxID
            required property int sourceID
            required property string displayName
            required property string sourceName
            width: routeList.width
            spacing: Theme.spacing

            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: routeRow.displayName !== "" ? routeRow.displayName : "Display " + routeRow.rxID + " (deleted)"
                font.pixelSize: Theme.fontButton
                elide: Text.ElideRight
            }
            ComboBox {
                id: sourceBox
                objectName: "sourceBox"
                Layout.preferredWidth: routeList.width / 2
                Layout.minimumHeight: Theme.minimumControl
                model: SourceNamesModel
                textRole: "sourceName"
                valueRole: "sourceID"
                displayText: routeRow.sourceName !== "" ? routeRow.sourceName : "Video In " + routeRow.sourceID + " (deleted)"
                font.pixelSize: Theme.fontButton
                Accessible.name: "Source of " + routeRow.displayName
                Accessible.description: displayText
                onActivated: index => SceneNamesModel.setSceneSource(editor.pickedSceneID, routeRow.rxID,
                                                                     SourceNamesModel.get(index).sourceID)
            }
            ToolButton {
                id: removeButton
                objectName: "removeRouteButton"
                Layout.minimumWidth: Theme.minimumControl
                Layout.minimumHeight: Theme.minimumControl
                padding: 2
                focusPolicy: Qt.NoFocus
                Accessible.name: "Remove"
                Accessible.description: routeRow.displayName
                onClicked: SceneNamesModel.removeSceneDisplay(editor.pickedSceneID, routeRow.rxID)
                contentItem: Icon { name: "delete"; size: Theme.scaled(22); color: removeButton.hovered ? Theme.error : Theme.iconMuted }
                background: Rectangle {
                    radius: width / 2
                    color: removeButton.down ? Theme.shade : removeButton.hovered ? Theme.shadeLight : Theme.noFill
                }
            }
        }
    }

    CatalogSave {
        Layout.alignment: Qt.AlignHCenter
        saveTask: () => CatalogSaves.saveScenes()
        savedText: () => CatalogSaves.savedText(SceneNamesModel.count, "scene", "scenes")
        reload: () => SceneNamesModel.getSceneInfo()
        revision: SceneNamesModel.revision
        readError: SceneNamesModel.readError
    }
}
