// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Where the checks of one secret (the web PIN, the control token) wait for
// the one thread that hashes them. A check costs a key derivation, so a flood
// of guesses from many addresses could otherwise keep the right secret
// waiting for as long as the flood lasts, and hold unbounded memory.
//
// The rules, simple on purpose:
// - At most maxWaiting checks wait, all addresses together; past that a
//   newcomer is refused at once ("busy"), unless it comes from a clean
//   address (below) and a suspect one has a check waiting: then the suspect's
//   newest check is refused instead and the newcomer takes its place.
// - An address is a suspect for `suspicion` after a wrong answer, clean
//   otherwise. The next check to run is the oldest of a clean address if
//   there is one, else the addresses' checks are taken in turn (round robin),
//   so a device that has not guessed wrong waits for the check running now
//   and little else, however many addresses flood.
// - A check from an address that has one waiting or running counts as a
//   suspect's too: an address has one clean check at a time.
// - Suspects share a rate beside the per-address one (attempt_throttle):
//   `suspects` checks in its window, all suspect addresses together. Clean
//   addresses bypass it (an attacker gets one such check per address per
//   `suspicion`), so it cannot be used to lock the staff out.
// What is left: a flood from many fresh addresses fills the queue with clean
// checks until each of them has had its one, and a right secret meanwhile
// is told to try again in a moment; once every `suspicion` per address.
//
// Everything here runs on the caller's (the event loop's) thread; a check is
// started only when the one before it has finished, so the worker thread's
// own queue never holds more than one.

#include "guard/attempt_throttle.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QHash>
#include <QObject>
#include <QPromise>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>

struct CheckLimits
{
    int maxWaiting = 16;
    AttemptLimits suspects{30, std::chrono::minutes(1)};
    std::chrono::milliseconds suspicion = std::chrono::minutes(15);
    int maxSuspects = 4096; // addresses remembered; the oldest is forgotten past this
};

class CheckQueue : public QObject
{
    Q_OBJECT
public:
    using Limits = CheckLimits;
    struct Answer
    {
        enum class Verdict { Right, Wrong, Busy, Throttled };
        Verdict verdict = Verdict::Busy;
        std::chrono::milliseconds wait{0}; // Throttled: until a suspect's check may run again
    };
    // Starts the check on the worker thread; true when the secret was right.
    using Work = std::function<QFuture<bool>()>;

    explicit CheckQueue(Limits limits = {}, AttemptThrottle::Clock clock = {}, QObject *parent = nullptr);
    // Checks still waiting are answered Busy.
    ~CheckQueue() override;

    // The answer once the check has run, or at once when it is refused.
    QFuture<Answer> check(const QString &peer, Work work);

    int waiting() const { return m_waitingCount; }
    bool isChecking() const { return m_runningPromise != nullptr; }
    bool isSuspect(const QString &peer) const;
    // Tests: checks begun so far, and the most that ever waited at once.
    int startedCount() const { return m_started; }
    int mostWaiting() const { return m_mostWaiting; }
    void setClockForTesting(AttemptThrottle::Clock clock);

private:
    struct Entry
    {
        Work work;
        std::shared_ptr<QPromise<Answer>> promise;
        bool counted = false; // in the suspects' rate
    };
    static void answer(QPromise<Answer> &promise, Answer answer);
    bool pushOutSuspect();
    void startNext();
    void finished();
    void noteWrong(const QString &peer);

    Limits m_limits;
    AttemptThrottle::Clock m_clock;
    AttemptThrottle m_suspectRate;
    QHash<QString, std::deque<Entry>> m_waiting; // peer -> its checks, oldest first
    std::deque<QString> m_turns; // peers with checks waiting, next turn first
    int m_waitingCount = 0;
    QHash<QString, qint64> m_wrongAt; // suspect peer -> time of its last wrong answer
    QFutureWatcher<bool> m_running;
    QString m_runningPeer;
    std::shared_ptr<QPromise<Answer>> m_runningPromise;
    bool m_runningCounted = false;
    int m_started = 0;
    int m_mostWaiting = 0;
};
