// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The simulated switch's ports: access VLAN and link state of every
// front-panel port, shared by the CLI sessions and the SNMP agent.

#include <QList>
#include <QString>

class SimState
{
public:
    static constexpr int kMinVlan = 1;
    static constexpr int kMaxVlan = 4094;

    // Base layout: transmitter 1 on port 1 in VLAN 2, transmitter k on port k
    // in VLAN k + 1, receivers (ports tx + 1 .. tx + rx) in VLAN 2, the rest
    // in VLAN 1. Ports with something attached are up (1), the rest down (2).
    SimState(QString model, int portCount, int tx, int rx);

    QString model() const { return m_model; }
    // The ports the unit has: the model's count unless fewer are set, as on
    // a C1200-8T-D, which has no ports 9 and 10.
    int portCount() const { return m_existingPorts; }
    bool hasPort(int port) const { return port >= 1 && port <= portCount(); }
    // Callers keep 1 <= ports <= the model's count.
    void setExistingPorts(int ports) { m_existingPorts = ports; }

    // Callers check hasPort first.
    int vlan(int port) const { return m_vlans.at(port - 1); }
    int linkState(int port) const { return m_linkStates.at(port - 1); }

    // Sets the access VLAN and prints "port N -> vlan V" on standard output.
    void setAccessVlan(int port, int vlan);

private:
    QString m_model;
    QList<int> m_vlans;
    QList<int> m_linkStates;
    int m_existingPorts = 0;
};
