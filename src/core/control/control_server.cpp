// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "control/control_server.h"

#include "catalog/stored_catalog.h"
#include "common/diagnostics.h"
#include "control/control_log.h"
#include "control/control_protocol.h"
#include "guard/descriptor_budget.h"
#include "monitor/snmp_model.h"
#include "site/site_rules.h"
#include "store/installation.h"
#include "store/settings_store.h"
#include "switch/route_requests.h"
#include "switch/route_tracker.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QTimer>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

// Lines taken from one client per turn of the event loop.
constexpr int kLinesPerTurn = 16;
// Bytes read ahead from a client's connection; beyond it TCP holds the rest.
constexpr qint64 kReadAhead = 16 * 1024;
// The kernel's send buffer per client: with it, a client that stops reading
// is noticed after a few hundred kilobytes instead of megabytes.
constexpr int kSendBuffer = 64 * 1024;
// Every descriptor the server holds at worst (its clients, one just
// accepted, the ones closing) comes out of the part of the budget kept for
// the control protocol, so polls and switch sessions always find theirs.
static_assert(ControlServer::kMaxClients + 1 + ControlServer::kMaxLingering <= DescriptorBudget::kControlShare);
// After a failed accept (no descriptor left, or a connection reset before
// it was taken), the listener tries again this much later.
constexpr int kAcceptRetryMs = 200;

void configure(int fd, const ControlServer::KeepAlive &keepAlive)
{
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &keepAlive.idleSeconds, sizeof keepAlive.idleSeconds);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &keepAlive.intervalSeconds, sizeof keepAlive.intervalSeconds);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &keepAlive.probes, sizeof keepAlive.probes);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSendBuffer, sizeof kSendBuffer);
}

QString seconds(int ms)
{
    return QString::number(double(ms) / 1000);
}

QByteArray line(const QString &text)
{
    return text.toUtf8() + "\r\n";
}

QString endpoint(const QHostAddress &address, quint16 port)
{
    bool mapped = false;
    const QHostAddress v4(address.toIPv4Address(&mapped));
    if (mapped)
        return QStringLiteral("%1:%2").arg(v4.toString()).arg(port);
    return QStringLiteral("[%1]:%2").arg(address.toString()).arg(port);
}

QString numberList(const QList<int> &numbers)
{
    if (numbers.isEmpty())
        return QStringLiteral("NONE");
    QStringList texts;
    for (int n : numbers)
        texts.append(QString::number(n));
    return texts.join(u',');
}

QString stateWord(RouteState state)
{
    return routeStateName(state).toUpper();
}

} // namespace

struct ControlServer::Client : std::enable_shared_from_this<ControlServer::Client>
{
    ControlConnection *connection = nullptr; // deleted by reap()
    QString address; // address:port, for people
    QString host; // the address the AUTH throttle counts by
    control::LineSplitter input;
    bool authenticated = false;
    bool busy = false; // a token check is under way: the next lines wait
    bool holding = false; // a refused AUTH's answer is held back: the next lines wait
    bool closing = false; // no more input is read nor output written
    bool turnQueued = false;
    bool outputWatched = false; // a check of a stalled output is due
    int failedAuths = 0; // AUTH lines on this connection without success
    QElapsedTimer connected;
    bool deadlinePassed = false; // the AUTH deadline passed during a check
};

