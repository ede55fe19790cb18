// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "snmp_agent.h"

#include "monitor/snmp/ber.h"
#include "sim_state.h"

#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

// SNMP error-status values placed in the response PDU: tooBig for an oversized answer, genErr for
// requests the agent refuses.
constexpr qint64 kErrTooBig = 1;
constexpr qint64 kErrGenErr = 5;

// The port number when oid is prefix.<port>, else 0.
int portIndex(const snmp::Oid &oid, const snmp::Oid &prefix)
{
    if (oid.size() != prefix.size() + 1 || !std::equal(prefix.begin(), prefix.end(), oid.begin()))
        return 0;
    // An arc above INT_MAX would turn negative when cast to int, so it also returns 0.
    const quint32 last = oid.constLast();
    return last > quint32(std::numeric_limits<int>::max()) ? 0 : int(last);
}

} // namespace

// The agent only reads through state, so the shared SimState must outlive it.
SnmpAgent::SnmpAgent(const SimState *state, QByteArray community, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_community(std::move(community))
    // Constants: parsing them cannot fail.
    , m_modelOid(snmp::parseOid(kModelOid).value_or(snmp::Oid{}))
    , m_portVlanOid(snmp::parseOid(kPortVlanOid).value_or(snmp::Oid{}))
    , m_linkStateOid(snmp::parseOid(kLinkStateOid).value_or(snmp::Oid{}))
    , m_dot1qPvidOid(snmp::parseOid(kDot1qPvidOid).value_or(snmp::Oid{}))
    , m_sysDescrOid(snmp::parseOid(kSysDescrOid).value_or(snmp::Oid{}))
{
    // Each readyRead drains every datagram that has arrived; nothing comes in before bind
    // succeeds.
    connect(&m_socket, &QUdpSocket::readyRead, this, &SnmpAgent::readDatagrams);
}

// error may be null; when it is given, it receives the socket's message on failure.
bool SnmpAgent::bind(const QHostAddress &address, quint16 port, QString *error)
{
    if (m_socket.bind(address, port))
        return true;
    if (error)
        *error = m_socket.errorString();
    return false;
}

std::optional<QByteArray> SnmpAgent::answer(const QByteArray &datagram) const
{
    // A version field of 1 is SNMPv2c. Other versions, a wrong community or an undecodable
    // datagram get no answer at all.
    const std::optional<snmp::Message> request = snmp::decodeMessage(datagram);
    if (!request || request->version != 1 || request->community != m_community)
        return std::nullopt;

    // Copying the request keeps its request id, community and bindings, so only the PDU type and
    // the error fields need to be set.
    snmp::Message response = *request;
    response.pdu = snmp::PduType::Response;
    response.errorStatus = 0;
    response.errorIndex = 0;

    switch (request->pdu) {
    case snmp::PduType::GetRequest:
        break;
    case snmp::PduType::GetNextRequest:
    case snmp::PduType::GetBulkRequest:
    case snmp::PduType::SetRequest:
        // Only GET is served; a clear error beats a manager timing out.
        response.errorStatus = kErrGenErr;
        // The error index counts bindings from 1 and points at the first one, or is 0 when the
        // request has none.
        response.errorIndex = request->bindings.isEmpty() ? 0 : 1;
        return snmp::encodeMessage(response);
    default:
        // Responses, traps and other PDU types get no reply.
        return std::nullopt; // never answer an answer
    }

    // Dropping is checked first: with dropGetsOver 3 and singleObjectGets both set, a four-object
    // GET gets no answer rather than genErr.
    if (m_variant.dropGetsOver > 0 && response.bindings.size() > m_variant.dropGetsOver)
        return std::nullopt;
    // The bindings go back as they were sent, with genErr and an error index of 0.
    if (m_variant.singleObjectGets && response.bindings.size() > 1) {
        response.errorStatus = kErrGenErr;
        return snmp::encodeMessage(response);
    }
    for (snmp::VarBind &binding : response.bindings)
        binding.value = valueOf(binding.oid);

    QByteArray encoded = snmp::encodeMessage(response);
    // With maxMessageSize 100 and a 130-byte answer, it becomes tooBig with no bindings, which is
    // small enough to send.
    if (encoded.size() > m_variant.maxMessageSize) {
        response.bindings.clear();
        response.errorStatus = kErrTooBig;
        encoded = snmp::encodeMessage(response);
    }
    return encoded;
}

snmp::Value SnmpAgent::valueOf(const snmp::Oid &oid) const
{
    using Variant = SnmpVariant;
    if (oid == m_modelOid) {
        switch (m_variant.entityName) {
        case Variant::EntityName::Model:
            return snmp::Value::fromOctets(m_state->model().toUtf8());
        case Variant::EntityName::Empty:
            return snmp::Value::fromOctets({});
        case Variant::EntityName::Absent:
            return snmp::Value::exception(snmp::ValueType::NoSuchObject);
        }
    }
    if (oid == m_sysDescrOid)
        return snmp::Value::fromOctets(m_state->model().toUtf8() + " Managed Switch");
    // Both turns on both flags; Lldp turns off qbridge, and QBridge turns off lldp.
    const bool lldp = m_variant.vlanObjects != Variant::VlanObjects::QBridge;
    const bool qbridge = m_variant.vlanObjects != Variant::VlanObjects::Lldp;
    if (lldp) {
        if (const int index = portIndex(oid, m_portVlanOid))
            return portValue(index, true);
    } else if (portIndex(oid, m_portVlanOid)) {
        return snmp::Value::exception(snmp::ValueType::NoSuchObject);
    }
    if (qbridge) {
        if (const int index = portIndex(oid, m_dot1qPvidOid))
            return portValue(index, true);
    } else if (portIndex(oid, m_dot1qPvidOid)) {
        return snmp::Value::exception(snmp::ValueType::NoSuchObject);
    }
    if (const int index = portIndex(oid, m_linkStateOid))
        return m_variant.ifMib ? portValue(index, false) : snmp::Value::exception(snmp::ValueType::NoSuchObject);
    // Any other OID, including a bare table prefix, gets noSuchInstance.
    return snmp::Value::exception(snmp::ValueType::NoSuchInstance);
}

// The VLAN or link state under an interface index (the same number as the
// LLDP port and the bridge port on these units).
snmp::Value SnmpAgent::portValue(int index, bool vlan) const
{
    constexpr int kNotPresent = 6;
    int port = index;
    // With uplinksAt49, index 30 reads VLAN 1 or notPresent, index 50 maps to port 26, and index
    // 53 maps to port 0, which hasPort rejects.
    if (m_variant.uplinksAt49) {
        if (index > 24 && index <= 48)
            return snmp::Value::fromInteger(vlan ? 1 : kNotPresent);
        if (index > 48 && index <= 52)
            port = index - 24;
        else if (index > 52)
            port = 0;
    }
    // Ports beyond portCount() get noSuchInstance; this check also keeps vlan() and linkState()
    // inside their lists.
    if (!m_state->hasPort(port))
        return snmp::Value::exception(snmp::ValueType::NoSuchInstance);
    return snmp::Value::fromInteger(vlan ? m_state->vlan(port) : m_state->linkState(port));
}

void SnmpAgent::readDatagrams()
{
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket.receiveDatagram();
        if (!datagram.isValid())
            break;
        // The answer is taken now, so a VLAN set a moment ago shows at once;
        // only its sending is delayed.
        const std::optional<QByteArray> reply = answer(datagram.data());
        if (!reply)
            continue;
        // Loss is applied after the answer is built: at 25, about one answer in four is dropped.
        if (m_lossPercent > 0.0 && QRandomGenerator::global()->generateDouble() * 100.0 < m_lossPercent)
            continue;
        if (m_delayMs <= 0) {
            send(*reply, datagram.senderAddress(), quint16(datagram.senderPort()));
            continue;
        }
        // At the cap, the request is dropped rather than answered early.
        if (m_pending >= kMaxPendingAnswers)
            continue;
        ++m_pending;
        // The lambda captures copies of the bytes and the address, and the timer is tied to this
        // agent, so it never outlives the agent.
        QTimer::singleShot(
            m_delayMs, this,
            [this, bytes = *reply, to = datagram.senderAddress(), port = quint16(datagram.senderPort())] {
                --m_pending;
                send(bytes, to, port);
            });
    }
}

void SnmpAgent::send(const QByteArray &answer, const QHostAddress &to, quint16 port)
{
    m_socket.writeDatagram(answer, to, port);
}
