// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// control-bench: the control protocol against the simulated switch.
//
//  1. Confirmation time: a client sends ROUTE DISPLAY lines one at a time,
//     each after a random pause of up to one poll interval (so the lines
//     fall anywhere between two polls), and times, from the moment the line
//     is written, the OK reply, the SENT event and the CONFIRMED event. The
//     poll interval is the program's own 5 s unless --poll-ms says otherwise.
//  2. Stall: 16 clients each send --routes-per-client ROUTE lines at once
//     while a 1 ms timer ticks on the program's event loop; the largest gap
//     between two ticks, until every route has its outcome, is the longest
//     time the window could not have drawn or answered a click.
//
// The clients are plain blocking sockets on threads of their own, so their
// time stamps do not wait for the program's event loop.
//
//   control-bench [--sim PATH] [--rounds N] [--poll-ms MS] [--routes-per-client N]
//
// The last line: confirm_median_ms=<…> max_stall_ms=<…>

#include "bench_support.h"
#include "control/control_server.h"
#include "monitor/snmp_model.h"
#include "my_app.h"
#include "switch/route_requests.h"
#include "switch/route_tracker.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifndef LUMENO_SWITCH_SIM
#define LUMENO_SWITCH_SIM "lumeno-switch-sim"
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTransmitters = 4;
constexpr int kDisplays = 16;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One blocking control connection; every wait is bounded by its time-out.
class Client
{
public:
    bool connectTo(quint16 port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (m_fd < 0)
            return false;
        timeval timeout{60, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    ~Client()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool send(const std::string &line)
    {
        const std::string bytes = line + "\r\n";
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }
    // The next line, or "" when the connection ended or the time-out passed.
    std::string readLine()
    {
        for (;;) {
            const auto end = m_buffer.find("\r\n");
            if (end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 2);
                return line;
            }
            char chunk[4096];
            const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (got <= 0)
                return {};
            m_buffer.append(chunk, size_t(got));
        }
    }
    // Reads until a line starts with `prefix`.
    std::string waitFor(const std::string &prefix)
    {
        for (std::string line = readLine(); !line.empty(); line = readLine()) {
            if (line.rfind(prefix, 0) == 0)
                return line;
        }
        return {};
    }

private:
    int m_fd = -1;
    std::string m_buffer;
};

int routeNumber(const std::string &okLine)
{
    return okLine.rfind("OK ROUTE ", 0) == 0 ? std::atoi(okLine.c_str() + 9) : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Control protocol: route confirmation time and event-loop stall."));
    parser.addHelpOption();
    const QCommandLineOption simOption(QStringLiteral("sim"), QStringLiteral("The lumeno-switch-sim program."),
                                       QStringLiteral("PATH"), QStringLiteral(LUMENO_SWITCH_SIM));
    const QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("Routes timed one at a time."),
                                          QStringLiteral("N"), QStringLiteral("10"));
    const QCommandLineOption pollOption(QStringLiteral("poll-ms"), QStringLiteral("Poll interval."),
                                        QStringLiteral("MS"), QStringLiteral("5000"));
    const QCommandLineOption perClientOption(QStringLiteral("routes-per-client"),
                                             QStringLiteral("ROUTE lines each of the 16 clients sends at once."),
                                             QStringLiteral("N"), QStringLiteral("2"));
    parser.addOptions({simOption, roundsOption, pollOption, perClientOption});
    parser.process(application);
    const int rounds = parser.value(roundsOption).toInt();
    const int pollMs = parser.value(pollOption).toInt();
    const int perClient = parser.value(perClientOption).toInt();
    if (rounds < 1 || pollMs < 50 || perClient < 1) {
        std::fprintf(stderr, "usage: control-bench [--sim PATH] [--rounds N] [--poll-ms MS] [--routes-per-client N]\n");
        return 2;
    }

    const QString modelText = QStringLiteral("CBS350-24P-4G");
    bench::Sim sim;
    if (!sim.start(parser.value(simOption), bench::layout(modelText, kTransmitters, kDisplays))) {
        std::fprintf(stderr, "control-bench: the simulated switch did not start\n");
        return 1;
    }

