// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick

// Front panel of the 16-port switches: odd ports above, even below, the two SFP ports at the end
// of the bottom row.
PortPanel {
    topRowPorts: [1, 3, 5, 7, 9, 11, 13, 15]
    bottomRowPorts: [2, 4, 6, 8, 10, 12, 14, 16]
    topRowEnd: [0, 0]
    bottomRowEnd: [17, 18]
    sfpPorts: [17, 18]
}
