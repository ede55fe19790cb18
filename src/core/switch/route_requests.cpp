// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "switch/route_requests.h"

#include "catalog/catalog_models.h"
#include "catalog/stored_catalog.h"
#include "common/diagnostics.h"
#include "common/wording.h"
#include "site/site_rules.h"
#include "state/state_models.h"
#include "store/installation.h"
#include "store/settings_store.h"
#include "switch/route_tracker.h"
#include "switch/switch_log.h"

#include <QPointer>

#include <deque>
#include <memory>

// One request, from the moment it joins the queue. Its session is set once
// the switch address and the stored counts have been read; a request that
// cannot be made stays without one and is dropped in its turn.
struct RouteJob
{
    // Every queued job has this set by queueJob before it is pushed. drain stops at the first
    // front job without it, so a job that is not ready would hold back every job behind it.
    bool ready = false;
    // Null when the stored address did not parse. drain then runs no session for the job and only
    // pops it in its turn; its route was already failed in queueJob.
    std::unique_ptr<CiscoSmbSwitch> cisco;
    // Which of port, scene or rxIDs is set picks the session call in drain. A port request wins,
    // then a scene; with neither, the zone call uses rxIDs, txCount and vlan.
    std::optional<PortRequest> port;
    QList<int> rxIDs;
    std::optional<QList<PortVlan>> scene;
    // Used only by the zone call. It is the offset from a display's rxID to its switch port, as in
    // zoneTargets.
    int txCount = 0;
    int vlan = 0;
    // The route's number from the tracker. It links the session callbacks to the tracker entry.
    int number = 0;
    // A guarded pointer, so the callbacks and the outcome report are skipped if the tracker is
    // gone by the time a session ends.
    QPointer<RouteTracker> tracker;
};

// Owned jointly by RouteRequests and by each running drain coroutine, which holds its own
// shared_ptr. The jobs therefore outlive the object that queued them.
struct RouteRequests::Queue
{
    std::deque<std::shared_ptr<RouteJob>> jobs;
    // True while a drain loop is active. pump checks it, so only one loop ever walks the deque and
    // sessions never overlap.
    bool running = false;
};

namespace {

// Runs the ready jobs at the front of the queue, one session at a time. The
// queue is shared, so the sessions go on if RouteRequests is destroyed.
QCoro::Task<> drain(std::shared_ptr<RouteRequests::Queue> queue)
{
    // The flag is set before the first co_await. A pump that happens during a session finds it
    // true, so the newly pushed job is reached by this same loop.
    queue->running = true;
    // The loop runs until the deque is empty or its front is not ready. A job pushed mid-session
    // is picked up without another drain.
    while (!queue->jobs.empty() && queue->jobs.front()->ready) {
        // The shared_ptr is copied rather than referenced, because the deque may grow while the
        // coroutine is suspended.
        const std::shared_ptr<RouteJob> job = queue->jobs.front();
        if (job->cisco) {
            // Only the tracker pointer and the number are captured, not the job. The callback
            // therefore stays valid even after the job is popped.
            const QPointer<RouteTracker> tracker = job->tracker;
            const int number = job->number;
            job->cisco->setOnConnected([tracker, number] {
                if (tracker)
                    tracker->sent(number);
            });
            // Exactly one of the three connect calls runs, chosen by what the job carries. Its
            // result feeds sessionEnded.
            SessionOutcome outcome;
            if (job->port)
                outcome = co_await job->cisco->connect(*job->port);
            else if (job->scene)
                outcome = co_await job->cisco->connectScene(*job->scene);
            else
                outcome = co_await job->cisco->connectSwitchAllInZone(job->rxIDs, job->txCount, job->vlan);
            if (tracker)
                tracker->sessionEnded(number, outcome.connected, outcome.error);
        }
        // The job is popped only after its session ends. pendingCount therefore counts the running
        // session, and a new request waits behind it.
        queue->jobs.pop_front();
    }
    queue->running = false;
}

// Starts a drain only when none is running. Otherwise the job just pushed is left for the active
// loop.
void pump(const std::shared_ptr<RouteRequests::Queue> &queue)
{
    if (!queue->running)
        drain(queue); // runs on by itself
}

// The displays and ports a route sets, for its confirmation.
struct Targets
{
    QList<int> rxIDs;
    QList<int> ports;
    // Each display's own port. The tracker uses it to judge one display of a failed route on its
    // own.
    QHash<int, int> portOfDisplay;

