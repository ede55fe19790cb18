#include "monitor/batched_get.h"

namespace batched_get {

namespace {

// One GET in its turn on the lane.
QCoro::Task<snmp::GetManyResult> exchange(snmp::Session *session, const std::shared_ptr<RequestLane> &lane,
                                          QList<snmp::Oid> oids, quint64 *turnNumber, int *requests)
{
    RequestLane::Turn turn = co_await lane->take();
    if (!turn) {
        snmp::GetManyResult closed;
        closed.error = QStringLiteral("the program is ending");
        co_return closed;
    }
    *turnNumber = turn.number();
    ++*requests;
    co_return co_await session->getMany(std::move(oids));
}

} // namespace

QCoro::Task<Reading> read(snmp::Session *session, std::shared_ptr<RequestLane> lane, QList<snmp::Oid> oids,
                          Batching batching)
{
    Reading reading;
    reading.values.reserve(oids.size());
    reading.turns.reserve(oids.size());
    const auto fail = [&reading, &batching](const snmp::GetManyResult &answer) {
        reading.error = answer.error;
        reading.answered = answer.answered;
        reading.batching = batching;
        return std::move(reading);
    };
    const auto take = [&reading](const snmp::GetManyResult &answer, quint64 turn) {
        for (const snmp::ObjectValue &value : answer.values) {
            reading.values.append(value);
            reading.turns.append(turn);
        }
    };

    qsizetype next = 0;
    while (next < oids.size()) {
        const qsizetype size = qMin(qsizetype(batching.limit()), oids.size() - next);
        quint64 turn = 0;
        const snmp::GetManyResult answer
            = co_await exchange(session, lane, oids.mid(next, size), &turn, &reading.requests);
        if (answer.ok) {
            take(answer, turn);
            next += size;
            continue;
        }
        if (size > 1 && answer.tooBig()) {
            batching.perGet = int(size / 2);
            continue;
        }
        if (size > 1 && answer.answered) {
            // Refused as a whole: is it the several objects it refuses, or
            // the objects themselves? The first one alone tells.
            quint64 singleTurn = 0;
            const snmp::GetManyResult single
                = co_await exchange(session, lane, oids.mid(next, 1), &singleTurn, &reading.requests);
            if (!single.ok)
                co_return fail(single);
            batching.oneAtATime = true;
            batching.refusal = answer.error;
            take(single, singleTurn);
            next += 1;
            continue;
        }
        co_return fail(answer);
    }
    reading.ok = true;
    reading.batching = batching;
    co_return reading;
}

} // namespace batched_get
