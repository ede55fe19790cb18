// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sim_state.h"

#include <cstdio>

SimState::SimState(QString model, int portCount, int tx, int rx)
    : m_model(std::move(model))
    , m_existingPorts(portCount)
{
    m_vlans.reserve(portCount);
    m_linkStates.reserve(portCount);
    for (int port = 1; port <= portCount; ++port) {
        int vlan = 1;
        if (port == 1 && tx >= 1)
            vlan = 2;
        else if (port <= tx)
            vlan = port + 1;
        else if (port <= tx + rx)
            vlan = 2;
        m_vlans.append(vlan);
        m_linkStates.append(port <= tx + rx ? 1 : 2);
    }
}

void SimState::setAccessVlan(int port, int vlan)
{
    m_vlans[port - 1] = vlan;
    // Every applied command is shown, even one that leaves the VLAN as it
    // was: the person watching wants to see what the controller did.
    std::printf("port %d -> vlan %d\n", port, vlan);
    std::fflush(stdout);
}
