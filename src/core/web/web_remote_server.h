// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The web remote: venue staff route from a phone or tablet. The controller
// serves one page (HTML, JavaScript modules and CSS compiled in as
// resources) and a small JSON interface over Qt's HTTP server, and pushes
// every change over a WebSocket (web_state.h). Routes join the one queue of
// RouteRequests like the panel's presses and the control clients' ROUTEs
// (a scene recall is one route, as RECALL SCENE), and are logged with the
// origin "web <address>".
//
// On a venue network: without a session every request but the page, its
// assets and the PIN check is refused (401); a device has 5 PIN tries a
// minute, PIN checks wait in a bounded queue (guard/check_queue.h) and an
// address opens at most 10 sessions in 10 minutes; a state-changing request
// carries a value bound to its session; a socket must come from the page's
// own origin; at most 64 sessions and 64 sockets (8 per session); a request
// or socket message over 16 KiB is refused. Listening anywhere but on
// loopback needs a PIN. A request must name this server by an IP address,
// "localhost" or one of the installation's web names (else 421).
//
// Against a client that holds resources: its next request is not read while
// the answers before it are unsent, and it is closed when its answers stop
// moving or pile up; a request must arrive whole within a deadline and a
// kept-alive connection idle too long is closed; connections are capped in
// all and per address (per /64 for IPv6), the oldest idle connection of the
// fullest address making room for a newcomer.

#include "guard/attempt_throttle.h"
#include "guard/check_queue.h"
#include "guard/refusal_log.h"
#include "switch/order.h"
#include "web/web_log.h"
#include "web/web_sessions.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QTimer>
#include <QWebSocketProtocol>

#include <chrono>
#include <memory>

class Installation;
class QHttpServerRequest;
class QHttpServerResponder;
class QTcpSocket;
class QWebSocket;
class RouteRequests;
class SettingsStore;
class SnmpModel;
class MeteredSocket;
class WebHttp;
class WebListener;
class WebState;

class WebRemoteServer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxSockets = 64;
    static constexpr AttemptThrottle::Limits kPinLimits{5, std::chrono::minutes(1)};
    static constexpr int kMaxSocketsPerSession = 8;
    // Sessions one address opens with the right PIN: a phone signs in once,
    // a few browsers or a colleague's phone behind the same address a few
    // times; one holder of the PIN cannot churn through every place.
    static constexpr AttemptThrottle::Limits kLoginLimits{10, std::chrono::minutes(10)};
    // A page that does not take its messages is closed past this much.
    static constexpr qint64 kMaxSocketBacklog = 1024 * 1024;
    // A page whose answers to its own messages wait past this is closed
    // rather than answered again.
    static constexpr qint64 kMaxReplyBacklog = 64 * 1024;
    static constexpr int kDefaultMaxConnections = 256;
    static constexpr int kDefaultMaxConnectionsPerAddress = 32;

    // How long and how much a client may hold the server.
    struct Bounds
    {
        // A request arrives whole this long after its first byte (or after
        // the connection opened, for its first request).
        std::chrono::milliseconds headerDeadline = std::chrono::seconds(10);
        // A kept-alive connection with nothing going on is closed after this.
        std::chrono::milliseconds idleDeadline = std::chrono::seconds(30);
        // Unsent answers that have not moved for this long close the client.
        std::chrono::milliseconds stallDeadline = std::chrono::seconds(10);
        // Unsent answers past this close the client at once.
        qint64 maxUnsent = 1024 * 1024;
        // The next request is not read while more than this is unsent.
        qint64 pauseAt = 64 * 1024;
    };

    // sessionsFile: where sessions outlive a restart (empty: memory only).
    WebRemoteServer(SettingsStore *store, Installation *installation, SnmpModel *snmp, RouteRequests *routes,
                    QString sessionsFile, QObject *parent = nullptr);
    ~WebRemoteServer() override;

    // Listens as the installation says: nothing while no web port is set.
    // False, with the reason in *error, when it cannot: an address that is
    // not loopback without a PIN, a bad address, or a port that cannot be had.
    bool start(QString *error);
    // Listens at address:port (0: a free port), with the same refusal.
    bool listen(const QHostAddress &address, quint16 port, QString *error);

    bool isListening() const;
    quint16 serverPort() const { return m_port; }
    QHostAddress serverAddress() const { return m_address; }
    int socketCount() const { return int(m_sockets.size()); }
    WebSessions *sessions() const { return m_sessions.get(); }

    // HTTP connections (not sockets) held open at once: in all, and from one
    // address (an IPv6 /64). Defaults: kDefaultMaxConnections and
    // kDefaultMaxConnectionsPerAddress.
    void setConnectionLimits(int total, int perAddress);
    int connectionCount();
    // Connections whose next request waits for their answers to be taken.
    int pausedConnectionCount();
    void setBoundsForTesting(const Bounds &bounds);

    // Tests: the PIN throttle's clock (milliseconds); the sessions' clock is
    // set on sessions() once listening.
    void setPinClockForTesting(AttemptThrottle::Clock clock)
    {
        m_pinThrottle.setClockForTesting(clock);
        m_loginThrottle.setClockForTesting(clock);
        m_pinChecks.setClockForTesting(std::move(clock));
    }
    // Where PIN checks wait for their thread (check_queue.h).
    const CheckQueue &pinChecks() const { return m_pinChecks; }

