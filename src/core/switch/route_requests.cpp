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
    bool ready = false;
    std::unique_ptr<CiscoSmbSwitch> cisco;
    std::optional<PortRequest> port;
    QList<int> rxIDs;
    std::optional<QList<PortVlan>> scene;
    int txCount = 0;
    int vlan = 0;
    int number = 0;
    QPointer<RouteTracker> tracker;
};

struct RouteRequests::Queue
{
    std::deque<std::shared_ptr<RouteJob>> jobs;
    bool running = false;
};

namespace {

// Runs the ready jobs at the front of the queue, one session at a time. The
// queue is shared, so the sessions go on if RouteRequests is destroyed.
QCoro::Task<> drain(std::shared_ptr<RouteRequests::Queue> queue)
{
    queue->running = true;
    while (!queue->jobs.empty() && queue->jobs.front()->ready) {
        const std::shared_ptr<RouteJob> job = queue->jobs.front();
        if (job->cisco) {
            const QPointer<RouteTracker> tracker = job->tracker;
            const int number = job->number;
            job->cisco->setOnConnected([tracker, number] {
                if (tracker)
                    tracker->sent(number);
            });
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
        queue->jobs.pop_front();
    }
    queue->running = false;
}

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
    QHash<int, int> portOfDisplay;

    void add(int rxID, int port)
    {
        rxIDs.append(rxID);
        ports.append(port);
        portOfDisplay.insert(rxID, port);
    }
};

Targets portTargets(int first, int last, const site::StoredCounts &counts)
{
    Targets targets;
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
    const QStringList parts = text.split(u'-');
    bool firstOk = false;
    bool lastOk = false;
    const int first = parts.value(0).toInt(&firstOk);
    const int last = parts.size() == 2 ? parts.value(1).toInt(&lastOk) : first;
    if (!firstOk || (parts.size() == 2 && !lastOk) || parts.size() > 2)
        return {};
    return portTargets(first, last, counts);
}

Targets zoneTargets(const QList<int> &rxIDs, int txCount)
{
    Targets targets;
    for (int rxID : rxIDs)
        targets.add(rxID, rxID + txCount);
    return targets;
}

QString noTxForZone()
{
    return QStringLiteral("no transmitter count is stored, so the receiver ports are unknown "
                          "(synchronise the switch and Save)");
}

QString noTxForDisplay()
{
    return QStringLiteral("no transmitter count is stored, so the display's port is unknown "
                          "(synchronise the switch and Save)");
}

QString displaysUnreadable()
{
    return QStringLiteral("the stored display list cannot be read");
}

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
    if (const auto address = site::parseSwitchAddress(host)) {
        job->cisco = std::make_unique<CiscoSmbSwitch>(*address, installation.telnetPort(), installation.switchUser(),
                                                      installation.switchPassword());
    } else {
        const QString why = noAddress(host);
        diag::err(lcSwitch(), QStringLiteral("route not sent: %1").arg(why));
        job->tracker->fail(job->number, QStringLiteral("not sent: %1").arg(why));
    }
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
    QObject::connect(m_tracker.get(), &RouteTracker::displayRoutesChanged, this, &RouteRequests::routeMarksChanged);
}

RouteRequests::~RouteRequests() = default;

int RouteRequests::pendingCount() const
{
    return int(m_queue->jobs.size());
}

void RouteRequests::routeSource(int sourceID)
{
    routeRequest(site::vlanOfSource(sourceID));
}

