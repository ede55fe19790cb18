// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Counts the tries at a secret (a control token, a PIN) per peer address
// and refuses more than a few a minute from one address, so a guesser gets
// a handful of guesses a minute however many connections it opens, and a
// refused try costs no hash.
//
// The window slides: at most maxTries tries in any `window` from one
// address. A try is counted when it is let through, before its answer is
// known (checks run on a worker thread, and a flood of tries sent at once
// must not all slip in before the first is refused); a right one is then
// given back with succeeded().
//
//   if (const auto wait = throttle.tryAttempt(peer); wait > 0ms) refuse(wait);
//   else if (check()) throttle.succeeded(peer);

#include <QHash>
#include <QHostAddress>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>

struct AttemptLimits
{
    int maxTries = 5;
    std::chrono::milliseconds window = std::chrono::minutes(1);
};

class AttemptThrottle
{
public:
    using Limits = AttemptLimits;
    // Milliseconds from any fixed point, never going back.
    using Clock = std::function<qint64()>;
    // The clock every guard counts by unless a test gives its own.
    static qint64 monotonicMs();

    explicit AttemptThrottle(Limits limits = {}, Clock clock = {});

    // Zero when a try from `peer` may be checked now (it is counted); else
    // how long until one may, and nothing is counted.
    std::chrono::milliseconds tryAttempt(const QString &peer);
    // The last try let through for `peer` was right: it does not count.
    void succeeded(const QString &peer);
    // What tryAttempt would answer now, counting nothing.
    std::chrono::milliseconds waitBefore(const QString &peer) const;

    // The wait in whole seconds, as people are told it: never 0.
    static qint64 waitSeconds(std::chrono::milliseconds wait);
    // The key a peer is counted by: an IPv4 address (also one mapped into
    // IPv6) as it is; an IPv6 address by its /64, since one host commonly
    // has a whole /64 to pick addresses from.
    static QString peerKey(const QHostAddress &address);

    void setClockForTesting(Clock clock) { m_clock = std::move(clock); }
    Limits limits() const { return m_limits; }

private:
    void forgetExpired(qint64 now);

    Limits m_limits;
    Clock m_clock;
    QHash<QString, std::deque<qint64>> m_tries; // peer -> times of its counted tries, oldest first
    qint64 m_lastSweep = 0;
};
