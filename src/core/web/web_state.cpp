// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "web/web_state.h"

#include "catalog/stored_catalog.h"
#include "monitor/snmp_model.h"
#include "site/site_rules.h"
#include "state/site_state.h"
#include "store/settings_store.h"
#include "switch/route_requests.h"
#include "switch/route_tracker.h"

namespace {

using Json = nlohmann::ordered_json;

std::string dump(const Json &json)
{
    // Compact output. Names that are not valid UTF-8 are written with replacement characters
    // instead of making the dump throw.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace

WebState::WebState(SettingsStore *store, SnmpModel *snmp, RouteRequests *routes, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_snmp(snmp)
    , m_routes(routes)
{
    // Without routes there are no route messages, and the failure lines stay empty.
    if (routes) {
        connect(routes->tracker(), &RouteTracker::routeChanged, this, &WebState::onRouteChanged);
        connect(routes->tracker(), &RouteTracker::displayRoutesChanged, this, &WebState::refresh);
    }
    // A Save of the settings (a scene added, a display renamed) reaches the
    // pages at once, not with the next poll.
    connect(store, &SettingsStore::valuesChanged, this, &WebState::refresh);
    // Without snmp, every display is reported with default Shows: no source, link unknown.
    if (snmp)
        connect(snmp->siteState(), &SiteState::changed, this, &WebState::onSiteChanged);
}

QByteArray WebState::hello()
{
    // What the page is given now is what later changes are measured against.
    refresh();
    // The catalog is read again after refresh(), which reads it too.
    const StoredCatalog catalog = StoredCatalog::read(*m_store);
    Json json = Json::object();
    json["type"] = "hello";
    json["site"] = site(catalog);
    json["switch"] = switchState().toStdString();
    json["displays"] = displays(catalog);
    return QByteArray::fromStdString(dump(json));
}

Json WebState::site(const StoredCatalog &catalog) const
{
    Json zones = Json::array();
    for (const ZoneInfo &zone : catalog.zones)
        zones.push_back(Json{{"id", zone.zoneID}, {"name", zone.zoneName.toStdString()}});
    Json displays = Json::array();
    for (const DisplayInfo &display : catalog.displays) {
        displays.push_back(
            Json{{"id", display.rxID}, {"name", display.displayName.toStdString()}, {"zone", display.zoneID}});
    }
    Json sources = Json::array();
    for (const SourceInfo &source : catalog.sources)
        sources.push_back(Json{{"id", source.sourceID}, {"name", source.sourceName.toStdString()}});
    Json scenes = Json::array();
    for (const SceneInfo &scene : catalog.scenes) {
        scenes.push_back(
            Json{{"id", scene.sceneID}, {"name", scene.sceneName.toStdString()}, {"displays", scene.routeCount()}});
    }
    Json json = Json::object();
    json["zones"] = std::move(zones);
    json["displays"] = std::move(displays);
    json["sources"] = std::move(sources);
    json["scenes"] = std::move(scenes);
    // A list that cannot be read is said, never shown as an empty one.
    json["unreadable"] = catalog
                             .unreadableOf({QStringLiteral("zoneInfo"), QStringLiteral("displayInfo"),
                                            QStringLiteral("sourceInfo"), QStringLiteral("sceneInfo")})
                             .toStdString();
    return json;
}

Json WebState::displays(const StoredCatalog &catalog) const
{
    const SiteState *state = m_snmp ? m_snmp->siteState() : nullptr;
    Json list = Json::array();
    for (const DisplayInfo &display : catalog.displays) {
        SiteState::Shows shows;
        if (state)
            shows = state->display(display.rxID);
        Json json = Json::object();
        json["id"] = display.rxID;
        // A sourceID of 0 or less goes out as null, meaning no source known.
        json["source"] = shows.sourceID > 0 ? Json(shows.sourceID) : Json(nullptr);
        json["sourceName"] = shows.sourceName.toStdString();
        // Stays "unknown" for Link::Unknown.
        const char *link = "unknown";
        switch (shows.link) {
        case SiteState::Link::Up:
            link = "up";
            break;
        case SiteState::Link::Down:
            link = "down";
            break;
        case SiteState::Link::Absent:
            link = "absent";
            break;
        case SiteState::Link::Unknown:
            break;
        }
        json["link"] = link;
        json["fresh"] = shows.fresh;
        json["mark"] = shows.mark == SiteState::Mark::Routing ? "routing"
            : shows.mark == SiteState::Mark::Failed           ? "failed"
                                                              : "none";
        // The line the display's button shows under its name: "Routing"
        // while a route is under way, else what the switch was last seen to
        // show. A failure is a line of its own, so it never hides the source.
        QString text = shows.mark == SiteState::Mark::Routing
            ? RouteRequests::routeMarkText(RouteRequests::RouteMark::Routing)
            : QString();
        if (text.isEmpty()) {
            // Without a source name the line says "No source" when the display was read, else
            // "Unknown".
            text = !shows.sourceName.isEmpty() ? shows.sourceName
                : shows.read                   ? QStringLiteral("No source")
                                               : QStringLiteral("Unknown");
        }
        json["shows"] = text.toStdString();
        // "Route failed: <reason>" while the latest route failed and was not shown since.
        const QString failure
            = shows.mark == SiteState::Mark::Failed && m_routes ? m_routes->failureText(display.rxID) : QString();
        json["failure"] = failure.toStdString();
        list.push_back(std::move(json));
    }
    return list;
}

QString WebState::switchState() const
{
    const std::optional<bool> answering = m_snmp ? m_snmp->siteState()->answering() : std::nullopt;
    // An unset optional (no snmp, or no answer seen yet) reads "unknown".
    return !answering ? QStringLiteral("unknown")
        : *answering  ? QStringLiteral("answering")
                      : QStringLiteral("not answering");
}

void WebState::refresh()
{
    const StoredCatalog catalog = StoredCatalog::read(*m_store);
    const Json site = this->site(catalog);
    // Changes are found by comparing the dumped text with what was last sent.
    if (std::string text = dump(site); text != m_shownSite) {
        const bool first = m_shownSite.empty();
        m_shownSite = std::move(text);
        // The first refresh only records the site: pages get it in hello(), so nothing is sent.
        if (!first)
            send(Json{{"type", "site"}, {"site", site}});
    }
    for (Json &display : displays(catalog)) {
        const int rxID = display["id"].get<int>();
        std::string text = dump(display);
        const auto it = m_shownDisplays.find(rxID);
        // A display is sent only when its dumped text differs from the last sent; the first
        // refresh sends every display.
        if (it != m_shownDisplays.end() && *it == text)
            continue;
        // insert replaces the stored text, so the next comparison is against this message.
        m_shownDisplays.insert(rxID, std::move(text));
        Json json = Json::object();
        json["type"] = "display";
        json["display"] = std::move(display);
        send(json);
    }
}

// Every route change is sent as it comes, with no comparison against earlier ones.
void WebState::onRouteChanged(const RouteInfo &route)
{
    Json json = Json::object();
    json["type"] = "route";
    json["route"] = route.number;
    json["state"] = routeStateName(route.state).toStdString();
    json["displays"] = Json(std::vector<int>(route.rxIDs.cbegin(), route.rxIDs.cend()));
    // A scene sends one source per display, in display order; a single route sends one source.
    if (route.isScene()) {
        // Each display has a source of its own, in the order of displays.
        const QList<int> sources = route.sourceIDs();
        json["sources"] = Json(std::vector<int>(sources.cbegin(), sources.cend()));
        json["scene"] = route.sceneID;
        json["sceneName"] = route.sceneName.toStdString();
    } else {
        json["source"] = route.sourceID();
    }
    // Reason and supersededBy are included only when set.
    if (!route.reason.isEmpty())
        json["reason"] = route.reason.toStdString();
    if (route.supersededBy > 0)
        json["supersededBy"] = route.supersededBy;
    send(json);
}

void WebState::onSiteChanged()
{
    // A switch message goes out only when the text changes. refresh() then sends any display whose
    // link or source changed with it.
    if (const QString now = switchState(); now != m_shownSwitch) {
        m_shownSwitch = now;
        send(Json{{"type", "switch"}, {"switch", now.toStdString()}});
    }
    refresh();
}

void WebState::send(const Json &json)
{
    // Every message leaves through the message signal as compact JSON bytes.
    Q_EMIT message(QByteArray::fromStdString(dump(json)));
}
