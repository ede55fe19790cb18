// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// confirm-bench: how soon a route is confirmed after its press, and how often
// the idle controller wakes up, against the simulated switch with every SNMP
// answer held for a fixed time by a relay (a switch that answers in N ms).
// The poller runs with its real five-second period throughout.
//
//   confirm-bench [--sim PATH] [--delays 0,5,20,50] [--routes N] [--idle-s S]
//                 [--objects-per-get N]
//
// For each delay: N routes of one display and N of a 16-display zone, each
// timed from the press to the confirmation (medians, least and most), then
// S seconds with nothing to do, counting the wake-ups of the program's
// thread (its voluntary context switches).

#include "bench_support.h"
#include "catalog/catalog_models.h"
#include "delay_relay.h"
#include "monitor/snmp_model.h"
#include "state/state_models.h"
#include "switch/route_requests.h"
#include "switch/route_tracker.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cstdio>

#include <unistd.h>

#ifndef LUMENO_SWITCH_SIM
#define LUMENO_SWITCH_SIM "lumeno-switch-sim"
#endif

namespace {

constexpr int kDisplays = 16;
constexpr int kTransmitters = 4;

// Times this process's main thread has slept and been woken so far (its
// voluntary context switches; the involuntary ones are other programs
// taking the core, not wake-ups).
qint64 wakeUps()
{
    QFile status(QStringLiteral("/proc/self/task/%1/status").arg(::getpid()));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    qint64 total = 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:"))
            total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return total;
}

struct Spread
{
    double median = 0, least = 0, most = 0;
};

Spread spread(QList<double> values)
{
    if (values.isEmpty())
        return {};
    std::sort(values.begin(), values.end());
    const qsizetype mid = values.size() / 2;
    const double median = values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
    return {median, values.first(), values.last()};
}

// Runs the event loop for `ms`.
void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Press to confirmation, and idle wake-ups, per answer delay."));
    parser.addHelpOption();
    const QCommandLineOption simOption(QStringLiteral("sim"), QStringLiteral("The lumeno-switch-sim program."),
                                       QStringLiteral("PATH"), QStringLiteral(LUMENO_SWITCH_SIM));
    const QCommandLineOption delaysOption(QStringLiteral("delays"), QStringLiteral("Answer delays in ms."),
                                          QStringLiteral("LIST"), QStringLiteral("0,5,20,50"));
    const QCommandLineOption routesOption(QStringLiteral("routes"), QStringLiteral("Routes of each kind per delay."),
                                          QStringLiteral("N"), QStringLiteral("10"));
    const QCommandLineOption idleOption(QStringLiteral("idle-s"), QStringLiteral("Idle seconds counted per delay."),
                                        QStringLiteral("S"), QStringLiteral("30"));
    const QCommandLineOption perGetOption(
        QStringLiteral("objects-per-get"), QStringLiteral("The installation's SNMP objects per GET."),
        QStringLiteral("N"), QString::number(Installation::kDefaultSnmpObjectsPerGet));
    parser.addOptions({simOption, delaysOption, routesOption, idleOption, perGetOption});
    parser.process(app);
    QList<int> delays;
    for (const QString &text : parser.value(delaysOption).split(u','))
        delays.append(text.toInt());
    const int routesPerKind = parser.value(routesOption).toInt();
    const int idleSeconds = parser.value(idleOption).toInt();
    const int perGet = parser.value(perGetOption).toInt();
    if (routesPerKind < 1 || idleSeconds < 1 || perGet < 1 || perGet > Installation::kMaxSnmpObjectsPerGet) {
        std::fprintf(stderr,
                     "usage: confirm-bench [--sim PATH] [--delays LIST] [--routes N] [--idle-s S] "
                     "[--objects-per-get N]\n");
        return 2;
    }

