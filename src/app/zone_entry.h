// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class ZoneNamesModel;

// One zone of the zone list by its number, kept up to date as the list
// changes (renames, deletes, loads):
//   ZoneEntry { id: shownZone; zoneID: UserInterfaceModel.zoneToShow }
//   text: shownZone.zoneName
class ZoneEntry : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int zoneID READ zoneID WRITE setZoneID NOTIFY zoneIDChanged)
    // "" while the list has no such zone.
    Q_PROPERTY(QString zoneName READ zoneName NOTIFY changed)
    Q_PROPERTY(bool exists READ exists NOTIFY changed)
public:
    // On the program's zone list (QmlSingletons).
    explicit ZoneEntry(QObject *parent = nullptr);
    explicit ZoneEntry(ZoneNamesModel *zones, QObject *parent = nullptr);

    int zoneID() const { return m_zoneID; }
    void setZoneID(int zoneID);
    QString zoneName() const { return m_zoneName; }
    bool exists() const { return m_exists; }

Q_SIGNALS:
    void zoneIDChanged();
    void changed();

private:
    void refresh();

    QPointer<ZoneNamesModel> m_zones;
    int m_zoneID = 0;
    QString m_zoneName;
    bool m_exists = false;
};
