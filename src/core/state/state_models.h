// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

class SettingsStore;

// Navigation and visibility state of the window. Not stored.
// Every operation sets its fields, then emits changed(), even when nothing differs.
class UserInterfaceModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool adminVisible READ adminVisible NOTIFY changed)
    Q_PROPERTY(bool ipFormVisible READ ipFormVisible NOTIFY changed)
    Q_PROPERTY(bool homeVisible READ homeVisible NOTIFY changed)
    Q_PROPERTY(int zoneToShow READ zoneToShow NOTIFY changed)
public:
    explicit UserInterfaceModel(QObject *parent = nullptr);

    bool adminVisible() const { return m_adminVisible; }
    bool ipFormVisible() const { return m_ipFormVisible; }
    bool homeVisible() const { return m_homeVisible; }
    int zoneToShow() const { return m_zoneToShow; }

    Q_INVOKABLE void setZoneToShow(int zoneID);
    Q_INVOKABLE void showHomeScreen();
    Q_INVOKABLE void showAdmin();
    Q_INVOKABLE void hideAdmin();
    Q_INVOKABLE void showIP();
    Q_INVOKABLE void hideIP();

Q_SIGNALS:
    void changed();

private:
    bool m_adminVisible = true;
    bool m_ipFormVisible = true;
    bool m_homeVisible = true;
    int m_zoneToShow = 0;
};

// What the next route request will do. Not stored.
class SwitchingModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString selectedPort READ selectedPort NOTIFY changed)
    Q_PROPERTY(int selectedVlan READ selectedVlan NOTIFY changed)
    Q_PROPERTY(QString switchAddress READ switchAddress NOTIFY changed)
    Q_PROPERTY(int selectedZone READ selectedZone NOTIFY changed)
    Q_PROPERTY(int selectedRxID READ selectedRxID NOTIFY changed)
public:
    explicit SwitchingModel(SettingsStore *store, QObject *parent = nullptr);

    QString selectedPort() const { return m_selectedPort; }
    int selectedVlan() const { return m_selectedVlan; }
    QString switchAddress() const { return m_switchAddress; }
    int selectedZone() const { return m_selectedZone; }

    // What a port request will change when no zone is selected.
    enum class Selection { Port, Display, AllDisplays };
    Q_ENUM(Selection)
    Selection selection() const { return m_selection; }
    int selectedRxID() const { return m_selectedRxID; }

    // A receiver port ("12") or a receiver port range ("9-16") as text;
    // clears the zone choice.
    Q_INVOKABLE void selectPort(const QString &port);
    // The display with that receiver number, or every display; the ports
    // are worked out from the stored counts when the route is made.
    // selectedPort shows them as far as they are known now. Both clear the
    // zone choice.
    Q_INVOKABLE void selectDisplay(int rxID);
    Q_INVOKABLE void selectAllDisplays();
    Q_INVOKABLE void selectZone(int zoneID);
    Q_INVOKABLE void selectInput(int vlan);

    // Reads ip_mdf from the store into switchAddress ("" when absent), notifies,
    // and yields the address.
    QCoro::Task<QString> getIPAddressMDFSwitch();

Q_SIGNALS:
    void changed();

private:
    SettingsStore *m_store;
    QString m_selectedPort;
    Selection m_selection = Selection::Port;
    int m_selectedRxID = 0;
    int m_selectedVlan = 0;
    QString m_switchAddress;
    int m_selectedZone = 0;
};
