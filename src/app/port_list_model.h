// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
class SnmpModel;

// The switch's ports as the front panel draws them, one row per port (row
// port − 1), with roles port, kind, kindText, vlan, linkUp and present. A
// new poll changes the rows it touches with the model's own row signals.
class PortListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    // As many rows as the lists hold ports with both a VLAN and a link state.
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Kind { Network, Transmitter, Receiver };
    Q_ENUM(Kind)

    enum Role { PortRole = Qt::UserRole + 1, KindRole, KindTextRole, VlanRole, LinkUpRole, PresentRole };

    struct Port
    {
        int port = 0;
        Kind kind = Network;
        QString vlan;
        bool linkUp = false;
        bool present = true;

        bool operator==(const Port &) const = default;
    };

    explicit PortListModel(QObject *parent = nullptr);

    int count() const { return int(m_ports.size()); }
    const QList<Port> &ports() const { return m_ports; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return portRoleNames(); }
    static QHash<int, QByteArray> portRoleNames();
    // A port's value for a role; the empty cell's (port 0) for a row past the end.
    static QVariant valueOf(const Port &port, int role);

    // The lists of one poll, entry port − 1 for switch port `port`, as
    // SnmpModel holds them. A port past the end of `present` counts as
    // present; a link state of 1 is up.
    Q_INVOKABLE void setPorts(const QStringList &vlans, const QList<int> &linkStates, const QList<bool> &present);

    // "network", "transmitter" or "receiver".
    static QString kindText(Kind kind);

Q_SIGNALS:
    void countChanged();

private:
    QList<Port> m_ports;
};

// The program's ports: the lists of SnmpModel's last poll (QML singleton
// "SwitchPorts").
class SwitchPorts : public PortListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit SwitchPorts(SnmpModel *snmp, QObject *parent = nullptr);

    // The one made at start-up (QmlSingletons).
    static SwitchPorts *create(QQmlEngine *, QJSEngine *);

private:
    void follow();

    SnmpModel *m_snmp;
};
