// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LumenoAvmesh

// What the catalog cards share: a grey first line with a delete button (a
// bin) at its right, an optional grey second line, and an underlined name
// field. Every change typed into the field is reported at once.
Rectangle {
    id: card

    property string title
    property string subtitle
    property bool showSubtitle: false
    property string hint
    // The name put into the field when the card is drawn.
    property string name
    property bool compact: false
    // Drawn with the primary colour around it (the card being worked on).
    property bool highlighted: false
    // Something is wrong with the record (a display without a port): the
    // card is drawn in the error colour.
    property bool faulty: false
    // Says which card a delete button belongs to.
    property string deleteDescription
    // Controls of the card's own under the title row (a display's zone
    // choice).
    property alias accessories: accessorySlot.data

    signal nameEdited(string text)
    signal deleteClicked()

    // Fills the field from the record, the cursor after the last character.
    function refill() {
        if (nameField.text !== name)
            nameField.text = name
        nameField.cursorPosition = nameField.length
    }

    onNameChanged: refill()
    Component.onCompleted: refill()

    radius: Theme.cardRadius
    color: Theme.surface
    border.color: faulty ? Theme.error : highlighted ? Theme.primary : Theme.cardBorder
    border.width: faulty || highlighted ? 2 : 1

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.spacing
        spacing: card.compact ? Theme.spacingTiny : Theme.spacingSmall

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingTiny
            Label {
                textFormat: Text.PlainText
                objectName: "cardTitle"
                Layout.fillWidth: true
                text: card.title
                color: card.faulty ? Theme.error : Theme.textMuted
                font.pixelSize: Theme.fontCardTitle
                // Five cards a row leave a narrow title at 1280 px: it
                // shrinks to fit before it is cut.
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 10
                elide: Text.ElideRight
            }
            ToolButton {
                id: deleteButton
                objectName: "deleteButton"
                Layout.preferredWidth: Theme.minimumControl
                Layout.preferredHeight: Theme.minimumControl
                padding: 2
                Accessible.name: "Delete"
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                Accessible.description: card.deleteDescription
                onClicked: card.deleteClicked()
                contentItem: Icon { name: "delete"; size: 22; color: deleteButton.hovered ? Theme.error : Theme.iconMuted }
                background: Rectangle {
                    radius: width / 2
                    color: deleteButton.down ? Theme.shade : deleteButton.hovered ? Theme.shadeLight : Theme.noFill
                    FocusMark { control: deleteButton; radius: width / 2 }
                }
            }
        }

        Label {
            textFormat: Text.PlainText
            objectName: "cardSubtitle"
            Layout.fillWidth: true
            visible: card.showSubtitle
            text: card.subtitle
            color: Theme.textMuted
            font.pixelSize: Theme.fontSmall
            elide: Text.ElideRight
        }

        Item {
            id: accessorySlot
            Layout.fillWidth: true
            Layout.preferredHeight: childrenRect.height
            visible: children.length > 0
        }

        Item { Layout.fillHeight: true }

        TextField {
            id: nameField
            objectName: "nameField"
            Layout.fillWidth: true
            placeholderText: card.hint
            font.pixelSize: card.compact ? Theme.fontSmall : Theme.fontButton
            leftPadding: 2
            rightPadding: 2
            topPadding: card.compact ? 2 : 6
            bottomPadding: card.compact ? 2 : 6
            Accessible.name: card.hint
            Accessible.description: card.title
            onTextEdited: {
                card.nameEdited(text)
                cursorPosition = length
            }
            background: Item {
                implicitHeight: Theme.minimumControl
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: nameField.activeFocus ? 2 : 1
                    color: Theme.primary
                }
            }
        }
    }
}
