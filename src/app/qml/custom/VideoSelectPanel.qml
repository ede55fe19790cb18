pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Lumeno.Models
import LumenoAvmesh

// The content of the video input picker: one button per source. It shows
// the source list as loaded; the buttons that open it load the list.
Column {
    id: panel

    spacing: 10

    Label {
        text: "Video Inputs"
        color: "black"
        font.pixelSize: 30
    }

    Flow {
        width: panel.width
        // 50 around each button
        padding: 50
        spacing: 100

        Repeater {
            model: SourceNamesModel.sources
            delegate: VideoInputButton {
                required property var modelData
                label: modelData.sourceName
                vlan: modelData.sourceID + 1
            }
        }
    }
}
