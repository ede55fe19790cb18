#pragma once

// Sets the access VLAN of receiver ports by writing command lines into the
// switch's Telnet CLI. One CiscoSmbSwitch serves one request on its own
// connection; nothing is read back.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class SettingsStore;
class SwitchingModel;
class DisplayInfoModel;
class Installation;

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

class CiscoSmbSwitch : public QObject
{
    Q_OBJECT
public:
    // The switch gets this long to accept the connection; a dead address
    // must not hold a socket (and a session) forever.
    static constexpr std::chrono::milliseconds connectTimeout{10000};
    static constexpr std::chrono::milliseconds linePause{200};

    CiscoSmbSwitch(QString host, quint16 port, QString user, QString password, QObject *parent = nullptr);
    ~CiscoSmbSwitch() override;

    // Complete after the connection has been closed. Failures go to standard
    // error; they never throw to the caller. The object may be deleted while
    // an operation runs: the session keeps its own copies.
    QCoro::Task<> connect(PortRequest request);
    QCoro::Task<> connectSwitchAllInZone(QList<int> rxIDs, int txCount, int vlan);

    // The lines after the login and "config" preamble.
    static QList<CliLine> requestLines(const PortRequest &request);
    static QList<CliLine> zoneLines(const QList<int> &rxIDs, int txCount, int vlan);

    // Objects alive right now; lets tests see that every session was released.
    static int liveCount();

private:
    QCoro::Task<> runSession(QList<CliLine> requestLines);

    QString m_host;
    quint16 m_port;
    QString m_user;
    QString m_password;
};

// The presses on video input buttons. Each press becomes one session on
// its own connection; the sessions run one after another in press order, so
// a later press always has the last word on a port, and the window never
// waits for them.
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

    // Requests whose sessions have not ended yet, the running one included.
    int pendingCount() const;

    // The requests in press order; shared with the task that runs them.
    struct Queue;

private:
    SettingsStore *m_store;
    SwitchingModel *m_switching;
    DisplayInfoModel *m_displays;
    Installation *m_installation;
    std::shared_ptr<Queue> m_queue;
};
