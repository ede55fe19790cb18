// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// flood-bench: the longest pause of the event loop while the port poll runs
// through a flood of garbage datagrams. The poll of a CBS350-48P-4G, one
// object per GET (104 GETs), goes through a relay that sends 50 bad
// datagrams around each true answer (truncated, forged, noise, from the
// agent's address and from a stranger); a 1 ms timer ticks throughout, and
// the largest gap between two ticks is the longest time the window could
// not have drawn or answered a click. Every poll must still read the ports
// as a clean poll does.
//
//   flood-bench [--sim PATH] [--rounds N]
//
// The last line: max_stall_ms=<largest gap over all rounds>

#include "bench_support.h"
#include "monitor/snmp_model.h"
#include "snmp_flood_proxy.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <optional>

#ifndef LUMENO_SWITCH_SIM
#define LUMENO_SWITCH_SIM "lumeno-switch-sim"
#endif

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Longest event-loop stall during a poll under a garbage flood."));
    parser.addHelpOption();
    const QCommandLineOption simOption(QStringLiteral("sim"), QStringLiteral("The lumeno-switch-sim program."),
                                       QStringLiteral("PATH"), QStringLiteral(LUMENO_SWITCH_SIM));
    const QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("Flooded polls to run."),
                                          QStringLiteral("N"), QStringLiteral("5"));
    parser.addOptions({simOption, roundsOption});
    parser.process(app);
    bool roundsOk = false;
    const int rounds = parser.value(roundsOption).toInt(&roundsOk);
    if (!roundsOk || rounds < 1) {
        std::fprintf(stderr, "usage: flood-bench [--sim PATH] [--rounds N]\n");
        return 2;
    }

    const QString modelText = QStringLiteral("CBS350-48P-4G");
    bench::Sim sim;
    if (!sim.start(parser.value(simOption), bench::layout(modelText, 4, 16))) {
        std::fprintf(stderr, "flood-bench: the simulated switch did not start (%s)\n",
                     qPrintable(parser.value(simOption)));
        return 1;
    }
    bench::Profile profile(sim);
    if (!profile.writeText(QStringLiteral("ip_mdf"), QStringLiteral("127.0.0.1"))
        || !profile.writeText(QStringLiteral("model"), modelText)) {
        std::fprintf(stderr, "flood-bench: cannot write the temporary settings\n");
        return 1;
    }
    SnmpModel snmp(&profile.store, &profile.installation);
    snmp.setSessionTimeoutForTesting(std::chrono::milliseconds(2000));

    // A clean poll first: what every flooded one must read too.
    bench::run(snmp.pollVlanMembership());
    const QStringList vlans = snmp.portVlans();
    if (snmp.switchModel() != modelText || vlans.size() != 52) {
        std::fprintf(stderr, "flood-bench: the clean poll failed (%s)\n", qPrintable(snmp.switchModel()));
        return 1;
    }

    SnmpFloodProxy proxy(sim.snmpPort, SnmpFloodProxy::Flood);
    if (proxy.port() == 0) {
        std::fprintf(stderr, "flood-bench: no UDP port for the relay\n");
        return 1;
    }
    profile.installation.setSnmpPort(proxy.port());
    profile.installation.setSnmpObjectsPerGet(1);

    // The timer's own jitter with nothing else to do, for comparison.
    const double idle = bench::largestGap([] { return false; }, 2000);
    QList<double> gaps;
    double worst = 0;
    int failures = 0;
    for (int round = 1; round <= rounds; ++round) {
        const int garbageBefore = proxy.garbageSent();
        QElapsedTimer clock;
        clock.start();
        std::optional<QCoro::Task<>> poll;
        const double gap = bench::largestGap(
            [&] {
                if (!poll)
                    poll.emplace(snmp.pollVlanMembership());
                return poll->isReady();
            },
            120000);
        const qint64 pollMs = clock.elapsed();
        const bool same = poll->isReady() && snmp.switchModel() == modelText && snmp.portVlans() == vlans;
        if (!same)
            ++failures;
        std::printf("round=%d poll_ms=%lld garbage=%d max_gap_ms=%.3f read=%s\n", round, static_cast<long long>(pollMs),
                    proxy.garbageSent() - garbageBefore, gap, same ? "same" : "WRONG");
        gaps.append(gap);
        worst = std::max(worst, gap);
    }
    std::sort(gaps.begin(), gaps.end());
    std::printf("rounds=%d median_round_max_gap_ms=%.3f idle_max_gap_ms=%.3f\n", rounds, gaps[gaps.size() / 2], idle);
    std::printf("max_stall_ms=%.3f\n", worst);
    std::fflush(stdout);
    return failures == 0 ? 0 : 1;
}
