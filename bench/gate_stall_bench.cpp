// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// gate-stall-bench: the longest pause of the event loop while the admin
// gate checks a password. A 1 ms timer ticks throughout; the largest gap
// between two ticks is the longest time the window could not have drawn or
// answered a click. Each round awaits the check the gate's Submit awaits
// (Installation::checkAdminPasswordInBackground, real iteration count), in
// turn with a wrong and the right password; for comparison it also times
// the same check run on the calling thread.
//
//   gate-stall-bench [--rounds N]
//
// The last line: max_stall_ms=<largest gap over all rounds>

#include "bench_support.h"
#include "store/installation.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <optional>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Longest event-loop stall during an admin password check."));
    parser.addHelpOption();
    const QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("Checks to run."),
                                          QStringLiteral("N"), QStringLiteral("10"));
    parser.addOption(roundsOption);
    parser.process(app);
    bool roundsOk = false;
    const int rounds = parser.value(roundsOption).toInt(&roundsOk);
    if (!roundsOk || rounds < 1) {
        std::fprintf(stderr, "usage: gate-stall-bench [--rounds N]\n");
        return 2;
    }

    // A password of its own, never shown: the figures do not depend on it.
    QString password;
    for (int i = 0; i < 12; ++i)
        password.append(QChar(u'a' + QRandomGenerator::global()->bounded(26)));
    QTemporaryDir dir;
    Installation installation(dir.filePath(QStringLiteral("installation.json")));
    if (!dir.isValid() || !installation.load() || !installation.setAdminPassword(password)) {
        std::fprintf(stderr, "gate-stall-bench: cannot set up a temporary installation\n");
        return 1;
    }

    const double idle = bench::largestGap([] { return false; }, 2000);

    QElapsedTimer clock;
    clock.start();
    const bool syncAccepted = installation.checkAdminPassword(password);
    const qint64 syncMs = clock.elapsed();

    QList<double> gaps;
    double worst = 0;
    bool allRight = syncAccepted;
    for (int round = 1; round <= rounds; ++round) {
        const bool right = round % 2 == 0;
        const QString entered = right ? password : QStringLiteral("wrong");
        std::optional<bool> accepted;
        auto check = [&]() -> QCoro::Task<> {
            const bool answer = co_await installation.checkAdminPasswordInBackground(entered);
            accepted = answer;
        };
        clock.restart();
        QCoro::Task<> task = check();
        const double gap = bench::largestGap([&] { return accepted.has_value(); }, 10000);
        const qint64 checkMs = clock.elapsed();
        allRight = allRight && accepted == right;
        std::printf("round=%d password=%s accepted=%s check_ms=%lld max_gap_ms=%.3f\n", round,
                    right ? "right" : "wrong", accepted ? (*accepted ? "yes" : "no") : "none",
                    static_cast<long long>(checkMs), gap);
        gaps.append(gap);
        worst = std::max(worst, gap);
    }
    std::sort(gaps.begin(), gaps.end());
    std::printf("rounds=%d median_round_max_gap_ms=%.3f idle_max_gap_ms=%.3f on_thread_check_ms=%lld\n", rounds,
                gaps[gaps.size() / 2], idle, static_cast<long long>(syncMs));
    std::printf("max_stall_ms=%.3f\n", worst);
    if (!allRight) {
        std::fprintf(stderr, "gate-stall-bench: a check gave the wrong answer\n");
        return 1;
    }
    return 0;
}
