// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import LumenoAvmesh

// One display in the display editor, addressed by its receiver number, with
// the receiver's switch port and the zone name it was given when added.
CardFrame {
    id: card

    required property int rxID
    required property string zoneName
    required property string displayName
    // The receiver's switch port as the stored counts give it.
    required property int port

    // Why the display has no port under the stored counts and model, "" when
    // it has one.
    required property string problem

    title: problem === "" ? "Port " + port + " " : "No port"
    subtitle: zoneName
    showSubtitle: true
    compact: true
    faulty: problem !== ""
    hint: "Display Name"
    name: displayName
    deleteDescription: (problem === "" ? "Port " + port : problem) + " " + displayName

    Component.onCompleted: SourceNamesModel.getSourceInfo()

    onNameEdited: text => DisplayInfoModel.editDisplayName(rxID, text)
    onDeleteClicked: DisplayInfoModel.deleteDisplay(rxID)
}
