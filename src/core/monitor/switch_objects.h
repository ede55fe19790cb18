// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The SNMP objects the program reads from a switch, and where a front-panel
// port's objects sit on the models the program knows.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace snmp {
class Session;
}

namespace switch_objects {

// entPhysicalName of the base unit; sysDescr.0, which begins with the model
// on every unit of the three families, for switches without ENTITY-MIB.
inline const QString kModelOid = QStringLiteral("1.3.6.1.2.1.47.1.1.1.1.7.67109120");
inline const QString kSysDescrOid = QStringLiteral("1.3.6.1.2.1.1.1.0");
// Port-indexed objects; the index is appended.
inline const QString kLldpVlanOid = QStringLiteral("1.0.8802.1.1.2.1.5.32962.1.2.1.1.1.");
inline const QString kDot1qPvidOid = QStringLiteral("1.3.6.1.2.1.17.7.1.4.5.1.1.");
inline const QString kLinkStateOid = QStringLiteral("1.3.6.1.2.1.2.2.1.8.");

// ifOperStatus notPresent: the port's hardware is missing.
constexpr int kNotPresent = 6;

// The object that gives a port's VLAN.
enum class VlanObject { Lldp, QBridge };
QString vlanOidPrefix(VlanObject object);
QString vlanObjectName(VlanObject object); // "lldpXdot1LocPortVlanId", "dot1qPvid"

// The interface index (and bridge port, and LLDP port number) of each
// front-panel port of the model, port 1 first: the port itself, except the
// 10G uplinks of the 24-port -4X models, which these units number 49-52.
QList<int> interfaceIndexes(const QString &model);

struct ModelReading
{
    bool ok = false;
    bool answered = false; // the switch answered at all
    QString model;
    QString source; // "entPhysicalName" or "sysDescr", when ok
    QString error; // why not, when not ok
};

// Reads the model text: entPhysicalName, or the first word of sysDescr.0
// when the switch has no (or an empty) entPhysicalName. Never throws.
QCoro::Task<ModelReading> readModel(snmp::Session *session);

} // namespace switch_objects
