// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// route-stall-bench: the longest pause of the event loop while a zone route
// of 16 displays runs against the simulated switch. A 1 ms timer ticks
// throughout; the largest gap between two ticks is the longest time the
// window could not have drawn or answered a click.
//
//   route-stall-bench [--sim PATH] [--rounds N]
//
// The last line: max_stall_ms=<largest gap over all rounds>

#include "bench_support.h"
#include "catalog/catalog_models.h"
#include "monitor/snmp_model.h"
#include "state/state_models.h"
#include "switch/route_requests.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

#ifndef LUMENO_SWITCH_SIM
#define LUMENO_SWITCH_SIM "lumeno-switch-sim"
#endif

namespace {

constexpr int kDisplays = 16;
constexpr int kTransmitters = 4;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Longest event-loop stall during a 16-display zone route."));
    parser.addHelpOption();
    const QCommandLineOption simOption(QStringLiteral("sim"), QStringLiteral("The lumeno-switch-sim program."),
                                       QStringLiteral("PATH"), QStringLiteral(LUMENO_SWITCH_SIM));
    const QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("Zone routes to run."),
                                          QStringLiteral("N"), QStringLiteral("5"));
    parser.addOptions({simOption, roundsOption});
    parser.process(app);
    bool roundsOk = false;
    const int rounds = parser.value(roundsOption).toInt(&roundsOk);
    if (!roundsOk || rounds < 1) {
        std::fprintf(stderr, "usage: route-stall-bench [--sim PATH] [--rounds N]\n");
        return 2;
    }

    const QString modelText = QStringLiteral("CBS350-48P-4G");
    bench::Sim sim;
    if (!sim.start(parser.value(simOption), bench::layout(modelText, kTransmitters, kDisplays))) {
        std::fprintf(stderr, "route-stall-bench: the simulated switch did not start (%s)\n",
                     qPrintable(parser.value(simOption)));
        return 1;
    }
    bench::Profile profile(sim);
    if (!profile.writeText(QStringLiteral("ip_mdf"), QStringLiteral("127.0.0.1"))
        || !profile.writeText(QStringLiteral("model"), modelText)
        || !bench::run(profile.store.writeInt(QStringLiteral("txCount"), kTransmitters))) {
        std::fprintf(stderr, "route-stall-bench: cannot write the temporary settings\n");
        return 1;
    }

    // Sixteen displays in zone 1: receivers on ports 5-20.
    SwitchingModel switching(&profile.store);
    DisplayInfoModel displays(&profile.store);
    for (int i = 1; i <= kDisplays; ++i)
        displays.appendDisplay(1, QStringLiteral("Hall"), QStringLiteral("Display %1").arg(i));
    RouteRequests routes(&profile.store, &switching, &displays, &profile.installation);
    SnmpModel snmp(&profile.store, &profile.installation);

    // The timer's own jitter with nothing else to do, for comparison.
    const double idle = bench::largestGap([] { return false; }, 2000);
    // The zone route echoes its lines on standard output as the program
    // does; the figures follow them, on lines of their own.
    QStringList report;

    double worst = 0;
    int failures = 0;
    QList<double> gaps;
    for (int round = 1; round <= rounds; ++round) {
        const int vlan = 2 + round % kTransmitters; // the four sources (VLANs 2-5) in turn
        switching.selectZone(1);
        QElapsedTimer session;
        session.start();
        bool started = false;
        const double gap = bench::largestGap(
            [&] {
                if (!started) {
                    started = true;
                    routes.route(vlan); // returns once the session is queued
                }
                return CiscoSmbSwitch::liveCount() == 0;
            },
            60000);
        const qint64 sessionMs = session.elapsed();

        // What the switch holds now: every receiver of the zone on the source.
        bench::run(snmp.pollVlanMembership());
        const QStringList vlans = snmp.portVlans();
        int routed = 0;
        for (int port = kTransmitters + 1; port <= kTransmitters + kDisplays; ++port)
            routed += vlans.value(port - 1) == QString::number(vlan) ? 1 : 0;
        if (routed != kDisplays)
            ++failures;
        report.append(QStringLiteral("round=%1 vlan=%2 session_ms=%3 max_gap_ms=%4 routed=%5/%6")
                          .arg(round)
                          .arg(vlan)
                          .arg(sessionMs)
                          .arg(gap, 0, 'f', 3)
                          .arg(routed)
                          .arg(kDisplays));
        gaps.append(gap);
        worst = std::max(worst, gap);
    }
    std::sort(gaps.begin(), gaps.end());
    report.append(QStringLiteral("rounds=%1 median_round_max_gap_ms=%2 idle_max_gap_ms=%3")
                      .arg(rounds)
                      .arg(gaps[gaps.size() / 2], 0, 'f', 3)
                      .arg(idle, 0, 'f', 3));
    std::printf("\n%s\nmax_stall_ms=%.3f\n", qPrintable(report.join(u'\n')), worst);
    std::fflush(stdout);
    return failures == 0 ? 0 : 1;
}
