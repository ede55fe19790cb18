// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli_server.h"

#include "cli_interpreter.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// One connection: owns its interpreter, lives as a child of its socket and
// goes with it.
class CliConnection : public QObject
{
public:
    // The socket becomes the parent, so this object and its interpreter are deleted together with
    // the socket. The greeting is sent at once, before any input.
    CliConnection(QTcpSocket *socket, CliInterpreter *interpreter)
        : QObject(socket)
        , m_socket(socket)
        , m_interpreter(interpreter)
    {
        m_idle.setSingleShot(true);
        m_idle.setInterval(CliServer::kIdleTimeout);
        // After kIdleTimeout with no input, the socket is aborted and any unsent reply is dropped.
        QObject::connect(&m_idle, &QTimer::timeout, this, [this] { m_socket->abort(); });
        QObject::connect(socket, &QTcpSocket::readyRead, this, &CliConnection::readInput);
        m_idle.start();
        m_socket->write(m_interpreter->greeting());
    }

    // Bytes that came with the peer's close are still commands.
    void readInput()
    {
        // Any input restarts the idle timer, even after the session has finished.
        m_idle.start();
        // Everything is read first, so the socket's buffer is drained even when the session is
        // over and the bytes are ignored.
        const QByteArray bytes = m_socket->readAll();
        if (m_interpreter->finished())
            return;
        const QByteArray reply = m_interpreter->feed(bytes);
        // readInput is also called from the disconnected handler, when the socket can no longer be
        // written to. In that case the reply is dropped.
        if (m_socket->state() == QAbstractSocket::ConnectedState && !reply.isEmpty())
            m_socket->write(reply);
        // The refusal is logged to standard error once per connection, however many attempts fail.
        if (m_interpreter->loginRefused() && !m_reportedRefusal) {
            m_reportedRefusal = true;
            std::fprintf(stderr, "CLI login refused from %s\n", qPrintable(m_socket->peerAddress().toString()));
            std::fflush(stderr);
        }
        // A client that never reads its replies must not grow our buffer forever.
        if (m_interpreter->finished() || m_socket->bytesToWrite() > CliServer::kMaxPendingReply)
            m_socket->disconnectFromHost();
    }

private:
    // Not owned: the socket is this object's parent.
    QTcpSocket *m_socket;
    // Owned here, so the interpreter is destroyed with this connection.
    std::unique_ptr<CliInterpreter> m_interpreter;
    QTimer m_idle;
    bool m_reportedRefusal = false;
};

} // namespace

CliServer::CliServer(SimState *state, QByteArray user, QByteArray password, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_user(std::move(user))
    , m_password(std::move(password))
{
    // This caps only the queue of connections not yet accepted. Open sessions are limited by
    // m_sessions in acceptPending.
    m_server.setMaxPendingConnections(kMaxSessions);
    QObject::connect(&m_server, &QTcpServer::newConnection, this, &CliServer::acceptPending);
}

bool CliServer::listen(const QHostAddress &address, quint16 port, QString *error)
{
    if (m_server.listen(address, port))
        return true;
    if (error)
        *error = m_server.errorString();
    return false;
}

void CliServer::acceptPending()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // Reparented to the server, so sockets still open are deleted along with it.
        socket->setParent(this);
        // Over the limit, a connection gets one error line and is closed without being counted as
        // a session. If the close already left it unconnected, it is deleted here; otherwise it is
        // deleted when disconnected fires.
        if (m_sessions >= kMaxSessions) {
            socket->write("% Too many sessions\r\n");
            socket->disconnectFromHost();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            if (socket->state() == QAbstractSocket::UnconnectedState)
                socket->deleteLater();
            continue;
        }
        ++m_sessions;
        auto *connection = new CliConnection(socket, new CliInterpreter(m_state, m_user, m_password));
        // On disconnect, the interpreter first sees any last bytes; then the session count drops
        // and the socket, with its connection, is deleted later.
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket, connection] {
            connection->readInput();
            --m_sessions;
            socket->deleteLater();
        });
    }
}
