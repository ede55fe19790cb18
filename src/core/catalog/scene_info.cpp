// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "catalog/scene_info.h"
#include "site/site_rules.h"

#include <QSet>

#include <algorithm>

namespace {

bool hasDisplay(const QList<DisplayInfo> &displays, int rxID)
{
    return std::any_of(displays.cbegin(), displays.cend(), [rxID](const DisplayInfo &d) { return d.rxID == rxID; });
}

bool hasSource(const QList<SourceInfo> &sources, int sourceID)
{
    return std::any_of(sources.cbegin(), sources.cend(),
                       [sourceID](const SourceInfo &s) { return s.sourceID == sourceID; });
}

// A null list is not checked, so with both null no entry counts as missing; otherwise an entry is
// missing when any list given lacks its id.
bool isMissing(const SceneRoute &route, const QList<DisplayInfo> *displays, const QList<SourceInfo> *sources)
{
    return (displays && !hasDisplay(*displays, route.rxID)) || (sources && !hasSource(*sources, route.sourceID));
}

} // namespace

// Ties the limit decodeRecordList enforces on stored scene lists to the site rule, so the two
// cannot drift apart without a build error.
static_assert(SceneInfo::kMaxStored == site::maxScenes);

namespace scenes {

QList<SceneRoute> captureRouting(const QList<DisplayInfo> &displays, int zoneID,
                                 const std::function<int(int rxID)> &shownSource)
{
    QList<SceneRoute> routes;
    // Catalog displays sharing an rxID yield one entry, the first with a source, which keeps a
    // display at most once in a scene.
    QSet<int> taken;
    for (const DisplayInfo &display : displays) {
        // With zoneID 0 every display is taken; otherwise only that zone's displays, in catalog
        // order.
        if ((zoneID != 0 && display.zoneID != zoneID) || taken.contains(display.rxID))
            continue;
        // Only a positive source counts; 0 or a negative value leaves the display out and free for
        // a later duplicate.
        if (const int sourceID = shownSource(display.rxID); sourceID > 0) {
            routes.append(SceneRoute{display.rxID, sourceID});
            taken.insert(display.rxID);
        }
    }
    return routes;
}

int countMissing(const QList<SceneInfo> &scenes, const QList<DisplayInfo> *displays, const QList<SourceInfo> *sources)
{
    int count = 0;
    for (const SceneInfo &scene : scenes) {
        // Counted per entry: one whose display and source are both gone counts once.
        count += int(std::count_if(scene.routes.cbegin(), scene.routes.cend(),
                                   [&](const SceneRoute &route) { return isMissing(route, displays, sources); }));
    }
    return count;
}

int dropMissing(QList<SceneInfo> &scenes, const QList<DisplayInfo> *displays, const QList<SourceInfo> *sources)
{
    int removed = 0;
    // removeIf returns how many it took out; the sum over all scenes is the result.
    for (SceneInfo &scene : scenes)
        removed
            += int(scene.routes.removeIf([&](const SceneRoute &route) { return isMissing(route, displays, sources); }));
    return removed;
}

RecallPlan planRecall(const SceneInfo &scene, const QList<DisplayInfo> &displays, const QList<SourceInfo> &sources,
                      const site::StoredCounts &counts)
{
    RecallPlan plan;
    for (const SceneRoute &route : scene.routes) {
        const auto port = site::displayPort(counts, route.rxID);
        // A display with no port from the counts is skipped even when catalog and source are both
        // present.
        if (!port || isMissing(route, &displays, &sources))
            plan.skipped.append(route.rxID);
        else
            plan.targets.append({route.rxID, *port, site::vlanOfSource(route.sourceID)});
    }
    return plan;
}

QString missingName(const QList<SceneInfo> &scenes)
{
    for (const SceneInfo &scene : scenes) {
        // trimmed() makes a blank-only name count as none; the message gives the sceneID, not the
        // row.
        if (scene.sceneName.trimmed().isEmpty())
            return QStringLiteral("scene %1 has no name").arg(scene.sceneID);
    }
    return {};
}

} // namespace scenes
