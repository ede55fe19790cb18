// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick

// Front panel of the 48-port switches: odd ports above, even below, the odd SFP ports ending the
// top row and the even ones the bottom row.
PortPanel {
    topRowPorts: [1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37, 39, 41, 43, 45, 47]
    bottomRowPorts: [2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40, 42, 44, 46, 48]
    topRowEnd: [49, 51]
    bottomRowEnd: [50, 52]
    sfpPorts: [49, 50, 51, 52]
}
