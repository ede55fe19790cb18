// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The three lists of the site catalog: zones, displays and video sources.
// Each model is a list model whose roles are the fields of its record
// (zoneID, zoneName; zoneID, zoneName, displayName, rxID; sourceID,
// sourceName), so views bind to it row by row. It loads its list from the
// settings store, changes it in memory for the editors, writes it back as
// compact JSON, and emits changed() after every operation that the catalog
// rules say announces a change.
//
// Rows are inserted, removed and changed with the list model's own signals
// (a rename is a dataChanged of one row, a delete a removal plus the
// renumbered rows' dataChanged); only a load replaces the whole list.
//
// load…: empties the list at once (announcing nothing); emits changed() only
//   when a stored list was read completely. Absent key or any bad element:
//   stays empty. A stored list that is there but cannot be read makes the
//   model unreadable (readableChanged(), a line on standard error naming the
//   key) until a load reads it again.
// store…: writes the list, then emits changed() whatever the write's outcome;
//   true when the list is in the file. An unreadable list is never written:
//   what the screens hold then is not the site's list.
// edit…/delete…: emit changed() only when a record was addressed; a number
//   that matches nothing changes nothing and announces nothing.
// append…: announces nothing (the rows appear in the views all the same).

#include "catalog/class_models.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QVariantMap>

class DisplayInfoModel;
class SettingsStore;
class ZoneNamesModel;

// What the three lists share: the roles taken from the record's fields, the
// readable state, the row count and the change announcement.
class CatalogListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Goes up at every change of the rows (adds, renames, deletes, loads).
    // A binding that looks a record up through an operation
    // (zoneName) reads it so that it follows the list.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
    Q_PROPERTY(bool readable READ isReadable NOTIFY readableChanged)
    // Empty while readable, else the sentence the editors show.
    Q_PROPERTY(QString readError READ readError NOTIFY readableChanged)
public:
    int count() const { return rowCount(); }
    // The settings key of the list.
    const QString &key() const { return m_key; }
    SettingsStore *settingsStore() const { return m_store; }
    int revision() const { return m_revision; }
    bool isReadable() const { return m_readable; }
    QString readError() const;

    // Each field of the record is a role of its own name; the display role
    // is the record's name.
    QHash<int, QByteArray> roleNames() const override;
    // The record at row as a map of its fields; empty when there is none.
    Q_INVOKABLE QVariantMap get(int row) const;

Q_SIGNALS:
    void changed();
    void readableChanged();
    void countChanged();
    void revisionChanged();

protected:
    CatalogListModel(const QMetaObject &record, const char *nameField, QString key, const char *listName,
                     SettingsStore *store, QObject *parent);

    // The role of a field of the record.
    int roleOf(const char *field) const;
    // The value of role for the record (a gadget of the model's record type).
    QVariant fieldOf(const void *record, int role) const;
    // Notes whether the list stored under the key could be read.
    void setReadable(bool readable);

    // Row changes of a list held by the subclass, each with its signals.
    template<typename Record>
    void replaceRecords(QList<Record> &list, QList<Record> records);
    template<typename Record>
    void insertRecord(QList<Record> &list, qsizetype row, Record record);
    // Removes every record that matches; the number removed.
    template<typename Record, typename Match>
    qsizetype removeRecords(QList<Record> &list, Match match);
    void rowsChanged(qsizetype first, qsizetype last, const QList<int> &roles);

    SettingsStore *m_store;
    const QString m_key;

private:
    friend QCoro::Task<bool> storeZonesAndDisplays(ZoneNamesModel *, DisplayInfoModel *);

    void rowsReshaped();

    const QMetaObject &m_record;
    const char *m_listName;
    int m_nameRole;
    bool m_readable = true;
    int m_revision = 0;
    int m_countSeen = 0;
};

class ZoneNamesModel : public CatalogListModel
{
    Q_OBJECT
public:
    explicit ZoneNamesModel(SettingsStore *store, QObject *parent = nullptr);