    bench::AppSite site;
    MyApp &app = site.app;
    if (!site.write(sim, modelText, kTransmitters, kDisplays,
                    {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three"), QStringLiteral("Four")},
                    std::chrono::milliseconds(pollMs))) {
        std::fprintf(stderr, "control-bench: cannot write the temporary settings\n");
        return 1;
    }
    app.snmpModel()->startPoll();
    QString error;
    if (!app.controlServer()->listen(QHostAddress::LocalHost, 0, &error)) {
        std::fprintf(stderr, "control-bench: %s\n", qPrintable(error));
        return 1;
    }
    const quint16 port = app.controlServer()->serverPort();
    QStringList report;

    // 1. One route at a time, timed from its line to its events.
    std::vector<double> okMs, sentMs, confirmMs;
    std::atomic<bool> timedDone = false;
    std::atomic<int> timedFailures = 0;
    std::thread timed([&] {
        Client client;
        if (!client.connectTo(port)) {
            ++timedFailures;
            timedDone = true;
            return;
        }
        std::mt19937 random(20250601);
        std::uniform_int_distribution<int> pauseMs(0, pollMs);
        for (int round = 1; round <= rounds; ++round) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs(random)));
            const int display = 1 + round % kDisplays;
            const int source = 1 + round % 4;
            const auto start = Clock::now();
            client.send("ROUTE DISPLAY " + std::to_string(display) + " " + std::to_string(source));
            const int number = routeNumber(client.waitFor("OK ROUTE"));
            okMs.push_back(msSince(start));
            const std::string prefix = "EVENT ROUTE " + std::to_string(number) + " ";
            std::string event = client.waitFor(prefix + "SENT");
            sentMs.push_back(msSince(start));
            for (event = client.waitFor(prefix); event == prefix + "SENT" || event.rfind(prefix + "QUEUED", 0) == 0;
                 event = client.waitFor(prefix)) { }
            confirmMs.push_back(msSince(start));
            if (number == 0 || event != prefix + "CONFIRMED")
                ++timedFailures;
        }
        timedDone = true;
    });
    bench::largestGap([&] { return timedDone.load(); }, 60000 + rounds * (2 * pollMs + 5000));
    timed.join();
    for (int i = 0; i < int(confirmMs.size()); ++i)
        report.append(QStringLiteral("route=%1 ok_ms=%2 sent_ms=%3 confirmed_ms=%4")
                          .arg(i + 1)
                          .arg(okMs[i], 0, 'f', 1)
                          .arg(sentMs[i], 0, 'f', 1)
                          .arg(confirmMs[i], 0, 'f', 1));
    report.append(QStringLiteral("poll_ms=%1 confirmed_median_ms=%2 confirmed_max_ms=%3 ok_median_ms=%4 failures=%5")
                      .arg(pollMs)
                      .arg(bench::median(confirmMs), 0, 'f', 1)
                      .arg(confirmMs.empty() ? 0 : *std::max_element(confirmMs.begin(), confirmMs.end()), 0, 'f', 1)
                      .arg(bench::median(okMs), 0, 'f', 2)
                      .arg(timedFailures.load()));

    // 2. Sixteen clients at once; the event loop's longest stall meanwhile.
    std::atomic<int> finished = 0;
    std::atomic<int> outcomes = 0;
    std::vector<double> replyMs(ControlServer::kMaxClients * perClient, 0);
    std::vector<std::thread> clients;
    const auto burstStart = Clock::now();
    for (int c = 0; c < ControlServer::kMaxClients; ++c) {
        clients.emplace_back([&, c] {
            Client client;
            if (client.connectTo(port)) {
                std::vector<int> numbers;
                for (int r = 0; r < perClient; ++r) {
                    const auto start = Clock::now();
                    client.send("ROUTE DISPLAY " + std::to_string(1 + c % kDisplays) + " "
                                + std::to_string(1 + (c + r) % 4));
                    numbers.push_back(routeNumber(client.waitFor("OK ROUTE")));
                    replyMs[size_t(c * perClient + r)] = msSince(start);
                }
                // Every route's outcome, as the events tell it.
                for (int number : numbers) {
                    const std::string prefix = "EVENT ROUTE " + std::to_string(number) + " ";
                    for (std::string event = client.waitFor(prefix); !event.empty(); event = client.waitFor(prefix)) {
                        if (event.find(" CONFIRMED") != std::string::npos || event.find(" FAILED") != std::string::npos
                            || event.find(" SUPERSEDED") != std::string::npos) {
                            ++outcomes;
                            break;
                        }
                    }
                }
            }
            ++finished;
        });
    }
    const double stall = bench::largestGap([&] { return finished.load() == ControlServer::kMaxClients; },
                                           120000 + ControlServer::kMaxClients * perClient * 3000);
    const double burstMs = msSince(burstStart);
    for (std::thread &client : clients)
        client.join();
    // The same timer for as long with nothing to do but the polls: how much
    // of the stall the machine itself (other processes, the scheduler) makes.
    const double idle = bench::largestGap([] { return false; }, int(burstMs));
    int confirmed = 0;
    int superseded = 0;
    for (int number = rounds + 1; number <= rounds + ControlServer::kMaxClients * perClient; ++number) {
        if (const auto route = app.routeRequests()->tracker()->route(number)) {
            confirmed += route->state == RouteState::Confirmed;
            superseded += route->state == RouteState::Superseded;
        }
    }
    report.append(QStringLiteral("clients=%1 routes=%2 outcomes=%3 confirmed=%4 superseded=%5 all_done_ms=%6 "
                                 "reply_median_ms=%7 reply_max_ms=%8")
                      .arg(ControlServer::kMaxClients)
                      .arg(ControlServer::kMaxClients * perClient)
                      .arg(outcomes.load())
                      .arg(confirmed)
                      .arg(superseded)
                      .arg(burstMs, 0, 'f', 0)
                      .arg(bench::median(replyMs), 0, 'f', 2)
                      .arg(*std::max_element(replyMs.begin(), replyMs.end()), 0, 'f', 2));
    report.append(QStringLiteral("idle_max_gap_ms=%1 (the same time, no clients)").arg(idle, 0, 'f', 3));

    std::printf("\n%s\nconfirm_median_ms=%.1f max_stall_ms=%.3f\n", qPrintable(report.join(u'\n')),
                bench::median(confirmMs), stall);
    std::fflush(stdout);
    // Between two polls, so no poll is cut off in its wait.
    bench::largestGap([&] { return !app.snmpModel()->isPolling(); }, 30000);
    const bool ok = timedFailures == 0 && outcomes == ControlServer::kMaxClients * perClient;
    return ok ? 0 : 1;
}
