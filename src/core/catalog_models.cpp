#include "catalog_models.h"

#include "settings_store.h"

#include <QMetaProperty>
#include <QPointer>
#include <QVariantMap>

#include <algorithm>

namespace {

using Json = nlohmann::ordered_json;

const QString kZoneKey = QStringLiteral("zoneInfo");
const QString kDisplayKey = QStringLiteral("displayInfo");
const QString kSourceKey = QStringLiteral("sourceInfo");

// The three lists share their stored form and most of their rules; these
// helpers hold the common part, the models only say which list and which key.

// One JSON array, no whitespace, UTF-8.
template<typename Record>
QString encodeList(const QList<Record> &list)
{
    Json array = Json::array();
    for (const Record &record : list)
        array.push_back(record.toJson());
    // QString always yields valid UTF-8, so "replace" never fires; it only
    // keeps a save from throwing.
    const std::string text = array.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// All or nothing: one bad element and nothing of the stored list is used.
template<typename Record>
std::optional<QList<Record>> decodeList(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    const Json json = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (json.is_discarded() || !json.is_array())
        return std::nullopt;
    QList<Record> list;
    list.reserve(qsizetype(json.size()));
    for (const Json &element : json) {
        auto record = Record::fromJson(element);
        if (!record)
            return std::nullopt;
        list.append(std::move(*record));
    }
    return list;
}

// The stored list under key, or nothing when the store cannot be had, the
// key is absent or its text is unreadable.
template<typename Record>
QCoro::Task<std::optional<QList<Record>>> readStoredList(SettingsStore *store, QString key)
{
    const bool ready = co_await store->obtain();
    if (!ready)
        co_return std::nullopt;
    const std::optional<QString> text = store->readText(key);
    if (!text)
        co_return std::nullopt;
    co_return decodeList<Record>(*text);
}

// Each entry a map of the record's fields, for QML.
template<typename Record>
QVariantList toVariantList(const QList<Record> &list)
{
    const QMetaObject &meta = Record::staticMetaObject;
    QVariantList result;
    result.reserve(list.size());
    for (const Record &record : list) {
        QVariantMap map;
        for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
            const QMetaProperty property = meta.property(i);
            map.insert(QString::fromLatin1(property.name()), property.readOnGadget(&record));
        }
        result.append(map);
    }
    return result;
}

// Zones and sources are addressed by number, which is position + 1.
template<typename Record>
bool renameAt(QList<Record> &list, int number, QString Record::*name, const QString &newName)
{
    if (number < 1 || number > list.size())
        return false;
    list[number - 1].*name = newName;
    return true;
}

// Removes the record with that number and closes the gap, so the numbers
// run 1..n again.
template<typename Record>
bool removeAndRenumber(QList<Record> &list, int number, int Record::*id)
{
    if (number < 1 || number > list.size())
        return false;
    list.removeAt(number - 1);
    for (qsizetype i = 0; i < list.size(); ++i)
        list[i].*id = int(i + 1);
    return true;
}

} // namespace

// The loads below empty the list before their first wait and, when they
// succeed, set it after their last one, so of two overlapping loads the one
// that finishes last decides the content. The store answers from memory, so
// today a load never actually waits and two loads cannot interleave.
//
// The guard against a model destroyed during a wait costs nothing and keeps
// these fire-and-forget tasks safe if the store ever becomes truly async.

// ---- zones ----

ZoneNamesModel::ZoneNamesModel(SettingsStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
}

QVariantList ZoneNamesModel::zonesForQml() const
{
    return toVariantList(m_zones);
}

void ZoneNamesModel::appendZone(const QString &zoneName)
{
    m_zones.append(ZoneInfo{int(m_zones.size() + 1), zoneName});
}

QCoro::Task<> ZoneNamesModel::loadZoneInfo()
{
    m_zones = {};
    QPointer<ZoneNamesModel> self(this);
    auto loaded = co_await readStoredList<ZoneInfo>(m_store, kZoneKey);
    if (!self || !loaded)
        co_return;
    m_zones = std::move(*loaded);
    Q_EMIT changed();
}

void ZoneNamesModel::editZoneName(int zoneID, const QString &zoneName)
{
    if (renameAt(m_zones, zoneID, &ZoneInfo::zoneName, zoneName))
        Q_EMIT changed();
}

