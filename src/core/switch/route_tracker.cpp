// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "switch/route_tracker.h"

#include "common/wording.h"
#include "monitor/snmp_model.h"
#include "site/site_rules.h"

#include <nlohmann/json.hpp>

#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

std::string utc(const QDateTime &time)
{
    // UTC ISO 8601 with milliseconds, used for both timestamps in the log line.
    return time.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

// "port 7 is not in VLAN 4", "ports 7 and 9 are not in VLAN 4"; a scene's
// ports each with their own: "port 7 is not in VLAN 4, port 9 not in VLAN 5".
QString notInVlanText(const RouteInfo &route, const QList<int> &missing)
{
    // The distinct VLANs the missing ports were meant to show, in port order.
    QList<int> vlans;
    for (int port : missing) {
        if (!vlans.contains(route.vlanOfPort(port)))
            vlans.append(route.vlanOfPort(port));
    }
    // One VLAN gives one sentence: ports 7 and 9 both meant for VLAN 4 read "ports 7 and 9 are not
    // in VLAN 4". If no port was missing, the route's own VLAN stands in.
    if (vlans.size() <= 1) {
        return QStringLiteral("%1 %2 not in VLAN %3")
            .arg(missing.size() == 1 ? QStringLiteral("port ") + wording::andList(missing)
                                     : QStringLiteral("ports ") + wording::andList(missing),
                 missing.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"))
            .arg(vlans.value(0, route.vlan));
    }
    QStringList parts;
    // With several VLANs, each port gets its own clause and only the first says "is not in": "port
    // 7 is not in VLAN 4, port 9 not in VLAN 5".
    for (int port : missing) {
        parts.append(QStringLiteral("port %1 %2 VLAN %3")
                         .arg(port)
                         .arg(parts.isEmpty() ? QStringLiteral("is not in") : QStringLiteral("not in"))
                         .arg(route.vlanOfPort(port)));
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

// These are the state words written into the JSON log.
QString routeStateName(RouteState state)
{
    switch (state) {
    case RouteState::Queued:
        return QStringLiteral("queued");
    case RouteState::Sent:
        return QStringLiteral("sent");
    case RouteState::Confirmed:
        return QStringLiteral("confirmed");
    case RouteState::Failed:
        return QStringLiteral("failed");
    case RouteState::Superseded:
        return QStringLiteral("superseded");
    }
    return {};
}

QByteArray RouteInfo::toJsonLine() const
{
    using Json = nlohmann::ordered_json;
    Json json = Json::object();
    // A route that has not ended, such as one logged at shutdown, is stamped with the current
    // time.
    json["time"] = utc(endedAt.isValid() ? endedAt : QDateTime::currentDateTimeUtc());
    json["route"] = number;
    json["origin"] = origin.toStdString();
    json["displays"] = Json(std::vector<int>(rxIDs.cbegin(), rxIDs.cend()));
    json["ports"] = Json(std::vector<int>(ports.cbegin(), ports.cend()));
    // A scene logs a source and a VLAN for each display. A single route logs one source and one
    // VLAN.
    if (isScene()) {
        const QList<int> sources = sourceIDs();
        json["sources"] = Json(std::vector<int>(sources.cbegin(), sources.cend()));
        json["vlans"] = Json(std::vector<int>(portVlans.cbegin(), portVlans.cend()));
        json["scene"] = sceneID;
        json["sceneName"] = sceneName.toStdString();
    } else {
        json["source"] = sourceID();
        json["vlan"] = vlan;
    }
    json["state"] = routeStateName(state).toStdString();
    if (!reason.isEmpty())
        json["reason"] = reason.toStdString();
    if (supersededBy > 0)
        json["supersededBy"] = supersededBy;
    json["requested"] = utc(requestedAt);
    // ordered_json keeps the keys in insertion order. dump(-1) writes one compact line, and
    // invalid UTF-8 is replaced instead of throwing.
    return QByteArray::fromStdString(json.dump(-1, ' ', false, Json::error_handler_t::replace));
}

int RouteInfo::vlanOfPort(int port) const
{
    const qsizetype at = ports.indexOf(port);
    // portVlans runs parallel to ports. A port without a VLAN of its own, as on every non-scene
    // route, falls back to the route's vlan.
    return at >= 0 && at < portVlans.size() ? portVlans.at(at) : vlan;
}

bool RouteInfo::portShows(int port, const QString &vlanText, bool present) const
{
    // A port counts as showing the route only when it is present and its VLAN text matches
    // exactly.
    return present && vlanText == QString::number(vlanOfPort(port));
}

QList<int> RouteInfo::sourceIDs() const
{
    QList<int> sources;
    // rxIDs are indexed into portVlans. This relies on both being built in the same order, as
    // placeScene does.
    for (qsizetype i = 0; i < rxIDs.size(); ++i)
        sources.append(site::sourceOfVlan(i < portVlans.size() ? portVlans.at(i) : vlan));
    return sources;
}

RouteTracker::RouteTracker(QObject *parent)
    : QObject(parent)
{ }

RouteTracker::~RouteTracker()
{
    // Without a log there is nothing to record. Otherwise each route still open at shutdown is
    // written once, with a reason.
    if (!m_log)
        return;
    for (Entry &entry : m_routes) {
        if (isFinal(entry.info.state))
            continue;
        entry.info.reason = QStringLiteral("the program ended before the route's outcome was known");
        entry.info.endedAt = QDateTime::currentDateTimeUtc();
        m_log->append(entry.info.toJsonLine());
    }
}

void RouteTracker::watchPolls(SnmpModel *snmp)
{
    // Only one poll source is watched. Switching sources first drops every connection from the old
    // one to this tracker.
    if (m_snmp)
        disconnect(m_snmp, nullptr, this, nullptr);
    m_snmp = snmp;
    if (snmp) {
        connect(snmp, &SnmpModel::pollFinished, this,
                [this](bool complete, const QStringList &vlans, const QList<int> &, const QList<bool> &present) {
                    onPollFinished(complete, vlans, present);
                });
        // The marks the faces show are the site state's.
        SiteState *site = snmp->siteState();
        // The site state's marks follow every change here and are seeded once now.
        connect(this, &RouteTracker::displayRoutesChanged, site, [this, site] { site->setMarks(marks()); });
        site->setMarks(marks());
    }
}

QHash<int, SiteState::Mark> RouteTracker::marks() const
{
    QHash<int, SiteState::Mark> marks;
    // Only pending and failed routes give a mark. A confirmed or superseded latest route leaves
    // its display unmarked.
    for (auto it = m_latestByDisplay.cbegin(); it != m_latestByDisplay.cend(); ++it) {
        if (it->isPending())
            marks.insert(it.key(), SiteState::Mark::Routing);
        else if (it->hasFailed())
            marks.insert(it.key(), SiteState::Mark::Failed);
    }
    return marks;
}

void RouteTracker::setLog(std::unique_ptr<RouteLog> log)
{
    m_log = std::move(log);
}

RouteTracker::Entry *RouteTracker::find(int number)
{
    // A linear search by number. A route pruned from history is not found, and every caller treats
    // that as nothing to do.
    const auto it = std::find_if(m_routes.begin(), m_routes.end(),
                                 [number](const Entry &entry) { return entry.info.number == number; });
    return it == m_routes.end() ? nullptr : &*it;
}

const RouteTracker::Entry *RouteTracker::find(int number) const
{
    return const_cast<RouteTracker *>(this)->find(number);
}

int RouteTracker::open(const QString &origin, int vlan)
{
    Entry entry;
    // Numbers rise by one with each route opened. That order is what supersession and "latest
    // route" compare.
    entry.info.number = ++m_lastNumber;
    entry.info.origin = origin;
    entry.info.vlan = vlan;
    entry.info.requestedAt = QDateTime::currentDateTimeUtc();
    m_routes.push_back(std::move(entry));
    return m_lastNumber;
}

int RouteTracker::openScene(const QString &origin, int sceneID, const QString &sceneName)
{
    // Opened with VLAN 0, since a scene's VLANs are per port.
    const int number = open(origin, 0);
    Entry *entry = find(number);
    entry->info.sceneID = sceneID;
    entry->info.sceneName = sceneName;
    return number;
}

void RouteTracker::setTargets(int number, QList<int> rxIDs, QList<int> ports, QHash<int, int> portOfDisplay,
                              QList<int> portVlans)
{
    Entry *entry = find(number);
    // Targets are ignored once a route is final. A route failed before this call keeps no
    // displays.
    if (!entry || isFinal(entry->info.state))
        return;
    entry->info.rxIDs = std::move(rxIDs);
    entry->info.ports = std::move(ports);
    entry->info.portVlans = std::move(portVlans);
    entry->portOfDisplay = std::move(portOfDisplay);
    // All ports start as waiting. Later routes that set the same ports remove them.
    entry->waitingPorts = entry->info.ports;
    bool marks = false;
    for (int rxID : entry->info.rxIDs) {
        const auto it = m_latestByDisplay.constFind(rxID);
        // A display's latest route changes only to a higher number, so an older route can never
        // take a display back.
        if (it == m_latestByDisplay.constEnd() || it->number < number) {
            m_latestByDisplay.insert(rxID, DisplayRoute{number, entry->info.state});
            marks = true;
        }
    }
    emit routeChanged(entry->info);
    if (marks)
        emit displayRoutesChanged();
}

void RouteTracker::sent(int number)
{
    Entry *entry = find(number);
    if (!entry || isFinal(entry->info.state))
        return;
    // The ports are copied before setState, which emits signals.
    const QList<int> ports = entry->info.ports;
    setState(*entry, RouteState::Sent);
    // Sessions run one at a time in queue order, so every earlier route has
    // had its session: where this one sets a port again, it decides.
    QList<int> superseded;
    // All earlier routes already had their sessions. Each one loses the waiting ports this route
    // sets, and one left with none is superseded.
    for (Entry &earlier : m_routes) {
        if (earlier.info.number >= number || isFinal(earlier.info.state) || earlier.waitingPorts.isEmpty())
            continue;
        earlier.waitingPorts.removeIf([&ports](int port) { return ports.contains(port); });
        if (earlier.waitingPorts.isEmpty())
            superseded.append(earlier.info.number);
    }
    // States are changed in a second pass, because setState may prune m_routes and would
    // invalidate the loop above.
    for (int earlierNumber : superseded) {
        if (Entry *earlier = find(earlierNumber)) {
            earlier->info.supersededBy = number;
            setState(*earlier, RouteState::Superseded);
        }
    }
}

void RouteTracker::sessionEnded(int number, bool connected, const QString &error)
{
    Entry *entry = find(number);
    if (!entry || isFinal(entry->info.state))
        return;
    if (!connected) {
        setState(*entry, RouteState::Failed, QStringLiteral("the switch could not be reached: %1").arg(error));
        return;
    }
    // Lines that never reached the switch: no poll is needed to know.
    if (!error.isEmpty()) {
        setState(*entry, RouteState::Failed, QStringLiteral("not every line reached the switch: %1").arg(error));
        return;
    }
    // A route without ports (a zone without displays) changed nothing on
    // the switch: no poll can show it, so it must not pass for done.
    if (entry->info.ports.isEmpty()) {
        setState(*entry, RouteState::Failed, QStringLiteral("it has no port to set"));
        return;
    }
    entry->sessionOver = true;
    // A poll already running when the session ended may have read the ports before the change.
    // onPollFinished lets that poll pass once without counting a miss.
    entry->pollInFlight = m_snmp && m_snmp->isPolling();
    // The read-back schedule is measured from this moment.
    entry->sinceSession.start();
    readBack(number, 0);
}

void RouteTracker::readBack(int number, int attempt)
{
    const Entry *entry = find(number);
    if (!entry || isFinal(entry->info.state) || !m_snmp)
        return;
    // The port list is snapshotted so the reply can be matched by index. The guarded self drops a
    // reply that arrives after the tracker is gone. A failed reading reaches onReadBack with empty
    // lists and is not taken as shown.
    const QList<int> ports = entry->waitingPorts;
    const QPointer<RouteTracker> self(this);
    m_snmp->readPorts(ports).then([self, number, attempt, ports](const SnmpModel::PortReading &reading) {
        if (self)
            self->onReadBack(number, attempt, ports, reading.ok ? reading.vlans : QStringList(),
                             reading.ok ? reading.present : QList<bool>());
    });
}

void RouteTracker::onReadBack(int number, int attempt, const QList<int> &ports, const QStringList &vlans,
                              const QList<bool> &present)
{
    Entry *entry = find(number);
    if (!entry || isFinal(entry->info.state))
        return;
    // Every port still waiting, as read now (ports set again by a later
    // route meanwhile are no longer waited for).
    // A scene's ports each wait for their own source's VLAN.
    const bool shown
        = !vlans.isEmpty() && std::all_of(entry->waitingPorts.cbegin(), entry->waitingPorts.cend(), [&](int port) {
              const qsizetype i = ports.indexOf(port);
              return i >= 0 && entry->info.portShows(port, vlans.value(i), present.value(i, false));
          });
    if (shown) {
        setState(*entry, RouteState::Confirmed);
        return;
    }
    const int next = attempt + 1;
    if (next >= int(kReadBackAfterMs.size()))
        return; // the polls decide from here
    // The wait is the next offset minus the time since the session ended, clamped at zero. A slow
    // reply therefore does not push the later reads back.
    const qint64 wait = qMax<qint64>(0, kReadBackAfterMs.at(next) - entry->sinceSession.elapsed());
    QTimer::singleShot(std::chrono::milliseconds(wait), Qt::PreciseTimer, this,
                       [this, number, next] { readBack(number, next); });
}

void RouteTracker::fail(int number, const QString &reason)
{
    if (Entry *entry = find(number); entry && !isFinal(entry->info.state))
        setState(*entry, RouteState::Failed, reason);
}

void RouteTracker::setState(Entry &entry, RouteState state, const QString &reason)
{
    entry.info.state = state;
    // An empty reason keeps any reason set before.
    if (!reason.isEmpty())
        entry.info.reason = reason;
    if (isFinal(state))
        entry.info.endedAt = QDateTime::currentDateTimeUtc();
    bool marks = false;
    for (int rxID : entry.info.rxIDs) {
        auto it = m_latestByDisplay.find(rxID);
        // A display's state changes only where this route is still its latest.
        if (it != m_latestByDisplay.end() && it->number == entry.info.number && it->state != state) {
            it->state = state;
            marks = true;
        }
    }
    // A copy is taken because prune below may erase the entry.
    const RouteInfo info = entry.info; // the entry may be pruned below
    // Only final states are logged, once each, since a final route is never changed again.
    if (isFinal(state) && m_log)
        m_log->append(info.toJsonLine());
    emit routeChanged(info);
    if (marks)
        emit displayRoutesChanged();
    if (isFinal(state))
        prune();
}

void RouteTracker::onPollFinished(bool complete, const QStringList &vlans, const QList<bool> &present)
{
    QList<int> confirmed;
    QList<std::pair<int, QString>> failed;
    // Only routes whose sessions have ended are judged. The poll lists are indexed by port minus
    // one.
    for (Entry &entry : m_routes) {
        if (!entry.sessionOver || isFinal(entry.info.state))
            continue;
        QList<int> missing;
        if (complete) {
            for (int port : entry.waitingPorts) {
                if (!entry.info.portShows(port, vlans.value(port - 1), present.value(port - 1, false)))
                    missing.append(port);
            }
        }
        // Confirmation needs a complete poll with no waiting port missing. An incomplete poll
        // counts as a miss with its own reason.
        if (complete && missing.isEmpty()) {
            confirmed.append(entry.info.number);
            continue;
        }
        if (entry.pollInFlight) {
            entry.pollInFlight = false;
            continue;
        }
        // A route fails only after kMissesToFail polls that did not show it.
        if (++entry.misses < kMissesToFail)
            continue;
        failed.append({entry.info.number,
                       complete ? QStringLiteral("%1 polls after the route, %2")
                                      .arg(kMissesToFail)
                                      .arg(notInVlanText(entry.info, missing))
                                : QStringLiteral("the switch did not answer the polls after the route")});
    }
    // States are applied after the loop, because setState can prune m_routes.
    for (int number : confirmed) {
        if (Entry *entry = find(number))
            setState(*entry, RouteState::Confirmed);
    }
    for (const auto &[number, reason] : failed) {
        if (Entry *entry = find(number))
            setState(*entry, RouteState::Failed, reason);
    }
    if (complete && markFailedRoutesShown(vlans, present))
        emit displayRoutesChanged();
}

bool RouteTracker::markFailedRoutesShown(const QStringList &vlans, const QList<bool> &present)
{
    bool marks = false;
    // Each display on its own: another of the route's ports may have been
    // set again by a later route, which says nothing about this display.
    for (auto it = m_latestByDisplay.begin(); it != m_latestByDisplay.end(); ++it) {
        // Only failed latest routes are checked. A display is judged by its own port, not by the
        // whole route.
        if (!it->hasFailed())
            continue;
        const Entry *entry = find(it->number);
        const int port = entry ? entry->portOfDisplay.value(it.key(), 0) : 0;
        // Port 0 also covers a route already pruned from history.
        if (port < 1)
            continue;
        if (entry->info.portShows(port, vlans.value(port - 1), present.value(port - 1, false))) {
            // shownLate records that the switch shows the failed route on this display after all.
            it->shownLate = true;
            marks = true;
        }
    }
    return marks;
}

void RouteTracker::prune()
{
    // At most kHistory routes are kept, dropping the oldest final ones first. Unfinished routes
    // are never dropped, so the list can exceed the limit.
    while (m_routes.size() > size_t(kHistory)) {
        const auto it = std::find_if(m_routes.begin(), m_routes.end(),
                                     [](const Entry &entry) { return isFinal(entry.info.state); });
        if (it == m_routes.end())
            return;
        m_routes.erase(it);
    }
}

std::optional<RouteInfo> RouteTracker::route(int number) const
{
    if (const Entry *entry = find(number))
        return entry->info;
    return std::nullopt;
}

QList<RouteInfo> RouteTracker::unfinished() const
{
    QList<RouteInfo> list;
    for (const Entry &entry : m_routes) {
        // Every route not yet in a final state, in order of opening.
        if (!isFinal(entry.info.state))
            list.append(entry.info);
    }
    return list;
}

std::optional<RouteTracker::DisplayRoute> RouteTracker::latestRouteTo(int rxID) const
{
    // Returns the latest route known for the display, or nothing if it was never routed.
    const auto it = m_latestByDisplay.constFind(rxID);
    if (it == m_latestByDisplay.constEnd())
        return std::nullopt;
    return *it;
}
