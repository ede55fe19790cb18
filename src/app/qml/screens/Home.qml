pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import LumenoAvmesh

// The zone overview: one round button per zone, then "ALL" for every display.
Item {
    id: home

    readonly property var zones: ZoneNamesModel.zones
    // 99 is no zone number: zones are numbered from 1 by their position.
    readonly property var buttons: zones.length > 0 ? zones.concat([{ zoneID: 99, zoneName: "ALL" }]) : []

    Label {
        anchors.centerIn: parent
        visible: home.zones.length === 0
        text: "Welcome. Goto Settings To Start"
        color: "white"
        font.pixelSize: 50
    }

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, zoneRow.height)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Flow {
            id: zoneRow
            // 150 wide plus 10 on each side
            readonly property real cell: 170
            x: (parent.width - width) / 2
            y: Math.max(0, (home.height - height) / 2)
            // as many whole buttons per line as fit, so the lines sit centred
            width: cell * Math.max(1, Math.min(home.buttons.length, Math.floor(parent.width / cell)))
            padding: 10
            spacing: 20

            Repeater {
                model: home.buttons
                delegate: RoundZoneButton {
                    required property var modelData
                    zoneID: modelData.zoneID
                    label: modelData.zoneName
                }
            }
        }
    }
}
