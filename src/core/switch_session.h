#pragma once

// Sets the access VLAN of receiver ports by writing command lines into the
// switch's Telnet CLI. One CiscoSmbSwitch serves one request on its own
// connection; nothing is read back.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class SettingsStore;
class SwitchingModel;
class DisplayInfoModel;
class Installation;
class RouteTracker;

// A single-display or all-displays request, in wire order.
struct PortRequest
{
    QString interfaceType;   // "interface" or "interface range"
    QString gi;              // "7" or "9-16"
    QString switchportType = QStringLiteral("switchport access");
    int vlan = 0;

    // {interfaceType: interface, gi: 7, switchportType: switchport access, vlan: 3}
    QString textForm() const;
};

// One command line as it goes on the wire: its bytes (CR included), the
// pause that follows it, and whether it is also echoed to standard output.
struct CliLine
{
    QByteArray bytes;
    std::chrono::milliseconds pauseAfter{0};
    bool echo = false;

    bool operator==(const CliLine &) const = default;
};

// How a session ended: whether it connected, and what went wrong (empty
// when every line went out).
struct SessionOutcome
{
    bool connected = false;
    QString error;
};

class CiscoSmbSwitch : public QObject
{
    Q_OBJECT
public:
    // The switch gets this long to accept the connection; a dead address
    // must not hold a socket (and a session) forever.
    static constexpr std::chrono::milliseconds connectTimeout{10000};
    static constexpr std::chrono::milliseconds linePause{200};

    // The switch is reached by its address, never by a name: text that a
    // resolver might answer must not decide where the login goes.
    CiscoSmbSwitch(QHostAddress host, quint16 port, QString user, QString password, QObject *parent = nullptr);
    ~CiscoSmbSwitch() override;

    // Complete after the connection has been closed. Failures go to standard
    // error; they never throw to the caller. The object may be deleted while
    // an operation runs: the session keeps its own copies.
    QCoro::Task<SessionOutcome> connect(PortRequest request);
    QCoro::Task<SessionOutcome> connectSwitchAllInZone(QList<int> rxIDs, int txCount, int vlan);
    // Called once the connection is made, before the first line is written.
    void setOnConnected(std::function<void()> callback) { m_onConnected = std::move(callback); }

    // The lines after the login and "config" preamble.
    static QList<CliLine> requestLines(const PortRequest &request);
    static QList<CliLine> zoneLines(const QList<int> &rxIDs, int txCount, int vlan);

    // Objects alive right now; lets tests see that every session was released.
    static int liveCount();

private:
    QCoro::Task<SessionOutcome> runSession(QList<CliLine> requestLines);

    QHostAddress m_host;
    quint16 m_port;
    QString m_user;
    QString m_password;
    std::function<void()> m_onConnected;
};

// The presses on video input buttons and the control clients' ROUTE
// commands. Each becomes one session on its own connection; the sessions run
// one after another in the order the requests came, so a later request always
// has the last word on a port, and the window never waits for them. Every
// request gets a number and a state (route_tracker.h).
class RouteRequests : public QObject
{
    Q_OBJECT
public:
    RouteRequests(SettingsStore *store, SwitchingModel *switching, DisplayInfoModel *displays,
                  Installation *installation, QObject *parent = nullptr);
    ~RouteRequests() override;

    // Routes the source to what was selected before the picker opened.
    Q_INVOKABLE void routeSource(int sourceID);
    Q_INVOKABLE void route(int vlan) { routeRequest(vlan); }
    // Completes once the request has joined the queue (not when its session
    // ends). Queued sessions run on if this object goes first.
    QCoro::Task<> routeRequest(int vlan);

    // A route ordered by a control client: made from the stored switch
    // address and counts at once, so it joins the queue right behind every
    // earlier request. The route's number, or nothing (and *why) when the
    // stored counts give no ports for it, which sends nothing.
    struct Order
    {
        enum class Kind { Display, Zone, AllDisplays };
        Kind kind = Kind::Display;
        int rxID = 0;          // Display
        int zoneID = 0;        // Zone
        QList<int> zoneRxIDs;  // Zone: its displays, in catalog order
        int vlan = 0;
        QString origin;        // who asked, for the route log
    };
    std::optional<int> order(const Order &order, QString *why);

    // Requests whose sessions have not ended yet, the running one included.
    int pendingCount() const;

    // A display's mark: its latest route queued or sent (Routing), failed
    // (Failed), or confirmed, superseded or never routed (None).
    enum class RouteMark { None, Routing, Failed };
    Q_ENUM(RouteMark)
    Q_INVOKABLE RouteMark routeMarkOf(int rxID) const;
    // The mark's accessible name: "Routing", "Route failed", or "".
    Q_INVOKABLE static QString routeMarkText(RouteMark mark);
    // The mark of each display whose latest route is under way or failed:
    // the rxID (as a key) to its RouteMark. Displays without a mark are left
    // out.
    QVariantMap routeMarks() const;

    RouteTracker *tracker() const { return m_tracker.get(); }

    // The requests in order; shared with the task that runs them.
    struct Queue;

Q_SIGNALS:
    // A display's mark may have changed (routeMarkOf).
    void routeMarksChanged();

private:
    SettingsStore *m_store;
    SwitchingModel *m_switching;
    DisplayInfoModel *m_displays;
    Installation *m_installation;
    std::unique_ptr<RouteTracker> m_tracker;
    std::shared_ptr<Queue> m_queue;
};
