/*
 * Writes access-VLAN commands into a switch's Telnet CLI and queues panel presses and
 * control-client orders as tracked routes. transmit connects within a deadline, writes each line
 * followed by its pause, and returns a SessionOutcome; CiscoSmbSwitch puts the login and "config"
 * lines in front of the request lines. RouteRequests turns a press or an order into a RouteJob,
 * opens it in RouteTracker with its displays and ports, and appends it to a shared queue. drain
 * runs the ready jobs at the front one session at a time, telling the tracker when the session
 * connects and when it ends. A job that cannot be made is failed in the tracker and marked ready
 * with no session, so it is dropped in its turn.
 */
#include "switch_session.h"

#include "catalog_models.h"
#include "diagnostics.h"
#include "installation.h"
#include "route_tracker.h"
#include "settings_store.h"
#include "site_rules.h"
#include "state_models.h"

#include <QCoro/QCoroAbstractSocket>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <deque>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Each CiscoSmbSwitch constructor increments this and each destructor decrements it, so liveCount
// reads zero once every session object has been released.
int s_liveSwitches = 0;

// runSession refuses to start when this is true for the user or the password.
bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

// The text is sent as UTF-8 and must already end in its CR, which every caller appends.
CliLine line(const QString &text, std::chrono::milliseconds pauseAfter, bool echo = false)
{
    return CliLine{text.toUtf8(), pauseAfter, echo};
}

// A non-blocking pause. A precise timer, because a coarse one may fire up to
// 5 % early and the switch relies on these pauses alone.
QCoro::Task<> pause(std::chrono::milliseconds duration)
{
    // A zero pause, as after each "switchport access vlan" line of zoneLines, returns without
    // creating a timer.
    if (duration <= 0ms)
        co_return;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

// Opens the connection, writes every line with its pause, closes. Takes
// everything by value: the CiscoSmbSwitch that started it may be gone
// before it ends.
QCoro::Task<SessionOutcome> transmit(QHostAddress host, quint16 port, QList<CliLine> lines,
                                     std::function<void()> onConnected)
{
    // The outcome starts unconnected with an empty error; each early return fills in the error
    // first.
    SessionOutcome outcome;
    const QString where = QStringLiteral("switch session %1:%2")
                              .arg(host.isNull() ? QStringLiteral("(no address)") : host.toString())
                              .arg(port);
    // A null address fails before any socket exists, so connected stays false and onConnected is
    // never called.
    if (host.isNull()) {
        outcome.error = QStringLiteral("no switch address");
        diag::err(QStringLiteral("%1: cannot connect: %2").arg(where, outcome.error));
        co_return outcome;
    }

    // lost records the first loss so the loop below stops; allWritten is set only after the loop,
    // so errors raised by the switch's close after the last line are ignored.
    bool lost = false;
    bool allWritten = false;
    // Only the first loss is recorded: a later error leaves the first reason in outcome.error and
    // is not logged again.
    auto reportLoss = [&](const QString &reason) {
        // A close after the last line is the switch's own end of the session.
        if (lost || allWritten)
            return;
        lost = true;
        outcome.error = QStringLiteral("connection lost: %1").arg(reason);
        diag::err(QStringLiteral("%1: connection lost: %2; the remaining lines are not sent").arg(where, reason));
    };

    QTcpSocket socket;
    socket.connectToHost(host, port);
    // Wait for the outcome, success or failure; QCoro's waitForConnected
    // would sit out the whole time-out on a refused port.
    const QDeadlineTimer deadline(CiscoSmbSwitch::connectTimeout);
    // Each state change wakes this loop. It ends when the socket leaves ConnectingState, when the
    // deadline passes, or when a wait ends with no change. For example, a port refused after 30 ms
    // turns the socket Unconnected and ends the loop then, not after 10 s.
    while (socket.state() == QAbstractSocket::ConnectingState) {
        // The deadline counts down from connectTimeout, 10000 ms, and each wait gets only what is
        // left, so repeated state changes never stretch the total past it.
        const auto remaining = std::chrono::milliseconds(deadline.remainingTime());
        if (remaining <= 0ms)
            break;
        const auto changed = co_await qCoro(&socket, &QAbstractSocket::stateChanged, remaining);
        if (!changed)
            break;
    }
    // An Unconnected socket was refused or hit an error and reports its own error string; any
    // other state means the deadline ran out first.
    if (socket.state() != QAbstractSocket::ConnectedState) {
        if (socket.state() == QAbstractSocket::UnconnectedState)
            outcome.error = socket.errorString();
        else
            outcome.error = QStringLiteral("no answer within %1 s")
                                .arg(std::chrono::duration_cast<std::chrono::seconds>(CiscoSmbSwitch::connectTimeout)
                                         .count());
        diag::err(QStringLiteral("%1: cannot connect: %2").arg(where, outcome.error));
        // The pending connection attempt is dropped at once rather than left to finish.
        socket.abort();
        co_return outcome;
    }
    // In drain, onConnected calls the tracker's sent, so the route turns sent before its first
    // line goes out.
    outcome.connected = true;
    if (onConnected)
        onConnected();

    // The switch's echo, prompts and option requests are never looked at,
    // but they are read away so that no buffer grows.
    QObject::connect(&socket, &QIODevice::readyRead, &socket, [&socket] { socket.readAll(); });

    // An error during a pause calls reportLoss, and the loop breaks before the next line instead
    // of writing into a dead socket.
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &socket,
                     [&socket, &reportLoss](QAbstractSocket::SocketError) { reportLoss(socket.errorString()); });

    for (const CliLine &cli : lines) {
        // Once the connection is gone no line can reach the switch: the
        // route fails now, not polls later.
        if (lost)
            break;
        // Echoed lines reach standard output even when the write that follows fails.
        if (cli.echo)
            diag::out(cli.bytes);
        // A socket that is no longer connected counts as a loss even when no error signal has
        // arrived yet.
        if (socket.state() == QAbstractSocket::ConnectedState) {
            // Hand the line to the kernel now, so the pause that follows
            // separates it from the next one on the wire.
            const qint64 written = socket.write(cli.bytes);
            // A short write is treated as a lost connection.
            if (written != cli.bytes.size())
                reportLoss(socket.errorString());
            else
                socket.flush();
        } else {
            reportLoss(socket.errorString());
        }
        // The pause still runs after a failed write; the next pass then stops on lost.
        co_await pause(cli.pauseAfter);
    }
    // After a loss this stays false, so outcome.error keeps the loss reason.
    allWritten = !lost;

    // Anything the switch sent that was not yet read is drained before the close.
    if (socket.isOpen())
        socket.readAll();
    socket.disconnectFromHost();
    // When disconnectFromHost cannot close at once because bytes are still queued, the socket
    // waits up to 5 s for them to go out and then aborts, dropping what is left. The close never
    // changes the outcome.
    if (socket.state() != QAbstractSocket::UnconnectedState) {
        // Bytes still queued in the socket: let them go out before the close.
        const auto closed = co_await qCoro(&socket, &QAbstractSocket::disconnected, 5s);
        if (!closed)
            socket.abort();
    }
    // connected is true with an empty error only when every line was written.
    co_return outcome;
}

} // namespace

