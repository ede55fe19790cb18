#include "web/web_state.h"

#include "catalog/stored_catalog.h"
#include "monitor/snmp_model.h"
#include "site/site_rules.h"
#include "store/settings_store.h"
#include "switch/route_requests.h"
#include "switch/route_tracker.h"

namespace {

using Json = nlohmann::ordered_json;

std::string dump(const Json &json)
{
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The display buttons' rule: a plain decimal VLAN of a listed source.
const SourceInfo *sourceOfVlanText(const StoredCatalog &catalog, const QString &vlanText)
{
    if (vlanText.isEmpty() || vlanText.size() > 9)
        return nullptr;
    for (const QChar c : vlanText) {
        if (c < u'0' || c > u'9')
            return nullptr;
    }
    return catalog.source(site::sourceOfVlan(vlanText.toInt()));
}

} // namespace

WebState::WebState(SettingsStore *store, SnmpModel *snmp, RouteRequests *routes, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_snmp(snmp)
    , m_routes(routes)
{
    if (routes) {
        connect(routes->tracker(), &RouteTracker::routeChanged, this, &WebState::onRouteChanged);
        connect(routes->tracker(), &RouteTracker::displayRoutesChanged, this, &WebState::refresh);
    }
    // A Save of the settings (a scene added, a display renamed) reaches the
    // pages at once, not with the next poll.
    connect(store, &SettingsStore::valuesChanged, this, &WebState::refresh);
    if (snmp) {
        connect(snmp, &SnmpModel::pollFinished, this,
                [this](bool complete, const QStringList &, const QList<int> &, const QList<bool> &) {
                    onPollFinished(complete);
                });
    }
}

QByteArray WebState::hello()
{
    // What the page is given now is what later changes are measured against.
    refresh();
    const StoredCatalog catalog = StoredCatalog::read(*m_store);
    Json json = Json::object();
    json["type"] = "hello";
    json["site"] = site(catalog);
    json["switch"] = switchState().toStdString();
    json["displays"] = displays(catalog, site::StoredCounts::read(*m_store));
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

Json WebState::displays(const StoredCatalog &catalog, const site::StoredCounts &counts) const
{
    const QStringList vlans = m_snmp ? m_snmp->portVlans() : QStringList();
    const QList<int> links = m_snmp ? m_snmp->portLinkStates() : QList<int>();
    const QList<bool> present = m_snmp ? m_snmp->portPresent() : QList<bool>();
    Json list = Json::array();
    for (const DisplayInfo &display : catalog.displays) {
        Json json = Json::object();
        json["id"] = display.rxID;
        const auto port = site::displayPort(counts, display.rxID);
        const bool polled = port && *port >= 1 && *port <= vlans.size();
        const SourceInfo *source = polled ? sourceOfVlanText(catalog, vlans.at(*port - 1)) : nullptr;
        json["source"] = source ? Json(source->sourceID) : Json(nullptr);
        json["sourceName"] = source ? source->sourceName.toStdString() : std::string();
        std::string link = "unknown";
        if (polled && !present.value(*port - 1, true))
            link = "absent";
        else if (polled && *port <= links.size())
            link = links.at(*port - 1) == 1 ? "up" : "down";
        json["link"] = link;
        const auto mark = m_routes ? m_routes->routeMarkOf(display.rxID) : RouteRequests::RouteMark::None;
        json["mark"] = mark == RouteRequests::RouteMark::Routing ? "routing"
            : mark == RouteRequests::RouteMark::Failed           ? "failed"
                                                                 : "none";
        // The line the display's button shows under its name.
        QString shows = RouteRequests::routeMarkText(mark);
        if (shows.isEmpty())
            shows = source ? source->sourceName : polled ? QStringLiteral("No source") : QStringLiteral("Unknown");
        json["shows"] = shows.toStdString();
        list.push_back(std::move(json));
    }
    return list;
}

QString WebState::switchState() const
{
    return !m_answering ? QStringLiteral("unknown")
        : *m_answering  ? QStringLiteral("answering")
                        : QStringLiteral("not answering");
}

void WebState::refresh()
{
    const StoredCatalog catalog = StoredCatalog::read(*m_store);
    const Json site = this->site(catalog);
    if (std::string text = dump(site); text != m_shownSite) {
        const bool first = m_shownSite.empty();
        m_shownSite = std::move(text);
        if (!first)
            send(Json{{"type", "site"}, {"site", site}});
    }
    for (Json &display : displays(catalog, site::StoredCounts::read(*m_store))) {
        const int rxID = display["id"].get<int>();
        std::string text = dump(display);
        const auto it = m_shownDisplays.find(rxID);
        if (it != m_shownDisplays.end() && *it == text)
            continue;
        m_shownDisplays.insert(rxID, std::move(text));
        Json json = Json::object();
        json["type"] = "display";
        json["display"] = std::move(display);
        send(json);
    }
}

void WebState::onRouteChanged(const RouteInfo &route)
{
    Json json = Json::object();
    json["type"] = "route";
    json["route"] = route.number;
    json["state"] = routeStateName(route.state).toStdString();
    json["displays"] = Json(std::vector<int>(route.rxIDs.cbegin(), route.rxIDs.cend()));
    if (route.isScene()) {
        // Each display has a source of its own, in the order of displays.
        const QList<int> sources = route.sourceIDs();
        json["sources"] = Json(std::vector<int>(sources.cbegin(), sources.cend()));
        json["scene"] = route.sceneID;
        json["sceneName"] = route.sceneName.toStdString();
    } else {
        json["source"] = route.sourceID();
    }
    if (!route.reason.isEmpty())
        json["reason"] = route.reason.toStdString();
    if (route.supersededBy > 0)
        json["supersededBy"] = route.supersededBy;
    send(json);
}

void WebState::onPollFinished(bool complete)
{
    if (m_answering != complete) {
        m_answering = complete;
        send(Json{{"type", "switch"}, {"switch", switchState().toStdString()}});
    }
    refresh();
}

void WebState::send(const Json &json)
{
    Q_EMIT message(QByteArray::fromStdString(dump(json)));
}
