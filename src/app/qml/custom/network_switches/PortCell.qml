// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import LumenoAvmesh

// One cell of a front panel (a row of PortCells): the port's glyph in the
// colour of its kind, fully opaque while the link is up, at half opacity
// otherwise, and the port's label below it. A cell without a port (0) stays
// empty. A port the switch does not have (absent) shows only its label,
// dimmed.
Rectangle {
    id: cell

    required property int port
    required property string label
    required property bool sfp
    required property int kind
    required property string kindText
    required property bool linkUp
    required property bool present
    property real size: 48

    width: size
    height: size
    color: port > 0 && !present ? Theme.shade : Theme.surface

    Accessible.role: Accessible.StaticText
    Accessible.name: port <= 0 ? "" : present ? "Port " + label : "Port " + label + ", absent"
    Accessible.description: port <= 0 ? ""
        : !present ? "the switch has no such port"
        : kindText + (linkUp ? ", link up" : ", link down")

    Column {
        visible: cell.port > 0
        anchors.centerIn: parent
        spacing: cell.size * 0.04

        PortGlyph {
            objectName: "glyph"
            anchors.horizontalCenter: parent.horizontalCenter
            size: cell.size * 0.56
            sfp: cell.sfp
            color: cell.kind === PortListModel.Transmitter ? Theme.transmitterPort
                 : cell.kind === PortListModel.Receiver ? Theme.receiverPort : Theme.networkPort
            // Transparent rather than hidden on an absent port, so its label
            // stays where the other cells' labels are.
            opacity: !cell.present ? 0.0 : cell.linkUp ? 1.0 : 0.5
        }
        Label {
            textFormat: Text.PlainText
            objectName: "portLabel"
            anchors.horizontalCenter: parent.horizontalCenter
            text: cell.label
            color: cell.present ? Theme.text : Theme.outline
            font.pixelSize: Math.max(9, cell.size * (cell.sfp ? 0.22 : 0.26))
        }
    }
}
