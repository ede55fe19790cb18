#pragma once

// The SNMP v2c agent of the simulated switch: GET of the model text
// (entPhysicalName and sysDescr.0), the port VLANs (lldpXdot1LocPortVlanId,
// dot1qPvid or both) and the link states; noSuchInstance for anything else;
// no answer at all for a wrong community or an undecodable datagram.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>

#include "sim_options.h"
#include "snmp/ber.h"

#include <optional>

class SimState;

class SnmpAgent : public QObject
{
    Q_OBJECT
public:
    static inline const QString kModelOid = QStringLiteral("1.3.6.1.2.1.47.1.1.1.1.7.67109120");
    static inline const QString kPortVlanOid = QStringLiteral("1.0.8802.1.1.2.1.5.32962.1.2.1.1.1");
    static inline const QString kLinkStateOid = QStringLiteral("1.3.6.1.2.1.2.2.1.8");
    static inline const QString kDot1qPvidOid = QStringLiteral("1.3.6.1.2.1.17.7.1.4.5.1.1");
    static inline const QString kSysDescrOid = QStringLiteral("1.3.6.1.2.1.1.1.0");
    // Delayed answers waiting at once; beyond this, requests are dropped.
    static constexpr int kMaxPendingAnswers = 4096;

    SnmpAgent(const SimState *state, QByteArray community, QObject *parent = nullptr);

    void setDelayMs(int delayMs) { m_delayMs = delayMs; }
    void setLossPercent(double percent) { m_lossPercent = percent; }
    void setVariant(const SnmpVariant &variant) { m_variant = variant; }

    bool bind(const QHostAddress &address, quint16 port, QString *error);
    quint16 port() const { return m_socket.localPort(); }

    // The encoded answer to one request datagram, or nothing when it gets none.
    std::optional<QByteArray> answer(const QByteArray &datagram) const;

private:
    void readDatagrams();
    void send(const QByteArray &answer, const QHostAddress &to, quint16 port);
    snmp::Value valueOf(const snmp::Oid &oid) const;
    snmp::Value portValue(int index, bool vlan) const;

    const SimState *m_state;
    QByteArray m_community;
    snmp::Oid m_modelOid;
    snmp::Oid m_portVlanOid;
    snmp::Oid m_linkStateOid;
    snmp::Oid m_dot1qPvidOid;
    snmp::Oid m_sysDescrOid;
    SnmpVariant m_variant;
    QUdpSocket m_socket;
    int m_delayMs = 0;
    double m_lossPercent = 0.0;
    int m_pending = 0;
};
