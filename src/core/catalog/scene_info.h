// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Scenes: a name and a list of (display, source) pairs that one press
// recalls as one route. The record and its stored JSON form, and the rules
// that work on plain lists: taking a scene from the routing a poll read,
// dropping entries whose display or source left the catalog, and planning a
// recall against the stored catalog and counts.

#include "catalog/class_models.h"
#include "site/site_rules.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <functional>

#include <nlohmann/json.hpp>

#include <optional>

struct SceneRoute
{
    int rxID = 0;
    int sourceID = 0;

    // {"rxID":…,"sourceID":…}
    nlohmann::ordered_json toJson() const;
    static std::optional<SceneRoute> fromJson(const nlohmann::ordered_json &json);
    bool operator==(const SceneRoute &) const = default;
};

struct SceneInfo
{
    Q_GADGET
    Q_PROPERTY(int sceneID MEMBER sceneID)
    Q_PROPERTY(QString sceneName MEMBER sceneName)
    Q_PROPERTY(int routeCount READ routeCount)
public:
    int sceneID = 0;
    QString sceneName;
    QList<SceneRoute> routes; // a display at most once

    // A stored scene list holds no more (site::maxScenes).
    static constexpr int kMaxStored = 32;

    int routeCount() const { return int(routes.size()); }
    // The entry of display rxID, or nullptr.
    const SceneRoute *routeOf(int rxID) const;

    // {"sceneID":…,"sceneName":…,"routes":[…]}
    nlohmann::ordered_json toJson() const;
    // Strict as the other records; a scene that names a display twice is
    // refused too: its recall would set one port to two VLANs.
    static std::optional<SceneInfo> fromJson(const nlohmann::ordered_json &json);
    bool operator==(const SceneInfo &) const = default;
};

namespace scenes {

// The routing of every display (zoneID 0) or of one zone's displays, in
// catalog order: each display with the source shownSource(rxID) says it
// shows; displays it gives 0 for (no known source) are left out.
QList<SceneRoute> captureRouting(const QList<DisplayInfo> &displays, int zoneID,
                                 const std::function<int(int rxID)> &shownSource);
// Removes the entries whose display (displays given) or source (sources
// given) is not in the list; the number of entries removed.
int dropMissing(QList<SceneInfo> &scenes, const QList<DisplayInfo> *displays, const QList<SourceInfo> *sources);
int countMissing(const QList<SceneInfo> &scenes, const QList<DisplayInfo> *displays, const QList<SourceInfo> *sources);

// What a recall sets: each display's port and VLAN, in scene order, and the
// displays it leaves out (gone from the catalog, its source gone, or no
// port from the stored counts).
struct RecallPlan
{
    struct Target
    {
        int rxID = 0;
        int port = 0;
        int vlan = 0;
        bool operator==(const Target &) const = default;
    };
    QList<Target> targets;
    QList<int> skipped;
};
RecallPlan planRecall(const SceneInfo &scene, const QList<DisplayInfo> &displays, const QList<SourceInfo> &sources,
                      const site::StoredCounts &counts);

// "scene 2 has no name" for the first scene named with blanks only; "" when none.
QString missingName(const QList<SceneInfo> &scenes);

} // namespace scenes
