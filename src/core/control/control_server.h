#pragma once

// The control protocol server: room control systems connect over TCP, send
// text lines (control_protocol.h) and get one reply per command, plus
// events about routes, displays and the switch. The protocol is written
// down in docs/control-protocol.md.
//
// No client can hold up the program: input is taken a few lines per turn
// of the event loop, each client's unsent output is bounded (a client that
// does not read is closed), and a token check runs on a pool thread.

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>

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
namespace site { struct StoredCounts; }

namespace control { struct Command; }

class ControlServer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxClients = 16;
    // Replies and events not yet taken by a client, beyond the kernel's buffer.
    static constexpr qint64 kDefaultMaxPendingOutput = 64 * 1024;
    // A closed connection waits this long for its peer to take the reason.
    static constexpr int kLingerMs = 2000;
    // ROUTE lines are refused while this many requests wait or run: each
    // session takes a second, and a flood would hold the panel's presses
    // back for as long. The panel itself is never refused.
    static constexpr int kDefaultMaxQueuedRoutes = 64;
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

    // Tests: a smaller bound on a client's unsent output, on the queue.
    void setMaxPendingOutputForTesting(qint64 bytes) { m_maxPendingOutput = bytes; }
    void setMaxQueuedRoutesForTesting(int routes) { m_maxQueuedRoutes = routes; }
    // Tests: faster keep-alive probes, for clients accepted from now on.
    void setKeepAliveForTesting(KeepAlive keepAlive) { m_keepAlive = keepAlive; }

private:
    struct Client;

    void accept();
    void process(const std::shared_ptr<Client> &client);
    void handle(const std::shared_ptr<Client> &client, const QByteArray &line);
    QCoro::Task<> authenticate(std::weak_ptr<Client> client, QString token);
    QList<QByteArray> reply(const Client &client, const control::Command &command);
    QList<QByteArray> routeReply(const Client &client, const control::Command &command);
    QList<QByteArray> statusReply() const;

    void send(Client &client, const QList<QByteArray> &lines);
    void broadcast(const QByteArray &line);
    void flushDeferredEvents();
    void closeWithReason(Client &client, const QByteArray &reason);
    void drop(Client &client, const QString &why);
    void reapSoon();
    void reap();

    void onRouteChanged(const RouteInfo &route);
    void onPollFinished(bool complete, const QStringList &vlans, const QList<int> &links, const QList<bool> &present);
    // "SOURCE … LINK …" of a display after the last complete poll.
    QString displayState(int rxID, const StoredCatalog &catalog, const site::StoredCounts &counts) const;

    SettingsStore *m_store;
    Installation *m_installation;
    QPointer<SnmpModel> m_snmp;
    QPointer<RouteRequests> m_routes;
    QTcpServer m_server;
    bool m_trusted = false; // no token: every client counts as authenticated
    qint64 m_maxPendingOutput = kDefaultMaxPendingOutput;
    int m_maxQueuedRoutes = kDefaultMaxQueuedRoutes;
    KeepAlive m_keepAlive;
    std::list<std::shared_ptr<Client>> m_clients;
    bool m_reapQueued = false;

    // Events raised while a command is handled go out after its reply.
    int m_handling = 0;
    QList<QByteArray> m_deferredEvents;

    // The last complete poll, for STATUS and the display events.
    struct Poll
    {
        QStringList vlans;
        QList<int> links;
        QList<bool> present;
    };
    std::optional<Poll> m_poll;
    std::optional<bool> m_switchAnswering;
    QHash<int, QString> m_shownDisplayState; // rxID -> "SOURCE … LINK …" last announced
};
