#include "catalog_models.h"

#include "diagnostics.h"
#include "settings_store.h"
#include "site_rules.h"

#include <QMetaProperty>
#include <QPointer>
#include <QRegularExpression>
#include <QVariantMap>

#include <algorithm>
#include <tuple>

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

template<typename Record>
struct StoredList
{
    enum Status { Absent, Unreadable, Read };
    Status status = Absent;
    QList<Record> records;
};

// The stored list under key. A store that cannot be had counts as
// unreadable too: the list is there, only it cannot be seen, and saving what
// the screens hold would replace it.
template<typename Record>
QCoro::Task<StoredList<Record>> readStoredList(SettingsStore *store, QString key)
{
    using Stored = StoredList<Record>;
    const bool ready = co_await store->obtain();
    if (!ready)
        co_return Stored{Stored::Unreadable, {}};
    if (!store->contains(key))
        co_return Stored{Stored::Absent, {}};
    const std::optional<QString> text = store->readText(key);
    auto records = text ? decodeList<Record>(*text) : std::nullopt;
    if (!records)
        co_return Stored{Stored::Unreadable, {}};
    co_return Stored{Stored::Read, std::move(*records)};
}

// Keeps a model's readable flag; says so on standard error when a list
// turns unreadable (once, not at every one of the many loads that follow).
template<typename Model>
void updateReadable(Model *model, bool &flag, bool readable, const QString &key)
{
    if (flag == readable)
        return;
    flag = readable;
    if (!readable) {
        diag::err(QStringLiteral("catalog: the list stored under %1 cannot be read; it is left as it is and will "
                                 "not be overwritten").arg(key));
    }
    Q_EMIT model->readableChanged();
}

QString unreadableSentence(bool readable, const char *list)
{
    if (readable)
        return {};
    return QStringLiteral("The stored %1 cannot be read, so it will not be overwritten.").arg(QLatin1String(list));
}

// Writes the texts in one rewrite of the file (nothing when there are none,
// which counts as not written), then every model announces its change
// whatever the outcome.
template<typename... Models>
QCoro::Task<bool> writeAndAnnounce(SettingsStore *store, QList<std::pair<QString, QString>> texts, Models *...models)
{
    std::tuple<QPointer<Models>...> guards(models...);
    bool written = false;
    if (!texts.isEmpty())
        written = co_await store->writeTexts(std::move(texts));
    std::apply([](auto &...guard) { ((guard ? Q_EMIT guard->changed() : void()), ...); }, guards);
    co_return written;
}

