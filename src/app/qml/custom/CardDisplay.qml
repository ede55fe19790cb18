import QtQuick
import Lumeno.Models

// One display in the display editor, addressed by its receiver number, with
// the receiver's switch port and the zone name it was given when added.
CardFrame {
    id: card

    property int zoneID
    property int rxID
    property string zoneName
    property string displayName
    // Read when the card is first shown; 0 until then or when never stored.
    property int txCount: 0

    title: "Port " + (rxID + txCount) + " "
    subtitle: zoneName
    showSubtitle: true
    compact: true
    hint: "Display Name"
    name: displayName
    deleteDescription: "Port " + (rxID + txCount) + " " + displayName

    Component.onCompleted: {
        SourceNamesModel.getSourceInfo()
        Settings.readInt("txCount").then(function (value) {
            card.txCount = value === undefined ? 0 : value
        })
    }

    onNameEdited: text => DisplayInfoModel.editDisplayName(rxID, text)
    onDeleteClicked: DisplayInfoModel.deleteDisplay(rxID)
}
