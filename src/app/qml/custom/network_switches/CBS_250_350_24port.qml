// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick

// Front panel of the 24-port switches: odd ports above, even below, the four SFP ports at the end
// of the bottom row.
PortPanel {
    topRowPorts: [1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23]
    bottomRowPorts: [2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24]
    topRowEnd: [0, 0, 0, 0]
    bottomRowEnd: [25, 26, 27, 28]
    sfpPorts: [25, 26, 27, 28]
}
