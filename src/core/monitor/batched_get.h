#pragma once

// Reading many objects of a switch in as few GETs as it takes: several
// objects per GET, one GET at a time (through the request lane), in the
// order given. A tooBig answer halves the objects per GET; a switch that
// refuses a GET of several objects but answers the first of them alone is
// asked one object per GET from then on.

#include "monitor/request_lane.h"
#include "monitor/snmp/snmp_session.h"
#include "store/installation.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>

namespace batched_get {

// The most objects the program puts into one GET.
constexpr int kMaxObjectsPerGet = Installation::kMaxSnmpObjectsPerGet;

// How many objects one GET to a switch carries.
struct Batching
{
    int perGet = 1;
    // It refused a GET of several objects and answered one alone.
    bool oneAtATime = false;
    // That refusal, for people.
    QString refusal;

    int limit() const { return oneAtATime ? 1 : qBound(1, perGet, kMaxObjectsPerGet); }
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
    Batching batching; // as the switch's answers left it
};

// Never throws. The session must outlive the wait; the lane may be closed.
QCoro::Task<Reading> read(snmp::Session *session, std::shared_ptr<RequestLane> lane, QList<snmp::Oid> oids,
                          Batching batching);

} // namespace batched_get
