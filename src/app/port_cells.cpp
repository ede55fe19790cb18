// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "port_cells.h"

PortCells::PortCells(QObject *parent)
    : QAbstractListModel(parent)
{ }

// Swaps the list the cells read from. Every connection from the old list to this model is dropped
// before the new one is wired, so a replaced list no longer signals here. It ends by refreshing
// every cell, since each cell's values now come from a different list.
void PortCells::setPorts(PortListModel *ports)
{
    if (m_ports == ports)
        return;
    if (m_ports)
        disconnect(m_ports, nullptr, this, nullptr);
    m_ports = ports;
    if (m_ports) {
        // A change to some rows of the list is passed on only to the cells that show those ports,
        // with the list's own roles.
        connect(m_ports, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &first, const QModelIndex &last, const QList<int> &roles) {
                    portsChangedRows(first.row(), last.row(), roles);
                });
        // Ports that come or go change what their cells show, not the cells.
        connect(m_ports, &QAbstractItemModel::rowsInserted, this, &PortCells::allCellsChanged);
        connect(m_ports, &QAbstractItemModel::rowsRemoved, this, &PortCells::allCellsChanged);
        connect(m_ports, &QAbstractItemModel::modelReset, this, &PortCells::allCellsChanged);
        // Once the list is gone, the QPointer reads null and data() gives every cell an empty
        // cell's values, so views are told to read them again.
        connect(m_ports, &QObject::destroyed, this, &PortCells::allCellsChanged);
    }
    allCellsChanged();
    Q_EMIT portsChanged();
}

void PortCells::setCells(const QList<int> &cells)
{
    if (m_cells == cells)
        return;
    // A reset, not row signals, because the new list may differ in length as well as in order.
    beginResetModel();
    m_cells = cells;
    endResetModel();
    Q_EMIT cellsChanged();
}

void PortCells::setSfpPorts(const QList<int> &sfpPorts)
{
    if (m_sfpPorts == sfpPorts)
        return;
    m_sfpPorts = sfpPorts;
    // Only label and sfp depend on this list. For example, adding 25 turns a cell's label from
    // "25" into "25SFP", and its other roles stay as they were.
    if (!m_cells.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_cells.size() - 1)), {LabelRole, SfpRole});
    Q_EMIT sfpPortsChanged();
}

int PortCells::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_cells.size());
}

QVariant PortCells::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int port = m_cells.at(index.row());
    // The port > 0 guard keeps an empty cell (0) from matching an entry of sfpPorts, so such a
    // cell has an empty label and sfp false.
    const bool sfp = port > 0 && m_sfpPorts.contains(port);
    switch (role) {
    case LabelRole:
        return port <= 0 ? QString() : sfp ? QString::number(port) + QStringLiteral("SFP") : QString::number(port);
    case SfpRole:
        return sfp;
    case PortListModel::PortRole:
        return port;
    default:
        break;
    }
    // Any role other than the cell's own comes from list row port − 1. Port 0, or a port past
    // count(), gets a default Port, which has the empty cell's values.
    const bool known = m_ports && port >= 1 && port <= m_ports->count();
    return PortListModel::valueOf(known ? m_ports->ports().at(port - 1) : PortListModel::Port{}, role);
}

QHash<int, QByteArray> PortCells::roleNames() const
{
    QHash<int, QByteArray> roles = PortListModel::portRoleNames();
    roles.insert(LabelRole, "label");
    roles.insert(SfpRole, "sfp");
    return roles;
}

void PortCells::portsChangedRows(int first, int last, const QList<int> &roles)
{
    // Row r of the port list is port r + 1.
    for (qsizetype cell = 0; cell < m_cells.size(); ++cell) {
        // An empty cell gives row −1, which lies outside any reported range, so it is never
        // signalled. For example, a change to list rows 4..6 signals each cell that shows port 5,
        // 6 or 7, and a port shown in two cells signals both.
        const int row = m_cells.at(cell) - 1;
        if (row >= first && row <= last)
            Q_EMIT dataChanged(index(int(cell)), index(int(cell)), roles);
    }
}

void PortCells::allCellsChanged()
{
    if (!m_cells.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_cells.size() - 1)));
}
