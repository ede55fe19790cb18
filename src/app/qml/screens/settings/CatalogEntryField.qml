pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import LumenoAvmesh

// The entry field of a catalog editor: an outlined field with the add button
// (a plus sign in a blue filled circle) at its right end, and the validation
// message under it. Enter adds nothing; only the add button does.
Column {
    id: entry

    property string hint
    property real addButtonSize: 44
    // Set by the editor when its add button validates; kept until the next one.
    property string validationMessage: ""
    readonly property alias text: field.text

    signal addClicked()
    // Typing only; emptying the field from the editor does not count.
    signal textEdited(string text)

    function clear() {
        field.clear()
    }

    spacing: 4

    TextField {
        id: field
        objectName: "entryField"
        width: entry.width
        placeholderText: entry.hint
        font.pixelSize: 18
        rightPadding: entry.addButtonSize + 14
        topPadding: 12
        bottomPadding: 12
        Accessible.name: entry.hint
        Accessible.description: entry.validationMessage
        onTextEdited: entry.textEdited(text)
        background: Rectangle {
            implicitHeight: Math.max(48, entry.addButtonSize + 8)
            radius: 4
            border.width: field.activeFocus ? 2 : 1
            border.color: entry.validationMessage !== "" ? "#D32F2F"
                        : field.activeFocus ? "#1976D2" : "#9E9E9E"
        }

        RoundButton {
            id: addButton
            objectName: "addButton"
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            width: entry.addButtonSize
            height: entry.addButtonSize
            padding: 0
            focusPolicy: Qt.NoFocus
            Accessible.name: "Add"
            Accessible.description: entry.hint
            onClicked: entry.addClicked()
            contentItem: Icon {
                name: "add"
                size: entry.addButtonSize * 0.7
                color: "white"
            }
            background: Rectangle {
                radius: width / 2
                color: addButton.down ? "#0D47A1" : addButton.hovered ? "#1565C0" : "#1976D2"
            }
        }
    }

    Label {
        objectName: "validationMessage"
        width: entry.width
        visible: entry.validationMessage !== ""
        text: entry.validationMessage
        color: "#D32F2F"
        font.pixelSize: 14
    }
}
