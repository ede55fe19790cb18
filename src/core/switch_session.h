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

// One press on a video input button: picks the request kind from
// SwitchingModel, starts its session and returns without waiting for it.
class RouteRequests : public QObject
{
    Q_OBJECT
public:
    RouteRequests(SwitchingModel *switching, DisplayInfoModel *displays, Installation *installation,
                  QObject *parent = nullptr);

    Q_INVOKABLE void route(int vlan, int txCount) { routeRequest(vlan, txCount); }
    // Completes once the session has been started (not when it ends). The
    // session owns its CiscoSmbSwitch and outlives this object if need be.
    QCoro::Task<> routeRequest(int vlan, int txCount);

private:
    SwitchingModel *m_switching;
    DisplayInfoModel *m_displays;
    Installation *m_installation;
};
