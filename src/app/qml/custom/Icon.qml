pragma ComponentBehavior: Bound
import QtQuick

// A Material Design icon drawn from the bundled icon font by its ligature
// name ("settings", "home", "tv", …).
Text {
    textFormat: Text.PlainText
    property string name
    property real size: 24

    text: name
    font.family: "Material Icons"
    font.pixelSize: size
    color: "black"
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
