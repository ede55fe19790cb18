// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "monitor/port_reads.h"

#include "site/site_rules.h"

namespace port_reads {

namespace {

QList<snmp::Oid> prefixed(const QString &prefix, const QList<int> &indexes)
{
    // Constants with a number appended: parsing cannot fail.
    const snmp::Oid base = snmp::parseOid(prefix.chopped(1)).value_or(snmp::Oid{});
    QList<snmp::Oid> oids;
    oids.reserve(indexes.size());
    for (int index : indexes)
        oids.append(base + snmp::Oid{quint32(index)});
    return oids;
}

} // namespace

QString colorForVlan(const QString &vlan, int port)
{
    // Transmitter, and any kind not named here, falls through to orange.
    switch (site::portKind(vlan, port)) {
    case site::PortKind::Network:
        return QStringLiteral("black");
    case site::PortKind::Receiver:
        return QStringLiteral("blue");
    case site::PortKind::Transmitter:
        break;
    }
    return QStringLiteral("orange");
}

std::optional<int> parseDecimal(const QString &text)
{
    // Skips one leading minus; an empty text or a lone minus leaves nothing to read and gives
    // none.
    const qsizetype first = text.startsWith(u'-') ? 1 : 0;
    if (text.size() == first)
        return std::nullopt;
    // Only digits may follow, so blanks, a plus sign or a second minus give none.
    for (qsizetype i = first; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
    }
    bool ok = false;
    // Digits that do not fit an int, such as "99999999999", still fail here through ok.
    const int value = text.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

QList<snmp::Oid> vlanOids(VlanObject object, const QList<int> &indexes)
{
    return prefixed(switch_objects::vlanOidPrefix(object), indexes);
}

QList<snmp::Oid> linkOids(const QList<int> &indexes)
{
    return prefixed(switch_objects::kLinkStateOid, indexes);
}

std::optional<int> linkState(const snmp::ObjectValue &value)
{
    // An exception stands for an absent port whatever its text; otherwise the text must be
    // decimal.
    return value.exception ? std::optional<int>(switch_objects::kNotPresent) : parseDecimal(value.value);
}

QCoro::Task<Vlans> settleVlans(snmp::Session *session, std::shared_ptr<RequestLane> lane, QList<int> ports,
                               QList<int> indexes, VlanRules rules, batched_get::Reading first,
                               std::shared_ptr<batched_get::Batching> batching)
{
    Vlans vlans;
    QList<qsizetype> retry;
    // first.values is read by port position, so it must hold one value per port; each port starts
    // with that text and turn.
    for (qsizetype i = 0; i < ports.size(); ++i) {
        const snmp::ObjectValue &value = first.values.at(i);
        vlans.texts.append(value.value);
        vlans.turns.append(first.turns.at(i));
        vlans.gave.append(value.exception ? std::nullopt : std::optional<VlanObject>(rules.first));
        if (value.exception && !rules.absentPorts.contains(ports.at(i)))
            retry.append(i);
    }
    if (!retry.isEmpty()) {
        // The retry asks the other VLAN object, for the retried ports only, through the same lane
        // and batching.
        const VlanObject other = rules.first == VlanObject::Lldp ? VlanObject::QBridge : VlanObject::Lldp;
        QList<int> retryIndexes;
        for (qsizetype i : retry)
            retryIndexes.append(indexes.at(i));
        const batched_get::Reading second
            = co_await batched_get::read(session, std::move(lane), vlanOids(other, retryIndexes), std::move(batching));
        vlans.requests = second.requests;
        // On failure the first reading's texts stay in vlans, but ok stays false.
        if (!second.ok) {
            vlans.error = second.error;
            vlans.answered = second.answered;
            co_return vlans;
        }
        for (qsizetype j = 0; j < retry.size(); ++j) {
            // Neither object: the first answer's exception stands.
            if (second.values.at(j).exception)
                continue;
            // j counts retried ports; retry maps each back to its port position.
            const qsizetype i = retry.at(j);
            vlans.texts[i] = second.values.at(j).value;
            vlans.gave[i] = other;
            vlans.turns[i] = second.turns.at(j);
        }
    }
    // Ports that answered an exception from both objects still count as read.
    vlans.ok = true;
    co_return vlans;
}

} // namespace port_reads
