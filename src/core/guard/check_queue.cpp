// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "guard/check_queue.h"

#include <QElapsedTimer>

#include <algorithm>

namespace {

// The one key the suspects' shared rate is counted under.
constexpr QStringView kAllSuspects = u"*";

} // namespace

CheckQueue::CheckQueue(Limits limits, AttemptThrottle::Clock clock, QObject *parent)
    : QObject(parent)
    , m_limits(limits)
    , m_clock(clock ? std::move(clock) : AttemptThrottle::Clock(&AttemptThrottle::monotonicMs))
    , m_suspectRate(limits.suspects, m_clock)
{
    connect(&m_running, &QFutureWatcherBase::finished, this, &CheckQueue::finished);
}

CheckQueue::~CheckQueue()
{
    m_running.disconnect(this);
    if (m_runningPromise)
        answer(*m_runningPromise, {});
    for (auto &entries : m_waiting) {
        for (Entry &entry : entries)
            answer(*entry.promise, {});
    }
}

void CheckQueue::setClockForTesting(AttemptThrottle::Clock clock)
{
    m_clock = std::move(clock);
    m_suspectRate.setClockForTesting(m_clock);
}

void CheckQueue::answer(QPromise<Answer> &promise, Answer answer)
{
    promise.start();
    promise.addResult(answer);
    promise.finish();
}

bool CheckQueue::isSuspect(const QString &peer) const
{
    const auto it = m_wrongAt.constFind(peer);
    return it != m_wrongAt.cend() && m_clock() - *it < m_limits.suspicion.count();
}

QFuture<CheckQueue::Answer> CheckQueue::check(const QString &peer, Work work)
{
    auto promise = std::make_shared<QPromise<Answer>>();
    QFuture<Answer> future = promise->future();
    // A device has one check at a time as a clean one: the next from it,
    // while one waits or runs, counts as a suspect's, so that a fresh
    // address sending many at once does not fill the queue with clean ones.
    const bool suspect = isSuspect(peer) || m_waiting.contains(peer) || (m_runningPromise && m_runningPeer == peer);
    if (suspect) {
        if (const auto wait = m_suspectRate.tryAttempt(kAllSuspects.toString()); wait.count() > 0) {
            answer(*promise, {Answer::Verdict::Throttled, wait});
            return future;
        }
    }
    if (m_waitingCount >= m_limits.maxWaiting && (suspect || !pushOutSuspect())) {
        if (suspect)
            m_suspectRate.succeeded(kAllSuspects.toString()); // never checked: no share of the rate
        answer(*promise, {Answer::Verdict::Busy, {}});
        return future;
    }
    std::deque<Entry> &entries = m_waiting[peer];
    if (entries.empty())
        m_turns.push_back(peer);
    entries.push_back(Entry{std::move(work), std::move(promise), suspect});
    m_mostWaiting = std::max(m_mostWaiting, ++m_waitingCount);
    if (!m_runningPromise)
        startNext();
    return future;
}

// The suspect holding the most waiting checks gives up its newest.
bool CheckQueue::pushOutSuspect()
{
    QString victim;
    size_t most = 0;
    for (auto it = m_waiting.cbegin(); it != m_waiting.cend(); ++it) {
        if (it->size() > most && isSuspect(it.key())) {
            most = it->size();
            victim = it.key();
        }
    }
    if (most == 0)
        return false;
    std::deque<Entry> &entries = m_waiting[victim];
    answer(*entries.back().promise, {Answer::Verdict::Busy, {}});
    if (entries.back().counted)
        m_suspectRate.succeeded(kAllSuspects.toString()); // never checked
    entries.pop_back();
    --m_waitingCount;
    if (entries.empty()) {
        m_waiting.remove(victim);
        m_turns.erase(std::find(m_turns.begin(), m_turns.end(), victim));
    }
    return true;
}

void CheckQueue::startNext()
{
    if (m_turns.empty())
        return;
    // A clean address's check first; else whose turn it is.
    auto turn = std::find_if(m_turns.begin(), m_turns.end(), [this](const QString &p) { return !isSuspect(p); });
    if (turn == m_turns.end())
        turn = m_turns.begin();
    const QString peer = *turn;
    m_turns.erase(turn);
    std::deque<Entry> &entries = m_waiting[peer];
    Entry entry = std::move(entries.front());
    entries.pop_front();
    --m_waitingCount;
    if (entries.empty())
        m_waiting.remove(peer);
    else
        m_turns.push_back(peer);

    m_runningPeer = peer;
    m_runningPromise = std::move(entry.promise);
    m_runningCounted = entry.counted;
    ++m_started;
    m_running.setFuture(entry.work());
}

void CheckQueue::finished()
{
    const QFuture<bool> done = m_running.future();
    const bool right = done.resultCount() > 0 && done.result();
    if (right) {
        m_wrongAt.remove(m_runningPeer);
        if (m_runningCounted)
            m_suspectRate.succeeded(kAllSuspects.toString());
    } else {
        noteWrong(m_runningPeer);
    }
    const std::shared_ptr<QPromise<Answer>> promise = std::move(m_runningPromise);
    m_runningPromise.reset();
    m_runningPeer.clear();
    answer(*promise, {right ? Answer::Verdict::Right : Answer::Verdict::Wrong, {}});
    startNext();
}

void CheckQueue::noteWrong(const QString &peer)
{
    const qint64 now = m_clock();
    if (!m_wrongAt.contains(peer) && m_wrongAt.size() >= m_limits.maxSuspects) {
        // Full: forget whoever is no longer a suspect, else the one longest ago.
        m_wrongAt.removeIf(
            [&](const QHash<QString, qint64>::iterator &it) { return now - it.value() >= m_limits.suspicion.count(); });
        if (m_wrongAt.size() >= m_limits.maxSuspects) {
            const auto oldest = std::min_element(m_wrongAt.cbegin(), m_wrongAt.cend());
            m_wrongAt.erase(oldest);
        }
    }
    m_wrongAt.insert(peer, now);
}
