// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import LumenoAvmesh

// The counts of the last complete poll, under a front panel: the program's
// SnmpModel unless the panel hands in others.
Column {
    id: dashboard

    property int txCount: SnmpModel.txCount
    property int rxCount: SnmpModel.rxCount
    property int networkCount: SnmpModel.networkCount

    spacing: Theme.spacingSmall

    component CountLine: Row {
        id: line
        property color glyphColor
        property string text
        spacing: 10
        PortGlyph {
            anchors.verticalCenter: parent.verticalCenter
            size: 22
            color: line.glyphColor
        }
        Label {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: line.text
            color: Theme.text
            font.pixelSize: Theme.fontBody
        }
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    CountLine {
        objectName: "transmitters"
        glyphColor: Theme.transmitterPort
        text: "Transmitters = " + dashboard.txCount
    }
    CountLine {
        objectName: "receivers"
        glyphColor: Theme.receiverPort
        text: "Receivers = " + dashboard.rxCount
    }
    CountLine {
        objectName: "network"
        glyphColor: Theme.networkPort
        text: "Network = " + dashboard.networkCount
    }
}
