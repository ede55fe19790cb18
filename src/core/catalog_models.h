#pragma once

// The three lists of the site catalog: zones, displays and video sources.
// Each model loads its list from the settings store, changes it in memory for
// the editors, writes it back as compact JSON and emits changed() after every
// operation that the catalog rules say announces a change.
//
// load…: empties the list at once (silently); emits changed() only when a
//   stored list was read completely. Absent key or any bad element: stays empty.
//   A stored list that is there but cannot be read makes the model unreadable
//   (readableChanged(), a line on standard error naming the key) until a load
//   reads it again.
// store…: writes the list, then emits changed() whatever the write's outcome;
//   true when the list is in the file. An unreadable list is never written:
//   what the screens hold then is not the site's list.
// edit…/delete…: emit changed() only when a record was addressed; a number
//   that matches nothing changes nothing and announces nothing.
// append…: announce nothing; the editor that appended redraws itself.

#include "class_models.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QVariantList>

class DisplayInfoModel;
class SettingsStore;

class ZoneNamesModel : public QObject
{
    Q_OBJECT
    // Each entry a map {zoneID, zoneName}, in list order.
    Q_PROPERTY(QVariantList zones READ zonesForQml NOTIFY changed)
    Q_PROPERTY(bool readable READ isReadable NOTIFY readableChanged)
    // Empty while readable, else the sentence the editors show.
    Q_PROPERTY(QString readError READ readError NOTIFY readableChanged)
public:
    explicit ZoneNamesModel(SettingsStore *store, QObject *parent = nullptr);

    const QList<ZoneInfo> &zones() const { return m_zones; }
    QVariantList zonesForQml() const;
    bool isReadable() const { return m_readable; }
    QString readError() const;

    // Appends {zones + 1, name}; announces nothing, writes nothing.
    Q_INVOKABLE void appendZone(const QString &zoneName);

    Q_INVOKABLE void getZoneInfo() { loadZoneInfo(); }
    QCoro::Task<> loadZoneInfo();
    Q_INVOKABLE void editZoneName(int zoneID, const QString &zoneName);
    Q_INVOKABLE void deleteZone(int zoneID);
    Q_INVOKABLE void saveZoneNames() { storeZoneNames(); }
    QCoro::Task<bool> storeZoneNames();

Q_SIGNALS:
    void changed();
    void readableChanged();

private:
    friend QCoro::Task<bool> storeZonesAndDisplays(ZoneNamesModel *, DisplayInfoModel *);

    SettingsStore *m_store;
    QList<ZoneInfo> m_zones;
    bool m_readable = true;
};

class DisplayInfoModel : public QObject
{
    Q_OBJECT
    // Each entry a map {zoneID, zoneName, displayName, rxID}, in list order.
    Q_PROPERTY(QVariantList displays READ displaysForQml NOTIFY changed)
    Q_PROPERTY(bool readable READ isReadable NOTIFY readableChanged)
    Q_PROPERTY(QString readError READ readError NOTIFY readableChanged)
public:
    explicit DisplayInfoModel(SettingsStore *store, QObject *parent = nullptr);

    const QList<DisplayInfo> &displays() const { return m_displays; }
    QVariantList displaysForQml() const;
    // The displays of one zone, each entry as in `displays`; the zone view's list.
    Q_INVOKABLE QVariantList displaysOfZone(int zoneID) const;
    bool isReadable() const { return m_readable; }
    QString readError() const;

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
    QCoro::Task<bool> storeDisplayInfo();

Q_SIGNALS:
    void changed();
    void readableChanged();

private:
    friend QCoro::Task<bool> storeZonesAndDisplays(ZoneNamesModel *, DisplayInfoModel *);

    SettingsStore *m_store;
    QList<DisplayInfo> m_displays;
    bool m_readable = true;
};

class SourceNamesModel : public QObject
{
    Q_OBJECT
    // Each entry a map {sourceID, sourceName}, in list order.
    Q_PROPERTY(QVariantList sources READ sourcesForQml NOTIFY changed)
    Q_PROPERTY(bool readable READ isReadable NOTIFY readableChanged)
    Q_PROPERTY(QString readError READ readError NOTIFY readableChanged)
public:
    explicit SourceNamesModel(SettingsStore *store, QObject *parent = nullptr);

    const QList<SourceInfo> &sources() const { return m_sources; }
    QVariantList sourcesForQml() const;
    bool isReadable() const { return m_readable; }
    QString readError() const;

    // Adds a source numbered with the smallest positive sourceID no source
    // holds, so a deleted source's number (its VLAN) is taken again first;
    // it goes before the first source with a higher number. Announces
    // nothing, writes nothing.
    Q_INVOKABLE void appendSource(const QString &sourceName);
    // The name of the source routed as VLAN vlanText (sourceID + 1) when the
    // text is a plain decimal number and such a source exists, else "".
    Q_INVOKABLE QString sourceNameForVlan(const QString &vlanText) const;

    Q_INVOKABLE void getSourceInfo() { loadSourceInfo(); }
    QCoro::Task<> loadSourceInfo();
    // Sources are addressed by sourceID, which is their VLAN, not their
    // position: a delete leaves the others' numbers alone. An edit renames
    // the first source with that number, a delete removes every one.
    Q_INVOKABLE void editSourceName(int sourceID, const QString &sourceName);
    Q_INVOKABLE void deleteSource(int sourceID);
    Q_INVOKABLE void saveSourceNames() { storeSourceNames(); }
    QCoro::Task<bool> storeSourceNames();

Q_SIGNALS:
    void changed();
    void readableChanged();

private:
    SettingsStore *m_store;
    QList<SourceInfo> m_sources;
    bool m_readable = true;
};

// The zone editor's Save: the zone list and, when it was read, the display
// list (deleting a zone renumbers displays), in one rewrite of the file so
// that it never holds the one without the other. Both models announce a
// change afterwards. True when everything due was written; nothing is
// written while the zone list is unreadable.
QCoro::Task<bool> storeZonesAndDisplays(ZoneNamesModel *zones, DisplayInfoModel *displays);
