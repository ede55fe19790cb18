// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The read-back of some ports, and what the program learns of a switch's
// answers (how many objects a GET to it may carry).

#include "monitor/snmp_model.h"

#include "common/diagnostics.h"
#include "monitor/monitor_log.h"
#include "monitor/port_reads.h"
#include "monitor/request_lane.h"
#include "monitor/snmp/snmp_session.h"
#include "store/installation.h"
#include "store/settings_store.h"

#include <QPointer>
#include <QScopeGuard>

using namespace port_reads;

// Reads the VLAN and link state of the asked ports from the switch stored in the settings, and
// says what the switch's answers taught about batching. readPorts counts itself in
// m_readBacksRunning, maps ports to interface indexes, opens its own session and sends its GETs
// through the shared request lane with that switch's batching, letting settleVlans finish the
// VLANs. A complete reading of the switch in m_memory also updates the per-port lists, m_readBacks
// and the site state. switchKey, batchingFor, objectsAnswered and learn all go through m_memory,
// so only that switch's lessons are kept and said.
QCoro::Task<SnmpModel::PortReading> SnmpModel::readPorts(QList<int> ports)
{
    PortReading reading;
    // The model can be destroyed while this coroutine waits, so every step after a co_await first
    // checks self before touching members.
    QPointer<SnmpModel> self(this);
    ++m_readBacksRunning;
    // Runs on every exit, early co_returns included, so isReadingBack drops back; it checks self
    // because the model may be gone by then.
    const auto running = qScopeGuard([self] {
        if (self)
            --self->m_readBacksRunning;
    });
    co_await m_store->obtain();
    if (!self)
        co_return reading;
    // A missing setting gives an empty text, which parseAddress then refuses like any other bad
    // address.
    const QString address = m_store->readText(QStringLiteral("ip_mdf")).value_or(QString());
    const QString model = m_store->readText(QStringLiteral("model")).value_or(QString());
    const auto host = parseAddress(address);
    if (!host) {
        reading.error = notAnAddress(address);
        co_return reading;
    }
    // Port p uses entry p - 1; for example on a 28-port "-4X" model port 25 is interface 49.
    const QList<int> allIndexes = switch_objects::interfaceIndexes(model);
    QList<int> indexes;
    for (int port : ports) {
        // One port out of range ends the whole reading with no entries and nothing sent.
        if (port < 1 || port > allIndexes.size()) {
            reading.error = QStringLiteral("A %1 has no port %2").arg(model).arg(port);
            co_return reading;
        }
        indexes.append(allIndexes.at(port - 1));
    }
    // Nothing to read: ok with empty lists, no session opened and no change announced.
    if (ports.isEmpty()) {
        reading.ok = true;
        co_return reading;
    }
    // On failure openSession has already written why into reading.error.
    const std::unique_ptr<snmp::Session> session = openSession(*host, &reading.error);
    if (!session)
        co_return reading;

    // The poll's rules for a switch it knows, the first poll's otherwise.
    const QString key = switchKey(address, model);
    // The remembered object and absent ports only for the same address, SNMP port and model; any
    // other switch is asked as a first poll asks it, LLDP first.
    const VlanRules rules = m_memory.switchKey == key
        ? VlanRules{m_memory.object.value_or(VlanObject::Lldp), m_memory.absentPorts}
        : VlanRules{VlanObject::Lldp, {}};
    // Held here so the same lane serves every GET of this reading.
    const std::shared_ptr<RequestLane> lane = m_lane;
    // The VLANs and the link states in one GET.
    const batched_get::Reading both = co_await batched_get::read(
        session.get(), lane, vlanOids(rules.first, indexes) + linkOids(indexes), batchingFor(key));
    if (!self)
        co_return reading;
    // Called after each read so a lowered limit or one-at-a-time mode is said even when the
    // reading then fails.
    learn(key);
    if (!both.ok) {
        reading.error = failedRequest(address, both.answered, both.error);
        co_return reading;
    }
    // The values hold count VLAN answers, then count link answers, in asked order: for ports {3,
    // 7}, entries 0 and 1 are VLANs and entries 2 and 3 link states.
    const qsizetype count = ports.size();
    // Only the VLAN half goes to settleVlans, one value per port.
    batched_get::Reading first = both;
    first.values = both.values.mid(0, count);
    first.turns = both.turns.mid(0, count);
    // settleVlans is given the session, lane and batching as well, so the batching is learnt again
    // after it.
    const Vlans vlans = co_await settleVlans(session.get(), lane, ports, indexes, rules, first, batchingFor(key));
    if (!self)
        co_return reading;
    learn(key);
    if (!vlans.ok) {
        reading.error = failedRequest(address, vlans.answered, vlans.error);
        co_return reading;
    }
    // Each value keeps its turn so a poll under way can tell whether its own answer for the port
    // is older.
    QList<ReadBack> read;
    for (qsizetype i = 0; i < count; ++i) {
        // An unreadable state fails the reading; the entries appended for earlier ports stay, but
        // ok remains false.
        const std::optional<int> state = linkState(both.values.at(count + i));
        if (!state) {
            reading.error = notALinkState(address, both.values.at(count + i).value);
            co_return reading;
        }
        reading.vlans.append(vlans.texts.at(i));
        reading.linkStates.append(*state);
        reading.present.append(*state != switch_objects::kNotPresent);
        read.append(ReadBack{vlans.texts.at(i), vlans.turns.at(i), *state, both.turns.at(count + i)});
    }
    reading.ok = true;

    // Shown at once, and kept for a poll under way that read these ports
    // before the switch changed them. Lists of another switch stay as they are.
    if (m_memory.switchKey != key)
        co_return reading;
    // A list shorter than a port, such as after a failed poll, leaves that entry alone, while
    // m_readBacks still records the port.
    for (qsizetype i = 0; i < count; ++i) {
        const int port = ports.at(i);
        m_readBacks.insert(port, read.at(i));
        if (port <= m_portVlans.size()) {
            m_portVlans[port - 1] = read.at(i).vlan;
            m_portColors[port - 1] = colorForVlan(read.at(i).vlan, port);
        }
        if (port <= m_portLinkStates.size()) {
            m_portLinkStates[port - 1] = read.at(i).linkState;
            m_portPresent[port - 1] = read.at(i).linkState != switch_objects::kNotPresent;
        }
    }
    // Counts only from lists that a complete poll filled, never from the
    // empty or partial ones a failed poll left.
    if (m_listsComplete && m_portVlans.size() == m_portPresent.size())
        recount();
    // The site state gets the reading in asked order, whatever the lists held.
    m_site->portsRead(ports, reading.vlans, reading.linkStates, reading.present);
    emit changed();
    co_return reading;
}