QCoro::Task<> RouteRequests::routeRequest(int vlan)
{
    // The press takes its place in the queue before anything is awaited.
    const std::shared_ptr<Queue> queue = m_queue;
    const auto job = std::make_shared<RouteJob>();
    job->tracker = m_tracker.get();
    job->number = m_tracker->open(QStringLiteral("panel"), vlan);
    queue->jobs.push_back(job);
    const auto finish = [queue, job] {
        job->ready = true;
        pump(queue);
    };
    const auto refuse = [job, finish](const QString &why, const Targets &targets = {}) {
        if (job->tracker) {
            job->tracker->setTargets(job->number, targets.rxIDs, targets.ports, targets.portOfDisplay);
            job->tracker->fail(job->number, QStringLiteral("not sent: %1").arg(why));
        }
        finish();
    };

    const QPointer<SwitchingModel> switching = m_switching;
    const QPointer<DisplayInfoModel> displays = m_displays;
    const QPointer<Installation> installation = m_installation;
    const QPointer<SettingsStore> store = m_store;

    switching->selectInput(vlan);
    const QString host = co_await switching->getIPAddressMDFSwitch();
    if (!switching || !displays || !installation || !store) {
        refuse(QStringLiteral("the program is ending")); // shut down while the address was being read
        co_return;
    }
    const site::StoredCounts counts = site::StoredCounts::read(*store);

    Targets targets;
    const int zone = switching->selectedZone();
    if (zone != 0) {
        diag::out(QByteArrayLiteral("switch all in ZONE\n"));
        const QList<int> rxIDs = catalog::zoneRxIDs(displays->displays(), zone);
        // A list that cannot be read is not a zone without displays.
        const QString why = !displays->isReadable() ? displaysUnreadable()
            : !site::displayPort(counts, 1)         ? noTxForZone()
                                                    : QString();
        if (!why.isEmpty()) {
            diag::err(lcSwitch(), QStringLiteral("route to zone %1 not sent: %2").arg(zone).arg(why));
            refuse(why, Targets{rxIDs, {}, {}});
            co_return;
        }
        job->rxIDs = rxIDs;
        job->txCount = int(*counts.txCount);
        targets = zoneTargets(job->rxIDs, job->txCount);
    } else {
        diag::out(QByteArrayLiteral("switch normal\n"));
        std::optional<QString> port;
        QString why;
        switch (switching->selection()) {
        case SwitchingModel::Selection::Display:
            if (const auto number = site::displayPort(counts, switching->selectedRxID())) {
                port = QString::number(*number);
                targets.add(switching->selectedRxID(), *number);
            } else {
                why = noTxForDisplay();
                targets.rxIDs = {switching->selectedRxID()};
            }
            break;
        case SwitchingModel::Selection::AllDisplays:
            port = site::allDisplaysRange(counts);
            if (port)
                targets = portTextTargets(*port, counts);
            else
                why = noRange();
            break;
        case SwitchingModel::Selection::Port:
            if (!switching->selectedPort().isEmpty()) {
                port = switching->selectedPort();
                targets = portTextTargets(*port, counts);
            } else {
                why = QStringLiteral("no display is selected");
            }
            break;
        }
        if (!port) {
            diag::err(lcSwitch(), QStringLiteral("route not sent: %1").arg(why));
            refuse(why, targets);
            co_return;
        }
        PortRequest request;
        request.interfaceType = port->contains(u'-') ? QStringLiteral("interface range") : QStringLiteral("interface");
        request.gi = *port;
        request.vlan = switching->selectedVlan();
        job->port = std::move(request);
    }
    job->vlan = vlan;
    const auto address = site::parseSwitchAddress(host);
    if (!address) {
        const QString why = noAddress(host);
        diag::err(lcSwitch(), QStringLiteral("route not sent: %1").arg(why));
        refuse(why, targets);
        co_return;
    }
    job->cisco = std::make_unique<CiscoSmbSwitch>(*address, installation->telnetPort(), installation->switchUser(),
                                                  installation->switchPassword());
    if (job->tracker)
        job->tracker->setTargets(job->number, targets.rxIDs, targets.ports, targets.portOfDisplay);
    finish();
}

std::optional<int> RouteRequests::order(const Order &order, QString *why)
{
    const site::StoredCounts counts = site::StoredCounts::read(*m_store);
    const auto job = std::make_shared<RouteJob>();
    Targets targets;
    switch (order.kind) {
    case Order::Kind::Display: {
        const auto port = site::displayPort(counts, order.rxID);
        if (!port) {
            *why = noTxForDisplay();
            return std::nullopt;
        }
        job->port = PortRequest{QStringLiteral("interface"), QString::number(*port)};
        targets.add(order.rxID, *port);
        break;
    }
    case Order::Kind::AllDisplays: {
        const auto range = site::allDisplaysRange(counts);
        if (!range) {
            *why = noRange();
            return std::nullopt;
        }
        job->port = PortRequest{QStringLiteral("interface range"), *range};
        targets = portTextTargets(*range, counts);
        break;
    }
    case Order::Kind::Zone:
        if (!site::displayPort(counts, 1)) {
            *why = noTxForZone();
            return std::nullopt;
        }
        job->rxIDs = order.zoneRxIDs;
        job->txCount = int(*counts.txCount);
        targets = zoneTargets(job->rxIDs, job->txCount);
        break;
    }
    diag::out(order.kind == Order::Kind::Zone ? QByteArrayLiteral("switch all in ZONE\n")
                                              : QByteArrayLiteral("switch normal\n"));
    if (job->port)
        job->port->vlan = order.vlan;
    job->vlan = order.vlan;
    const QString host = m_store->readText(QStringLiteral("ip_mdf")).value_or(QString());
    job->tracker = m_tracker.get();
    job->number = m_tracker->open(order.origin, order.vlan);
    m_tracker->setTargets(job->number, targets.rxIDs, targets.ports, targets.portOfDisplay);
    queueJob(job, m_queue, host, *m_installation);
    return job->number;
}

