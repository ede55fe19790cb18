import QtQuick
import QtQuick.Controls
import Lumeno.Models
import LumenoAvmesh

// A round button of the zone overview. Zone 99 stands for all displays:
// it selects the whole receiver port range and opens the picker.
Button {
    id: button

    required property int zoneID
    required property string label
    // Copies of the port counts, read once when the button is made.
    property int txCount: 0
    property int rxCount: 0

    width: 150
    height: 150
    text: label
    font.pixelSize: 20
    font.bold: true
    Accessible.name: label

    background: Rectangle {
        radius: width / 2
        color: button.down ? Qt.lighter("#2C3E50", 1.4) : "#2C3E50"
    }
    contentItem: Label {
        text: button.text
        font: button.font
        color: "white"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        elide: Text.ElideRight
    }

    Component.onCompleted: {
        SourceNamesModel.getSourceInfo()
        Settings.readInt("txCount").then(v => button.txCount = v ?? 0)
        Settings.readInt("rxCount").then(v => button.rxCount = v ?? 0)
    }

    onClicked: {
        if (zoneID === 99) {
            SwitchingModel.selectPort(`${txCount + 1}-${txCount + rxCount}`)
            SwitchingModel.selectZone(0)
            Navigation.openVideoInputPicker()
        } else {
            UserInterfaceModel.setZoneToShow(zoneID)
        }
    }
}
