// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import LumenoAvmesh

// One zone in the zone editor, addressed by its number.
CardFrame {
    id: card

    required property int zoneID
    required property string zoneName

    title: "Zone " + zoneID
    hint: "Zone Name"
    name: zoneName
    deleteDescription: "Zone " + zoneID + " " + zoneName

    onNameEdited: text => ZoneNamesModel.editZoneName(zoneID, text)
    onDeleteClicked: {
        // Displays stay with their zone: the deleted zone's go to no zone,
        // later zones' follow the renumbering.
        if (zoneID >= 1 && zoneID <= ZoneNamesModel.count)
            DisplayInfoModel.zoneDeleted(zoneID)
        ZoneNamesModel.deleteZone(zoneID)
    }
}
