// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "port_list_model.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// One row of cells of a front-panel view: the view says which port each
// cell shows (0 for an empty cell) and which ports are SFP cages; the rows
// carry the port's roles from `ports` (see PortListModel) and the cell's
// own: label ("7", "25SFP", "" for an empty cell) and sfp. A cell whose
// port `ports` does not hold yet shows an empty cell's values.
class PortCells : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PortListModel *ports READ ports WRITE setPorts NOTIFY portsChanged)
    Q_PROPERTY(QList<int> cells READ cells WRITE setCells NOTIFY cellsChanged)
    Q_PROPERTY(QList<int> sfpPorts READ sfpPorts WRITE setSfpPorts NOTIFY sfpPortsChanged)
public:
    enum Role { LabelRole = Qt::UserRole + 100, SfpRole };

    explicit PortCells(QObject *parent = nullptr);

    PortListModel *ports() const { return m_ports; }
    void setPorts(PortListModel *ports);
    QList<int> cells() const { return m_cells; }
    void setCells(const QList<int> &cells);
    QList<int> sfpPorts() const { return m_sfpPorts; }
    void setSfpPorts(const QList<int> &sfpPorts);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void portsChanged();
    void cellsChanged();
    void sfpPortsChanged();

private:
    void portsChangedRows(int first, int last, const QList<int> &roles);
    void allCellsChanged();

    QPointer<PortListModel> m_ports;
    QList<int> m_cells;
    QList<int> m_sfpPorts;
};
