// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "control/control_connection.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Bytes asked of the kernel per recv.
constexpr qint64 kReadChunk = 16 * 1024;
// Sent bytes are cut off the front of the buffer once this many pile up.
constexpr qsizetype kCompactAfter = 64 * 1024;

} // namespace

// The descriptor is made non-blocking so that every recv and send here returns EAGAIN instead of
// waiting. The peer address is read once; if getpeername fails, the address and port keep their
// defaults. Qt creates both notifiers enabled, so updateNotifiers at the end sets them to match
// the state: reading is on (empty input, under the read-ahead) and writing is off (nothing waits).
ControlConnection::ControlConnection(qintptr descriptor, QObject *parent)
    : QObject(parent)
    , m_fd(int(descriptor))
{
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(m_fd, reinterpret_cast<sockaddr *>(&address), &length) == 0) {
        m_peerAddress = QHostAddress(reinterpret_cast<const sockaddr *>(&address));
        if (address.ss_family == AF_INET)
            m_peerPort = ntohs(reinterpret_cast<const sockaddr_in *>(&address)->sin_port);
        else if (address.ss_family == AF_INET6)
            m_peerPort = ntohs(reinterpret_cast<const sockaddr_in6 *>(&address)->sin6_port);
    }
    m_readNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    m_writeNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &ControlConnection::onReadable);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &ControlConnection::sendPending);
    updateNotifiers();
}

ControlConnection::~ControlConnection()
{
    // A descriptor still open means finish never ran. The notifiers are disabled before the close
    // so that nothing keeps watching a descriptor number the kernel may hand out again.
    if (m_fd >= 0) {
        m_readNotifier->setEnabled(false);
        m_writeNotifier->setEnabled(false);
        ::close(m_fd);
    }
}

void ControlConnection::setReading(bool on)
{
    m_reading = on;
    updateNotifiers();
}

void ControlConnection::setReadAhead(qint64 bytes)
{
    m_readAhead = bytes;
    updateNotifiers();
}

QByteArray ControlConnection::takeInput()
{
    // std::exchange leaves m_input empty. updateNotifiers can then turn reading back on, because
    // the held input has dropped under the read-ahead.
    QByteArray taken = std::exchange(m_input, {});
    updateNotifiers();
    return taken;
}

void ControlConnection::write(const QByteArray &bytes)
{
    if (m_fd < 0 || m_closing || bytes.isEmpty())
        return;
    // The stall clock starts only when output goes from none to some, and sendPending restarts it
    // whenever the kernel takes bytes. A write onto output that is already waiting therefore does
    // not hide a stall.
    if (pendingOutput() == 0)
        m_outputWaiting.start();
    m_output.append(bytes);
    updateNotifiers();
}

qint64 ControlConnection::msOutputStalled() const
{
    // For example, output that has waited 3000 ms since the kernel last took a byte gives 3000. An
    // empty queue gives 0, whatever the timer holds.
    return pendingOutput() > 0 && m_outputWaiting.isValid() ? m_outputWaiting.elapsed() : 0;
}

void ControlConnection::close(int lingerMs)
{
    if (m_fd < 0 || m_closing)
        return;
    m_closing = true;
    m_input.clear();
    // With no linger there is one send attempt and then the descriptor closes, so what the kernel
    // does not take at once is lost. Otherwise the timer's abort bounds the wait for the output
    // and the peer's FIN.
    if (lingerMs <= 0) {
        sendPending();
        finish();
        return;
    }
    m_linger = new QTimer(this);
    m_linger->setSingleShot(true);
    connect(m_linger, &QTimer::timeout, this, &ControlConnection::abort);
    m_linger->start(lingerMs);
    // This may already shut the sending side and, if the input had ended, finish at once.
    sendPending();
}

void ControlConnection::abort()
{
    finish();
}

