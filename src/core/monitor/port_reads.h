// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// How the poll and the read-backs read a switch's ports: the objects they
// ask, the VLAN rules (the object the switch is known to answer, the other
// one for a port that answers an exception there) and what a link state
// means.

#include "monitor/batched_get.h"
#include "monitor/switch_objects.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

namespace port_reads {

using switch_objects::VlanObject;

// "black" (network), "orange" (transmitter) or "blue" (receiver).
QString colorForVlan(const QString &vlan, int port);
// The whole text must be a decimal integer (optional minus sign, no blanks)
// that fits an int.
std::optional<int> parseDecimal(const QString &text);

// What a poll has read so far, with the lane turn of each port's reads.
struct PortLists
{
    QStringList vlans;
    QStringList colors;
    QList<quint64> vlanTurns;
    QList<int> links;
    QList<bool> present;
    QList<quint64> linkTurns;
};

QList<snmp::Oid> vlanOids(VlanObject object, const QList<int> &indexes);
QList<snmp::Oid> linkOids(const QList<int> &indexes);
// A port the unit does not have answers an exception or notPresent; a text
// that is not a number gives none.
std::optional<int> linkState(const snmp::ObjectValue &value);

// Where a switch's port VLANs come from: the object it is known to answer
// (LLDP until it is known) and the ports known to be absent.
struct VlanRules
{
    VlanObject first = VlanObject::Lldp;
    QList<int> absentPorts;
};

struct Vlans
{
    bool ok = false;
    QString error;
    bool answered = false;
    QStringList texts;
    QList<std::optional<VlanObject>> gave; // which object gave each, none for an exception
    QList<quint64> turns;
    int requests = 0; // GETs sent for the other object
};

// The VLANs of `ports` (at `indexes`) from their first object's answers:
// an exception there, on a port not known to be absent, is asked of the
// other object. Touches nothing but its arguments.
QCoro::Task<Vlans> settleVlans(snmp::Session *session, std::shared_ptr<RequestLane> lane, QList<int> ports,
                               QList<int> indexes, VlanRules rules, batched_get::Reading first,
                               std::shared_ptr<batched_get::Batching> batching);

} // namespace port_reads
