// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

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

#include <chrono>
#include <functional>

// A single-display or all-displays request, in wire order.
struct PortRequest
{
    QString interfaceType; // "interface" or "interface range"
    QString gi; // "7" or "9-16"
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

// One receiver port and the VLAN it is to be in, as a scene sets them.
struct PortVlan
{
    int port = 0;
    int vlan = 0;
    bool operator==(const PortVlan &) const = default;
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
    // Each port to its own VLAN, written as a zone's lines are.
    QCoro::Task<SessionOutcome> connectScene(QList<PortVlan> ports);
    // Called once the connection is made, before the first line is written.
    void setOnConnected(std::function<void()> callback) { m_onConnected = std::move(callback); }

    // The lines after the login and "config" preamble.
    static QList<CliLine> requestLines(const PortRequest &request);
    static QList<CliLine> zoneLines(const QList<int> &rxIDs, int txCount, int vlan);
    static QList<CliLine> sceneLines(const QList<PortVlan> &ports);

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
