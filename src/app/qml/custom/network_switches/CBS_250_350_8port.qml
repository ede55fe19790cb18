// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick

// Front panel of the 8-port switches: one row of ten ports, 9 and 10 included.
PortPanel {
    topRowPorts: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]
}
