// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import LumenoAvmesh

// A wave-style busy spinner: five bars that rise and fall one after the
// other, one cycle every 1.2 seconds.
Item {
    id: spinner

    property bool running: true
    property color color: Theme.primary
    readonly property int barCount: 5
    readonly property int cycleDuration: 1200
    // 0 to 1 over one cycle.
    property real phase

    implicitWidth: 60
    implicitHeight: 50
    Accessible.role: Accessible.Animation
    Accessible.name: "Scanning"

    NumberAnimation on phase {
        from: 0
        to: 1
        duration: spinner.cycleDuration
        loops: Animation.Infinite
        running: spinner.running
    }

    Row {
        anchors.centerIn: parent
        spacing: 3
        Repeater {
            model: spinner.barCount
            Rectangle {
                required property int index
                // Each bar trails the one before by a tenth of a second; a
                // bar stands at full height a fifth into its cycle and is
                // back down at two fifths.
                readonly property real t: ((spinner.phase - index * 100 / spinner.cycleDuration) % 1 + 1) % 1
                readonly property real scale01: t < 0.2 ? t / 0.2 : t < 0.4 ? 1 - (t - 0.2) / 0.2 : 0
                width: 9
                height: spinner.implicitHeight * (0.4 + 0.6 * scale01)
                anchors.verticalCenter: parent.verticalCenter
                radius: 1
                color: spinner.color
            }
        }
    }
}
