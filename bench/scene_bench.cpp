// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// scene-bench: a 16-display scene recall from press to confirmed, against
// the same 16 displays routed one by one (16 routes, 16 sessions), on the
// simulated switch with the program's own queue, sessions, polls and route
// tracker. The polls run every --poll-ms (default 200) so that the figures
// show the sessions rather than where the five-second poll happened to be.
//
//   scene-bench [--sim PATH] [--rounds N] [--poll-ms MS]
//
// The last line: scene_ms=<median> separate_ms=<median>

#include "bench_support.h"
#include "catalog/catalog_models.h"
#include "catalog/stored_catalog.h"
#include "monitor/snmp_model.h"
#include "state/state_models.h"
#include "switch/route_requests.h"
#include "switch/route_tracker.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

#ifndef LUMENO_SWITCH_SIM
// The default --sim program, unless the build defines its own path.
#define LUMENO_SWITCH_SIM "lumeno-switch-sim"
#endif

namespace {

// Both counts go to the simulated switch layout and to the txCount and rxCount settings. Displays
// are numbered 1-16 and sources 1-4.
constexpr int kDisplays = 16;
constexpr int kTransmitters = 4;

// Holds only if every number is known to the tracker and in the Confirmed state. A number the
// tracker lacks counts as unconfirmed. An empty list holds, as std::all_of does on no elements.
bool confirmed(const RouteTracker &tracker, const QList<int> &numbers)
{
    return std::all_of(numbers.cbegin(), numbers.cend(), [&](int n) {
        const auto route = tracker.route(n);
        return route && route->state == RouteState::Confirmed;
    });
}

// Any final state ends the wait, so a failed route stops the loop at once rather than at the
// timeout. confirmed() then tells success from failure.
bool finished(const RouteTracker &tracker, const QList<int> &numbers)
{
    return std::all_of(numbers.cbegin(), numbers.cend(), [&](int n) {
        const auto route = tracker.route(n);
        return route && isFinal(route->state);
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A 16-display scene recall against 16 display routes."));
    parser.addHelpOption();
    const QCommandLineOption simOption(QStringLiteral("sim"), QStringLiteral("The lumeno-switch-sim program."),
                                       QStringLiteral("PATH"), QStringLiteral(LUMENO_SWITCH_SIM));
    const QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("Rounds of each."),
                                          QStringLiteral("N"), QStringLiteral("3"));
    const QCommandLineOption pollOption(QStringLiteral("poll-ms"), QStringLiteral("Poll interval."),
                                        QStringLiteral("MS"), QStringLiteral("200"));
    parser.addOptions({simOption, roundsOption, pollOption});
    parser.process(app);
    // Text that is not a number gives 0, which fails the checks below and leads to the usage
    // message.
    const int rounds = parser.value(roundsOption).toInt();
    const int pollMs = parser.value(pollOption).toInt();
    if (rounds < 1 || pollMs < 10) {
        std::fprintf(stderr, "usage: scene-bench [--sim PATH] [--rounds N] [--poll-ms MS]\n");
        return 2;
    }

    const QString modelText = QStringLiteral("CBS350-24P-4G");
    bench::Sim sim;
    if (!sim.start(parser.value(simOption), bench::layout(modelText, kTransmitters, kDisplays))) {
        std::fprintf(stderr, "scene-bench: the simulated switch did not start\n");
        return 1;
    }
    bench::Profile profile(sim);
    QStringList sources;
    for (int s = 1; s <= kTransmitters; ++s)
        sources.append(QStringLiteral(R"({"sourceID":%1,"sourceName":"S%1"})").arg(s));
    if (!profile.writeText(QStringLiteral("ip_mdf"), QStringLiteral("127.0.0.1"))
        || !profile.writeText(QStringLiteral("model"), modelText)
        || !profile.writeText(QStringLiteral("displayInfo"), bench::hallDisplays(kDisplays, QStringLiteral("D")))
        || !profile.writeText(QStringLiteral("sourceInfo"), u'[' + sources.join(u',') + u']')
        || !bench::run(profile.store.writeInt(QStringLiteral("txCount"), kTransmitters))
        || !bench::run(profile.store.writeInt(QStringLiteral("rxCount"), kDisplays))) {
        std::fprintf(stderr, "scene-bench: cannot write the temporary settings\n");
        return 1;
    }

    SwitchingModel switching(&profile.store);
    DisplayInfoModel displayModel(&profile.store);
    RouteRequests routes(&profile.store, &switching, &displayModel, &profile.installation);
    SnmpModel snmp(&profile.store, &profile.installation);
    // Only the poll period is shortened, to --poll-ms; the busy period keeps its default.
    snmp.setPeriodsForTesting(SnmpModel::defaultBusyPeriod, std::chrono::milliseconds(pollMs));
    // The tracker is tied to the poller here, before polling starts, so it sees the first poll.
    routes.tracker()->watchPolls(&snmp);
    snmp.startPoll();

    QStringList report;
    std::vector<double> sceneMs;
    std::vector<double> separateMs;
    int failures = 0;
    for (int round = 1; round <= rounds; ++round) {
        // Each display to a source that differs from the last round's.
        SceneInfo scene{1, QStringLiteral("Round %1").arg(round), {}};
        // Source = (rx + round) % 4 + 1, so each display moves by one each round. In round 1,
        // displays 1, 2, 3 and 4 get sources 3, 4, 1 and 2; in round 2 they get 4, 1, 2 and 3.
        for (int rx = 1; rx <= kDisplays; ++rx)
            scene.routes.append({rx, (rx + round) % kTransmitters + 1});

        // Recalled as stored, as every face recalls it.
        nlohmann::ordered_json stored = nlohmann::ordered_json::array({scene.toJson()});
        // The scene goes through the stored settings as a one-element array, so the recall reads
        // it the same way a stored scene is read.
        if (!profile.writeText(QStringLiteral("sceneInfo"), QString::fromStdString(stored.dump()))) {
            std::fprintf(stderr, "scene-bench: cannot write the scene\n");
            return 1;
        }
        QElapsedTimer clock;
        clock.start();
        Order recallOrder;
        recallOrder.target = Order::Target::Scene;
        recallOrder.what = OrderRef::of(1);
        recallOrder.origin = QStringLiteral("bench");
        // The recall is one order and one tracked route, whatever number of displays it holds. Its
        // number is what finished() and confirmed() look up.
        const QList<int> one{routes.place(recallOrder).number.value_or(0)};
        // Pumps the event loop until the recall reaches a final state or 60 s pass. Meanwhile it
        // records the largest gap between timer ticks.
        const double sceneGap = bench::largestGap([&] { return finished(*routes.tracker(), one); }, 60000);
        // The time includes waiting for a poll to confirm the routes, so --poll-ms shapes it.
        const double sceneTime = double(clock.elapsed());
        const bool sceneOk = confirmed(*routes.tracker(), one);

        // The same displays again, one route each, to the next sources.
        clock.restart();
        QList<int> numbers;
        for (int rx = 1; rx <= kDisplays; ++rx) {
            Order order;
            order.target = Order::Target::Display;
            order.what = OrderRef::of(rx);
            // Source = (rx + round + 1) % 4 + 1, one step past the scene just recalled, so every
            // route changes a display. In round 1, display 1 goes from source 3 to source 4.
            order.source = OrderRef::of((rx + round + 1) % kTransmitters + 1);
            order.origin = QStringLiteral("bench");
            numbers.append(routes.place(order).number.value_or(0));
        }
        // Twice the scene's timeout, since sixteen separate sessions run here.
        const double separateGap = bench::largestGap([&] { return finished(*routes.tracker(), numbers); }, 120000);
        const double separateTime = double(clock.elapsed());
        const bool separateOk = confirmed(*routes.tracker(), numbers);

        // A round adds up to two failures: one for the scene and one for the separate routes.
        failures += (sceneOk ? 0 : 1) + (separateOk ? 0 : 1);
        sceneMs.push_back(sceneTime);
        separateMs.push_back(separateTime);
        report.append(QStringLiteral("round=%1 scene_ms=%2 scene_confirmed=%3 scene_max_gap_ms=%4 "
                                     "separate_ms=%5 separate_confirmed=%6 separate_max_gap_ms=%7")
                          .arg(round)
                          .arg(sceneTime, 0, 'f', 0)
                          .arg(sceneOk ? 1 : 0)
                          .arg(sceneGap, 0, 'f', 3)
                          .arg(separateTime, 0, 'f', 0)
                          .arg(separateOk ? 1 : 0)
                          .arg(separateGap, 0, 'f', 3));
    }
    // Medians are taken over the rounds. The exit code is 1 if any recall or route set was not
    // fully confirmed.
    std::printf("\n%s\npoll_ms=%d rounds=%d\nscene_ms=%.0f separate_ms=%.0f\n", qPrintable(report.join(u'\n')), pollMs,
                rounds, bench::median(sceneMs), bench::median(separateMs));
    std::fflush(stdout);
    return failures == 0 ? 0 : 1;
}
