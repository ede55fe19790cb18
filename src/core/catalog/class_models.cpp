// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "catalog/class_models.h"
#include "catalog/scene_info.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace {

using Json = nlohmann::ordered_json;

// The stored form is read strictly: a number written as 1.0 or 1e0 is a
// float to the parser and is refused, and so is anything outside int.
std::optional<int> intMember(const Json &object, const char *name)
{
    const auto it = object.find(name);
    // An absent member or any value that is not an integer (a float, string, boolean, null or
    // object) gives nullopt.
    if (it == object.end() || !it->is_number_integer())
        return std::nullopt;
    // An unsigned value is read as uint64 so that it is checked before any narrowing: 3000000000
    // is above INT_MAX (2147483647) and is refused.
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        if (value > std::uint64_t(std::numeric_limits<int>::max()))
            return std::nullopt;
        return int(value);
    }
    // Only signed values reach here, so both bounds matter: -5 passes, and it is left to idMember
    // to refuse it.
    const auto value = it->get<std::int64_t>();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

// Every number of the catalog (zones, displays, sources, scenes) is from 1
// to this: a hand-edited or imported file cannot hand the port rule 0, a
// negative number or one that overflows when a port count is added.
constexpr int kMaxId = 100000;

// The lowest allowed value is 1 unless the caller lowers it. With the default, 0 gives nullopt, 7
// gives 7 and 100001 gives nullopt.
std::optional<int> idMember(const Json &object, const char *name, int lowest = 1)
{
    const std::optional<int> value = intMember(object, name);
    if (!value || *value < lowest || *value > kMaxId)
        return std::nullopt;
    return value;
}

std::optional<QString> textMember(const Json &object, const char *name)
{
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    const auto &utf8 = it->get_ref<const std::string &>();
    // The byte count is passed explicitly, so the whole stored string is converted, including any
    // NUL byte inside it.
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// A name someone can read: not empty, not only blanks.
std::optional<QString> nameMember(const Json &object, const char *name)
{
    std::optional<QString> text = textMember(object, name);
    // A name of only blanks, such as "  ", is refused. An accepted name is returned as stored,
    // untrimmed, so " Hall " stays " Hall ".
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}

std::string utf8(const QString &text)
{
    // Converts to UTF-8, the counterpart of the fromUtf8 used by textMember.
    return text.toStdString();
}

} // namespace

Json ZoneInfo::toJson() const
{
    // Json keeps insertion order, so the stored object lists its keys in the order of these lines.
    Json json = Json::object();
    json["zoneID"] = zoneID;
    json["zoneName"] = utf8(zoneName);
    return json;
}

std::optional<ZoneInfo> ZoneInfo::fromJson(const Json &json)
{
    if (!json.is_object())
        return std::nullopt;
    const auto id = idMember(json, "zoneID");
    const auto name = nameMember(json, "zoneName");
    if (!id || !name)
        return std::nullopt;
    return ZoneInfo{*id, *name};
}

// Writes rxID before zoneName, so the stored key order differs from the field order that fromJson
// reads.
Json DisplayInfo::toJson() const
{
    Json json = Json::object();
    json["zoneID"] = zoneID;
    json["rxID"] = rxID;
    json["zoneName"] = utf8(zoneName);
    json["displayName"] = utf8(displayName);
    return json;
}

std::optional<DisplayInfo> DisplayInfo::fromJson(const Json &json)
{
    if (!json.is_object())
        return std::nullopt;
    // 0: the display's zone was deleted; it belongs to none.
    const auto zone = idMember(json, "zoneID", 0);
    // Unlike zoneID, rxID keeps the default lowest value, so a display numbered 0 is refused.
    const auto rx = idMember(json, "rxID");
    // A copy of the zone's name, taken when the display was added.
    const auto zoneName = textMember(json, "zoneName");
    // Only displayName must be a readable name. The zoneName copy may be empty or blank, but it
    // must be present and be a string.
    const auto displayName = nameMember(json, "displayName");
    // One bad or missing member drops the whole record, not just that field.
    if (!zone || !rx || !zoneName || !displayName)
        return std::nullopt;
    return DisplayInfo{*zone, *zoneName, *displayName, *rx};
}

Json SourceInfo::toJson() const
{
    Json json = Json::object();
    json["sourceID"] = sourceID;
    json["sourceName"] = utf8(sourceName);
    return json;
}

