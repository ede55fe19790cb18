// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "catalog/catalog_models.h"

// Zone numbers are positions, so deleting zone n renumbers every zone after
// it. Displays refer to their zone by number; without this step the displays
// of the deleted zone would show up under its successor and a zone-wide route
// would switch the wrong screens.
void DisplayInfoModel::zoneDeleted(int zoneID)
{
    if (zoneID < 1)
        return;
    qsizetype first = m_displays.size();
    qsizetype last = -1;
    for (qsizetype row = 0; row < m_displays.size(); ++row) {
        DisplayInfo &display = m_displays[row];
        if (display.zoneID < zoneID)
            continue;
        if (display.zoneID == zoneID)
            display.zoneID = 0; // belongs to no zone; the display editor still lists it
        else
            --display.zoneID;
        first = std::min(first, row);
        last = row;
    }
    rowsChanged(first, last, {roleOf("zoneID")});
    Q_EMIT changed();
}
