// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The SNMP v2c agent of the simulated switch: GET of the model text
// (entPhysicalName and sysDescr.0), the port VLANs (lldpXdot1LocPortVlanId,
// dot1qPvid or both) and the link states; noSuchInstance for anything else;
// no answer at all for a wrong community or an undecodable datagram.

#include "monitor/switch_objects.h"
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>

#include "monitor/snmp/ber.h"
#include "sim_options.h"

#include <optional>

class SimState;

class SnmpAgent : public QObject
{
    Q_OBJECT
public:
    // The objects the controller reads; the port-indexed ones without the
    // trailing dot, as the agent matches whole arcs.
    static inline const QString kModelOid = switch_objects::kModelOid;
    static inline const QString kPortVlanOid = switch_objects::kLldpVlanOid.chopped(1);
    static inline const QString kLinkStateOid = switch_objects::kLinkStateOid.chopped(1);
    static inline const QString kDot1qPvidOid = switch_objects::kDot1qPvidOid.chopped(1);
    static inline const QString kSysDescrOid = switch_objects::kSysDescrOid;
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
