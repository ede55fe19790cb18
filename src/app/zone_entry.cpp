// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "zone_entry.h"

#include "catalog/catalog_models.h"
#include "my_app.h"
#include "qml_singletons.h"

// The constructor QML uses: it takes the application's zone names model from the current
// singletons.
ZoneEntry::ZoneEntry(QObject *parent)
    : ZoneEntry(QmlSingletons::current().app()->zoneNamesModel(), parent)
{ }

ZoneEntry::ZoneEntry(ZoneNamesModel *zones, QObject *parent)
    : QObject(parent)
    , m_zones(zones)
{
    // Edits, inserted or removed rows and resets of the zone model all re-run refresh, so exists
    // and zoneName follow renames and removals.
    connect(zones, &QAbstractItemModel::dataChanged, this, &ZoneEntry::refresh);
    connect(zones, &QAbstractItemModel::rowsInserted, this, &ZoneEntry::refresh);
    connect(zones, &QAbstractItemModel::rowsRemoved, this, &ZoneEntry::refresh);
    connect(zones, &QAbstractItemModel::modelReset, this, &ZoneEntry::refresh);
    refresh();
}

void ZoneEntry::setZoneID(int zoneID)
{
    // Setting the same ID again emits nothing.
    if (m_zoneID == zoneID)
        return;
    m_zoneID = zoneID;
    Q_EMIT zoneIDChanged();
    refresh();
}

void ZoneEntry::refresh()
{
    // Zone IDs are 1-based positions: ID 3 exists only while the model holds at least 3 zones, and
    // 0 or a negative ID never exists.
    const bool exists = m_zones && m_zoneID >= 1 && m_zoneID <= m_zones->count();
    const QString zoneName = exists ? m_zones->zoneName(m_zoneID) : QString();
    // changed is emitted only when exists or the name actually differs, so model edits to other
    // zones stay silent.
    if (exists == m_exists && zoneName == m_zoneName)
        return;
    m_exists = exists;
    m_zoneName = zoneName;
    Q_EMIT changed();
}
