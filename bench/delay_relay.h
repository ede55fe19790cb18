// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A UDP relay on 127.0.0.1 that holds every answer of an SNMP agent for a
// fixed time before passing it on: a switch that answers in N ms. It runs on
// a thread of its own with plain sockets, so that a client blocking in
// Net-SNMP's synchronous calls and the program's event loop meet the same
// delay, and the relay's own wake-ups never count as the program's.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

class DelayRelay
{
public:
    // Relays 127.0.0.1:port() <-> 127.0.0.1:agentPort.
    DelayRelay(uint16_t agentPort, std::chrono::milliseconds delay);
    ~DelayRelay();
    DelayRelay(const DelayRelay &) = delete;
    DelayRelay &operator=(const DelayRelay &) = delete;

    bool isRunning() const { return m_front >= 0 && m_back >= 0; }
    uint16_t port() const { return m_port; }

private:
    void run();

    int m_front = -1; // clients send here
    int m_back = -1; // talks to the agent
    int m_stop[2] = {-1, -1};
    uint16_t m_port = 0;
    uint16_t m_agentPort;
    std::chrono::milliseconds m_delay;
    std::thread m_thread;
};
