// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Reading many objects of a switch in as few GETs as it takes: several
// objects per GET, one GET at a time (through the request lane), in the
// order given, as many per GET as the switch's answers allow:
// - a tooBig answer halves the objects per GET (down to one); the poll
//   climbs back toward the setting after complete polls;
// - a switch that refuses a GET of several objects but answers the first of
//   them alone is asked one object per GET from then on;
// - a GET of several objects left without any answer, by a switch that has
//   never answered a GET that large, is followed by its first object alone:
//   answered, the switch drops GETs of that many objects and is asked half
//   as many from then on; unanswered, the switch is silent and the reading
//   fails, costing one request's time-out more than before, once.

#include "monitor/request_lane.h"
#include "monitor/snmp/snmp_session.h"
#include "store/installation.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <algorithm>
#include <memory>

namespace batched_get {

// The most objects the program puts into one GET.
constexpr int kMaxObjectsPerGet = Installation::kMaxSnmpObjectsPerGet;

// What one switch's answers taught of the GETs it takes. Shared by every
// reading of that switch, which update it as the answers come.
struct Batching
{
    // The installation's setting.
    int perGet = 1;
    // Halved by tooBig answers; raised again by climb().
    int tooBigCap = kMaxObjectsPerGet;
    // It left a GET of `unanswered` objects without any answer and answered
    // GETs of `silenceCap`: kept for the run. 0 and kMaxObjectsPerGet when not.
    int unanswered = 0;
    int silenceCap = kMaxObjectsPerGet;
    // The most objects of a GET it has answered (any answer, refusals too).
    int largestAnswered = 0;
    // A lone object went unanswered and nothing was answered since: one
    // object per GET until something is, so a silent switch costs one
    // request's time-out per reading.
    bool silent = false;
    // It refused a GET of several objects and answered one alone.
    bool oneAtATime = false;
    // That refusal, for people.
    QString refusal;

    int limit() const
    {
        if (oneAtATime || silent)
            return 1;
        return qBound(1, std::min({perGet, tooBigCap, silenceCap}), kMaxObjectsPerGet);
    }
    // After a complete poll: twice as many objects as a tooBig left, up to
    // the setting.
    void climb() { tooBigCap = tooBigCap >= perGet ? kMaxObjectsPerGet : std::min(2 * tooBigCap, perGet); }
};

struct Reading
{
    bool ok = false;
    // One per object asked, in order; after a failure the ones read before it.
    QList<snmp::ObjectValue> values;
    // The lane turn of the GET that gave each value: a later turn read later.
    QList<quint64> turns;
    QString error; // why it failed
    bool answered = false; // the failure was an answer, not a silence
    int requests = 0; // GETs sent
};

// Never throws. The session must outlive the wait; the lane may be closed.
// `batching` is updated as the switch answers.
QCoro::Task<Reading> read(snmp::Session *session, std::shared_ptr<RequestLane> lane, QList<snmp::Oid> oids,
                          std::shared_ptr<Batching> batching);

} // namespace batched_get
