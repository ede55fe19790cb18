#pragma once

// The three lists of the site catalog: zones, displays and video sources.
// Each model loads its list from the settings store, changes it in memory for
// the editors, writes it back as compact JSON and emits changed() after every
// operation that the catalog rules say announces a change.
//
// load…: empties the list at once (silently); emits changed() only when a
//   stored list was read completely. Absent key or any bad element: stays empty.
// store…: writes the list, then emits changed() whatever the write's outcome.
// edit…/delete…: emit changed() only when a record was addressed; a number
//   that matches nothing changes nothing and announces nothing.
// append…: announce nothing; the editor that appended redraws itself.

#include "class_models.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QVariantList>

class SettingsStore;

class ZoneNamesModel : public QObject
{
    Q_OBJECT
    // Each entry a map {zoneID, zoneName}, in list order.
    Q_PROPERTY(QVariantList zones READ zonesForQml NOTIFY changed)
public:
    explicit ZoneNamesModel(SettingsStore *store, QObject *parent = nullptr);

    const QList<ZoneInfo> &zones() const { return m_zones; }
    QVariantList zonesForQml() const;

    // Appends {zones + 1, name}; announces nothing, writes nothing.
    Q_INVOKABLE void appendZone(const QString &zoneName);

    Q_INVOKABLE void getZoneInfo() { loadZoneInfo(); }
    QCoro::Task<> loadZoneInfo();
    Q_INVOKABLE void editZoneName(int zoneID, const QString &zoneName);
    Q_INVOKABLE void deleteZone(int zoneID);
    Q_INVOKABLE void saveZoneNames() { storeZoneNames(); }
    QCoro::Task<> storeZoneNames();

Q_SIGNALS:
    void changed();

private:
    SettingsStore *m_store;
    QList<ZoneInfo> m_zones;
};

class DisplayInfoModel : public QObject
{
    Q_OBJECT
    // Each entry a map {zoneID, zoneName, displayName, rxID}, in list order.
    Q_PROPERTY(QVariantList displays READ displaysForQml NOTIFY changed)
public:
    explicit DisplayInfoModel(SettingsStore *store, QObject *parent = nullptr);

    const QList<DisplayInfo> &displays() const { return m_displays; }
    QVariantList displaysForQml() const;

    // Appends a display to zone zoneID; its rxID is displays + 1, or the
    // smallest positive number no display holds when that one is taken.
    // Announces nothing, writes nothing.
    Q_INVOKABLE void appendDisplay(int zoneID, const QString &zoneName, const QString &displayName);

    Q_INVOKABLE void getDisplayInfo() { loadDisplayInfo(); }
    QCoro::Task<> loadDisplayInfo();
    Q_INVOKABLE void editDisplayName(int rxID, const QString &displayName);
    Q_INVOKABLE void deleteDisplay(int rxID);
    // Keeps displays with their zone when zone zoneID is deleted (zones after
    // it move down by one): its displays get zoneID 0, those of later zones
    // zoneID - 1; zoneName copies stay. Announces a change. catalog_zone_delete.cpp
    Q_INVOKABLE void zoneDeleted(int zoneID);
    Q_INVOKABLE void saveDisplayInfo() { storeDisplayInfo(); }
    QCoro::Task<> storeDisplayInfo();

Q_SIGNALS:
    void changed();

private:
    SettingsStore *m_store;
    QList<DisplayInfo> m_displays;
};

class SourceNamesModel : public QObject
{
    Q_OBJECT
    // Each entry a map {sourceID, sourceName}, in list order.
    Q_PROPERTY(QVariantList sources READ sourcesForQml NOTIFY changed)
public:
    explicit SourceNamesModel(SettingsStore *store, QObject *parent = nullptr);

    const QList<SourceInfo> &sources() const { return m_sources; }
    QVariantList sourcesForQml() const;

    // Appends {sources + 1, name}; announces nothing, writes nothing.
    Q_INVOKABLE void appendSource(const QString &sourceName);

    Q_INVOKABLE void getSourceInfo() { loadSourceInfo(); }
    QCoro::Task<> loadSourceInfo();
    Q_INVOKABLE void editSourceName(int sourceID, const QString &sourceName);
    Q_INVOKABLE void deleteSource(int sourceID);
    Q_INVOKABLE void saveSourceNames() { storeSourceNames(); }
    QCoro::Task<> storeSourceNames();

Q_SIGNALS:
    void changed();

private:
    SettingsStore *m_store;
    QList<SourceInfo> m_sources;
};