    void add(int rxID, int port)
    {
        rxIDs.append(rxID);
        ports.append(port);
        portOfDisplay.insert(rxID, port);
    }
};

// Turns a port span into targets. Ports above txCount are receiver ports, and the display rxID is
// the port minus txCount. With txCount 8, "9-16" gives displays 1 to 8 on ports 9 to 16. A port at
// or below txCount, or any port when no count is stored, joins only the port list.
Targets portTargets(int first, int last, const site::StoredCounts &counts)
{
    Targets targets;
    // The span is capped at 1000 ports: "1-5000" yields ports 1 to 1000. A span with last below
    // first yields none.
    for (int port = first; port <= last && port - first < 1000; ++port) {
        if (counts.txCount && port > *counts.txCount)
            targets.add(port - int(*counts.txCount), port);
        else
            targets.ports.append(port);
    }
    return targets;
}

// "12" or "9-16", as a port request's gi.
Targets portTextTargets(const QString &text, const site::StoredCounts &counts)
{
    // "12" splits to one part, so first = last = 12. "9-16" splits to two parts. "9-16-20" has
    // three parts and "-3" has an empty first part, so both give empty targets, which place then
    // refuses.
    const QStringList parts = text.split(u'-');
    bool firstOk = false;
    bool lastOk = false;
    const int first = parts.value(0).toInt(&firstOk);
    const int last = parts.size() == 2 ? parts.value(1).toInt(&lastOk) : first;
    if (!firstOk || (parts.size() == 2 && !lastOk) || parts.size() > 2)
        return {};
    return portTargets(first, last, counts);
}

// The inverse of the receiver rule in portTargets: with txCount 8, display 3 sits on port 11.
Targets zoneTargets(const QList<int> &rxIDs, int txCount)
{
    Targets targets;
    for (int rxID : rxIDs)
        targets.add(rxID, rxID + txCount);
    return targets;
}

// The reasons of displays left out, each said once.
QString reasons(const QStringList &why)
{
    // Keeps the first occurrence of each reason in its order. Three displays refused for the same
    // cause read as one reason.
    QStringList distinct;
    for (const QString &text : why) {
        if (!distinct.contains(text))
            distinct.append(text);
    }
    return distinct.join(QStringLiteral("; "));
}

// The stored text is echoed to at most 64 characters, so a long stored value cannot swell the
// message.
QString noAddress(const QString &stored)
{
    if (stored.isEmpty())
        return QStringLiteral("no switch address is stored (enter it on the Synch Switch screen)");
    return QStringLiteral("the stored switch address \"%1\" is not an IPv4 address "
                          "(enter it again on the Synch Switch screen)")
        .arg(stored.left(64));
}

// Gives a job its switch session, or fails its route at once when the
// stored address is none: refused in its turn, like a press, the client
// hears of it as a failed route, as it would of a switch that does not
// answer. Then the job takes its place in the queue.
void queueJob(const std::shared_ptr<RouteJob> &job, const std::shared_ptr<RouteRequests::Queue> &queue,
              const QString &host, const Installation &installation)
{
    // A session is only built when the stored text parses as an address, using the installation's
    // telnet port and credentials.
    if (const auto address = site::parseSwitchAddress(host)) {
        job->cisco = std::make_unique<CiscoSmbSwitch>(*address, installation.telnetPort(), installation.switchUser(),
                                                      installation.switchPassword());
    } else {
        const QString why = noAddress(host);
        diag::err(lcSwitch(), QStringLiteral("route not sent: %1").arg(why));
        // The failure goes to the tracker at once, so the route is Failed before it even reaches
        // the queue.
        job->tracker->fail(job->number, QStringLiteral("not sent: %1").arg(why));
    }
    // A failed job is still marked ready and pushed. It keeps its place in order and is popped
    // without a session, so later jobs are not held back.
    job->ready = true;
    queue->jobs.push_back(job);
    pump(queue);
}

QString noRange()
{
    return QStringLiteral("the stored port counts give no receiver range "
                          "(synchronise the switch and Save)");
}

} // namespace

