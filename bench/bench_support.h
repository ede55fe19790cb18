#pragma once

// Shared by the benches: the simulated switch as a child process, a
// temporary controller profile pointing at it, and the process's own
// resource figures.

#include "installation.h"
#include "settings_store.h"

#include <QCoro/QCoroTask>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace bench {

// Open file descriptors of this process.
qsizetype openFds();
// Resident set size of this process in kB, -1 when unknown.
qint64 residentKb();

// Runs a task to its end on a local event loop.
void run(QCoro::Task<> task);
bool run(QCoro::Task<bool> task);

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