RouteRequests::SceneRecall RouteRequests::orderScene(const SceneInfo &scene, const StoredCatalog &catalog,
                                                     const QString &origin)
{
    SceneRecall recall;
    const site::StoredCounts counts = site::StoredCounts::read(*m_store);
    const scenes::RecallPlan plan = scenes::planRecall(scene, catalog.displays, catalog.sources, counts);
    recall.skipped = plan.skipped;
    if (plan.targets.isEmpty()) {
        recall.why = scene.routes.isEmpty() ? QStringLiteral("the scene holds no display")
            : !site::displayPort(counts, 1) ? noTxForZone()
                                            : QStringLiteral("none of its displays is still in the catalog with its "
                                                             "source");
        return recall;
    }

    const auto job = std::make_shared<RouteJob>();
    Targets targets;
    QList<PortVlan> ports;
    QList<int> portVlans;
    for (const scenes::RecallPlan::Target &target : plan.targets) {
        targets.add(target.rxID, target.port);
        ports.append({target.port, target.vlan});
        portVlans.append(target.vlan);
    }
    job->scene = ports;
    const QString host = m_store->readText(QStringLiteral("ip_mdf")).value_or(QString());
    job->tracker = m_tracker.get();
    job->number = m_tracker->openScene(origin, scene.sceneID, scene.sceneName);
    m_tracker->setTargets(job->number, targets.rxIDs, targets.ports, targets.portOfDisplay, portVlans);
    queueJob(job, m_queue, host, *m_installation);
    recall.number = job->number;
    return recall;
}

QString RouteRequests::recallScene(int sceneID)
{
    const StoredCatalog catalog = StoredCatalog::read(*m_store);
    const QString unreadable = catalog.unreadableOf(
        {QStringLiteral("sceneInfo"), QStringLiteral("displayInfo"), QStringLiteral("sourceInfo")});
    if (!unreadable.isEmpty())
        return QStringLiteral("Nothing was sent: %1 cannot be read.").arg(unreadable);
    const SceneInfo *scene = catalog.scene(sceneID);
    if (!scene)
        return QStringLiteral("Nothing was sent: the scene is not saved yet.");
    const SceneRecall recall = orderScene(*scene, catalog, QStringLiteral("panel"));
    if (!recall.number)
        return QStringLiteral("Nothing was sent: %1.").arg(recall.why);
    if (recall.skipped.isEmpty())
        return {};
    QStringList names;
    for (int rxID : recall.skipped) {
        const DisplayInfo *display = catalog.display(rxID);
        names.append(display ? QStringLiteral("\"%1\"").arg(display->displayName)
                             : QStringLiteral("display %1").arg(rxID));
    }
    return QStringLiteral("Skipped %1: no longer in the setup, or no switch port known.").arg(wording::andList(names));
}

RouteRequests::RouteMark RouteRequests::routeMarkOf(int rxID) const
{
    const auto route = m_tracker->latestRouteTo(rxID);
    if (!route)
        return RouteMark::None;
    if (route->isPending())
        return RouteMark::Routing;
    if (route->hasFailed())
        return RouteMark::Failed;
    return RouteMark::None;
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

QVariantMap RouteRequests::routeMarks() const
{
    QVariantMap marks;
    for (auto it = m_tracker->displayRoutes().cbegin(); it != m_tracker->displayRoutes().cend(); ++it) {
        const RouteMark mark = routeMarkOf(it.key());
        if (mark != RouteMark::None)
            marks.insert(QString::number(it.key()), int(mark));
    }
    return marks;
}
