// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import LumenoAvmesh

// One display in the display editor, addressed by its receiver number, with
// the receiver's switch port and its zone, which a choice of zones changes:
// the display keeps its receiver, and so its port.
CardFrame {
    id: card

    required property int rxID
    required property int zoneID
    required property string zoneName
    required property string displayName
    // The receiver's switch port as the stored counts give it.
    required property int port

    // Why the display has no port under the stored counts and model, "" when
    // it has one.
    required property string problem

    title: problem === "" ? "Port " + port + " " : "No port"
    compact: true
    faulty: problem !== ""
    hint: "Display Name"
    name: displayName
    deleteDescription: (problem === "" ? "Port " + port : problem) + " " + displayName

    Component.onCompleted: SourceNamesModel.getSourceInfo()

    onNameEdited: text => DisplayInfoModel.editDisplayName(rxID, text)
    onDeleteClicked: DisplayInfoModel.deleteDisplay(rxID)

    // Zones are numbered by their place in the list.
    function moveTo(position: int) {
        const zoneID = position + 1
        if (zoneID !== card.zoneID)
            DisplayInfoModel.moveDisplay(rxID, zoneID, ZoneNamesModel.zoneName(zoneID))
    }

    accessories: ComboBox {
        id: zoneChoice
        objectName: "zoneChoice"
        width: parent.width
        implicitHeight: Theme.minimumControl
        model: ZoneNamesModel
        textRole: "zoneName"
        // The name the display was given with its zone, as stored.
        displayText: card.zoneName
        font.pixelSize: Theme.fontSmall
        flat: true
        leftPadding: Theme.spacingTiny
        rightPadding: Theme.iconSize
        Accessible.name: "Zone of " + card.displayName
        Accessible.description: displayText
        onActivated: index => card.moveTo(index)
        // Wider than the card, so that zone names can be read.
        popup.width: Math.max(width, Theme.fieldWidth / 2)
        delegate: ItemDelegate {
            id: zoneItem
            required property int index
            required property string zoneName
            width: zoneChoice.popup.width
            implicitHeight: Theme.minimumControl
            text: zoneName
            font.pixelSize: Theme.fontBody
            highlighted: zoneChoice.highlightedIndex === index
            Accessible.name: zoneName
            contentItem: Label {
                textFormat: Text.PlainText
                text: zoneItem.text
                font: zoneItem.font
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
            }
        }
        indicator: Icon {
            x: zoneChoice.width - width
            anchors.verticalCenter: parent.verticalCenter
            name: "arrow_drop_down"
            size: Theme.iconSize
            color: Theme.primary
        }
        contentItem: Label {
            textFormat: Text.PlainText
            text: zoneChoice.displayText
            font: zoneChoice.font
            color: Theme.textMuted
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
    }
}
