// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// One control client's TCP connection, on its own descriptor.
//
// QTcpSocket does not fit a server whose clients half-close: the moment it
// reads the peer's FIN it closes the descriptor and drops what it had still
// to write, so `printf 'STATUS\r\n' | nc -q 2 …` got no reply while its
// commands ran. It also reads ahead however much output waits. Here the FIN
// only ends the input (the replies still go out), input is read only while
// the server asks for it, and the server can see how much output waits and
// for how long the peer has taken none of it.

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

class QSocketNotifier;
class QTimer;

class ControlConnection : public QObject
{
    Q_OBJECT
public:
    // Takes over a connected TCP descriptor (made non-blocking here); it is
    // closed by close(), abort() or the destructor.
    explicit ControlConnection(qintptr descriptor, QObject *parent = nullptr);
    ~ControlConnection() override;

    qintptr descriptor() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    QHostAddress peerAddress() const { return m_peerAddress; }
    quint16 peerPort() const { return m_peerPort; }

    // Input is taken from the kernel while reading is on and less than the
    // read-ahead is held here; the rest waits in TCP's window.
    void setReading(bool on);
    void setReadAhead(qint64 bytes);
    bool hasInput() const { return !m_input.isEmpty(); }
    QByteArray takeInput();
    // The peer has half-closed (or gone): what was read is all there is.
    bool inputEnded() const { return m_inputEnded; }

    // Kept here until the kernel takes it.
    void write(const QByteArray &bytes);
    qint64 pendingOutput() const { return m_output.size() - m_outputStart; }
    // How long output has waited without the kernel taking a byte; 0 while
    // none waits.
    qint64 msOutputStalled() const;

    // Ends the connection gracefully: no more input for the program. Once
    // the output is out, the sending side is shut down and what the peer
    // still sends is read away (closing with unread input would reset the
    // connection, and the peer could lose the last lines); the descriptor is
    // closed at the peer's FIN, or after lingerMs whatever is left. With 0,
    // what the kernel takes at once is all that is sent.
    void close(int lingerMs);
    // At once, whatever waits.
    void abort();

Q_SIGNALS:
    void readyRead(); // input came, or the input ended
    void outputTaken(); // the kernel took some of the output
    void closed(); // the descriptor is closed (emitted once)

private:
    void onReadable();
    void sendPending();
    void updateNotifiers();
    void finish();

    int m_fd = -1;
    QHostAddress m_peerAddress;
    quint16 m_peerPort = 0;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;

    QByteArray m_input;
    qint64 m_readAhead = 16 * 1024;
    bool m_reading = true;
    bool m_inputEnded = false;

    QByteArray m_output;
    qsizetype m_outputStart = 0; // sent up to here
    QElapsedTimer m_outputWaiting; // since output began to wait, or the kernel last took some

    bool m_closing = false;
    bool m_sendingShut = false;
    QTimer *m_linger = nullptr;
};

// A listener that hands over each accepted descriptor instead of making a
// QTcpSocket of it.
class ControlListener : public QTcpServer
{
    Q_OBJECT
public:
    using QTcpServer::QTcpServer;

Q_SIGNALS:
    void accepted(qintptr descriptor);

protected:
    void incomingConnection(qintptr descriptor) override { Q_EMIT accepted(descriptor); }
};