// The tracker and the queue are created here and live as long as this object. The queue may live
// longer, through a running drain.
RouteRequests::RouteRequests(SettingsStore *store, SwitchingModel *switching, DisplayInfoModel *displays,
                             Installation *installation, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_switching(switching)
    , m_displays(displays)
    , m_installation(installation)
    , m_tracker(std::make_unique<RouteTracker>())
    , m_queue(std::make_shared<Queue>())
{
    // Each change in the tracker's per-display routes is re-emitted as routeMarksChanged for the
    // faces.
    QObject::connect(m_tracker.get(), &RouteTracker::displayRoutesChanged, this, &RouteRequests::routeMarksChanged);
}

RouteRequests::~RouteRequests() = default;

int RouteRequests::pendingCount() const
{
    // This includes the job whose session is running, since it is popped only when that session
    // ends.
    return int(m_queue->jobs.size());
}

namespace {

// skipped and skippedWhy are parallel lists: the displays left out and the reason for each.
OrderOutcome refused(OrderOutcome::Refusal refusal, const QString &reason, QList<int> skipped = {},
                     QStringList skippedWhy = {})
{
    OrderOutcome outcome;
    outcome.refusal = refusal;
    outcome.reason = reason;
    // Nothing was wrong with what was asked, only with sending it now.
    const bool notSent = refusal == OrderOutcome::Refusal::NotRoutable || refusal == OrderOutcome::Refusal::Busy;
    outcome.why = notSent ? QStringLiteral("route not sent: ") + reason : reason;
    outcome.skipped = std::move(skipped);
    outcome.skippedWhy = std::move(skippedWhy);
    return outcome;
}

// "no display 3", or "more than one display is named "Bar": give its number".
OrderOutcome notFound(const QString &what, const OrderRef &ref, bool ambiguous)
{
    return refused(OrderOutcome::Refusal::NotFound,
                   ambiguous
                       ? QStringLiteral("more than one %1 is named %2: give its number").arg(what, ref.described())
                       : QStringLiteral("no %1 %2").arg(what, ref.described()));
}

OrderOutcome notRoutable(const QString &why, QList<int> skipped = {}, QStringList skippedWhy = {})
{
    return refused(OrderOutcome::Refusal::NotRoutable, why, std::move(skipped), std::move(skippedWhy));
}

template<typename Record>
const Record *lookUp(const OrderRef &ref, bool *ambiguous, const Record *(StoredCatalog::*byNumber)(int) const,
                     const Record *(StoredCatalog::*byName)(const QString &, bool *) const,
                     const StoredCatalog &catalog)
{
    *ambiguous = false;
    // A number, when given, takes precedence over the name. ambiguous is reset first, so only a
    // name lookup can set it.
    return ref.number ? (catalog.*byNumber)(*ref.number) : (catalog.*byName)(ref.name, ambiguous);
}

} // namespace

OrderOutcome RouteRequests::place(const Order &order)
{
    using Target = Order::Target;
    // The catalog and counts are read fresh for each order, so an order always uses what the store
    // holds now.
    const StoredCatalog catalog = StoredCatalog::read(*m_store);
    const site::StoredCounts counts = site::StoredCounts::read(*m_store);
    const QString zones = QStringLiteral("zoneInfo");
    const QString displays = QStringLiteral("displayInfo");
    const QString sources = QStringLiteral("sourceInfo");
    const QString scenes = QStringLiteral("sceneInfo");

    // A list that cannot be read is never taken as an empty one.
    QString unreadable;
    // Each target checks only the lists it will read. Ports and AllDisplays need just the sources,
    // since they name no display or zone.
    switch (order.target) {
    case Target::Display:
        unreadable = catalog.unreadableOf({displays, sources});
        break;
    case Target::Zone:
        unreadable = catalog.unreadableOf({zones, displays, sources});
        break;
    case Target::AllDisplays:
    case Target::Ports:
        unreadable = catalog.unreadableOf({sources});
        break;
    case Target::Scene:
        unreadable = catalog.unreadableOf({scenes, displays, sources});
        break;
    }
    if (!unreadable.isEmpty())
        return refused(OrderOutcome::Refusal::Unreadable, QStringLiteral("%1 cannot be read").arg(unreadable));

    // Scenes branch off before the source lookup, because a scene carries a source for each of its
    // displays.
    if (order.target == Target::Scene)
        return placeScene(order, catalog, counts);

    bool ambiguous = false;
    const SourceInfo *source
        = lookUp(order.source, &ambiguous, &StoredCatalog::source, &StoredCatalog::source, catalog);
    if (!source)
        return notFound(QStringLiteral("source"), order.source, ambiguous);

    const auto job = std::make_shared<RouteJob>();
    Targets targets;
    QList<int> skipped;
    QStringList skippedWhy;
    switch (order.target) {
    case Target::Display: {
        const DisplayInfo *display
            = lookUp(order.what, &ambiguous, &StoredCatalog::display, &StoredCatalog::display, catalog);
        if (!display)
            return notFound(QStringLiteral("display"), order.what, ambiguous);
        const site::PortOfDisplay port = site::portOfDisplay(counts, display->rxID);
        if (!port.port)
            return notRoutable(port.why);
        // A single display becomes an "interface" request on its one port.
        job->port = PortRequest{QStringLiteral("interface"), QString::number(*port.port)};
        targets.add(display->rxID, *port.port);
        break;
    }
    case Target::Zone: {
        const ZoneInfo *zone = lookUp(order.what, &ambiguous, &StoredCatalog::zone, &StoredCatalog::zone, catalog);
        if (!zone)
            return notFound(QStringLiteral("zone"), order.what, ambiguous);
        // A zone routes only its displays that have a port. The rest go to skipped with their
        // reasons, and if none is left the whole order is refused with those reasons deduplicated.
        const QList<int> rxIDs = catalog::zoneRxIDs(catalog.displays, zone->zoneID);
        if (rxIDs.isEmpty())
            return notRoutable(QStringLiteral("zone %1 holds no display").arg(zone->zoneID));
        // Like a scene, a zone leaves out the displays the port rule gives no
        // port, and says which and why.
        for (int rxID : rxIDs) {
            const site::PortOfDisplay port = site::portOfDisplay(counts, rxID);
            if (port.port) {
                job->rxIDs.append(rxID);
            } else {
                skipped.append(rxID);
                skippedWhy.append(port.why);
            }
        }
        if (job->rxIDs.isEmpty())
            return notRoutable(reasons(skippedWhy), skipped, skippedWhy);
        // job->port stays unset, so drain takes the zone call with these rxIDs and this offset.
        job->txCount = int(*counts.txCount);
        targets = zoneTargets(job->rxIDs, job->txCount);
        break;
    }
    case Target::AllDisplays: {
        const auto range = site::allDisplaysRange(counts);
        if (!range)
            return notRoutable(noRange());
        job->port = PortRequest{QStringLiteral("interface range"), *range};
        // The range text both feeds the switch request and, through portTextTargets, gives the
        // displays the tracker watches.
        targets = portTextTargets(*range, counts);
        break;
    }
    case Target::Ports: {
        if (order.ports.isEmpty())
            return notRoutable(QStringLiteral("no display is selected"));
        // An unparsable text gives no ports and is refused here. It is echoed to at most 32
        // characters.
        targets = portTextTargets(order.ports, counts);
        if (targets.ports.isEmpty())
            return notRoutable(QStringLiteral("\"%1\" is not a port or port range").arg(order.ports.left(32)));
        // Only receiver ports: a network port may carry the uplink or this
        // very controller.
        for (int port : std::as_const(targets.ports)) {
            // The first non-receiver port refuses the whole order, so no part of a mixed selection
            // is sent.
            if (site::isReceiverPort(counts, port))
                continue;
            const auto range = site::allDisplaysRange(counts);
            return notRoutable(range ? QStringLiteral("port %1 is not a display's port: the displays are on ports %2")
                                           .arg(QString::number(port), *range)
                                     : noRange());
        }
        // A dash in the text picks the range form; a single number picks the plain interface form.
        job->port = PortRequest{
            order.ports.contains(u'-') ? QStringLiteral("interface range") : QStringLiteral("interface"), order.ports};
        break;
    }
    case Target::Scene:
        break;
    }
    // The cap is checked only after every validation refusal and before the tracker opens a route.
    // A Busy refusal therefore uses up no route number.
    if (const std::optional<OrderOutcome> busy = queueFull(order))
        return *busy;
    diag::out(order.target == Target::Zone ? QByteArrayLiteral("switch all in ZONE\n")
                                           : QByteArrayLiteral("switch normal\n"));
    // The source's VLAN goes both into the port request and into the job, because the zone call
    // reads it from the job.
    const int vlan = site::vlanOfSource(source->sourceID);
    if (job->port)
        job->port->vlan = vlan;
    job->vlan = vlan;
    OrderOutcome outcome;
    outcome.skipped = skipped;
    outcome.skippedWhy = skippedWhy;
    // The route must be opened before setTargets, which looks the number up.
    outcome.number = openRoute(job, order, vlan);
    m_tracker->setTargets(job->number, targets.rxIDs, targets.ports, targets.portOfDisplay);
    // setTargets runs before queueJob. If the address turns out invalid, fail then marks an entry
    // that already knows its displays, and those displays show Failed. In the reverse order,
    // setTargets would ignore the already final entry.
    queueJob(job, m_queue, m_store->readText(QStringLiteral("ip_mdf")).value_or(QString()), *m_installation);
    return outcome;
}

std::optional<OrderOutcome> RouteRequests::queueFull(const Order &order) const
{
    // Uncapped orders, such as every panel order here, are never refused as Busy. A capped order
    // is refused once pendingCount reaches m_maxQueued.
    if (!order.capped || pendingCount() < m_maxQueued)
        return std::nullopt;
    return refused(
        OrderOutcome::Refusal::Busy,
        QStringLiteral("%1 routes are waiting for the switch; try again when they are done").arg(pendingCount()));
}

OrderOutcome RouteRequests::placeScene(const Order &order, const StoredCatalog &catalog,
                                       const site::StoredCounts &counts)
{
    bool ambiguous = false;
    const SceneInfo *scene = lookUp(order.what, &ambiguous, &StoredCatalog::scene, &StoredCatalog::scene, catalog);
    if (!scene)
        return notFound(QStringLiteral("scene"), order.what, ambiguous);
    const scenes::RecallPlan plan = scenes::planRecall(*scene, catalog.displays, catalog.sources, counts);
    // With no target left, an empty scene and a scene whose displays were all skipped get
    // different reasons.
    if (plan.targets.isEmpty()) {
        return notRoutable(scene->routes.isEmpty() ? QStringLiteral("the scene holds no display")
                                                   : reasons(plan.skippedWhy),
                           plan.skipped, plan.skippedWhy);
    }
    // A Busy refusal still reports which displays the plan would have skipped.
    if (std::optional<OrderOutcome> busy = queueFull(order)) {
        busy->skipped = plan.skipped;
        busy->skippedWhy = plan.skippedWhy;
        return *busy;
    }
    const auto job = std::make_shared<RouteJob>();
    Targets targets;
    QList<PortVlan> ports;
    QList<int> portVlans;
    // ports and portVlans are built in the same order as the targets. The tracker matches a scene
    // port to its own VLAN by index.
    for (const scenes::RecallPlan::Target &target : plan.targets) {
        targets.add(target.rxID, target.port);
        ports.append({target.port, target.vlan});
        portVlans.append(target.vlan);
    }
    // Setting scene and no port makes drain take connectScene.
    job->scene = ports;
    job->tracker = m_tracker.get();
    // A scene opens with VLAN 0. Its real VLANs travel per port in portVlans.
    job->number = m_tracker->openScene(order.origin, scene->sceneID, scene->sceneName);
    m_tracker->setTargets(job->number, targets.rxIDs, targets.ports, targets.portOfDisplay, portVlans);
    queueJob(job, m_queue, m_store->readText(QStringLiteral("ip_mdf")).value_or(QString()), *m_installation);
    OrderOutcome outcome;
    outcome.number = job->number;
    outcome.skipped = plan.skipped;
    outcome.skippedWhy = plan.skippedWhy;
    return outcome;
}

int RouteRequests::openRoute(const std::shared_ptr<RouteJob> &job, const Order &order, int vlan)
{
    // Each route gets the tracker pointer and a number from the tracker's own increasing counter.
    job->tracker = m_tracker.get();
    job->number = m_tracker->open(order.origin, vlan);
    return job->number;
}

QString RouteRequests::routeSource(int sourceID)
{
    Order order;
    order.origin = QStringLiteral("panel");
    order.capped = false;
    order.source = OrderRef::of(sourceID);
    // The switching model's input is set from the source before the order is placed, even if the
    // order is then refused.
    m_switching->selectInput(site::vlanOfSource(sourceID));
    // A selected zone (non-zero) takes precedence over the display, all-displays or port
    // selection.
    if (const int zone = m_switching->selectedZone(); zone != 0) {
        order.target = Order::Target::Zone;
        order.what = OrderRef::of(zone);
    } else {
        switch (m_switching->selection()) {
        case SwitchingModel::Selection::Display:
            order.target = Order::Target::Display;
            order.what = OrderRef::of(m_switching->selectedRxID());
            break;
        case SwitchingModel::Selection::AllDisplays:
            order.target = Order::Target::AllDisplays;
            break;
        case SwitchingModel::Selection::Port:
            order.target = Order::Target::Ports;
            order.ports = m_switching->selectedPort();
            break;
        }
    }
    const OrderOutcome outcome = place(order);
    // Once queued, the panel gets "" or only the skipped-displays sentence.
    if (outcome.queued())
        return skippedText(outcome); // a zone's displays without a port
    // The operator's own refusals go to the log too; a network client's are
    // answered to it alone, so that a flood cannot fill the log.
    diag::err(lcSwitch(), QStringLiteral("panel: %1").arg(outcome.why));
    return QStringLiteral("Nothing was sent: %1.").arg(outcome.reason);
}

QCoro::Task<> RouteRequests::routeRequest(int vlan)
{
    // The object may be destroyed while the store loads, so route runs only if it still exists.
    const QPointer<RouteRequests> self(this);
    if (!m_store->isReady())
        co_await m_store->obtain();
    if (self)
        route(vlan);
}

QString RouteRequests::recallScene(int sceneID)
{
    Order order;
    order.target = Order::Target::Scene;
    order.what = OrderRef::of(sceneID);
    order.origin = QStringLiteral("panel");
    order.capped = false;
    const OrderOutcome outcome = place(order);
    if (!outcome.queued()) {
        diag::err(lcSwitch(), QStringLiteral("panel: %1").arg(outcome.why));
        return QStringLiteral("Nothing was sent: %1.").arg(outcome.reason);
    }
    return skippedText(outcome);
}

QString RouteRequests::skippedText(const OrderOutcome &outcome) const
{
    if (outcome.skipped.isEmpty())
        return {};
    // The catalog is read again only to show display names. A skipped display that is no longer in
    // the catalog shows its reason alone.
    const StoredCatalog catalog = StoredCatalog::read(*m_store);
    QStringList items;
    for (qsizetype i = 0; i < outcome.skipped.size(); ++i) {
        const DisplayInfo *display = catalog.display(outcome.skipped.at(i));
        // value(i) gives an empty reason if skippedWhy is shorter than skipped.
        const QString why = outcome.skippedWhy.value(i);
        items.append(display ? QStringLiteral("\"%1\" (%2)").arg(display->displayName, why) : why);
    }
    return QStringLiteral("Skipped %1.").arg(wording::andList(items));
}

RouteRequests::RouteMark RouteRequests::routeMarkOf(int rxID) const
{
    // The cast below depends on these enums having matching values. A display with no entry in
    // marks reads as None.
    static_assert(int(RouteMark::Routing) == int(SiteState::Mark::Routing)
                  && int(RouteMark::Failed) == int(SiteState::Mark::Failed));
    return RouteMark(int(m_tracker->marks().value(rxID, SiteState::Mark::None)));
}

QString RouteRequests::routeMarkText(RouteMark mark)
{
    switch (mark) {
    case RouteMark::Routing:
        return QStringLiteral("Routing");
    case RouteMark::Failed:
        return QStringLiteral("Route failed");
    case RouteMark::None:
        break;
    }
    return {};
}

QString RouteRequests::failedText(const QString &reason)
{
    return reason.isEmpty() ? QStringLiteral("Route failed") : QStringLiteral("Route failed: %1").arg(reason);
}

QString RouteRequests::failureText(int rxID) const
{
    const auto latest = m_tracker->latestRouteTo(rxID);
    if (!latest || !latest->hasFailed())
        return {};
    // A route older than the tracker's history has lost its reason, not its failure.
    const auto route = m_tracker->route(latest->number);
    return failedText(route ? route->reason : QString());
}

QVariantMap RouteRequests::routeMarks() const
{
    QVariantMap marks;
    // Only displays the tracker has routed can have a mark. Their rxIDs become string keys for the
    // QVariantMap.
    for (auto it = m_tracker->displayRoutes().cbegin(); it != m_tracker->displayRoutes().cend(); ++it) {
        const RouteMark mark = routeMarkOf(it.key());
        if (mark != RouteMark::None)
            marks.insert(QString::number(it.key()), int(mark));
    }
    return marks;
}
