pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import LumenoAvmesh

// The buttons of the setup screens: an icon and a label. Flat (a text
// button) unless `raised`.
Button {
    id: button

    property string iconName
    property string label
    property bool raised: false
    property color tint: raised ? "white" : "#1976D2"

    text: label
    Accessible.name: label
    font.pixelSize: 18
    padding: 10
    leftPadding: 18
    rightPadding: 18
    hoverEnabled: true

    // Icon and label side by side, centred in the button.
    contentItem: RowLayout {
        spacing: 0
        Item { Layout.fillWidth: true }
        Icon {
            name: button.iconName
            size: 24
            color: button.tint
        }
        Item { implicitWidth: 8 }
        Label {
            textFormat: Text.PlainText
            text: button.label
            font: button.font
            color: button.tint
        }
        Item { Layout.fillWidth: true }
    }

    background: Rectangle {
        implicitHeight: 44
        radius: 4
        color: button.raised ? (button.down ? "#0D47A1" : button.hovered ? "#1565C0" : "#1976D2")
                             : (button.down ? "#D6E4F5" : button.hovered ? "#EEF4FB" : "transparent")
        border.width: button.visualFocus ? 2 : 0
        border.color: "#0D47A1"
    }
}
