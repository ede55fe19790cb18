// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "catalog/catalog_models.h"
#include "catalog/catalog_log.h"
#include "catalog/list_storage.h"

#include "common/diagnostics.h"
#include "site/site_rules.h"
#include "store/settings_store.h"

#include <QMetaProperty>
#include <QPointer>
#include <QSortFilterProxyModel>

#include <algorithm>
#include <tuple>

namespace {

using namespace catalog_storage;

constexpr QStringView kZoneKey = u"zoneInfo";
constexpr QStringView kDisplayKey = u"displayInfo";
constexpr QStringView kSourceKey = u"sourceInfo";

// The rows of one zone, in list order. Refiltered whenever a display's
// zoneID changes, so a display that leaves or joins the zone leaves or
// joins the view.
class ZoneDisplays : public QSortFilterProxyModel
{
public:
    ZoneDisplays(DisplayInfoModel *displays, int zoneID)
        : QSortFilterProxyModel(displays)
        , m_displays(displays)
        , m_zoneID(zoneID)
    {
        setFilterRole(displays->roleNames().key("zoneID"));
        setSourceModel(displays);
    }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &) const override
    {
        const QList<DisplayInfo> &displays = m_displays->displays();
        return sourceRow < displays.size() && displays.at(sourceRow).zoneID == m_zoneID;
    }

private:
    DisplayInfoModel *m_displays;
    int m_zoneID;
};

} // namespace

// ---- what the three lists share ----

CatalogListModel::CatalogListModel(const QMetaObject &record, const char *nameField, QString key, const char *listName,
                                   SettingsStore *store, QObject *parent)
    : QAbstractListModel(parent)
    , m_store(store)
    , m_key(std::move(key))
    , m_record(record)
    , m_listName(listName)
{
    m_nameRole = roleOf(nameField);
    connect(this, &QAbstractItemModel::rowsInserted, this, &CatalogListModel::rowsReshaped);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &CatalogListModel::rowsReshaped);
    connect(this, &QAbstractItemModel::modelReset, this, &CatalogListModel::rowsReshaped);
    connect(this, &QAbstractItemModel::dataChanged, this, [this] {
        ++m_revision;
        Q_EMIT revisionChanged();
    });
}

QString CatalogListModel::readError() const
{
    if (m_readable)
        return {};
    return QStringLiteral("The stored %1 cannot be read, so it will not be overwritten.")
        .arg(QString::fromLatin1(m_listName));
}

QHash<int, QByteArray> CatalogListModel::roleNames() const
{
    QHash<int, QByteArray> roles{{Qt::DisplayRole, QByteArrayLiteral("display")}};
    for (int i = m_record.propertyOffset(); i < m_record.propertyCount(); ++i)
        roles.insert(Qt::UserRole + 1 + i - m_record.propertyOffset(), m_record.property(i).name());
    return roles;
}

int CatalogListModel::roleOf(const char *field) const
{
    const int property = m_record.indexOfProperty(field);
    Q_ASSERT(property >= m_record.propertyOffset());
    return Qt::UserRole + 1 + property - m_record.propertyOffset();
}

QVariant CatalogListModel::fieldOf(const void *record, int role) const
{
    if (role == Qt::DisplayRole)
        role = m_nameRole;
    const int property = role - Qt::UserRole - 1 + m_record.propertyOffset();
    if (property < m_record.propertyOffset() || property >= m_record.propertyCount())
        return {};
    return m_record.property(property).readOnGadget(record);
}

QVariantMap CatalogListModel::get(int row) const
{
    QVariantMap map;
    if (row < 0 || row >= rowCount())
        return map;
    const QModelIndex at = index(row);
    for (int i = m_record.propertyOffset(); i < m_record.propertyCount(); ++i)
        map.insert(QString::fromLatin1(m_record.property(i).name()), at.data(roleOf(m_record.property(i).name())));
    return map;
}

// Says so on standard error when the list turns unreadable (once, not at
// every one of the many loads that follow).
void CatalogListModel::setReadable(bool readable)
{
    qCDebug(lcCatalog).noquote() << m_key << (readable ? "read" : "unreadable");
    if (m_readable == readable)
        return;
    m_readable = readable;
    if (!readable) {
        diag::err(lcCatalog(),
                  QStringLiteral("catalog: the list stored under %1 cannot be read; it is left as it is and will "
                                 "not be overwritten")
                      .arg(m_key));
    }
    Q_EMIT readableChanged();
}

void CatalogListModel::rowsReshaped()
{
    ++m_revision;
    Q_EMIT revisionChanged();
    if (rowCount() != m_countSeen) {
        m_countSeen = rowCount();
        Q_EMIT countChanged();
    }
}

void CatalogListModel::rowsChanged(qsizetype first, qsizetype last, const QList<int> &roles)
{
    if (first > last)
        return;
    Q_EMIT dataChanged(index(int(first)), index(int(last)), roles);
}

