#include "snmp_agent.h"

#include "sim_state.h"
#include "snmp/ber.h"

#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

constexpr qint64 kErrTooBig = 1;
constexpr qint64 kErrGenErr = 5;
// The largest UDP payload over IPv4.
constexpr qsizetype kMaxAnswerSize = 65507;

// The port number when oid is prefix.<port>, else 0.
int portIndex(const snmp::Oid &oid, const snmp::Oid &prefix)
{
    if (oid.size() != prefix.size() + 1 || !std::equal(prefix.begin(), prefix.end(), oid.begin()))
        return 0;
    const quint32 last = oid.constLast();
    return last > quint32(std::numeric_limits<int>::max()) ? 0 : int(last);
}

} // namespace

SnmpAgent::SnmpAgent(const SimState *state, QByteArray community, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_community(std::move(community))
    // Constants: parsing them cannot fail.
    , m_modelOid(snmp::parseOid(kModelOid).value_or(snmp::Oid{}))
    , m_portVlanOid(snmp::parseOid(kPortVlanOid).value_or(snmp::Oid{}))
    , m_linkStateOid(snmp::parseOid(kLinkStateOid).value_or(snmp::Oid{}))
{
    connect(&m_socket, &QUdpSocket::readyRead, this, &SnmpAgent::readDatagrams);
}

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
    const std::optional<snmp::Message> request = snmp::decodeMessage(datagram);
    if (!request || request->version != 1 || request->community != m_community)
        return std::nullopt;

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
        response.errorIndex = request->bindings.isEmpty() ? 0 : 1;
        return snmp::encodeMessage(response);
    default:
        return std::nullopt; // never answer an answer
    }

    for (snmp::VarBind &binding : response.bindings) {
        binding.value = snmp::Value::exception(snmp::ValueType::NoSuchInstance);
        if (binding.oid == m_modelOid) {
            binding.value = snmp::Value::fromOctets(m_state->model().toUtf8());
        } else if (const int port = portIndex(binding.oid, m_portVlanOid); m_state->hasPort(port)) {
            binding.value = snmp::Value::fromInteger(m_state->vlan(port));
        } else if (const int port = portIndex(binding.oid, m_linkStateOid); m_state->hasPort(port)) {
            binding.value = snmp::Value::fromInteger(m_state->linkState(port));
        }
    }

    QByteArray encoded = snmp::encodeMessage(response);
    if (encoded.size() > kMaxAnswerSize) {
        response.bindings.clear();
        response.errorStatus = kErrTooBig;
        encoded = snmp::encodeMessage(response);
    }
    return encoded;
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
        if (m_lossPercent > 0.0 && QRandomGenerator::global()->generateDouble() * 100.0 < m_lossPercent)
            continue;
        if (m_delayMs <= 0) {
            send(*reply, datagram.senderAddress(), quint16(datagram.senderPort()));
            continue;
        }
        if (m_pending >= kMaxPendingAnswers)
            continue;
        ++m_pending;
        QTimer::singleShot(m_delayMs, this, [this, bytes = *reply, to = datagram.senderAddress(),
                                             port = quint16(datagram.senderPort())] {
            --m_pending;
            send(bytes, to, port);
        });
    }
}

void SnmpAgent::send(const QByteArray &answer, const QHostAddress &to, quint16 port)
{
    m_socket.writeDatagram(answer, to, port);
}