// For interface range, gi 9-16 and VLAN 4 this yields {interfaceType: interface range, gi: 9-16,
// switchportType: switchport access, vlan: 4}.
QString PortRequest::textForm() const
{
    return QStringLiteral("{interfaceType: %1, gi: %2, switchportType: %3, vlan: %4}")
        .arg(interfaceType, gi, switchportType)
        .arg(vlan);
}

// Only the counter changes here; no connection is made until one of the connect calls runs.
CiscoSmbSwitch::CiscoSmbSwitch(QHostAddress host, quint16 port, QString user, QString password, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
    , m_port(port)
    , m_user(std::move(user))
    , m_password(std::move(password))
{
    ++s_liveSwitches;
}

CiscoSmbSwitch::~CiscoSmbSwitch()
{
    --s_liveSwitches;
}

int CiscoSmbSwitch::liveCount()
{
    return s_liveSwitches;
}

// Three lines, none echoed: the text form with no pause, then for gi "7" and VLAN 3 the lines
// "interface gi7 " and "switchport access vlan3 ", each followed by linePause of 200 ms.
QList<CliLine> CiscoSmbSwitch::requestLines(const PortRequest &request)
{
    return {
        line(request.textForm() + QLatin1Char('\r'), 0ms),
        line(request.interfaceType + QStringLiteral(" gi") + request.gi + QStringLiteral(" \r"), linePause),
        line(request.switchportType + QStringLiteral(" vlan") + QString::number(request.vlan) + QStringLiteral(" \r"),
             linePause),
    };
}

// Each display's port is rxID plus txCount. With txCount 8, rxIDs {1, 3} and VLAN 2 this gives
// "interface gi9", a 200 ms pause, "switchport access vlan 2" with no pause, then the same pair
// for gi11. An empty list gives no lines, so the session only logs in and enters config.
QList<CliLine> CiscoSmbSwitch::zoneLines(const QList<int> &rxIDs, int txCount, int vlan)
{
    QList<CliLine> lines;
    for (int rxID : rxIDs) {
        lines.append(line(QStringLiteral("interface gi%1\r").arg(rxID + txCount), linePause, true));
        lines.append(line(QStringLiteral("switchport access vlan %1\r").arg(vlan), 0ms, true));
    }
    return lines;
}

QCoro::Task<SessionOutcome> CiscoSmbSwitch::connect(PortRequest request)
{
    const SessionOutcome outcome = co_await runSession(requestLines(request));
    co_return outcome;
}

QCoro::Task<SessionOutcome> CiscoSmbSwitch::connectSwitchAllInZone(QList<int> rxIDs, int txCount, int vlan)
{
    const SessionOutcome outcome = co_await runSession(zoneLines(rxIDs, txCount, vlan));
    co_return outcome;
}

// Every session runs here: the login check, then the login lines, then the request lines passed
// in.
QCoro::Task<SessionOutcome> CiscoSmbSwitch::runSession(QList<CliLine> requestLines)
{
    // A line break in the login would turn into extra CLI commands.
    if (hasLineBreak(m_user) || hasLineBreak(m_password)) {
        diag::err(QStringLiteral("switch session %1:%2: the switch login contains a line break; session not started")
                     .arg(m_host.toString())
                     .arg(m_port));
        // A refused login returns unconnected, so the tracker hears a session that never
        // connected.
        co_return SessionOutcome{false, QStringLiteral("the switch login contains a line break")};
    }
    // The login lines carry the password: never echoed.
    QList<CliLine> lines{
        line(m_user + QLatin1Char('\r'), linePause),
        line(m_password + QLatin1Char('\r'), linePause),
        line(QStringLiteral("config\r"), linePause),
    };
    // The login lines come first: user, password and "config", each followed by a 200 ms pause.
    lines.append(requestLines);
    // Nothing of this object is touched after this point.
    const SessionOutcome outcome = co_await transmit(m_host, m_port, std::move(lines), m_onConnected);
    co_return outcome;
}

// One request, from the moment it joins the queue. Its session is set once
// the switch address and the stored counts have been read; a request that
// cannot be made stays without one and is dropped in its turn.
struct RouteJob
{
    // Set once the job's session is built or the job is refused; drain stops at the first job that
    // is not ready, so a press still reading the switch address holds back every job behind it.
    bool ready = false;
    // Null for a refused job, which drain pops without running a session.
    std::unique_ptr<CiscoSmbSwitch> cisco;
    // Set for a single display, all displays or a port; left empty for a zone, which uses rxIDs,
    // txCount and vlan instead.
    std::optional<PortRequest> port;
    QList<int> rxIDs;
    int txCount = 0;
    int vlan = 0;
    int number = 0;
    // A guarded pointer, because the queue can outlive RouteRequests and the tracker it owns.
    QPointer<RouteTracker> tracker;
};

struct RouteRequests::Queue
{
    // Jobs in arrival order; the front job is the one running or the next to run.
    std::deque<std::shared_ptr<RouteJob>> jobs;
    // True while a drain is active, so pump never starts a second one.
    bool running = false;
};

namespace {

// Runs the ready jobs at the front of the queue, one session at a time. The
// queue is shared, so the sessions go on if RouteRequests is destroyed.
QCoro::Task<> drain(std::shared_ptr<RouteRequests::Queue> queue)
{
    queue->running = true;
    // A job leaves the queue only after its session ends, so pendingCount includes the running
    // job. When drain stops at a job that is not ready, that job's own finish calls pump again.
    while (!queue->jobs.empty() && queue->jobs.front()->ready) {
        const std::shared_ptr<RouteJob> job = queue->jobs.front();
        if (job->cisco) {
            const QPointer<RouteTracker> tracker = job->tracker;
            const int number = job->number;
            // The callback holds only a guarded tracker and the route number, never the job or the
            // RouteRequests.
            job->cisco->setOnConnected([tracker, number] {
                if (tracker)
                    tracker->sent(number);
            });
            SessionOutcome outcome;
            if (job->port)
                outcome = co_await job->cisco->connect(*job->port);
            else
                outcome = co_await job->cisco->connectSwitchAllInZone(job->rxIDs, job->txCount, job->vlan);
            // The end is reported even for a session that never connected; the tracker decides the
            // route's outcome from these values.
            if (tracker)
                tracker->sessionEnded(number, outcome.connected, outcome.error);
        }
        // The job is popped only now; the local shared_ptr keeps it alive until the next pass.
        queue->jobs.pop_front();
    }
    queue->running = false;
}

void pump(const std::shared_ptr<RouteRequests::Queue> &queue)
{
    // The task drain returns is not awaited; it holds the queue through its own shared_ptr.
    if (!queue->running)
        drain(queue); // runs on by itself
}

// The displays and ports a route sets, for its confirmation.
struct Targets
{
    QList<int> rxIDs;
    QList<int> ports;
    QHash<int, int> portOfDisplay;

    // rxIDs and ports grow in step, and the display is mapped to its port for the tracker.
    void add(int rxID, int port)
    {
        rxIDs.append(rxID);
        ports.append(port);
        portOfDisplay.insert(rxID, port);
    }
};

// Ports above the stored transmitter count are receivers, each for display port minus txCount; the
// others, or every port when no count is stored, are kept without a display. With txCount 8 and
// ports 7 to 10, ports 7 and 8 have no display, 9 gives display 1 and 10 gives display 2. A
// reversed range gives nothing, and the loop stops after 1000 ports.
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
    // "12" gives 12 to 12 and "9-16" gives 9 to 16; text such as "x", "5-" or "1-2-3" gives empty
    // targets.
    const QStringList parts = text.split(QLatin1Char('-'));
    bool firstOk = false;
    bool lastOk = false;
    const int first = parts.value(0).toInt(&firstOk);
    const int last = parts.size() == 2 ? parts.value(1).toInt(&lastOk) : first;
    if (!firstOk || (parts.size() == 2 && !lastOk) || parts.size() > 2)
        return {};
    return portTargets(first, last, counts);
}

// The same rxID plus txCount as zoneLines, so the tracker watches exactly the ports the session
// writes.
Targets zoneTargets(const QList<int> &rxIDs, int txCount)
{
    Targets targets;
    for (int rxID : rxIDs)
        targets.add(rxID, rxID + txCount);
    return targets;
}

const QString kNoTxForZone = QStringLiteral("no transmitter count is stored, so the receiver ports are unknown "
                                            "(synchronise the switch and Save)");
const QString kNoTxForDisplay = QStringLiteral("no transmitter count is stored, so the display's port is unknown "
                                               "(synchronise the switch and Save)");
const QString kDisplaysUnreadable = QStringLiteral("the stored display list cannot be read");

QString noAddress(const QString &stored)
{
    // The stored text is quoted only when present, and only its first 64 characters.
    if (stored.isEmpty())
        return QStringLiteral("no switch address is stored (enter it on the Synch Switch screen)");
    return QStringLiteral("the stored switch address \"%1\" is not an IPv4 address "
                          "(enter it again on the Synch Switch screen)")
        .arg(stored.left(64));
}

const QString kNoRange = QStringLiteral("the stored port counts give no receiver range "
                                        "(synchronise the switch and Save)");

} // namespace

