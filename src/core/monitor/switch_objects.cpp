// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "monitor/switch_objects.h"

#include "monitor/snmp/snmp_session.h"
#include "site/site_rules.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace switch_objects {

// Any object other than Lldp gives the dot1q PVID prefix.
QString vlanOidPrefix(VlanObject object)
{
    return object == VlanObject::Lldp ? kLldpVlanOid : kDot1qPvidOid;
}

QString vlanObjectName(VlanObject object)
{
    return object == VlanObject::Lldp ? QStringLiteral("lldpXdot1LocPortVlanId") : QStringLiteral("dot1qPvid");
}

// One interface index per port, entry port - 1. Only a 28-port model whose text contains "-4X"
// moves ports 25 to 28 to indexes 49 to 52; every other model maps port p to p.
QList<int> interfaceIndexes(const QString &model)
{
    constexpr int kCopperPorts = 24;
    const int count = site::portCountForModel(model);
    const bool uplinksAt49 = count == kCopperPorts + 4 && model.contains(u"-4X"_s);
    QList<int> indexes;
    indexes.reserve(count);
    for (int port = 1; port <= count; ++port)
        indexes.append(uplinksAt49 && port > kCopperPorts ? port + kCopperPorts : port);
    return indexes;
}

// Asks entPhysicalName first, then falls back to the first word of sysDescr.0 when the name is
// empty or an exception; the second text names the source.
QCoro::Task<ModelReading> readModel(snmp::Session *session)
{
    const snmp::GetResult name = co_await session->get(kModelOid);
    // A failed first GET passes on whether the switch answered at all.
    if (!name.ok)
        co_return ModelReading{false, name.answered, {}, {}, name.error};
    // An empty name says no more than a missing one.
    if (!name.exception && !name.value.isEmpty())
        co_return ModelReading{true, true, name.value, QStringLiteral("entPhysicalName"), {}};

    const snmp::GetResult descr = co_await session->get(kSysDescrOid);
    if (!descr.ok)
        co_return ModelReading{false, true, {}, {}, descr.error};
    static const QRegularExpression blank(QStringLiteral("\\s+"));
    // Leading space is trimmed first: "  Foo  bar" gives "Foo"; an exception gives an empty word
    // and a failure.
    const QString firstWord = descr.exception ? QString() : descr.value.trimmed().section(blank, 0, 0);
    if (firstWord.isEmpty())
        co_return ModelReading{
            false, true, {}, {}, QStringLiteral("neither entPhysicalName nor sysDescr.0 names a model")};
    co_return ModelReading{true, true, firstWord, QStringLiteral("sysDescr"), {}};
}

} // namespace switch_objects