// Address, the installation's SNMP port and model: a change of any one is another switch. learn
// takes the address back as the text before the first space.
QString SnmpModel::switchKey(const QString &address, const QString &model) const
{
    return QStringLiteral("%1:%2 %3").arg(address).arg(m_installation->snmpPort()).arg(model);
}

std::shared_ptr<batched_get::Batching> SnmpModel::batchingFor(const QString &key) const
{
    // An unknown key gets a fresh Batching, so one switch's limits never bind another. perGet is
    // set anew on every call, so a changed installation setting applies from the next reading.
    std::shared_ptr<batched_get::Batching> batching
        = m_memory.switchKey == key ? m_memory.batching : std::make_shared<batched_get::Batching>();
    batching->perGet = m_installation->snmpObjectsPerGet();
    return batching;
}

SnmpModel::ObjectsAnswered SnmpModel::objectsAnswered() const
{
    const batched_get::Batching &batching = *m_memory.batching;
    // Zero means the switch never fell silent, reported as both zero.
    if (batching.unanswered == 0)
        return {};
    return {batching.unanswered, batching.silenceCap};
}

void SnmpModel::learn(const QString &key)
{
    // Lessons about a switch other than the remembered one are dropped unsaid.
    if (m_memory.switchKey != key)
        return;
    const batched_get::Batching &batching = *m_memory.batching;
    const QString address = key.section(u' ', 0, 0);
    if (batching.oneAtATime && !m_memory.oneAtATimeSaid) {
        m_memory.oneAtATimeSaid = true;
        diag::err(lcMonitor(),
                  QStringLiteral("snmp: the switch at %1 refuses a GET of several objects (%2) but answers one "
                                 "alone: it is asked one object per GET from now on")
                      .arg(address, batching.refusal));
    }
    // silenceCapSaid starts at kMaxObjectsPerGet, so each new lowering is said once and a cap that
    // stays the same is not repeated.
    if (batching.silenceCap < m_memory.silenceCapSaid) {
        m_memory.silenceCapSaid = batching.silenceCap;
        diag::err(lcMonitor(),
                  QStringLiteral("snmp: the switch at %1 gives no answer to a GET of %2 objects but answers GETs of "
                                 "%3: it is asked at most %3 per GET from now on (set snmp-objects-per-get %3)")
                      .arg(address)
                      .arg(batching.unanswered)
                      .arg(batching.silenceCap));
    }
}
