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
    if (it == object.end() || !it->is_number_integer())
        return std::nullopt;
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        if (value > std::uint64_t(std::numeric_limits<int>::max()))
            return std::nullopt;
        return int(value);
    }
    const auto value = it->get<std::int64_t>();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

std::optional<QString> textMember(const Json &object, const char *name)
{
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    const auto &utf8 = it->get_ref<const std::string &>();
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

} // namespace

Json ZoneInfo::toJson() const
{
    Json json = Json::object();
    json["zoneID"] = zoneID;
    json["zoneName"] = utf8(zoneName);
    return json;
}

std::optional<ZoneInfo> ZoneInfo::fromJson(const Json &json)
{
    if (!json.is_object())
        return std::nullopt;
    const auto id = intMember(json, "zoneID");
    const auto name = textMember(json, "zoneName");
    if (!id || !name)
        return std::nullopt;
    return ZoneInfo{*id, *name};
}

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
    const auto zone = intMember(json, "zoneID");
    const auto rx = intMember(json, "rxID");
    const auto zoneName = textMember(json, "zoneName");
    const auto displayName = textMember(json, "displayName");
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
    const auto id = intMember(json, "sourceID");
    const auto name = textMember(json, "sourceName");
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
    const auto rx = intMember(json, "rxID");
    const auto source = intMember(json, "sourceID");
    if (!rx || !source)
        return std::nullopt;
    return SceneRoute{*rx, *source};
}

const SceneRoute *SceneInfo::routeOf(int rxID) const
{
    const auto it
        = std::find_if(routes.cbegin(), routes.cend(), [rxID](const SceneRoute &r) { return r.rxID == rxID; });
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
    const auto id = intMember(json, "sceneID");
    const auto name = textMember(json, "sceneName");
    const auto list = json.find("routes");
    if (!id || !name || list == json.end() || !list->is_array())
        return std::nullopt;
    SceneInfo scene{*id, *name, {}};
    for (const auto &element : *list) {
        const auto route = SceneRoute::fromJson(element);
        if (!route || scene.routeOf(route->rxID))
            return std::nullopt;
        scene.routes.append(*route);
    }
    return scene;
}

namespace catalog {

QList<DisplayInfo> displaysOfZone(const QList<DisplayInfo> &displays, int zoneID)
{
    QList<DisplayInfo> result;
    std::copy_if(displays.cbegin(), displays.cend(), std::back_inserter(result),
                 [zoneID](const DisplayInfo &display) { return display.zoneID == zoneID; });
    return result;
}

QList<int> zoneRxIDs(const QList<DisplayInfo> &displays, int zoneID)
{
    QList<int> rxIDs;
    for (const DisplayInfo &display : displaysOfZone(displays, zoneID))
        rxIDs.append(display.rxID);
    return rxIDs;
}

} // namespace catalog