// The loads below empty the list before their first wait and, when they
// succeed, set it after their last one, so of two overlapping loads the one
// that finishes last decides the content. The store answers from memory, so
// today a load never actually waits and two loads cannot interleave.
//
// The guard against a model destroyed during a wait costs nothing and keeps
// these fire-and-forget tasks safe if the store ever becomes truly async.

// ---- zones ----

ZoneNamesModel::ZoneNamesModel(SettingsStore *store, QObject *parent)
    : CatalogListModel(ZoneInfo::staticMetaObject, "zoneName", kZoneKey.toString(), "zone list", store, parent)
{ }

int ZoneNamesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_zones.size());
}

QVariant ZoneNamesModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return fieldOf(&m_zones.at(index.row()), role);
}

QString ZoneNamesModel::zoneName(int zoneID) const
{
    return zoneID >= 1 && zoneID <= m_zones.size() ? m_zones.at(zoneID - 1).zoneName : QString();
}

int ZoneNamesModel::firstZoneNamed(const QString &zoneName) const
{
    const auto it = std::find_if(m_zones.cbegin(), m_zones.cend(),
                                 [&](const ZoneInfo &zone) { return zone.zoneName == zoneName; });
    return it == m_zones.cend() ? 0 : int(it - m_zones.cbegin()) + 1;
}

void ZoneNamesModel::appendZone(const QString &zoneName)
{
    insertRecord(m_zones, m_zones.size(), ZoneInfo{int(m_zones.size() + 1), zoneName});
}

QCoro::Task<> ZoneNamesModel::loadZoneInfo()
{
    replaceRecords(m_zones, {});
    QPointer<ZoneNamesModel> self(this);
    auto stored = co_await readStoredList<ZoneInfo>(m_store, m_key);
    if (!self)
        co_return;
    setReadable(stored.status != stored.Unreadable);
    if (stored.status != stored.Read)
        co_return;
    replaceRecords(m_zones, std::move(stored.records));
    Q_EMIT changed();
}

// Zones are addressed by number, which is position + 1.
void ZoneNamesModel::editZoneName(int zoneID, const QString &zoneName)
{
    if (zoneID < 1 || zoneID > m_zones.size())
        return;
    m_zones[zoneID - 1].zoneName = zoneName;
    rowsChanged(zoneID - 1, zoneID - 1, {roleOf("zoneName")});
    Q_EMIT changed();
}

// Removes the zone and closes the gap, so the numbers run 1..n again.
void ZoneNamesModel::deleteZone(int zoneID)
{
    if (zoneID < 1 || zoneID > m_zones.size())
        return;
    const qsizetype row = zoneID - 1;
    beginRemoveRows({}, int(row), int(row));
    m_zones.removeAt(row);
    endRemoveRows();
    for (qsizetype i = row; i < m_zones.size(); ++i)
        m_zones[i].zoneID = int(i + 1);
    rowsChanged(row, m_zones.size() - 1, {roleOf("zoneID")});
    Q_EMIT changed();
}

QCoro::Task<bool> ZoneNamesModel::storeZoneNames()
{
    QList<std::pair<QString, QString>> texts;
    if (isReadable() && readsBack(m_zones))
        texts.append({m_key, encodeList(m_zones)});
    co_return co_await writeAndAnnounce(m_store, std::move(texts), this);
}

// ---- displays ----

DisplayInfoModel::DisplayInfoModel(SettingsStore *store, QObject *parent)
    : CatalogListModel(DisplayInfo::staticMetaObject, "displayName", kDisplayKey.toString(), "display list", store,
                       parent)
{ }

int DisplayInfoModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_displays.size());
}

QVariant DisplayInfoModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return fieldOf(&m_displays.at(index.row()), role);
}

QAbstractItemModel *DisplayInfoModel::displaysOfZone(int zoneID)
{
    // A site has a handful of zones; one view each, kept for the run.
    QAbstractItemModel *&view = m_zoneViews[zoneID];
    if (!view)
        view = new ZoneDisplays(this, zoneID);
    return view;
}

void DisplayInfoModel::appendDisplay(int zoneID, const QString &zoneName, const QString &displayName)
{
    // rxID is the key of a display and its receiver port position. After a
    // delete, count + 1 can already be taken; then the smallest free number
    // is used, so no two displays ever share one.
    int rxID = int(m_displays.size() + 1);
    if (std::any_of(m_displays.cbegin(), m_displays.cend(), [rxID](const DisplayInfo &d) { return d.rxID == rxID; }))
        rxID = smallestFreeNumber(m_displays, &DisplayInfo::rxID);
    insertRecord(m_displays, m_displays.size(), DisplayInfo{zoneID, zoneName, displayName, rxID});
}

QCoro::Task<> DisplayInfoModel::loadDisplayInfo()
{
    replaceRecords(m_displays, {});
    QPointer<DisplayInfoModel> self(this);
    auto stored = co_await readStoredList<DisplayInfo>(m_store, m_key);
    if (!self)
        co_return;
    setReadable(stored.status != stored.Unreadable);
    if (stored.status != stored.Read)
        co_return;
    replaceRecords(m_displays, std::move(stored.records));
    Q_EMIT changed();
}