void ZoneNamesModel::deleteZone(int zoneID)
{
    if (removeAndRenumber(m_zones, zoneID, &ZoneInfo::zoneID))
        Q_EMIT changed();
}

QCoro::Task<> ZoneNamesModel::storeZoneNames()
{
    QPointer<ZoneNamesModel> self(this);
    const bool written = co_await m_store->writeText(kZoneKey, encodeList(m_zones));
    Q_UNUSED(written); // a failed write is logged by the store and not reported here
    if (self)
        Q_EMIT changed();
}

// ---- displays ----

DisplayInfoModel::DisplayInfoModel(SettingsStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
}

QVariantList DisplayInfoModel::displaysForQml() const
{
    return toVariantList(m_displays);
}

void DisplayInfoModel::appendDisplay(int zoneID, const QString &zoneName, const QString &displayName)
{
    // rxID is the key of a display and its receiver port position. After a
    // delete, count + 1 can already be taken; then the smallest free number
    // is used, so no two displays ever share one.
    const auto taken = [this](int rx) {
        return std::any_of(m_displays.cbegin(), m_displays.cend(),
                           [rx](const DisplayInfo &d) { return d.rxID == rx; });
    };
    int rxID = int(m_displays.size() + 1);
    if (taken(rxID)) {
        rxID = 1;
        while (taken(rxID))
            ++rxID;
    }
    m_displays.append(DisplayInfo{zoneID, zoneName, displayName, rxID});
}

QCoro::Task<> DisplayInfoModel::loadDisplayInfo()
{
    m_displays = {};
    QPointer<DisplayInfoModel> self(this);
    auto loaded = co_await readStoredList<DisplayInfo>(m_store, kDisplayKey);
    if (!self || !loaded)
        co_return;
    m_displays = std::move(*loaded);
    Q_EMIT changed();
}

void DisplayInfoModel::editDisplayName(int rxID, const QString &displayName)
{
    const auto it = std::find_if(m_displays.begin(), m_displays.end(),
                                 [rxID](const DisplayInfo &d) { return d.rxID == rxID; });
    if (it == m_displays.end())
        return;
    it->displayName = displayName;
    Q_EMIT changed();
}

void DisplayInfoModel::deleteDisplay(int rxID)
{
    // Displays keep their numbers: an rxID is a receiver port, not a position.
    const auto removed = m_displays.removeIf([rxID](const DisplayInfo &d) { return d.rxID == rxID; });
    if (removed > 0)
        Q_EMIT changed();
}

QCoro::Task<> DisplayInfoModel::storeDisplayInfo()
{
    QPointer<DisplayInfoModel> self(this);
    const bool written = co_await m_store->writeText(kDisplayKey, encodeList(m_displays));
    Q_UNUSED(written);
    if (self)
        Q_EMIT changed();
}

// ---- sources ----

SourceNamesModel::SourceNamesModel(SettingsStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
}

QVariantList SourceNamesModel::sourcesForQml() const
{
    return toVariantList(m_sources);
}

void SourceNamesModel::appendSource(const QString &sourceName)
{
    m_sources.append(SourceInfo{int(m_sources.size() + 1), sourceName});
}

QCoro::Task<> SourceNamesModel::loadSourceInfo()
{
    m_sources = {};
    QPointer<SourceNamesModel> self(this);
    auto loaded = co_await readStoredList<SourceInfo>(m_store, kSourceKey);
    if (!self || !loaded)
        co_return;
    m_sources = std::move(*loaded);
    Q_EMIT changed();
}

void SourceNamesModel::editSourceName(int sourceID, const QString &sourceName)
{
    if (renameAt(m_sources, sourceID, &SourceInfo::sourceName, sourceName))
        Q_EMIT changed();
}

void SourceNamesModel::deleteSource(int sourceID)
{
    if (removeAndRenumber(m_sources, sourceID, &SourceInfo::sourceID))
        Q_EMIT changed();
}

QCoro::Task<> SourceNamesModel::storeSourceNames()
{
    QPointer<SourceNamesModel> self(this);
    const bool written = co_await m_store->writeText(kSourceKey, encodeList(m_sources));
    Q_UNUSED(written);
    if (self)
        Q_EMIT changed();
}