ControlServer::ControlServer(SettingsStore *store, Installation *installation, SnmpModel *snmp, RouteRequests *routes,
                             QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_installation(installation)
    , m_snmp(snmp)
    , m_routes(routes)
{
    connect(&m_server, &ControlListener::accepted, this, &ControlServer::accept);
    connect(&m_server, &QTcpServer::acceptError, this, [this] {
        // Qt stops listening after a failed accept; a flood must not end the service.
        m_refusals.note(QStringLiteral("connections could not be accepted"),
                        QStringLiteral("a connection could not be accepted: %1").arg(m_server.errorString()));
        QTimer::singleShot(kAcceptRetryMs, this, [this] { m_server.resumeAccepting(); });
    });
    if (routes)
        connect(routes->tracker(), &RouteTracker::routeChanged, this, &ControlServer::onRouteChanged);
    if (snmp)
        connect(snmp->siteState(), &SiteState::changed, this, &ControlServer::showSite);
}

ControlServer::~ControlServer()
{
    m_server.close();
    for (const auto &client : m_clients) {
        client->connection->disconnect(this);
        delete client->connection;
    }
}

bool ControlServer::start(QString *error)
{
    const quint16 port = m_installation->controlPort();
    if (port == 0)
        return true;
    QHostAddress address;
    if (!address.setAddress(m_installation->controlBind())) {
        *error = QStringLiteral("control protocol not started: the control address \"%1\" is not an IP address "
                                "(lumeno-avmesh-setup set control-bind ADDRESS)")
                     .arg(m_installation->controlBind());
        return false;
    }
    return listen(address, port, error);
}

bool ControlServer::listen(const QHostAddress &address, quint16 port, QString *error)
{
    m_trusted = !m_installation->hasControlToken();
    if (m_trusted && !address.isLoopback()) {
        *error = QStringLiteral("control protocol not started: it would listen on %1, reachable from other "
                                "machines, and no control token is set, so anyone there could route displays. "
                                "Set a token (lumeno-avmesh-setup set control-token) or listen on loopback only "
                                "(lumeno-avmesh-setup set control-bind 127.0.0.1)")
                     .arg(address.toString());
        return false;
    }
    if (!m_server.listen(address, port)) {
        *error = QStringLiteral("control protocol not started: cannot listen on %1: %2")
                     .arg(endpoint(address, port), m_server.errorString());
        return false;
    }
    // Catalog and counts are read from the store's memory when asked for.
    m_store->obtain();
    return true;
}

int ControlServer::clientCount() const
{
    int count = 0;
    for (const auto &client : m_clients)
        count += client->closing ? 0 : 1;
    return count;
}

void ControlServer::accept(qintptr descriptor)
{
    auto client = std::make_shared<Client>();
    client->connection = new ControlConnection(descriptor, this);
    ControlConnection *connection = client->connection;
    client->address = endpoint(connection->peerAddress(), connection->peerPort());
    client->host = AttemptThrottle::peerKey(connection->peerAddress());
    configure(int(descriptor), m_keepAlive);
    connection->setReadAhead(kReadAhead);
    m_clients.push_back(client);
    const std::weak_ptr<Client> weak = client;
    connect(connection, &ControlConnection::closed, this, [this, weak] {
        if (const auto c = weak.lock()) {
            c->closing = true;
            reapSoon();
        }
    });
    client->connected.start();
    if (!admit(*client))
        return;
    client->authenticated = m_trusted;
    connect(connection, &ControlConnection::readyRead, this, [this, weak] {
        if (const auto c = weak.lock())
            process(c);
    });
    connect(connection, &ControlConnection::outputTaken, this, [this, weak] {
        // Input waits while the output is over the bound; now it may be under.
        if (const auto c = weak.lock(); c && c->connection->pendingOutput() < m_maxPendingOutput)
            process(c);
    });
    if (!m_trusted) {
        QTimer::singleShot(m_authDeadlineMs, connection, [this, weak] {
            const auto c = weak.lock();
            if (!c || c->closing || c->authenticated)
                return;
            if (c->busy) {
                // Its AUTH is being checked: the answer decides.
                c->deadlinePassed = true;
                return;
            }
            closeUnauthenticated(*c);
        });
    }
}

void ControlServer::process(const std::shared_ptr<Client> &client)
{
    ControlConnection &connection = *client->connection;
    int handled = 0;
    while (!client->closing && !client->busy && !client->holding) {
        if (connection.pendingOutput() >= m_maxPendingOutput) {
            // Nothing more is read or handled until the client has taken
            // its replies: a fast pipeliner is slowed to its own reading
            // pace instead of being cut off.
            connection.setReading(false);
            return;
        }
        if (handled == kLinesPerTurn) {
            // The other clients and the window get their turn first.
            if (!client->turnQueued) {
                client->turnQueued = true;
                const std::weak_ptr<Client> weak = client;
                QTimer::singleShot(0, this, [this, weak] {
                    if (const auto c = weak.lock()) {
                        c->turnQueued = false;
                        process(c);
                    }
                });
            }
            return;
        }
        if (const std::optional<QByteArray> next = client->input.next()) {
            ++handled;
            handle(client, *next);
            continue;
        }
        if (client->input.overLimit()) {
            diag::err(lcControl(),
                      QStringLiteral("control: %1 sent a line over %2 bytes; closed")
                          .arg(client->address)
                          .arg(control::kMaxLineBytes));
            closeWithReason(*client, QByteArrayLiteral("ERR line too long: at most 1024 bytes; closing"));
            return;
        }
        if (connection.hasInput()) {
            client->input.feed(connection.takeInput());
            continue;
        }
        if (connection.inputEnded()) {
            // The client has half-closed and every line it sent is handled:
            // the connection ends once the replies are out.
            const int linger = lingerMs();
            client->closing = true;
            connection.close(linger);
            reapSoon();
            return;
        }
        connection.setReading(true);
        return;
    }
}

void ControlServer::handle(const std::shared_ptr<Client> &client, const QByteArray &text)
{
    const control::Parsed parsed = control::parse(text);
    if (!parsed.command) {
        send(*client, {line(QStringLiteral("ERR ") + parsed.error)});
        return;
    }
    const control::Command &command = *parsed.command;
    using Verb = control::Command::Verb;
    if (command.verb == Verb::Quit) {
        closeWithReason(*client, QByteArrayLiteral("OK QUIT"));
        return;
    }
    if (command.verb == Verb::Auth) {
        authenticate(client, command.token);
        return;
    }
    if (!client->authenticated) {
        send(*client, {line(QStringLiteral("ERR not authenticated: send AUTH <token> first"))});
        return;
    }
    ++m_handling;
    const QList<QByteArray> lines = reply(*client, command);
    send(*client, lines);
    --m_handling;
    flushDeferredEvents();
}

QCoro::Task<> ControlServer::authenticate(std::weak_ptr<Client> weak, QString token)
{
    const auto client = weak.lock();
    if (!client)
        co_return;
    if (m_trusted) {
        send(*client, {line(QStringLiteral("OK AUTH NOT REQUIRED"))});
        co_return;
    }
    // Refused before any hash is computed: however many connections it
    // opens, one address gets a handful of checks a minute.
    if (const auto wait = m_authThrottle.tryAttempt(client->host); wait.count() > 0) {
        m_refusals.note(
            QStringLiteral("AUTH tries refused unchecked (too many attempts from one address)"),
            QStringLiteral("%1: AUTH refused unchecked: too many attempts from %2").arg(client->address, client->host));
        // Answered after a pause: a guesser hammering away gets an answer a
        // second per connection, not thousands, and costs next to nothing.
        client->holding = true;
        QTimer::singleShot(m_refusedAuthPauseMs, client->connection, [this, weak] {
            const auto c = weak.lock();
            if (!c)
                return;
            c->holding = false;
            refuseAuth(*c,
                       QStringLiteral("ERR AUTH refused: too many attempts, wait %1 s")
                           .arg(AttemptThrottle::waitSeconds(m_authThrottle.waitBefore(c->host))),
                       true);
            process(c);
        });
        co_return;
    }
    client->busy = true;
    ++m_tokenChecks;
    const bool shortToken = Installation::characterCount(token) < Installation::kMinControlTokenLength;
    const QPointer<ControlServer> self(this);
    const QString address = client->address;
    const QString host = client->host;
    // Neither this server nor the client is held across the wait. The check
    // waits its turn in the token checks' queue, where an address that has
    // not guessed wrong goes ahead of a flood (check_queue.h).
    // Made before the co_await, not inside it: GCC 12 destroys a lambda's
    // captures made within a co_await expression twice.
    const Installation *installation = m_installation;
    const QString entered = std::move(token);
    const QFuture<CheckQueue::Answer> checked
        = m_tokenCheckQueue.check(host, [installation, entered] { return installation->controlTokenCheck(entered); });
    const CheckQueue::Answer answer = co_await checked;
    if (!self)
        co_return;
    using Verdict = CheckQueue::Answer::Verdict;
    const bool accepted = answer.verdict == Verdict::Right;
    const bool unchecked = answer.verdict == Verdict::Busy || answer.verdict == Verdict::Throttled;
    if (accepted || unchecked)
        m_authThrottle.succeeded(host);
    const auto c = weak.lock();
    if (!c)
        co_return;
    c->busy = false;
    if (unchecked) {
        m_refusals.note(QStringLiteral("AUTH tries refused unchecked (too many checks waiting)"),
                        QStringLiteral("%1: AUTH refused unchecked: too many checks waiting").arg(address));
        if (c->deadlinePassed)
            closeUnauthenticated(*c);
        else
            refuseAuth(*c,
                       answer.verdict == Verdict::Busy
                           ? QStringLiteral("ERR AUTH refused: too many checks are waiting; try again in a moment")
                           : QStringLiteral("ERR AUTH refused: too many attempts, wait %1 s")
                                 .arg(AttemptThrottle::waitSeconds(answer.wait)),
                       true);
    } else if (accepted) {
        c->authenticated = true;
        send(*c, {line(QStringLiteral("OK AUTH"))});
        if (shortToken && !m_shortTokenSaid) {
            m_shortTokenSaid = true;
            diag::err(lcControl(),
                      QStringLiteral("control: the control token is shorter than %1 characters; set a longer one "
                                     "(lumeno-avmesh-setup set control-token)")
                          .arg(Installation::kMinControlTokenLength));
        }
    } else {
        c->authenticated = false;
        diag::err(lcControl(), QStringLiteral("control: %1: AUTH refused").arg(address));
        if (c->deadlinePassed)
            closeUnauthenticated(*c);
        else
            refuseAuth(*c, QStringLiteral("ERR AUTH refused: wrong token"), false);
    }
    process(c);
}

// Every AUTH without success counts; the third closes the connection, so a
// guesser must connect again (and take a slot) for every few tries.
void ControlServer::refuseAuth(Client &client, const QString &reply, bool throttled)
{
    if (++client.failedAuths < kMaxAuthTries) {
        send(client, {line(reply)});
        return;
    }
    closeWithReason(
        client, (throttled ? reply : reply + QStringLiteral("; closing after %1 tries").arg(kMaxAuthTries)).toUtf8());
}

// Only idle clients (with a token: no AUTH succeeded nor being checked)
// ever give way, and never to a newcomer whose address already holds as
// many of them: an address that opens connections as fast as it can and
// never authenticates churns through its own few places, and a client that
// sends AUTH at once gets in while fewer than kMaxClients are authenticated.
bool ControlServer::admit(Client &newcomer)
{
    const QString tooMany = QStringLiteral("ERR too many clients: at most %1 at a time; closing").arg(kMaxClients);
    const auto refuseAsFull = [&] {
        refuse(newcomer, QStringLiteral("already %1 clients").arg(kMaxClients), tooMany);
        return false;
    };
    if (m_trusted)
        return clientCount() <= kMaxClients || refuseAsFull();

    QHash<QString, int> idle; // address -> its idle clients, the newcomer left out
    int most = 0;
    for (const auto &c : m_clients) {
        if (c.get() != &newcomer && !c->closing && !c->authenticated && !c->busy)
            most = std::max(most, ++idle[c->host]);
    }
    const int own = idle.value(newcomer.host);
    Client *victim = nullptr;
    if (own >= kMaxIdlePerAddress) {
        victim = oldestIdle(newcomer, m_evictableAfterMs);
        if (!victim) {
            refuse(newcomer, QStringLiteral("already %1 clients without AUTH from its address").arg(kMaxIdlePerAddress),
                   QStringLiteral("ERR too many connections without AUTH from this address: at most %1; closing")
                       .arg(kMaxIdlePerAddress));
            return false;
        }
    } else if (clientCount() > kMaxClients) {
        if (most > own) {
            // The oldest idle client of the address that holds the most.
            for (const auto &c : m_clients) {
                if (c.get() != &newcomer && !c->closing && !c->authenticated && !c->busy
                    && idle.value(c->host) == most) {
                    victim = c.get();
                    break;
                }
            }
        } else {
            victim = oldestIdle(newcomer, m_evictableAfterMs);
        }
        if (!victim)
            return refuseAsFull();
    }
    if (victim) {
        m_refusals.note(QStringLiteral("clients closed to make room (not authenticated)"),
                        QStringLiteral("%1 closed to make room: not authenticated after %2 s")
                            .arg(victim->address, QString::number(double(victim->connected.elapsed()) / 1000, 'f', 1)));
        closeWithReason(*victim, QByteArrayLiteral("ERR not authenticated and every place is taken: closing"));
    }
    return true;
}

// The idle client from the newcomer's address that has waited longest, if
// it has waited minAgeMs.
ControlServer::Client *ControlServer::oldestIdle(const Client &newcomer, int minAgeMs) const
{
    for (const auto &c : m_clients) {
        if (c.get() != &newcomer && c->host == newcomer.host && !c->closing && !c->authenticated && !c->busy)
            return c->connected.elapsed() >= minAgeMs ? c.get() : nullptr;
    }
    return nullptr;
}

void ControlServer::refuse(Client &newcomer, const QString &why, const QString &reply)
{
    m_refusals.note(QStringLiteral("connections refused (%1)").arg(why),
                    QStringLiteral("%1 refused: %2").arg(newcomer.address, why));
    closeWithReason(newcomer, reply.toUtf8());
}

void ControlServer::closeUnauthenticated(Client &client)
{
    m_refusals.note(
        QStringLiteral("clients closed (not authenticated in time)"),
        QStringLiteral("%1 closed: not authenticated within %2 s").arg(client.address, seconds(m_authDeadlineMs)));
    closeWithReason(
        client, QStringLiteral("ERR not authenticated within %1 s; closing").arg(seconds(m_authDeadlineMs)).toUtf8());
}

QList<QByteArray> ControlServer::reply(const Client &client, const control::Command &command)
{
    using Verb = control::Command::Verb;
    const StoredCatalog catalog = StoredCatalog::read(*m_store);
    const site::StoredCounts counts = site::StoredCounts::read(*m_store);
    // A list that cannot be read is never answered as an empty one.
    const auto unreadable = [&catalog](std::initializer_list<QString> keys) -> std::optional<QByteArray> {
        const QString what = catalog.unreadableOf(keys);
        if (what.isEmpty())
            return std::nullopt;
        return line(QStringLiteral("ERR %1 cannot be read").arg(what));
    };
    const QString zones = QStringLiteral("zoneInfo");
    const QString displays = QStringLiteral("displayInfo");
    const QString sources = QStringLiteral("sourceInfo");
    const QString scenes = QStringLiteral("sceneInfo");

    QList<QByteArray> lines;
    switch (command.verb) {
    case Verb::ListZones: {
        if (const auto error = unreadable({zones, displays}))
            return {*error};
        for (const ZoneInfo &zone : catalog.zones) {
            lines.append(line(QStringLiteral("ZONE %1 %2 DISPLAYS %3")
                                  .arg(zone.zoneID)
                                  .arg(control::quoted(zone.zoneName),
                                       numberList(catalog::zoneRxIDs(catalog.displays, zone.zoneID)))));
        }
        lines.append(line(QStringLiteral("OK LIST ZONES %1").arg(catalog.zones.size())));
        return lines;
    }
    case Verb::ListDisplays: {
        if (const auto error = unreadable({displays}))
            return {*error};
        for (const DisplayInfo &display : catalog.displays) {
            const auto port = site::displayPort(counts, display.rxID);
            lines.append(line(QStringLiteral("DISPLAY %1 %2 ZONE %3 PORT %4")
                                  .arg(display.rxID)
                                  .arg(control::quoted(display.displayName))
                                  .arg(display.zoneID)
                                  .arg(port ? QString::number(*port) : QStringLiteral("NONE"))));
        }
        lines.append(line(QStringLiteral("OK LIST DISPLAYS %1").arg(catalog.displays.size())));
        return lines;
    }
    case Verb::ListSources: {
        if (const auto error = unreadable({sources}))
            return {*error};
        for (const SourceInfo &source : catalog.sources) {
            lines.append(line(QStringLiteral("SOURCE %1 %2 VLAN %3")
                                  .arg(source.sourceID)
                                  .arg(control::quoted(source.sourceName))
                                  .arg(site::vlanOfSource(source.sourceID))));
        }
        lines.append(line(QStringLiteral("OK LIST SOURCES %1").arg(catalog.sources.size())));
        return lines;
    }
    case Verb::ListScenes: {
        if (const auto error = unreadable({scenes}))
            return {*error};
        for (const SceneInfo &scene : catalog.scenes) {
            QStringList pairs;
            for (const SceneRoute &route : scene.routes)
                pairs.append(QStringLiteral("%1:%2").arg(route.rxID).arg(route.sourceID));
            lines.append(line(QStringLiteral("SCENE %1 %2 ROUTES %3")
                                  .arg(scene.sceneID)
                                  .arg(control::quoted(scene.sceneName),
                                       pairs.isEmpty() ? QStringLiteral("NONE") : pairs.join(u','))));
        }
        lines.append(line(QStringLiteral("OK LIST SCENES %1").arg(catalog.scenes.size())));
        return lines;
    }
    case Verb::RecallScene:
        return recallReply(client, command);
    case Verb::Status:
        if (const auto error = unreadable({displays, sources}))
            return {*error};
        return statusReply();
    case Verb::RouteDisplay:
    case Verb::RouteZone:
    case Verb::RouteAll:
        return routeReply(client, command);
    case Verb::Auth:
    case Verb::Quit:
        break;
    }
    return {};
}

QList<QByteArray> ControlServer::refusal(const OrderOutcome &outcome)
{
    QString why = outcome.why;
    if (!outcome.skipped.isEmpty())
        why += QStringLiteral(" (skipped %1)").arg(numberList(outcome.skipped));
    return {line(QStringLiteral("ERR ") + why)};
}

QList<QByteArray> ControlServer::routeReply(const Client &client, const control::Command &command)
{
    using Verb = control::Command::Verb;
    if (!m_routes)
        return {line(QStringLiteral("ERR routing is not available"))};
    const auto ref = [](const control::Reference &r) { return OrderRef{r.number, r.name}; };
    Order order;
    order.origin = client.address;
    order.source = ref(command.source);
    order.what = ref(command.target);
    order.target = command.verb == Verb::RouteDisplay ? Order::Target::Display
        : command.verb == Verb::RouteZone             ? Order::Target::Zone
                                                      : Order::Target::AllDisplays;
    const OrderOutcome outcome = m_routes->place(order);
    if (!outcome.queued())
        return refusal(outcome);
    return {queued(outcome)};
}

QByteArray ControlServer::queued(const OrderOutcome &outcome)
{
    // A zone or scene that left displays out says which, as a scene always did.
    if (outcome.skipped.isEmpty())
        return line(QStringLiteral("OK ROUTE %1").arg(*outcome.number));
    return line(QStringLiteral("OK ROUTE %1 SKIPPED %2").arg(*outcome.number).arg(numberList(outcome.skipped)));
}

QList<QByteArray> ControlServer::recallReply(const Client &client, const control::Command &command)
{
    if (!m_routes)
        return {line(QStringLiteral("ERR routing is not available"))};
    Order order;
    order.target = Order::Target::Scene;
    order.what = OrderRef{command.target.number, command.target.name};
    order.origin = client.address;
    const OrderOutcome outcome = m_routes->place(order);
    if (!outcome.queued())
        return refusal(outcome);
    return {queued(outcome)};
}

QString ControlServer::displayState(int rxID) const
{
    QString source = QStringLiteral("UNKNOWN");
    QString link = QStringLiteral("UNKNOWN");
    if (m_snmp) {
        const SiteState::Shows shows = m_snmp->siteState()->display(rxID);
        if (shows.read) {
            source = shows.sourceID > 0 ? QString::number(shows.sourceID) : QStringLiteral("NONE");
            switch (shows.link) {
            case SiteState::Link::Up:
                link = QStringLiteral("UP");
                break;
            case SiteState::Link::Down:
                link = QStringLiteral("DOWN");
                break;
            case SiteState::Link::Absent:
                link = QStringLiteral("ABSENT");
                break;
            case SiteState::Link::Unknown:
                break;
            }
        }
    }
    return QStringLiteral("SOURCE %1 LINK %2").arg(source, link);
}

QList<QByteArray> ControlServer::statusReply() const
{
    const StoredCatalog catalog = StoredCatalog::read(*m_store);
    QList<QByteArray> lines;
    for (const DisplayInfo &display : catalog.displays) {
        QString route = QStringLiteral("ROUTE NONE");
        if (m_routes) {
            if (const auto latest = m_routes->tracker()->latestRouteTo(display.rxID);
                latest && (latest->isPending() || latest->hasFailed()))
                route = QStringLiteral("ROUTE %1 %2").arg(latest->number).arg(stateWord(latest->state));
        }
        lines.append(line(QStringLiteral("DISPLAY %1 %2 %3").arg(display.rxID).arg(displayState(display.rxID), route)));
    }
    const std::optional<bool> answers = m_snmp ? m_snmp->siteState()->answering() : std::nullopt;
    const QString answering = !answers ? QStringLiteral("UNKNOWN")
        : *answers                     ? QStringLiteral("ANSWERING")
                                       : QStringLiteral("NOT ANSWERING");
    lines.append(line(QStringLiteral("SWITCH ") + answering));
    lines.append(line(QStringLiteral("OK STATUS %1").arg(catalog.displays.size())));
    return lines;
}

void ControlServer::send(Client &client, const QList<QByteArray> &lines)
{
    if (client.closing)
        return;
    for (const QByteArray &bytes : lines)
        client.connection->write(bytes);
    const qint64 pending = client.connection->pendingOutput();
    if (pending > kHardOutputFactor * m_maxPendingOutput)
        drop(client, QStringLiteral("it does not read its replies and events (%1 KiB wait)").arg(pending / 1024));
    else if (pending >= m_maxPendingOutput)
        watchOutput(client);
}

// Output over the bound is fine while the client takes it, however slowly;
// a client whose output has not moved for the stall time is not reading.
void ControlServer::watchOutput(Client &client)
{
    if (client.outputWatched)
        return;
    client.outputWatched = true;
    const std::weak_ptr<Client> weak = client.weak_from_this();
    const qint64 due = std::max<qint64>(1, m_outputStallMs - client.connection->msOutputStalled());
    QTimer::singleShot(int(due), client.connection, [this, weak] {
        const auto c = weak.lock();
        if (!c)
            return;
        c->outputWatched = false;
        if (c->closing || c->connection->pendingOutput() < m_maxPendingOutput)
            return;
        if (c->connection->msOutputStalled() >= m_outputStallMs)
            drop(*c, QStringLiteral("it does not read its replies"));
        else
            watchOutput(*c);
    });
}

void ControlServer::broadcast(const QByteArray &event)
{
    if (m_handling > 0) {
        m_deferredEvents.append(event);
        return;
    }
    for (const auto &client : m_clients) {
        if (client->authenticated && !client->closing)
            send(*client, {event});
    }
}

void ControlServer::flushDeferredEvents()
{
    const QList<QByteArray> events = std::exchange(m_deferredEvents, {});
    for (const QByteArray &event : events)
        broadcast(event);
}

void ControlServer::closeWithReason(Client &client, const QByteArray &reason)
{
    if (client.closing)
        return;
    const int linger = lingerMs();
    client.closing = true;
    client.connection->write(reason + "\r\n");
    client.connection->close(linger);
    reapSoon();
}

// The time a closing connection waits for its peer, unless too many wait already.
int ControlServer::lingerMs() const
{
    int lingering = 0;
    for (const auto &client : m_clients)
        lingering += client->closing && client->connection->isOpen() ? 1 : 0;
    return lingering >= kMaxLingering ? 0 : kLingerMs;
}

void ControlServer::drop(Client &client, const QString &why)
{
    if (client.closing)
        return;
    diag::err(lcControl(), QStringLiteral("control: %1 closed: %2").arg(client.address, why));
    // A client that does not read gets the reason too, if it ever reads again
    // within the linger time; its output stays bounded meanwhile.
    closeWithReason(client, QByteArrayLiteral("ERR output not read: closing"));
}

void ControlServer::reapSoon()
{
    if (m_reapQueued)
        return;
    m_reapQueued = true;
    QTimer::singleShot(0, this, [this] { reap(); });
}

void ControlServer::reap()
{
    m_reapQueued = false;
    for (auto it = m_clients.begin(); it != m_clients.end();) {
        ControlConnection *connection = (*it)->connection;
        if ((*it)->closing && !connection->isOpen()) {
            connection->disconnect(this);
            connection->deleteLater();
            it = m_clients.erase(it);
        } else {
            ++it;
        }
    }
}

void ControlServer::onRouteChanged(const RouteInfo &route)
{
    QString text;
    switch (route.state) {
    case RouteState::Queued:
        if (route.isScene()) {
            text = QStringLiteral("EVENT ROUTE %1 QUEUED DISPLAYS %2 SOURCES %3 SCENE %4 %5 FROM %6")
                       .arg(route.number)
                       .arg(numberList(route.rxIDs), numberList(route.sourceIDs()))
                       .arg(route.sceneID)
                       .arg(control::quoted(route.sceneName), control::quoted(route.origin));
            break;
        }
        text = QStringLiteral("EVENT ROUTE %1 QUEUED DISPLAYS %2 SOURCE %3 FROM %4")
                   .arg(route.number)
                   .arg(numberList(route.rxIDs))
                   .arg(route.sourceID())
                   .arg(control::quoted(route.origin));
        break;
    case RouteState::Sent:
    case RouteState::Confirmed:
        text = QStringLiteral("EVENT ROUTE %1 %2").arg(route.number).arg(stateWord(route.state));
        break;
    case RouteState::Failed:
        text = QStringLiteral("EVENT ROUTE %1 FAILED %2").arg(route.number).arg(control::quoted(route.reason));
        break;
    case RouteState::Superseded:
        text = QStringLiteral("EVENT ROUTE %1 SUPERSEDED BY %2").arg(route.number).arg(route.supersededBy);
        break;
    }
    broadcast(line(text));
}

void ControlServer::showSite()
{
    const SiteState *site = m_snmp ? m_snmp->siteState() : nullptr;
    if (!site)
        return;
    if (const std::optional<bool> answering = site->answering(); answering && m_switchAnswering != answering) {
        m_switchAnswering = answering;
        broadcast(
            line(*answering ? QStringLiteral("EVENT SWITCH ANSWERING") : QStringLiteral("EVENT SWITCH NOT ANSWERING")));
    }
    for (const DisplayInfo &display : site->catalog().displays) {
        const QString state = displayState(display.rxID);
        const auto shown = m_shownDisplayState.constFind(display.rxID);
        // Before anything was read a display is only "unknown": nothing to tell.
        if (shown == m_shownDisplayState.cend() ? state == QStringLiteral("SOURCE UNKNOWN LINK UNKNOWN")
                                                : *shown == state)
            continue;
        // What a route under way changes is told after its CONFIRMED (or
        // FAILED): its ports may be read one by one before it is judged.
        if (site->mark(display.rxID) == SiteState::Mark::Routing)
            continue;
        m_shownDisplayState.insert(display.rxID, state);
        broadcast(line(QStringLiteral("EVENT DISPLAY %1 %2").arg(display.rxID).arg(state)));
    }
}
