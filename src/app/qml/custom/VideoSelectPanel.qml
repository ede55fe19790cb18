pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import LumenoAvmesh

// The content of the video input picker: one button per source. It shows
// the source list as loaded; the buttons that open it load the list.
Column {
    id: panel

    spacing: Theme.sheetMargin

    Label {
        textFormat: Text.PlainText
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Video Inputs"
        color: Theme.text
        font.pixelSize: Theme.fontTitle
    }

    Flow {
        // a button is a tenth of the window wide, with 50 around it
        readonly property real cell: Math.max(80, panel.Window.width / 10) + 100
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