std::optional<SourceInfo> SourceInfo::fromJson(const Json &json)
{
    if (!json.is_object())
        return std::nullopt;
    const auto id = idMember(json, "sourceID");
    const auto name = nameMember(json, "sourceName");
    if (!id || !name)
        return std::nullopt;
    return SourceInfo{*id, *name};
}

Json SceneRoute::toJson() const
{
    Json json = Json::object();
    json["rxID"] = rxID;
    json["sourceID"] = sourceID;
    return json;
}

std::optional<SceneRoute> SceneRoute::fromJson(const Json &json)
{
    if (!json.is_object())
        return std::nullopt;
    // Both numbers must be from 1 to kMaxId.
    const auto rx = idMember(json, "rxID");
    const auto source = idMember(json, "sourceID");
    if (!rx || !source)
        return std::nullopt;
    return SceneRoute{*rx, *source};
}

const SceneRoute *SceneInfo::routeOf(int rxID) const
{
    const auto it
        = std::find_if(routes.cbegin(), routes.cend(), [rxID](const SceneRoute &r) { return r.rxID == rxID; });
    // The pointer points into routes and is only valid until routes is next changed.
    return it == routes.cend() ? nullptr : &*it;
}

Json SceneInfo::toJson() const
{
    Json json = Json::object();
    json["sceneID"] = sceneID;
    json["sceneName"] = utf8(sceneName);
    Json list = Json::array();
    for (const SceneRoute &route : routes)
        list.push_back(route.toJson());
    json["routes"] = std::move(list);
    return json;
}

std::optional<SceneInfo> SceneInfo::fromJson(const Json &json)
{
    if (!json.is_object())
        return std::nullopt;
    const auto id = idMember(json, "sceneID");
    const auto name = nameMember(json, "sceneName");
    const auto list = json.find("routes");
    // A missing or non-array routes refuses the scene. An empty array is accepted and yields a
    // scene with no routes.
    if (!id || !name || list == json.end() || !list->is_array())
        return std::nullopt;
    SceneInfo scene{*id, *name, {}};
    for (const auto &element : *list) {
        const auto route = SceneRoute::fromJson(element);
        // A second route for the same display refuses the whole scene. For example, routes {rxID
        // 3, sourceID 1} and {rxID 3, sourceID 2} give nullopt at the second one.
        if (!route || scene.routeOf(route->rxID))
            return std::nullopt;
        scene.routes.append(*route);
    }
    return scene;
}

namespace catalog {

namespace {

// Returns the message for the first record, in list order, whose name trims to empty, such as
// "zone 2 has no name". It returns an empty string when every name is readable or the list is
// empty.
template<typename Record>
QString firstUnnamed(const QList<Record> &list, const QString &kind, QString Record::*name, int Record::*id)
{
    for (const Record &record : list) {
        if ((record.*name).trimmed().isEmpty())
            return QStringLiteral("%1 %2 has no name").arg(kind).arg(record.*id);
    }
    return {};
}

} // namespace

QString missingName(const QList<ZoneInfo> &zones)
{
    return firstUnnamed(zones, QStringLiteral("zone"), &ZoneInfo::zoneName, &ZoneInfo::zoneID);
}

QString missingName(const QList<DisplayInfo> &displays)
{
    // Displays are reported by rxID, not by their position or zone.
    return firstUnnamed(displays, QStringLiteral("display"), &DisplayInfo::displayName, &DisplayInfo::rxID);
}

QString missingName(const QList<SourceInfo> &sources)
{
    return firstUnnamed(sources, QStringLiteral("video source"), &SourceInfo::sourceName, &SourceInfo::sourceID);
}

// Copies the matching displays in list order. With zoneID 0 it gives the displays that belong to
// no zone.
QList<DisplayInfo> displaysOfZone(const QList<DisplayInfo> &displays, int zoneID)
{
    QList<DisplayInfo> result;
    std::copy_if(displays.cbegin(), displays.cend(), std::back_inserter(result),
                 [zoneID](const DisplayInfo &display) { return display.zoneID == zoneID; });
    return result;
}

// Gives the rxIDs in the same list order as displaysOfZone, and an empty list when the zone has no
// displays.
QList<int> zoneRxIDs(const QList<DisplayInfo> &displays, int zoneID)
{
    QList<int> rxIDs;
    for (const DisplayInfo &display : displaysOfZone(displays, zoneID))
        rxIDs.append(display.rxID);
    return rxIDs;
}

} // namespace catalog
