// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The CLI service: a TCP listener with one CliInterpreter per connection.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

#include <chrono>

class SimState;

class CliServer : public QObject
{
    Q_OBJECT
public:
    // Bounds that keep a misbehaving client from exhausting the simulator.
    static constexpr int kMaxSessions = 16;
    static constexpr qint64 kMaxPendingReply = 1 << 20;
    static constexpr std::chrono::minutes kIdleTimeout{10};

    CliServer(SimState *state, QByteArray user, QByteArray password, QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port, QString *error);
    quint16 port() const { return m_server.serverPort(); }

private:
    void acceptPending();

    QTcpServer m_server;
    SimState *m_state;
    QByteArray m_user;
    QByteArray m_password;
    int m_sessions = 0;
};