// Displays and sources are addressed by their own number (rxID, sourceID),
// which is a search: an edit takes the first record with it.
void DisplayInfoModel::editDisplayName(int rxID, const QString &displayName)
{
    const auto it
        = std::find_if(m_displays.begin(), m_displays.end(), [rxID](const DisplayInfo &d) { return d.rxID == rxID; });
    if (it == m_displays.end())
        return;
    it->displayName = displayName;
    const qsizetype row = it - m_displays.begin();
    rowsChanged(row, row, {roleOf("displayName")});
    Q_EMIT changed();
}

void DisplayInfoModel::moveDisplay(int rxID, int zoneID, const QString &zoneName)
{
    const auto it
        = std::find_if(m_displays.begin(), m_displays.end(), [rxID](const DisplayInfo &d) { return d.rxID == rxID; });
    if (it == m_displays.end())
        return;
    it->zoneID = zoneID;
    it->zoneName = zoneName;
    const qsizetype row = it - m_displays.begin();
    rowsChanged(row, row, {roleOf("zoneID"), roleOf("zoneName")});
    Q_EMIT changed();
}

// A delete removes every record with the number and leaves the others'
// numbers alone: an rxID is a receiver port, a sourceID a VLAN.
void DisplayInfoModel::deleteDisplay(int rxID)
{
    if (removeRecords(m_displays, [rxID](const DisplayInfo &d) { return d.rxID == rxID; }) > 0)
        Q_EMIT changed();
}

QCoro::Task<bool> DisplayInfoModel::storeDisplayInfo()
{
    QList<std::pair<QString, QString>> texts;
    if (isReadable() && readsBack(m_displays))
        texts.append({m_key, encodeList(m_displays)});
    co_return co_await writeAndAnnounce(m_store, std::move(texts), this);
}

QCoro::Task<bool> storeZonesAndDisplays(ZoneNamesModel *zones, DisplayInfoModel *displays)
{
    QList<std::pair<QString, QString>> texts;
    // Both lists or neither: a zone's delete renumbers the displays.
    if (zones->isReadable() && readsBack(zones->zones()) && readsBack(displays->displays())) {
        texts.append({zones->m_key, encodeList(zones->zones())});
        if (displays->isReadable())
            texts.append({displays->m_key, encodeList(displays->displays())});
    }
    co_return co_await writeAndAnnounce(zones->m_store, std::move(texts), zones, displays);
}

// ---- sources ----

SourceNamesModel::SourceNamesModel(SettingsStore *store, QObject *parent)
    : CatalogListModel(SourceInfo::staticMetaObject, "sourceName", kSourceKey.toString(), "video source list", store,
                       parent)
{ }

int SourceNamesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_sources.size());
}

QVariant SourceNamesModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return fieldOf(&m_sources.at(index.row()), role);
}

void SourceNamesModel::appendSource(const QString &sourceName)
{
    // In number order, so a source deleted and added again to mend its name
    // comes back where it was, in the editor and in the picker alike.
    const int sourceID = smallestFreeNumber(m_sources, &SourceInfo::sourceID);
    const auto after = std::find_if(m_sources.cbegin(), m_sources.cend(),
                                    [sourceID](const SourceInfo &s) { return s.sourceID > sourceID; });
    insertRecord(m_sources, after - m_sources.cbegin(), SourceInfo{sourceID, sourceName});
}

QCoro::Task<> SourceNamesModel::loadSourceInfo()
{
    replaceRecords(m_sources, {});
    QPointer<SourceNamesModel> self(this);
    auto stored = co_await readStoredList<SourceInfo>(m_store, m_key);
    if (!self)
        co_return;
    setReadable(stored.status != stored.Unreadable);
    if (stored.status != stored.Read)
        co_return;
    replaceRecords(m_sources, std::move(stored.records));
    Q_EMIT changed();
}

void SourceNamesModel::editSourceName(int sourceID, const QString &sourceName)
{
    const auto it = std::find_if(m_sources.begin(), m_sources.end(),
                                 [sourceID](const SourceInfo &s) { return s.sourceID == sourceID; });
    if (it == m_sources.end())
        return;
    it->sourceName = sourceName;
    const qsizetype row = it - m_sources.begin();
    rowsChanged(row, row, {roleOf("sourceName")});
    Q_EMIT changed();
}

void SourceNamesModel::deleteSource(int sourceID)
{
    if (removeRecords(m_sources, [sourceID](const SourceInfo &s) { return s.sourceID == sourceID; }) > 0)
        Q_EMIT changed();
}

QCoro::Task<bool> SourceNamesModel::storeSourceNames()
{
    QList<std::pair<QString, QString>> texts;
    if (isReadable() && readsBack(m_sources))
        texts.append({m_key, encodeList(m_sources)});
    co_return co_await writeAndAnnounce(m_store, std::move(texts), this);
}
