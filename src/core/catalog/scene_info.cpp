#include "catalog/scene_info.h"

#include <QSet>

#include <algorithm>

namespace {

// The source a port's VLAN text stands for: a plain decimal VLAN of a
// source of the list, as the display buttons read it.
const SourceInfo *sourceOfVlanText(const QList<SourceInfo> &sources, const QString &vlanText)
{
    if (vlanText.isEmpty() || vlanText.size() > 9)
        return nullptr;
    for (const QChar c : vlanText) {
        if (c < QChar(u'0') || c > QChar(u'9'))
            return nullptr;
    }
    const int sourceID = site::sourceOfVlan(vlanText.toInt());
    const auto it = std::find_if(sources.cbegin(), sources.cend(),
                                 [sourceID](const SourceInfo &s) { return s.sourceID == sourceID; });
    return it == sources.cend() ? nullptr : &*it;
}

bool hasDisplay(const QList<DisplayInfo> &displays, int rxID)
{
    return std::any_of(displays.cbegin(), displays.cend(), [rxID](const DisplayInfo &d) { return d.rxID == rxID; });
}

bool hasSource(const QList<SourceInfo> &sources, int sourceID)
{
    return std::any_of(sources.cbegin(), sources.cend(),
                       [sourceID](const SourceInfo &s) { return s.sourceID == sourceID; });
}

bool isMissing(const SceneRoute &route, const QList<DisplayInfo> *displays, const QList<SourceInfo> *sources)
{
    return (displays && !hasDisplay(*displays, route.rxID)) || (sources && !hasSource(*sources, route.sourceID));
}

} // namespace

namespace scenes {

QList<SceneRoute> captureRouting(const QList<DisplayInfo> &displays, const QList<SourceInfo> &sources,
                                 const site::StoredCounts &counts, const QStringList &vlans, const QList<bool> &present,
                                 int zoneID)
{
    QList<SceneRoute> routes;
    QSet<int> taken;
    for (const DisplayInfo &display : displays) {
        if ((zoneID != 0 && display.zoneID != zoneID) || taken.contains(display.rxID))
            continue;
        const auto port = site::displayPort(counts, display.rxID);
        if (!port || *port > vlans.size() || (!present.isEmpty() && !present.value(*port - 1, false)))
            continue;
        if (const SourceInfo *source = sourceOfVlanText(sources, vlans.at(*port - 1))) {
            routes.append(SceneRoute{display.rxID, source->sourceID});
            taken.insert(display.rxID);
        }
    }
    return routes;
}

int countMissing(const QList<SceneInfo> &scenes, const QList<DisplayInfo> *displays, const QList<SourceInfo> *sources)
{
    int count = 0;
    for (const SceneInfo &scene : scenes) {
        count += int(std::count_if(scene.routes.cbegin(), scene.routes.cend(),
                                   [&](const SceneRoute &route) { return isMissing(route, displays, sources); }));
    }
    return count;
}

int dropMissing(QList<SceneInfo> &scenes, const QList<DisplayInfo> *displays, const QList<SourceInfo> *sources)
{
    int removed = 0;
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
        if (!port || isMissing(route, &displays, &sources))
            plan.skipped.append(route.rxID);
        else
            plan.targets.append({route.rxID, *port, site::vlanOfSource(route.sourceID)});
    }
    return plan;
}

} // namespace scenes
