// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "delay_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Binds a UDP socket to loopback port 0 so the kernel picks a free port, which getsockname reads
// back into `port`; on any failure the descriptor is closed and -1 returned.
int boundSocket(uint16_t *port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&a), len) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    if (port)
        *port = ntohs(a.sin_port);
    return fd;
}

// An agent answer held back until `due`, with the client address it goes back to.
struct Held
{
    Clock::time_point due;
    std::string bytes;
    sockaddr_in to;
};

} // namespace

DelayRelay::DelayRelay(uint16_t agentPort, std::chrono::milliseconds delay)
    : m_agentPort(agentPort)
    , m_delay(delay)
{
    // The front socket faces the clients and its port is the one they are pointed at; the back
    // socket talks to the agent from a port of its own.
    m_front = boundSocket(&m_port);
    m_back = boundSocket(nullptr);
    if (::pipe(m_stop) != 0 || !isRunning())
        return;
    // The thread starts only when the stop pipe opened and isRunning() holds; otherwise the
    // destructor just closes whatever descriptors exist.
    m_thread = std::thread([this] { run(); });
}

DelayRelay::~DelayRelay()
{
    if (m_thread.joinable()) {
        // One byte on the stop pipe wakes the thread's poll so it returns; it is joined before any
        // descriptor is closed.
        const char stop = 1;
        (void)!::write(m_stop[1], &stop, 1);
        m_thread.join();
    }
    for (int fd : {m_front, m_back, m_stop[0], m_stop[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
}

void DelayRelay::run()
{
    sockaddr_in agent{};
    agent.sin_family = AF_INET;
    agent.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    agent.sin_port = htons(m_agentPort);
    // An answer goes back to whoever asked last: the clients benched here
    // have one request out at a time.
    sockaddr_in lastClient{};
    std::deque<Held> held; // in order of arrival, so in order of due time
    char buffer[65536];
    for (;;) {
        int timeout = -1;
        if (!held.empty()) {
            // Rounded up so the wait never ends before the first answer is due: 2.3 ms left gives
            // 3, not 2; an overdue answer gives 0.
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(held.front().due - Clock::now());
            timeout = int(std::max<std::chrono::milliseconds::rep>(0, wait.count()));
        }
        pollfd fds[3] = {{m_front, POLLIN, 0}, {m_back, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        if (::poll(fds, 3, timeout) < 0)
            continue;
        // Shutdown is checked first, so answers still held are dropped.
        if (fds[2].revents)
            return;
        if (fds[0].revents & POLLIN) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = ::recvfrom(m_front, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &len);
            // Requests go to the agent at once; only the answers are delayed.
            if (n > 0) {
                lastClient = from;
                ::sendto(m_back, buffer, size_t(n), 0, reinterpret_cast<const sockaddr *>(&agent), sizeof agent);
            }
        }
        if (fds[1].revents & POLLIN) {
            const ssize_t n = ::recv(m_back, buffer, sizeof buffer, 0);
            if (n > 0)
                held.push_back(Held{Clock::now() + m_delay, std::string(buffer, size_t(n)), lastClient});
        }
        // Sends every answer now due; with a zero delay, an answer leaves in the same pass it
        // arrived.
        while (!held.empty() && held.front().due <= Clock::now()) {
            const Held &h = held.front();
            ::sendto(m_front, h.bytes.data(), h.bytes.size(), 0, reinterpret_cast<const sockaddr *>(&h.to),
                     sizeof h.to);
            held.pop_front();
        }
    }
}
