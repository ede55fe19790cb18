// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The control protocol server: room control systems connect over TCP, send
// text lines (control_protocol.h) and get one reply per command, plus
// events about routes, displays and the switch. The protocol is written
// down in docs/control-protocol.md.
//
// No client can hold up the program: input is taken a few lines per turn
// of the event loop, and only while the client's unsent output is under a
// bound (a client that does not read at all is closed); a token check runs
// on a thread of its own. No client can keep the others out for long either:
// with a token, a client has 10 s to authenticate, 3 tries per connection,
// and one address gets 5 token checks a minute; one address holds only a
// few connections that have not sent AUTH, and a newcomer only ever takes
// the place of such a connection from an address that holds more of them.

#include "control/control_connection.h"
#include "control/control_log.h"
#include "guard/attempt_throttle.h"
#include "guard/check_queue.h"
#include "guard/refusal_log.h"
#include "switch/order.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <list>
#include <memory>
#include <optional>

class Installation;
class RouteRequests;
class SettingsStore;
class SnmpModel;
struct RouteInfo;
struct StoredCatalog;
namespace site {
struct StoredCounts;
}

namespace control {
struct Command;
}

class ControlServer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxClients = 16;
    // With a token, connections from one address (IPv6: its /64) that have
    // not sent AUTH yet: past this many, its newcomer takes the place of its
    // own oldest one (once that has had time to send AUTH) or is refused.
    static constexpr int kMaxIdlePerAddress = 4;
    // Connections that are closing (each waits up to the linger for its
    // peer): beyond this many, one is closed at once, so a flood of
    // connections cannot run the program out of descriptors.
    static constexpr int kMaxLingering = 16;
    // Replies and events not yet taken by a client, beyond the kernel's
    // buffer: past it the client's input waits (it is not read) until it
    // has taken its replies.
    static constexpr qint64 kDefaultMaxPendingOutput = 64 * 1024;
    // A client is closed as not reading when its output has been over the
    // bound this long without the kernel taking a byte of it, or at once
    // when the output passes this many times the bound (only events, which
    // come whether it reads or not, can take it there).
    static constexpr int kDefaultOutputStallMs = 10000;
    static constexpr int kHardOutputFactor = 16;
    // A closing connection waits this long for its peer to take the last lines.
    static constexpr int kLingerMs = 2000;
    // With a token: the time a client has to authenticate, the AUTH lines
    // it may send without success, and the token checks one address gets.
    static constexpr int kDefaultAuthDeadlineMs = 10000;
    // A newcomer from an address that already holds kMaxIdlePerAddress
    // idle connections (or that holds as many as any other address when
    // every place is taken) takes the place of its own oldest one, once
    // that one has had this long to send AUTH: reconnecting the moment the
    // deadline closes them, idle clients could otherwise keep a real one
    // from the same address out for good.
    static constexpr int kDefaultEvictableAfterMs = 1000;
    static constexpr int kMaxAuthTries = 3;
    static constexpr AttemptThrottle::Limits kAuthLimits{5, std::chrono::minutes(1)};
    // A try refused by the throttle is answered this much later.
    static constexpr int kDefaultRefusedAuthPauseMs = 1000;
    // TCP keep-alive on every client: a control processor that loses power
    // or its cable leaves no FIN behind, and without probes its slot would
    // be taken for good. A live client may stay silent as long as it likes;
    // a dead one is found within idle + interval × probes seconds.
    struct KeepAlive
    {
        int idleSeconds = 60;
        int intervalSeconds = 10;
        int probes = 6;
    };

    ControlServer(SettingsStore *store, Installation *installation, SnmpModel *snmp, RouteRequests *routes,
                  QObject *parent = nullptr);
    ~ControlServer() override;

    // Listens as the installation says: nothing while no control port is
    // set. False, with the reason in *error, when the server cannot start:
    // an address that is not loopback without a token, a bad address, or a
    // port that cannot be had.
    bool start(QString *error);
    // Listens at address:port (0: a free port), with the same refusal.
    bool listen(const QHostAddress &address, quint16 port, QString *error);

    bool isListening() const { return m_server.isListening(); }
    quint16 serverPort() const { return m_server.serverPort(); }
    QHostAddress serverAddress() const { return m_server.serverAddress(); }
    int clientCount() const;

    int authDeadlineMs() const { return m_authDeadlineMs; }
    int refusedAuthPauseMs() const { return m_refusedAuthPauseMs; }
    int outputStallMs() const { return m_outputStallMs; }

    // Tests: a smaller bound on a client's unsent output, on the queue.
    void setMaxPendingOutputForTesting(qint64 bytes) { m_maxPendingOutput = bytes; }
    // Tests: faster keep-alive probes, for clients accepted from now on.
    void setKeepAliveForTesting(KeepAlive keepAlive) { m_keepAlive = keepAlive; }
    // Tests: shorter times (the deadline counts for clients accepted from now on).
    void setAuthDeadlineForTesting(int ms) { m_authDeadlineMs = ms; }
    void setOutputStallForTesting(int ms) { m_outputStallMs = ms; }
    void setEvictableAfterForTesting(int ms) { m_evictableAfterMs = ms; }
    void setRefusedAuthPauseForTesting(int ms) { m_refusedAuthPauseMs = ms; }
    // Tests: the AUTH throttle's clock (milliseconds), and the token checks begun.
    void setAuthClockForTesting(AttemptThrottle::Clock clock) { m_authThrottle.setClockForTesting(std::move(clock)); }
    int tokenChecksForTesting() const { return m_tokenChecks; }
    // Where token checks wait for their thread (check_queue.h).
    const CheckQueue &tokenCheckQueue() const { return m_tokenCheckQueue; }

