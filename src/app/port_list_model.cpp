// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "port_list_model.h"

#include "monitor/snmp_model.h"
#include "site/site_rules.h"

#include <algorithm>

namespace {

// Network, and any value the switch does not list, both come out as Network.
PortListModel::Kind kindOf(site::PortKind kind)
{
    switch (kind) {
    case site::PortKind::Transmitter:
        return PortListModel::Transmitter;
    case site::PortKind::Receiver:
        return PortListModel::Receiver;
    case site::PortKind::Network:
        break;
    }
    return PortListModel::Network;
}

// Compares all five fields of Port, so an empty result means the two readings are equal. kindText
// derives from kind, so a change of kind reports both roles.
QList<int> rolesThatDiffer(const PortListModel::Port &a, const PortListModel::Port &b)
{
    QList<int> roles;
    if (a.port != b.port)
        roles << PortListModel::PortRole;
    if (a.kind != b.kind)
        roles << PortListModel::KindRole << PortListModel::KindTextRole;
    if (a.vlan != b.vlan)
        roles << PortListModel::VlanRole;
    if (a.linkUp != b.linkUp)
        roles << PortListModel::LinkUpRole;
    if (a.present != b.present)
        roles << PortListModel::PresentRole;
    return roles;
}

} // namespace

PortListModel::PortListModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

int PortListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant PortListModel::valueOf(const Port &port, int role)
{
    switch (role) {
    case PortRole:
        return port.port;
    case KindRole:
        return int(port.kind);
    case KindTextRole:
        return kindText(port.kind);
    case VlanRole:
        return port.vlan;
    case LinkUpRole:
        return port.linkUp;
    case PresentRole:
        return port.present;
    default:
        return {};
    }
}

QVariant PortListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Row r holds port r + 1, as setPorts builds it.
    return valueOf(m_ports.at(index.row()), role);
}

QHash<int, QByteArray> PortListModel::portRoleNames()
{
    return {{PortRole, "port"}, {KindRole, "kind"},     {KindTextRole, "kindText"},
            {VlanRole, "vlan"}, {LinkUpRole, "linkUp"}, {PresentRole, "present"}};
}

QString PortListModel::kindText(Kind kind)
{
    switch (kind) {
    case Transmitter:
        return QStringLiteral("transmitter");
    case Receiver:
        return QStringLiteral("receiver");
    case Network:
        break;
    }
    return QStringLiteral("network");
}

void PortListModel::setPorts(const QStringList &vlans, const QList<int> &linkStates, const QList<bool> &present)
{
    // A poll fills the VLANs first, then the link states: a port is known
    // once it has both.
    const qsizetype known = std::min(vlans.size(), linkStates.size());
    // Each port's kind comes from the site rules, given its VLAN and its number. A link state
    // other than 1 counts as down. For example, 24 VLANs and 20 link states give 20 ports, and the
    // last four wait until both lists reach them.
    QList<Port> next;
    next.reserve(known);
    for (qsizetype i = 0; i < known; ++i) {
        const int port = int(i + 1);
        next.append(Port{port, kindOf(site::portKind(vlans.at(i), port)), vlans.at(i), linkStates.at(i) == 1,
                         i >= present.size() || present.at(i)});
    }

    const qsizetype before = m_ports.size();
    // Rows are trimmed first, then updated in place, then appended, so each row signal matches
    // m_ports at the moment it is sent. For example, 24 rows before and 20 now removes rows
    // 20..23, then compares rows 0..19.
    if (next.size() < before) {
        beginRemoveRows({}, int(next.size()), int(before - 1));
        m_ports.resize(next.size());
        endRemoveRows();
    }
    for (qsizetype row = 0; row < std::min(before, next.size()); ++row) {
        const QList<int> roles = rolesThatDiffer(m_ports.at(row), next.at(row));
        // A row equal to its last reading sends nothing, so views keep its delegate as it is.
        if (roles.isEmpty())
            continue;
        m_ports[row] = next.at(row);
        Q_EMIT dataChanged(index(int(row)), index(int(row)), roles);
    }
    if (next.size() > before) {
        beginInsertRows({}, int(before), int(next.size() - 1));
        m_ports.append(next.mid(before));
        endInsertRows();
    }
    // count tracks the row count, so it is announced only when rows came or went.
    if (next.size() != before)
        Q_EMIT countChanged();
}

SwitchPorts::SwitchPorts(SnmpModel *snmp, QObject *parent)
    : PortListModel(parent)
    , m_snmp(snmp)
{
    // SnmpModel swaps its lists in whole when a poll ends (or fails), and
    // announces that; rows that stayed the same are not touched.
    connect(m_snmp, &SnmpModel::changed, this, &SwitchPorts::follow);
    // Reads the lists as they are now, so rows exist before the next change is announced.
    follow();
}

void SwitchPorts::follow()
{
    setPorts(m_snmp->portVlans(), m_snmp->portLinkStates(), m_snmp->portPresent());
}