// The tracker is owned here and its display-route changes are forwarded as routeMarksChanged; the
// queue is shared with any running drain.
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

// The returned task is discarded; the press runs on by itself.
void RouteRequests::routeSource(int sourceID)
{
    routeRequest(site::vlanOfSource(sourceID));
}

QCoro::Task<> RouteRequests::routeRequest(int vlan)
{
    // The press takes its place in the queue before anything is awaited.
    const std::shared_ptr<Queue> queue = m_queue;
    // The route is numbered and queued before the first await, so presses keep their order even
    // when their address reads end out of order.
    const auto job = std::make_shared<RouteJob>();
    job->tracker = m_tracker.get();
    job->number = m_tracker->open(QStringLiteral("panel"), vlan);
    queue->jobs.push_back(job);
    const auto finish = [queue, job] {
        job->ready = true;
        pump(queue);
    };
    // A refusal still hands the tracker whatever displays and ports are known before failing the
    // route with a "not sent" reason, then lets the queue move past it.
    const auto refuse = [job, finish](const QString &why, const Targets &targets = {}) {
        if (job->tracker) {
            job->tracker->setTargets(job->number, targets.rxIDs, targets.ports, targets.portOfDisplay);
            job->tracker->fail(job->number, QStringLiteral("not sent: %1").arg(why));
        }
        finish();
    };

    // Guarded copies, because this object or the models can be destroyed while the address is
    // awaited; after the await only these, the job and the queue are used.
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
    // A nonzero selected zone routes every display of that zone. When display 1 has no port, the
    // zone is refused with kNoTxForZone, which also guards the txCount dereference below.
    if (zone != 0) {
        diag::out(QByteArrayLiteral("switch all in ZONE\n"));
        const QList<int> rxIDs = site::zoneRxIDs(displays->displays(), zone);
        // A list that cannot be read is not a zone without displays.
        const QString why = !displays->isReadable()   ? kDisplaysUnreadable
            : !site::displayPort(counts, 1) ? kNoTxForZone
                                            : QString();
        if (!why.isEmpty()) {
            diag::err(QStringLiteral("route to zone %1 not sent: %2").arg(zone).arg(why));
            // The refused zone keeps its displays but no ports, so each display is judged by no
            // port.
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
                why = kNoTxForDisplay;
                targets.rxIDs = {switching->selectedRxID()};
            }
            break;
        case SwitchingModel::Selection::AllDisplays:
            port = site::allDisplaysRange(counts);
            if (port)
                targets = portTextTargets(*port, counts);
            else
                why = kNoRange;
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
            diag::err(QStringLiteral("route not sent: %1").arg(why));
            refuse(why, targets);
            co_return;
        }
        PortRequest request;
        // A dash in the port text selects an interface range, for example "9-16".
        request.interfaceType = port->contains(QLatin1Char('-')) ? QStringLiteral("interface range")
                                                                 : QStringLiteral("interface");
        request.gi = *port;
        request.vlan = switching->selectedVlan();
        job->port = std::move(request);
    }
    job->vlan = vlan;
    // The address is parsed only after the targets are known, so a refusal for a bad address still
    // reports the route's displays and ports.
    const auto address = site::parseSwitchAddress(host);
    if (!address) {
        const QString why = noAddress(host);
        diag::err(QStringLiteral("route not sent: %1").arg(why));
        refuse(why, targets);
        co_return;
    }
    // The session object is built now but connects only when drain reaches this job.
    job->cisco = std::make_unique<CiscoSmbSwitch>(*address, installation->telnetPort(), installation->switchUser(),
                                                  installation->switchPassword());
    if (job->tracker)
        job->tracker->setTargets(job->number, targets.rxIDs, targets.ports, targets.portOfDisplay);
    finish();
}

