#pragma once

// Sets the access VLAN of receiver ports by writing command lines into the
// switch's Telnet CLI. One CiscoSmbSwitch serves one request on its own
// connection; nothing is read back.

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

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

class CiscoSmbSwitch : public QObject
{
    Q_OBJECT
public:
    CiscoSmbSwitch(QString host, quint16 port, QString user, QString password, QObject *parent = nullptr);

    // Complete after the connection has been closed. Failures go to standard
    // error; they never throw to the caller.
    QCoro::Task<> connect(PortRequest request);
    QCoro::Task<> connectSwitchAllInZone(QList<int> rxIDs, int txCount, int vlan);

private:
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
    // Completes once the session has been started (not when it ends).
    QCoro::Task<> routeRequest(int vlan, int txCount);

private:
    SwitchingModel *m_switching;
    DisplayInfoModel *m_displays;
    Installation *m_installation;
};