    const QList<ZoneInfo> &zones() const { return m_zones; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // The name of zone zoneID, "" when there is no such zone.
    Q_INVOKABLE QString zoneName(int zoneID) const;
    // The number of the first zone with exactly this name, 0 when none has it.
    Q_INVOKABLE int firstZoneNamed(const QString &zoneName) const;

    // Appends {zones + 1, name}; announces nothing, writes nothing.
    Q_INVOKABLE void appendZone(const QString &zoneName);

    Q_INVOKABLE void getZoneInfo() { loadZoneInfo(); }
    QCoro::Task<> loadZoneInfo();
    Q_INVOKABLE void editZoneName(int zoneID, const QString &zoneName);
    Q_INVOKABLE void deleteZone(int zoneID);
    QCoro::Task<bool> storeZoneNames();

private:
    QList<ZoneInfo> m_zones;
};

class DisplayInfoModel : public CatalogListModel
{
    Q_OBJECT
public:
    explicit DisplayInfoModel(SettingsStore *store, QObject *parent = nullptr);

    const QList<DisplayInfo> &displays() const { return m_displays; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // The displays of one zone, in list order, with the same roles: the zone
    // view's list. It follows this list (a display renamed, deleted or moved
    // to another zone shows at once) and belongs to this model; asking again
    // for the same zone gives the same one.
    Q_INVOKABLE QAbstractItemModel *displaysOfZone(int zoneID);

    // Appends a display to zone zoneID; its rxID is displays + 1, or the
    // smallest positive number no display holds when that one is taken.
    // Announces nothing, writes nothing.
    Q_INVOKABLE void appendDisplay(int zoneID, const QString &zoneName, const QString &displayName);

    Q_INVOKABLE void getDisplayInfo() { loadDisplayInfo(); }
    QCoro::Task<> loadDisplayInfo();
    Q_INVOKABLE void editDisplayName(int rxID, const QString &displayName);
    Q_INVOKABLE void deleteDisplay(int rxID);
    // Puts display rxID in zone zoneID, whose name its zoneName copy takes;
    // its rxID, and so its port, stays. Announces a change when the display
    // is there.
    Q_INVOKABLE void moveDisplay(int rxID, int zoneID, const QString &zoneName);
    // Keeps displays with their zone when zone zoneID is deleted (zones after
    // it move down by one): its displays get zoneID 0, those of later zones
    // zoneID - 1; zoneName copies stay. Announces a change. catalog_zone_delete.cpp
    Q_INVOKABLE void zoneDeleted(int zoneID);
    QCoro::Task<bool> storeDisplayInfo();

private:
    friend QCoro::Task<bool> storeZonesAndDisplays(ZoneNamesModel *, DisplayInfoModel *);

    QList<DisplayInfo> m_displays;
    QHash<int, QAbstractItemModel *> m_zoneViews;
};

class SourceNamesModel : public CatalogListModel
{
    Q_OBJECT
public:
    explicit SourceNamesModel(SettingsStore *store, QObject *parent = nullptr);

    const QList<SourceInfo> &sources() const { return m_sources; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // Adds a source numbered with the smallest positive sourceID no source
    // holds, so a deleted source's number (its VLAN) is taken again first;
    // it goes before the first source with a higher number. Announces
    // nothing, writes nothing.
    Q_INVOKABLE void appendSource(const QString &sourceName);
    // The name of the source routed as VLAN vlanText (sourceID + 1) when the
    // text is a plain decimal number and such a source exists, else "".

    Q_INVOKABLE void getSourceInfo() { loadSourceInfo(); }
    QCoro::Task<> loadSourceInfo();
    // Sources are addressed by sourceID, which is their VLAN, not their
    // position: a delete leaves the others' numbers alone. An edit renames
    // the first source with that number, a delete removes every one.
    Q_INVOKABLE void editSourceName(int sourceID, const QString &sourceName);
    Q_INVOKABLE void deleteSource(int sourceID);
    QCoro::Task<bool> storeSourceNames();

private:
    QList<SourceInfo> m_sources;
};

// The zone editor's Save: the zone list and, when it was read, the display
// list (deleting a zone renumbers displays), in one rewrite of the file so
// that it never holds the one without the other. Both models announce a
// change afterwards. True when everything due was written; nothing is
// written while the zone list is unreadable.
QCoro::Task<bool> storeZonesAndDisplays(ZoneNamesModel *zones, DisplayInfoModel *displays);
