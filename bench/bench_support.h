// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Shared by the benches: the simulated switch as a child process, a
// temporary controller profile pointing at it, and the process's own
// resource figures.

#include "my_app.h"
#include "store/installation.h"
#include "store/settings_store.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace bench {

// Open file descriptors of this process.
qsizetype openFds();
// Resident set size of this process in kB, -1 when unknown.
qint64 residentKb();

// The middle value (the upper one of an even count), 0 for none.
double median(std::vector<double> values);

// Runs a task to its end on a local event loop.
void run(QCoro::Task<> task);
bool run(QCoro::Task<bool> task);

// Ticks a 1 ms timer until `done` says so (or the time is up) and returns
// the largest gap between ticks, in ms: the longest time a window on this
// thread could not have drawn or answered a click.
template<typename Done>
double largestGap(Done done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 largest = 0;
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        largest = std::max(largest, now - last);
        last = now;
        if (done() || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    tick.start(1);
    loop.exec();
    return double(largest) / 1e6;
}

// lumeno-switch-sim on 127.0.0.1, on ports it picks itself.
class Sim
{
public:
    ~Sim();
    // Starts it with `arguments` (model, tx, rx…) plus free ports and the
    // login below; waits (bounded) until it printed its two ports.
    bool start(const QString &program, const QStringList &arguments);
    void stop();

    quint16 cliPort = 0;
    quint16 snmpPort = 0;
    static inline const QString user = QStringLiteral("bench");
    static inline const QString password = QStringLiteral("bench-pass");

private:
    QProcess m_process;
    QString m_stdout;
};

// The simulator's arguments for a `model` with `transmitters` transmitter
// ports, then `receivers` receiver ports.
QStringList layout(const QString &model, int transmitters, int receivers);

// The stored display list of one zone "Hall" holding displays 1 to `count`,
// each named `namePrefix` and its number.
QString hallDisplays(int count, const QString &namePrefix = QStringLiteral("Display "));

// A whole controller core (MyApp) on a temporary profile of its own, pointed
// at the simulator: the switch address and `model`, the zone "Hall" with
// `displays` displays behind `transmitters` transmitters, the `sources` by
// name in number order, and the poll period. Polling is not started.
struct AppSite
{
    AppSite();
    bool write(const Sim &sim, const QString &model, int transmitters, int displays, const QStringList &sources,
               std::chrono::milliseconds pollPeriod);

    QTemporaryDir dir;
    MyApp app;
};

// A profile of its own for the controller: the settings file holds the
// switch address and model, the installation the simulator's ports and login.
struct Profile
{
    explicit Profile(const Sim &sim);
    bool writeText(const QString &key, const QString &value);

    QTemporaryDir dir;
    SettingsStore store;
    Installation installation;
};

} // namespace bench
