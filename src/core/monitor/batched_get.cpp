// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "monitor/batched_get.h"

namespace batched_get {

namespace {

// One GET in its turn on the lane; what it taught goes into `batching`.
QCoro::Task<snmp::GetManyResult> exchange(snmp::Session *session, const std::shared_ptr<RequestLane> &lane,
                                          QList<snmp::Oid> oids, quint64 *turnNumber, int *requests,
                                          const std::shared_ptr<Batching> &batching)
{
    RequestLane::Turn turn = co_await lane->take();
    if (!turn) {
        snmp::GetManyResult closed;
        closed.error = QStringLiteral("the program is ending");
        co_return closed;
    }
    *turnNumber = turn.number();
    ++*requests;
    const int size = int(oids.size());
    snmp::GetManyResult answer = co_await session->getMany(std::move(oids));
    if (answer.answered) {
        batching->silent = false;
        batching->largestAnswered = std::max(batching->largestAnswered, size);
    }
    co_return answer;
}

} // namespace

QCoro::Task<Reading> read(snmp::Session *session, std::shared_ptr<RequestLane> lane, QList<snmp::Oid> oids,
                          std::shared_ptr<Batching> batching)
{
    Reading reading;
    reading.values.reserve(oids.size());
    reading.turns.reserve(oids.size());
    const auto fail = [&reading](const snmp::GetManyResult &answer) {
        reading.error = answer.error;
        reading.answered = answer.answered;
        return std::move(reading);
    };
    const auto take = [&reading](const snmp::GetManyResult &answer, quint64 turn) {
        for (const snmp::ObjectValue &value : answer.values) {
            reading.values.append(value);
            reading.turns.append(turn);
        }
    };
    // The first object of a GET that failed, alone: answered, it was the
    // number of objects the switch did not take.
    const auto alone = [&](qsizetype next, quint64 *turn) {
        return exchange(session, lane, oids.mid(next, 1), turn, &reading.requests, batching);
    };

    qsizetype next = 0;
    while (next < oids.size()) {
        const qsizetype size = qMin(qsizetype(batching->limit()), oids.size() - next);
        quint64 turn = 0;
        const snmp::GetManyResult answer
            = co_await exchange(session, lane, oids.mid(next, size), &turn, &reading.requests, batching);
        if (answer.ok) {
            take(answer, turn);
            next += size;
            continue;
        }
        if (answer.tooBig()) {
            if (size > 1) {
                batching->tooBigCap = int(size / 2);
                continue;
            }
            // Too big for one object: the halving was no cure, so it is not
            // kept for later readings.
            batching->tooBigCap = kMaxObjectsPerGet;
            co_return fail(answer);
        }
        if (size > 1 && answer.answered) {
            // Refused as a whole: is it the several objects it refuses, or
            // the objects themselves? The first one alone tells.
            quint64 singleTurn = 0;
            const snmp::GetManyResult single = co_await alone(next, &singleTurn);
            if (!single.ok)
                co_return fail(single);
            batching->oneAtATime = true;
            batching->refusal = answer.error;
            take(single, singleTurn);
            next += 1;
            continue;
        }
        if (size > 1 && !answer.answered && !batching->silent) {
            // No answer to several objects: too many for it, or no switch at
            // all? The first one alone tells. A switch that answered this
            // many before may have started dropping them, so the size it once
            // took is no proof; a switch known silent is not asked twice.
            quint64 singleTurn = 0;
            const snmp::GetManyResult single = co_await alone(next, &singleTurn);
            if (!single.answered)
                batching->silent = true;
            if (!single.ok)
                co_return fail(single);
            take(single, singleTurn);
            next += 1;
            if (size <= batching->largestAnswered) {
                // It took this many before: the same GET once more tells a
                // lost answer from a switch that now drops large GETs.
                const qsizetype again = qMin(size, oids.size() - next);
                quint64 againTurn = 0;
                const snmp::GetManyResult retry
                    = co_await exchange(session, lane, oids.mid(next, again), &againTurn, &reading.requests, batching);
                if (retry.ok) {
                    take(retry, againTurn);
                    next += again;
                    continue;
                }
                if (retry.answered)
                    co_return fail(retry);
            }
            batching->unanswered = int(size);
            batching->silenceCap = std::max(1, int(size / 2));
            continue;
        }
        if (size == 1 && !answer.answered)
            batching->silent = true;
        co_return fail(answer);
    }
    reading.ok = true;
    co_return reading;
}

} // namespace batched_get
