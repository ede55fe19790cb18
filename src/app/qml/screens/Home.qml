pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import LumenoAvmesh

// The zone overview: one round button per zone, then "ALL" for every display.
Item {
    id: home

    readonly property int zoneCount: ZoneNamesModel.count

    Label {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        visible: home.zoneCount === 0
        text: "Welcome. Goto Settings To Start"
        color: Theme.textOnWindow
        font.pixelSize: Theme.fontWelcome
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
            // the zones and "ALL"
            readonly property int buttonCount: home.zoneCount > 0 ? home.zoneCount + 1 : 0
            x: (parent.width - width) / 2
            y: Math.max(0, (home.height - height) / 2)
            // as many whole buttons per line as fit, so the lines sit centred
            width: cell * Math.max(1, Math.min(buttonCount, Math.floor(parent.width / cell)))
            padding: 10
            spacing: 20

            Repeater {
                model: ZoneNamesModel
                delegate: RoundZoneButton {
                    required property string zoneName
                    label: zoneName
                }
            }

            // Last, once there are zones.
            Repeater {
                model: home.zoneCount > 0 ? 1 : 0
                delegate: RoundZoneButton {
                    target: RoundZoneButton.AllDisplays
                    zoneID: 0
                    label: "ALL"
                }
            }
        }
    }
}