// Runs without awaiting. Missing counts return nullopt with the reason in *why, so why must point
// to a string, and then no route is opened or queued. A bad address still opens, fails and queues
// the route, so the caller gets its number.
std::optional<int> RouteRequests::order(const Order &order, QString *why)
{
    const site::StoredCounts counts = site::StoredCounts::read(*m_store);
    const auto job = std::make_shared<RouteJob>();
    Targets targets;
    switch (order.kind) {
    case Order::Kind::Display: {
        const auto port = site::displayPort(counts, order.rxID);
        if (!port) {
            *why = kNoTxForDisplay;
            return std::nullopt;
        }
        // The switchport type keeps its default, and the VLAN is filled in below once the kind has
        // been handled.
        job->port = PortRequest{QStringLiteral("interface"), QString::number(*port)};
        targets.add(order.rxID, *port);
        break;
    }
    case Order::Kind::AllDisplays: {
        const auto range = site::allDisplaysRange(counts);
        if (!range) {
            *why = kNoRange;
            return std::nullopt;
        }
        job->port = PortRequest{QStringLiteral("interface range"), *range};
        targets = portTextTargets(*range, counts);
        break;
    }
    case Order::Kind::Zone:
        if (!site::displayPort(counts, 1)) {
            *why = kNoTxForZone;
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
    // A missing "ip_mdf" entry reads as empty, which noAddress reports as no stored address.
    const QString host = m_store->readText(QStringLiteral("ip_mdf")).value_or(QString());
    job->tracker = m_tracker.get();
    job->number = m_tracker->open(order.origin, order.vlan);
    m_tracker->setTargets(job->number, targets.rxIDs, targets.ports, targets.portOfDisplay);
    if (const auto address = site::parseSwitchAddress(host)) {
        job->cisco = std::make_unique<CiscoSmbSwitch>(*address, m_installation->telnetPort(),
                                                      m_installation->switchUser(), m_installation->switchPassword());
    } else {
        // Refused in its turn, like a press: the client hears of it as a
        // failed route, as it would of a switch that does not answer.
        const QString why = noAddress(host);
        diag::err(QStringLiteral("route not sent: %1").arg(why));
        m_tracker->fail(job->number, QStringLiteral("not sent: %1").arg(why));
    }
    // Nothing is awaited, so the job is ready at once, and pump starts a drain if none is running.
    job->ready = true;
    m_queue->jobs.push_back(job);
    pump(m_queue);
    return job->number;
}

RouteRequests::RouteMark RouteRequests::routeMarkOf(int rxID) const
{
    // No route means no mark. Queued or sent gives Routing, and failed without a later showing
    // gives Failed. Confirmed, superseded, or failed and shown late all give None.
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
    // None has no text: an empty string.
    return {};
}

// Keys are rxIDs as decimal text and values are the mark's integer; displays whose mark is None
// are left out.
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