    const QString modelText = QStringLiteral("CBS350-48P-4G");
    bench::Sim sim;
    if (!sim.start(parser.value(simOption), bench::layout(modelText, kTransmitters, kDisplays))) {
        std::fprintf(stderr, "confirm-bench: the simulated switch did not start\n");
        return 1;
    }
    bench::Profile profile(sim);
    profile.installation.setSnmpObjectsPerGet(perGet);
    if (!profile.writeText(QStringLiteral("ip_mdf"), QStringLiteral("127.0.0.1"))
        || !profile.writeText(QStringLiteral("model"), modelText)
        || !bench::run(profile.store.writeInt(QStringLiteral("txCount"), kTransmitters))
        || !bench::run(profile.store.writeInt(QStringLiteral("rxCount"), kDisplays))) {
        std::fprintf(stderr, "confirm-bench: cannot write the temporary settings\n");
        return 1;
    }
    SwitchingModel switching(&profile.store);
    DisplayInfoModel displays(&profile.store);
    for (int i = 1; i <= kDisplays; ++i)
        displays.appendDisplay(1, QStringLiteral("Hall"), QStringLiteral("Display %1").arg(i));
    SnmpModel snmp(&profile.store, &profile.installation);
    RouteRequests routes(&profile.store, &switching, &displays, &profile.installation);
    routes.tracker()->watchPolls(&snmp);
    snmp.startPoll();

    // Presses a route and runs the event loop until it is confirmed; the ms
    // from the press, or -1 when it failed.
    int lastVlan = 2;
    const auto timeRoute = [&](bool zone, int display) -> double {
        lastVlan = lastVlan == 5 ? 2 : lastVlan + 1; // a source the displays do not show yet
        if (zone)
            switching.selectZone(1);
        else
            switching.selectDisplay(display);
        QElapsedTimer clock;
        clock.start();
        routes.route(lastVlan);
        int number = 0;
        std::optional<RouteState> state;
        QEventLoop loop;
        const auto connection = QObject::connect(routes.tracker(), &RouteTracker::routeChanged, routes.tracker(),
                                                 [&](const RouteInfo &route) {
                                                     if (number == 0)
                                                         number = route.number;
                                                     if (route.number == number && isFinal(route.state)) {
                                                         state = route.state;
                                                         loop.quit();
                                                     }
                                                 });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        QObject::disconnect(connection);
        return state == RouteState::Confirmed ? double(clock.nsecsElapsed()) / 1e6 : -1.0;
    };

    // The routes echo their lines on standard output as the program does;
    // the figures come after them, together.
    QStringList report;
    report.append(QStringLiteral("model %1, %2 displays behind %3 transmitters; %4 objects per GET; %5 routes of "
                                 "each kind per delay; poll period %6 ms")
                      .arg(modelText)
                      .arg(kDisplays)
                      .arg(kTransmitters)
                      .arg(perGet)
                      .arg(routesPerKind)
                      .arg(snmp.pollInterval().count()));
    report.append(QStringLiteral("%1 %2 %3 %4")
                      .arg(QStringLiteral("delay"), -7)
                      .arg(QStringLiteral("one display: median (least-most) ms"), -38)
                      .arg(QStringLiteral("16-display zone: median (least-most)"), -38)
                      .arg(QStringLiteral("idle wake-ups/s")));
    bool allOk = true;
    for (const int delay : delays) {
        DelayRelay relay(sim.snmpPort, std::chrono::milliseconds(delay));
        profile.installation.setSnmpPort(relay.port());
        // A poll through the relay first: the lists the read-backs update.
        idle(int(snmp.pollInterval().count()) + 2000);
        QList<double> single;
        QList<double> zone;
        for (int i = 0; i < routesPerKind; ++i) {
            const double one = timeRoute(false, 1 + i % kDisplays);
            const double all = timeRoute(true, 0);
            allOk = allOk && one >= 0 && all >= 0;
            if (one >= 0)
                single.append(one);
            if (all >= 0)
                zone.append(all);
        }
        const qint64 before = wakeUps();
        idle(idleSeconds * 1000);
        const double perSecond = double(wakeUps() - before) / idleSeconds;
        const Spread s = spread(single);
        const Spread z = spread(zone);
        const auto text = [](const Spread &x) {
            return QStringLiteral("%1 (%2-%3)").arg(x.median, 0, 'f', 0).arg(x.least, 0, 'f', 0).arg(x.most, 0, 'f', 0);
        };
        report.append(QStringLiteral("%1 %2 %3 %4")
                          .arg(QStringLiteral("%1 ms").arg(delay), -7)
                          .arg(text(s), -38)
                          .arg(text(z), -38)
                          .arg(perSecond, 0, 'f', 2));
    }
    std::printf("\n%s\n", qPrintable(report.join(u'\n')));
    std::fflush(stdout);
    return allOk ? 0 : 1;
}