// The smallest positive number no record holds.
template<typename Record>
int smallestFreeNumber(const QList<Record> &list, int Record::*id)
{
    int number = 1;
    while (std::any_of(list.cbegin(), list.cend(), [&](const Record &r) { return r.*id == number; }))
        ++number;
    return number;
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

// Zones are addressed by number, which is position + 1.
template<typename Record>
bool renameAt(QList<Record> &list, int number, QString Record::*name, const QString &newName)
{
    if (number < 1 || number > list.size())
        return false;
    list[number - 1].*name = newName;
    return true;
}

// Displays and sources are addressed by their own number (rxID, sourceID),
// which is a search: an edit takes the first record with it.
template<typename Record>
bool renameFirst(QList<Record> &list, int Record::*id, int number, QString Record::*name, const QString &newName)
{
    const auto it = std::find_if(list.begin(), list.end(), [&](const Record &r) { return r.*id == number; });
    if (it == list.end())
        return false;
    (*it).*name = newName;
    return true;
}

// A delete removes every record with the number and leaves the others'
// numbers alone: an rxID is a receiver port, a sourceID a VLAN.
template<typename Record>
bool removeAll(QList<Record> &list, int Record::*id, int number)
{
    return list.removeIf([&](const Record &r) { return r.*id == number; }) > 0;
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

QString ZoneNamesModel::readError() const
{
    return unreadableSentence(m_readable, "zone list");
}

QCoro::Task<> ZoneNamesModel::loadZoneInfo()
{
    m_zones = {};
    QPointer<ZoneNamesModel> self(this);
    auto stored = co_await readStoredList<ZoneInfo>(m_store, kZoneKey);
    if (!self)
        co_return;
    updateReadable(this, m_readable, stored.status != stored.Unreadable, kZoneKey);
    if (stored.status != stored.Read)
        co_return;
    m_zones = std::move(stored.records);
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

QCoro::Task<bool> ZoneNamesModel::storeZoneNames()
{
    QList<std::pair<QString, QString>> texts;
    if (m_readable)
        texts.append({kZoneKey, encodeList(m_zones)});
    co_return co_await writeAndAnnounce(m_store, std::move(texts), this);
}

// ---- displays ----

DisplayInfoModel::DisplayInfoModel(SettingsStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
}

QVariantList DisplayInfoModel::displaysOfZone(int zoneID) const
{
    return toVariantList(site::displaysOfZone(m_displays, zoneID));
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
    int rxID = int(m_displays.size() + 1);
    if (std::any_of(m_displays.cbegin(), m_displays.cend(), [rxID](const DisplayInfo &d) { return d.rxID == rxID; }))
        rxID = smallestFreeNumber(m_displays, &DisplayInfo::rxID);
    m_displays.append(DisplayInfo{zoneID, zoneName, displayName, rxID});
}

QString DisplayInfoModel::readError() const
{
    return unreadableSentence(m_readable, "display list");
}

QCoro::Task<> DisplayInfoModel::loadDisplayInfo()
{
    m_displays = {};
    QPointer<DisplayInfoModel> self(this);
    auto stored = co_await readStoredList<DisplayInfo>(m_store, kDisplayKey);
    if (!self)
        co_return;
    updateReadable(this, m_readable, stored.status != stored.Unreadable, kDisplayKey);
    if (stored.status != stored.Read)
        co_return;
    m_displays = std::move(stored.records);
    Q_EMIT changed();
}

void DisplayInfoModel::editDisplayName(int rxID, const QString &displayName)
{
    if (renameFirst(m_displays, &DisplayInfo::rxID, rxID, &DisplayInfo::displayName, displayName))
        Q_EMIT changed();
}

void DisplayInfoModel::deleteDisplay(int rxID)
{
    if (removeAll(m_displays, &DisplayInfo::rxID, rxID))
        Q_EMIT changed();
}

QCoro::Task<bool> DisplayInfoModel::storeDisplayInfo()
{
    QList<std::pair<QString, QString>> texts;
    if (m_readable)
        texts.append({kDisplayKey, encodeList(m_displays)});
    co_return co_await writeAndAnnounce(m_store, std::move(texts), this);
}

QCoro::Task<bool> storeZonesAndDisplays(ZoneNamesModel *zones, DisplayInfoModel *displays)
{
    QList<std::pair<QString, QString>> texts;
    if (zones->m_readable) {
        texts.append({kZoneKey, encodeList(zones->m_zones)});
        if (displays->m_readable)
            texts.append({kDisplayKey, encodeList(displays->m_displays)});
    }
    co_return co_await writeAndAnnounce(zones->m_store, std::move(texts), zones, displays);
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

QString SourceNamesModel::readError() const
{
    return unreadableSentence(m_readable, "video source list");
}

void SourceNamesModel::appendSource(const QString &sourceName)
{
    // In number order, so a source deleted and added again to mend its name
    // comes back where it was, in the editor and in the picker alike.
    const int sourceID = smallestFreeNumber(m_sources, &SourceInfo::sourceID);
    const auto after = std::find_if(m_sources.cbegin(), m_sources.cend(),
                                    [sourceID](const SourceInfo &s) { return s.sourceID > sourceID; });
    m_sources.insert(after, SourceInfo{sourceID, sourceName});
}

QString SourceNamesModel::sourceNameForVlan(const QString &vlanText) const
{
    static const QRegularExpression decimal(QStringLiteral("^[0-9]+$"));
    if (!decimal.match(vlanText).hasMatch())
        return {};
    bool ok = false;
    const int vlan = vlanText.toInt(&ok, 10);
    if (!ok)
        return {};
    const auto it = std::find_if(m_sources.cbegin(), m_sources.cend(),
                                 [vlan](const SourceInfo &s) { return s.sourceID + 1 == vlan; });
    return it == m_sources.cend() ? QString() : it->sourceName;
}

QCoro::Task<> SourceNamesModel::loadSourceInfo()
{
    m_sources = {};
    QPointer<SourceNamesModel> self(this);
    auto stored = co_await readStoredList<SourceInfo>(m_store, kSourceKey);
    if (!self)
        co_return;
    updateReadable(this, m_readable, stored.status != stored.Unreadable, kSourceKey);
    if (stored.status != stored.Read)
        co_return;
    m_sources = std::move(stored.records);
    Q_EMIT changed();
}

void SourceNamesModel::editSourceName(int sourceID, const QString &sourceName)
{
    if (renameFirst(m_sources, &SourceInfo::sourceID, sourceID, &SourceInfo::sourceName, sourceName))
        Q_EMIT changed();
}

void SourceNamesModel::deleteSource(int sourceID)
{
    if (removeAll(m_sources, &SourceInfo::sourceID, sourceID))
        Q_EMIT changed();
}

QCoro::Task<bool> SourceNamesModel::storeSourceNames()
{
    QList<std::pair<QString, QString>> texts;
    if (m_readable)
        texts.append({kSourceKey, encodeList(m_sources)});
    co_return co_await writeAndAnnounce(m_store, std::move(texts), this);
}
