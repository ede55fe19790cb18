// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// soak-bench: resident memory and open descriptors of the controller's port
// poller over a long run against the simulated switch (a 48-port model by
// default, transmitters on ports 1-4 and receivers on 5-20).
//
//   soak-bench --minutes 10   the real poller at its 5 s period; figures every minute
//   soak-bench --polls 10000  polls back to back; figures every tenth of the run
//
// The last line: rss_first_kb=<n> rss_last_kb=<n> fds_first=<n> fds_last=<n>
// (first: after the first poll, which makes Qt's one-time allocations).

#include "bench_support.h"
#include "monitor/snmp_model.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

#ifndef LUMENO_SWITCH_SIM
#define LUMENO_SWITCH_SIM "lumeno-switch-sim"
#endif

namespace {

struct Tally
{
    int ok = 0;
    int failed = 0;
};

void printFigures(const char *label, long long at, const Tally &tally)
{
    std::printf("%s=%lld polls_ok=%d polls_failed=%d fds=%lld rss_kb=%lld\n", label, at, tally.ok, tally.failed,
                qlonglong(bench::openFds()), qlonglong(bench::residentKb()));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Memory and descriptors of the port poller over a long run."));
    parser.addHelpOption();
    const QCommandLineOption simOption(QStringLiteral("sim"), QStringLiteral("The lumeno-switch-sim program."),
                                       QStringLiteral("PATH"), QStringLiteral(LUMENO_SWITCH_SIM));
    const QCommandLineOption modelOption(QStringLiteral("model"), QStringLiteral("Switch model."),
                                         QStringLiteral("TEXT"), QStringLiteral("CBS350-48P-4G"));
    const QCommandLineOption minutesOption(QStringLiteral("minutes"), QStringLiteral("Run the 5 s poller this long."),
                                           QStringLiteral("N"));
    const QCommandLineOption pollsOption(QStringLiteral("polls"), QStringLiteral("Poll back to back this often."),
                                         QStringLiteral("N"));
    parser.addOptions({simOption, modelOption, minutesOption, pollsOption});
    parser.process(app);

    bool numberOk = false;
    const bool timed = !parser.isSet(pollsOption);
    const int amount = timed
        ? (parser.isSet(minutesOption) ? parser.value(minutesOption).toInt(&numberOk) : (numberOk = true, 10))
        : parser.value(pollsOption).toInt(&numberOk);
    if (!numberOk || amount < 1 || (parser.isSet(minutesOption) && parser.isSet(pollsOption))) {
        std::fprintf(stderr, "usage: soak-bench [--sim PATH] [--model TEXT] (--minutes N | --polls N)\n");
        return 2;
    }
    const QString modelText = parser.value(modelOption);
    const int ports = SnmpModel::portCountForModel(modelText);

    bench::Sim sim;
    if (!sim.start(parser.value(simOption), bench::layout(modelText, 4, 16))) {
        std::fprintf(stderr, "soak-bench: the simulated switch did not start (%s)\n",
                     qPrintable(parser.value(simOption)));
        return 1;
    }
    bench::Profile profile(sim);
    if (!profile.writeText(QStringLiteral("ip_mdf"), QStringLiteral("127.0.0.1"))
        || !profile.writeText(QStringLiteral("model"), modelText)) {
        std::fprintf(stderr, "soak-bench: cannot write the temporary settings\n");
        return 1;
    }
    SnmpModel model(&profile.store, &profile.installation);

    Tally tally;
    qint64 rssFirst = -1;
    qsizetype fdsFirst = -1;
    // changed() comes once at the end of every poll, success or failure.
    QObject::connect(&model, &SnmpModel::changed, [&] {
        if (model.switchModel() == modelText && model.portVlans().size() == ports
            && model.portLinkStates().size() == ports) {
            ++tally.ok;
        } else {
            ++tally.failed;
            std::fprintf(stderr, "poll %d failed: %s\n", tally.ok + tally.failed, qPrintable(model.switchModel()));
        }
        if (tally.ok + tally.failed == 1) {
            // Once the poll has released its session.
            QTimer::singleShot(0, &model, [&] {
                rssFirst = bench::residentKb();
                fdsFirst = bench::openFds();
                printFigures("after_poll", 1, tally);
            });
        }
    });
    // Figures between polls, so that no poll's own socket is counted.
    auto betweenPolls = [&](std::function<void()> report) {
        if (!model.isPolling()) {
            report();
            return;
        }
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = QObject::connect(&model, &SnmpModel::changed, &model, [&model, once, report] {
            QObject::disconnect(*once);
            QTimer::singleShot(0, &model, report);
        });
    };

    std::printf("model %s: %d ports, %d GETs per poll, %s %d\n", qPrintable(modelText), ports, 2 * ports,
                timed ? "minutes" : "polls", amount);
    printFigures("before", 0, tally);

    QElapsedTimer clock;
    clock.start();
    if (timed) {
        model.startPoll();
        int minute = 0;
        QTimer everyMinute;
        QObject::connect(&everyMinute, &QTimer::timeout, &everyMinute, [&] {
            const int now = ++minute;
            betweenPolls([&, now] {
                printFigures("minute", now, tally);
                if (now >= amount)
                    app.quit();
            });
        });
        everyMinute.start(60000);
        app.exec();
        // A tick may have started one more poll: let it end and release its socket.
        QElapsedTimer settle;
        settle.start();
        while (model.isPolling() && settle.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    } else {
        const int step = std::max(1, amount / 10);
        for (int i = 1; i <= amount; ++i) {
            bench::run(model.pollVlanMembership());
            if (i == 1)
                QCoreApplication::processEvents(); // the first poll's figures
            if (i % step == 0 && i != 1)
                printFigures("polls", i, tally);
        }
    }
    std::printf("elapsed_s=%.1f polls_ok=%d polls_failed=%d\n", double(clock.elapsed()) / 1000.0, tally.ok,
                tally.failed);
    std::printf("rss_first_kb=%lld rss_last_kb=%lld fds_first=%lld fds_last=%lld\n", qlonglong(rssFirst),
                qlonglong(bench::residentKb()), qlonglong(fdsFirst), qlonglong(bench::openFds()));
    std::fflush(stdout);
    return tally.failed == 0 && tally.ok > 0 ? 0 : 1;
}