private:
    struct Client;

    void accept(qintptr descriptor);
    void process(const std::shared_ptr<Client> &client);
    void handle(const std::shared_ptr<Client> &client, const QByteArray &line);
    QCoro::Task<> authenticate(std::weak_ptr<Client> client, QString token);
    void refuseAuth(Client &client, const QString &reply, bool throttled);
    void closeUnauthenticated(Client &client);
    bool admit(Client &newcomer);
    Client *oldestIdle(const Client &newcomer, int minAgeMs) const;
    void refuse(Client &newcomer, const QString &why, const QString &reply);
    int lingerMs() const;
    QList<QByteArray> reply(const Client &client, const control::Command &command);
    QList<QByteArray> routeReply(const Client &client, const control::Command &command);
    QList<QByteArray> recallReply(const Client &client, const control::Command &command);
    QList<QByteArray> statusReply() const;

    void send(Client &client, const QList<QByteArray> &lines);
    void broadcast(const QByteArray &line);
    void flushDeferredEvents();
    void watchOutput(Client &client);
    void closeWithReason(Client &client, const QByteArray &reason);
    void drop(Client &client, const QString &why);
    void reapSoon();
    void reap();

    void onRouteChanged(const RouteInfo &route);
    // The site state changed: tells the clients whether the switch answers
    // now, then every display whose source or link changed.
    void showSite();
    // "SOURCE … LINK …" of a display, as the site state has it.
    QString displayState(int rxID) const;
    // A refused order as the reply says it.
    static QList<QByteArray> refusal(const OrderOutcome &outcome);
    // "OK ROUTE n", with "SKIPPED a,b" when a zone or scene left displays out.
    static QByteArray queued(const OrderOutcome &outcome);

    SettingsStore *m_store;
    Installation *m_installation;
    QPointer<SnmpModel> m_snmp;
    QPointer<RouteRequests> m_routes;
    ControlListener m_server;
    bool m_trusted = false; // no token: every client counts as authenticated
    qint64 m_maxPendingOutput = kDefaultMaxPendingOutput;
    int m_outputStallMs = kDefaultOutputStallMs;
    int m_authDeadlineMs = kDefaultAuthDeadlineMs;
    int m_evictableAfterMs = kDefaultEvictableAfterMs;
    int m_refusedAuthPauseMs = kDefaultRefusedAuthPauseMs;
    KeepAlive m_keepAlive;
    std::list<std::shared_ptr<Client>> m_clients;
    bool m_reapQueued = false;

    AttemptThrottle m_authThrottle{kAuthLimits};
    int m_tokenChecks = 0;
    CheckQueue m_tokenCheckQueue;
    bool m_shortTokenSaid = false;

    // Connections and tries refused or closed in floods.
    RefusalLog m_refusals{QStringLiteral("control"), lcControl()};

    // Events raised while a command is handled go out after its reply.
    int m_handling = 0;
    QList<QByteArray> m_deferredEvents;

    std::optional<bool> m_switchAnswering; // as last announced
    QHash<int, QString> m_shownDisplayState; // rxID -> "SOURCE … LINK …" last announced
};