void ControlConnection::onReadable()
{
    if (m_fd < 0)
        return;
    // While closing, reading goes on whatever m_reading says, and the bytes are thrown away.
    // Unread data at close would make the kernel reset the connection.
    if (m_closing) {
        // Read away and drop what still comes, up to the peer's FIN.
        char scratch[4096];
        for (;;) {
            const ssize_t got = ::recv(m_fd, scratch, sizeof scratch, 0);
            if (got > 0)
                continue;
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            // The peer's FIN: done once the output is out. An error: nothing more can go.
            m_inputEnded = true;
            // After the FIN with output still waiting, only the write notifier stays on.
            // sendPending then finishes once the output is out, because m_inputEnded is set.
            if (got < 0 || m_sendingShut || pendingOutput() == 0)
                finish();
            else
                updateNotifiers();
            return;
        }
    }
    // Each pass grows m_input by up to one chunk and trims it back to what recv gave. For example,
    // with a read-ahead of 16384 and 10000 bytes held, 6384 bytes are asked for. A recv of 0 is
    // the FIN and ends the loop. readyRead is emitted even when nothing new came.
    while (!m_inputEnded && m_input.size() < m_readAhead) {
        const qsizetype held = m_input.size();
        const qint64 want = std::min(kReadChunk, m_readAhead - held);
        m_input.resize(held + want);
        const ssize_t got = ::recv(m_fd, m_input.data() + held, size_t(want), 0);
        m_input.resize(held + std::max<ssize_t>(got, 0));
        if (got > 0)
            continue;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (got < 0) {
            // Reset, or found gone by the keep-alive probes: nothing can reach it.
            finish();
            return;
        }
        m_inputEnded = true;
    }
    updateNotifiers();
    Q_EMIT readyRead();
}

void ControlConnection::sendPending()
{
    if (m_fd < 0)
        return;
    // took records that the kernel accepted at least one byte, so the stall clock is restarted and
    // outputTaken is emitted only on real progress.
    bool took = false;
    while (pendingOutput() > 0) {
        const ssize_t sent = ::send(m_fd, m_output.constData() + m_outputStart, size_t(pendingOutput()), MSG_NOSIGNAL);
        if (sent > 0) {
            m_outputStart += sent;
            took = true;
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        finish();
        return;
    }
    if (took)
        m_outputWaiting.start();
    // Sent bytes are cut off only when they are at least kCompactAfter and half the buffer, which
    // keeps the copying amortised. For example, 70000 sent of 120000 are cut off; 70000 sent of
    // 200000 are not.
    if (m_outputStart == m_output.size()) {
        m_output.clear();
        m_outputStart = 0;
    } else if (m_outputStart >= kCompactAfter && m_outputStart * 2 >= m_output.size()) {
        m_output.remove(0, m_outputStart);
        m_outputStart = 0;
    }
    // The write side is shut once, after the last byte. If the FIN has already come, nothing is
    // left to wait for.
    if (m_closing && pendingOutput() == 0 && !m_sendingShut) {
        ::shutdown(m_fd, SHUT_WR);
        m_sendingShut = true;
        if (m_inputEnded) {
            finish();
            return;
        }
    }
    updateNotifiers();
    if (took)
        Q_EMIT outputTaken();
}

void ControlConnection::updateNotifiers()
{
    if (m_fd < 0)
        return;
    // While closing, reading continues until the FIN so it can be read away. Otherwise it needs
    // reading on, no end of input and room under the read-ahead.
    const bool read = m_closing ? !m_inputEnded : m_reading && !m_inputEnded && m_input.size() < m_readAhead;
    if (m_readNotifier->isEnabled() != read)
        m_readNotifier->setEnabled(read);
    const bool write = pendingOutput() > 0 && !m_sendingShut;
    if (m_writeNotifier->isEnabled() != write)
        m_writeNotifier->setEnabled(write);
}

// Setting m_fd to -1 makes every later call return early, so closed is emitted only once.
// m_inputEnded is also set, so inputEnded reports true after an error.
void ControlConnection::finish()
{
    if (m_fd < 0)
        return;
    // The notifiers may be the ones whose signal is being handled: they go later.
    m_readNotifier->setEnabled(false);
    m_writeNotifier->setEnabled(false);
    m_readNotifier->deleteLater();
    m_writeNotifier->deleteLater();
    ::close(m_fd);
    m_fd = -1;
    m_inputEnded = true;
    if (m_linger)
        m_linger->stop();
    Q_EMIT closed();
}
