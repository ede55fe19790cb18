// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "switch/switch_session.h"

#include "common/diagnostics.h"
#include "switch/switch_log.h"

#include <QCoro/QCoroAbstractSocket>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

int s_liveSwitches = 0;

bool hasLineBreak(const QString &text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

CliLine line(const QString &text, std::chrono::milliseconds pauseAfter, bool echo = false)
{
    return CliLine{text.toUtf8(), pauseAfter, echo};
}

// A non-blocking pause. A precise timer, because a coarse one may fire up to
// 5 % early and the switch relies on these pauses alone.
QCoro::Task<> pause(std::chrono::milliseconds duration)
{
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
    SessionOutcome outcome;
    const QString where = QStringLiteral("switch session %1:%2")
                              .arg(host.isNull() ? QStringLiteral("(no address)") : host.toString())
                              .arg(port);
    if (host.isNull()) {
        outcome.error = QStringLiteral("no switch address");
        diag::err(lcSwitch(), QStringLiteral("%1: cannot connect: %2").arg(where, outcome.error));
        co_return outcome;
    }

    bool lost = false;
    bool allWritten = false;
    auto reportLoss = [&](const QString &reason) {
        // A close after the last line is the switch's own end of the session.
        if (lost || allWritten)
            return;
        lost = true;
        outcome.error = QStringLiteral("connection lost: %1").arg(reason);
        diag::err(lcSwitch(),
                  QStringLiteral("%1: connection lost: %2; the remaining lines are not sent").arg(where, reason));
    };

    QTcpSocket socket;
    socket.connectToHost(host, port);
    // Wait for the outcome, success or failure; QCoro's waitForConnected
    // would sit out the whole time-out on a refused port.
    const QDeadlineTimer deadline(CiscoSmbSwitch::connectTimeout);
    while (socket.state() == QAbstractSocket::ConnectingState) {
        const auto remaining = std::chrono::milliseconds(deadline.remainingTime());
        if (remaining <= 0ms)
            break;
        const auto changed = co_await qCoro(&socket, &QAbstractSocket::stateChanged, remaining);
        if (!changed)
            break;
    }
    if (socket.state() != QAbstractSocket::ConnectedState) {
        if (socket.state() == QAbstractSocket::UnconnectedState)
            outcome.error = socket.errorString();
        else
            outcome.error
                = QStringLiteral("no answer within %1 s")
                      .arg(std::chrono::duration_cast<std::chrono::seconds>(CiscoSmbSwitch::connectTimeout).count());
        diag::err(lcSwitch(), QStringLiteral("%1: cannot connect: %2").arg(where, outcome.error));
        socket.abort();
        co_return outcome;
    }
    outcome.connected = true;
    if (onConnected)
        onConnected();

    // The switch's echo, prompts and option requests are never looked at,
    // but they are read away so that no buffer grows.
    QObject::connect(&socket, &QIODevice::readyRead, &socket, [&socket] { socket.readAll(); });

    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &socket,
                     [&socket, &reportLoss](QAbstractSocket::SocketError) { reportLoss(socket.errorString()); });

    for (const CliLine &cli : lines) {
        // Once the connection is gone no line can reach the switch: the
        // route fails now, not polls later.
        if (lost)
            break;
        if (cli.echo)
            diag::out(cli.bytes);
        if (socket.state() == QAbstractSocket::ConnectedState) {
            // Hand the line to the kernel now, so the pause that follows
            // separates it from the next one on the wire.
            const qint64 written = socket.write(cli.bytes);
            if (written != cli.bytes.size())
                reportLoss(socket.errorString());
            else
                socket.flush();
        } else {
            reportLoss(socket.errorString());
        }
        co_await pause(cli.pauseAfter);
    }
    allWritten = !lost;

    if (socket.isOpen())
        socket.readAll();
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState) {
        // Bytes still queued in the socket: let them go out before the close.
        const auto closed = co_await qCoro(&socket, &QAbstractSocket::disconnected, 5s);
        if (!closed)
            socket.abort();
    }
    co_return outcome;
}

} // namespace

QString PortRequest::textForm() const
{
    return QStringLiteral("{interfaceType: %1, gi: %2, switchportType: %3, vlan: %4}")
        .arg(interfaceType, gi, switchportType)
        .arg(vlan);
}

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

QList<CliLine> CiscoSmbSwitch::requestLines(const PortRequest &request)
{
    return {
        line(request.textForm() + u'\r', 0ms),
        line(request.interfaceType + QStringLiteral(" gi") + request.gi + QStringLiteral(" \r"), linePause),
        line(request.switchportType + QStringLiteral(" vlan") + QString::number(request.vlan) + QStringLiteral(" \r"),
             linePause),
    };
}

QList<CliLine> CiscoSmbSwitch::zoneLines(const QList<int> &rxIDs, int txCount, int vlan)
{
    QList<PortVlan> ports;
    for (int rxID : rxIDs)
        ports.append({rxID + txCount, vlan});
    return sceneLines(ports);
}

QList<CliLine> CiscoSmbSwitch::sceneLines(const QList<PortVlan> &ports)
{
    QList<CliLine> lines;
    for (const PortVlan &target : ports) {
        lines.append(line(QStringLiteral("interface gi%1\r").arg(target.port), linePause, true));
        lines.append(line(QStringLiteral("switchport access vlan %1\r").arg(target.vlan), 0ms, true));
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

QCoro::Task<SessionOutcome> CiscoSmbSwitch::connectScene(QList<PortVlan> ports)
{
    const SessionOutcome outcome = co_await runSession(sceneLines(ports));
    co_return outcome;
}

QCoro::Task<SessionOutcome> CiscoSmbSwitch::runSession(QList<CliLine> requestLines)
{
    // A line break in the login would turn into extra CLI commands.
    if (hasLineBreak(m_user) || hasLineBreak(m_password)) {
        diag::err(lcSwitch(),
                  QStringLiteral("switch session %1:%2: the switch login contains a line break; session not started")
                      .arg(m_host.toString())
                      .arg(m_port));
        co_return SessionOutcome{false, QStringLiteral("the switch login contains a line break")};
    }
    // The login lines carry the password: never echoed.
    QList<CliLine> lines{
        line(m_user + u'\r', linePause),
        line(m_password + u'\r', linePause),
        line(QStringLiteral("config\r"), linePause),
    };
    lines.append(requestLines);
    // Nothing of this object is touched after this point.
    const QString where = QStringLiteral("%1:%2").arg(m_host.toString()).arg(m_port);
    const SessionOutcome outcome = co_await transmit(m_host, m_port, std::move(lines), m_onConnected);
    qCDebug(lcSwitch).noquote() << QStringLiteral("session to %1 ended: %2")
                                       .arg(where,
                                            outcome.connected && outcome.error.isEmpty()
                                                ? QStringLiteral("every line written")
                                                : outcome.error);
    co_return outcome;
}
