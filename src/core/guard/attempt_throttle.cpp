// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "guard/attempt_throttle.h"

#include <QElapsedTimer>

#include <algorithm>

// An empty clock falls back to monotonicMs, so throttles built without one share one process-wide
// timer.
AttemptThrottle::AttemptThrottle(Limits limits, Clock clock)
    : m_limits(limits)
    , m_clock(clock ? std::move(clock) : Clock(&AttemptThrottle::monotonicMs))
{ }

std::chrono::milliseconds AttemptThrottle::tryAttempt(const QString &peer)
{
    const qint64 now = m_clock();
    forgetExpired(now);
    // operator[] adds an empty list for a first-seen peer; a later sweep removes it if nothing
    // stays counted.
    std::deque<qint64> &tries = m_tries[peer];
    const qint64 window = m_limits.window.count();
    // A try at exactly now - window has aged out; only times after it count.
    while (!tries.empty() && tries.front() <= now - window)
        tries.pop_front();
    if (int(tries.size()) >= m_limits.maxTries)
        return std::chrono::milliseconds(std::max<qint64>(1, tries.front() + window - now));
    tries.push_back(now);
    return std::chrono::milliseconds(0);
}

std::chrono::milliseconds AttemptThrottle::waitBefore(const QString &peer) const
{
    const auto it = m_tries.constFind(peer);
    if (it == m_tries.cend())
        return std::chrono::milliseconds(0);
    const qint64 now = m_clock();
    const qint64 window = m_limits.window.count();
    const auto counting = std::count_if(it->cbegin(), it->cend(), [&](qint64 t) { return t > now - window; });
    if (counting < m_limits.maxTries)
        return std::chrono::milliseconds(0);
    // A try is let through once all but maxTries - 1 of them have aged out.
    const qint64 blocking = (*it)[it->size() - size_t(m_limits.maxTries)];
    // With times 10, 20, 30, 40, 50, maxTries 5, window 100 and now 60, blocking is 10 and the
    // wait 50 ms.
    return std::chrono::milliseconds(std::max<qint64>(1, blocking + window - now));
}

void AttemptThrottle::succeeded(const QString &peer)
{
    const auto it = m_tries.find(peer);
    if (it == m_tries.end() || it->empty())
        return;
    // Drops the newest time, the one tryAttempt added last for this peer.
    it->pop_back();
    if (it->empty())
        m_tries.remove(peer);
}

qint64 AttemptThrottle::waitSeconds(std::chrono::milliseconds wait)
{
    // Rounds up: 1001 ms is 2 s, and 0 ms still says 1.
    return std::max<qint64>(1, (wait.count() + 999) / 1000);
}

QString AttemptThrottle::peerKey(const QHostAddress &address)
{
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped)
        return QHostAddress(v4).toString();
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return address.toString();
    Q_IPV6ADDR bytes = address.toIPv6Address();
    // Clears the low 64 bits, so every address in one /64 gives the same key.
    std::fill(bytes.c + 8, bytes.c + 16, quint8(0));
    return QHostAddress(bytes).toString() + QStringLiteral("/64");
}

// Every address that tried once keeps an entry only while its tries count:
// a sweep once a window keeps the table to the addresses of the last minute.
void AttemptThrottle::forgetExpired(qint64 now)
{
    const qint64 window = m_limits.window.count();
    // m_lastSweep starts at 0, so the first sweep runs once the clock reaches one window.
    if (now - m_lastSweep < window)
        return;
    m_lastSweep = now;
    m_tries.removeIf([&](QHash<QString, std::deque<qint64>>::iterator it) {
        while (!it->empty() && it->front() <= now - window)
            it->pop_front();
        return it->empty();
    });
}

qint64 AttemptThrottle::monotonicMs()
{
    // Started on the first call and shared by every caller, so times are milliseconds since that
    // call.
    static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}