private:
    friend class WebHttp;
    friend class WebListener;

    // False when the request asked for a socket and was refused.
    bool handle(const QHttpServerRequest &request, QHttpServerResponder &&responder, QTcpSocket *socket);
    void dispatch(const QHttpServerRequest &request, QHttpServerResponder &&responder, QTcpSocket *socket);
    void serveAsset(const QString &path, QHttpServerResponder &responder);
    void answerSession(QHttpServerResponder &responder, const QByteArray &key, bool fromThisMachine);
    QCoro::Task<> login(QHostAddress peer, QByteArray body, std::shared_ptr<QHttpServerResponder> responder,
                        QPointer<QTcpSocket> socket);
    void route(const QHttpServerRequest &request, QHttpServerResponder &responder);
    void recallScene(const QHttpServerRequest &request, QHttpServerResponder &responder);
    // The route's number, or the refusal in the words every face uses.
    static void answerOrder(QHttpServerResponder &responder, const OrderOutcome &outcome, bool scene = false);
    void logout(QHttpServerResponder &responder, const QByteArray &key);

    // A new connection, made room for; false when its address has no room.
    bool admit(MeteredSocket *socket);
    // After each answer: pauses or closes a client that does not take them.
    void answered(MeteredSocket *socket);
    void sweep();
    qint64 now() const { return m_clock.elapsed(); }
    void closeEndedSessionsSockets();
    // Sends unless the page has not taken this much yet; then closes it.
    bool sendTo(QWebSocket *socket, const QString &text, qint64 backlog);
    void dropSocket(QWebSocket *socket, const QString &why);

    void acceptSockets();
    void acceptSocket(QWebSocket *socket);
    void closeSocket(QWebSocket *socket, QWebSocketProtocol::CloseCode code, const QString &reason);
    void broadcast(const QByteArray &message);

    SettingsStore *m_store;
    Installation *m_installation;
    QPointer<RouteRequests> m_routes;
    QString m_sessionsFile;
    std::unique_ptr<WebSessions> m_sessions; // made when listening, with the PIN as loaded
    std::unique_ptr<WebState> m_state;
    std::unique_ptr<WebHttp> m_http;
    bool m_trusted = false; // no PIN: a device on this machine needs none
    quint16 m_port = 0;
    QHostAddress m_address;
    QHash<QString, QString> m_assets; // path -> resource file
    QList<QWebSocket *> m_sockets;
    QHash<QWebSocket *, QByteArray> m_socketSessions; // socket -> its session key
    QHash<QWebSocket *, qint64> m_socketMoved; // socket -> when its messages last went out
    struct Pace
    {
        qint64 since = 0;
        int count = 0;
    };
    QHash<QWebSocket *, Pace> m_socketPace; // messages a socket sent in the current window
    QList<QPointer<MeteredSocket>> m_connections; // HTTP connections, oldest first
    int m_maxConnections = kDefaultMaxConnections;
    int m_maxPerAddress = kDefaultMaxConnectionsPerAddress;
    Bounds m_bounds;
    QElapsedTimer m_clock;
    QTimer m_sweep;
    QStringList m_names; // host names besides IP literals and localhost
    AttemptThrottle m_pinThrottle{kPinLimits};
    AttemptThrottle m_loginThrottle{kLoginLimits};
    CheckQueue m_pinChecks;
    RefusalLog m_refusals{QStringLiteral("web remote"), lcWeb()};
};
