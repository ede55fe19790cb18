// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bench_support.h"

#include "monitor/snmp_model.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

namespace bench {

// Sorts a copy and picks index size/2: {9, 1, 5} sorts to {1, 5, 9} and gives 5; {4, 1, 3, 2}
// gives index 2, so 3.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

qsizetype openFds()
{
    // Each open descriptor appears as one entry under /proc/self/fd; NoDotAndDotDot keeps "." and
    // ".." out of the count.
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size();
}

qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // A line reads like "VmRSS:   12345 kB": mid(6) drops the label, simplified() collapses
        // the spaces to "12345 kB", and the first word is the figure.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).simplified().split(' ').value(0).toLongLong();
    }
    return -1;
}

void run(QCoro::Task<> task)
{
    bool done = false;
    QEventLoop loop;
    // The wrapper marks completion and quits the loop, so run() returns only once the task has
    // finished.
    auto wrapper = [&]() -> QCoro::Task<> {
        co_await std::move(task);
        done = true;
        loop.quit();
    };
    // The QCoro wrapper starts running at once; `running` holds it alive until this function
    // returns.
    auto running = wrapper();
    // A task that already finished has called quit() before exec(), which would not stop a later
    // exec(), so the loop only starts while it is still pending.
    if (!done)
        loop.exec();
}

bool run(QCoro::Task<bool> task)
{
    bool result = false;
    bool done = false;
    QEventLoop loop;
    auto wrapper = [&]() -> QCoro::Task<> {
        // result stays false unless the awaited task delivers its value.
        result = co_await std::move(task);
        done = true;
        loop.quit();
    };
    auto running = wrapper();
    if (!done)
        loop.exec();
    return result;
}

Sim::~Sim()
{
    // Stopping here keeps the child from outliving the Sim.
    stop();
}

bool Sim::start(const QString &program, const QStringList &arguments)
{
    // Output arrives in chunks; collecting it in m_stdout lets the port patterns match lines split
    // across reads.
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                     [this] { m_stdout += QString::fromUtf8(m_process.readAllStandardOutput()); });
    // Its errors stay visible on the bench's own standard error.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port 0 for both lets the simulator choose free ports, which it then prints.
    m_process.start(program,
                    arguments
                        + QStringList{QStringLiteral("--cli-port"), QStringLiteral("0"), QStringLiteral("--snmp-port"),
                                      QStringLiteral("0"), QStringLiteral("--user"), user, QStringLiteral("--password"),
                                      password});
    static const QRegularExpression cli(QStringLiteral("CLI \\(telnet\\) on 127\\.0\\.0\\.1:(\\d+)"));
    static const QRegularExpression snmp(QStringLiteral("SNMP v2c on 127\\.0\\.0\\.1:(\\d+)"));
    QElapsedTimer timer;
    timer.start();
    // processEvents() is what delivers readyReadStandardOutput; the wait ends after 15 s or as
    // soon as the child exits.
    while (timer.elapsed() < 15000 && m_process.state() != QProcess::NotRunning) {
        const auto c = cli.match(m_stdout);
        const auto s = snmp.match(m_stdout);
        if (c.hasMatch() && s.hasMatch()) {
            cliPort = quint16(c.captured(1).toUInt());
            snmpPort = quint16(s.captured(1).toUInt());
            return true;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return false;
}

void Sim::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // Terminate first, and kill only when the child has not exited within 10 s.
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QStringList layout(const QString &model, int transmitters, int receivers)
{
    return {QStringLiteral("--model"), model,
            QStringLiteral("--tx"),    QString::number(transmitters),
            QStringLiteral("--rx"),    QString::number(receivers)};
}

QString hallDisplays(int count, const QString &namePrefix)
{
    QStringList displays;
    for (int rx = 1; rx <= count; ++rx) {
        // With count 2 and the default prefix this yields
        // {"zoneID":1,"rxID":1,"zoneName":"Hall","displayName":"Display 1"} and a second entry for
        // rxID 2.
        displays.append(QStringLiteral(R"({"zoneID":1,"rxID":%1,"zoneName":"Hall","displayName":"%2%1"})")
                            .arg(QString::number(rx), namePrefix));
    }
    return u'[' + displays.join(u',') + u']';
}

// dir is declared before app, so the temporary directory exists before app is built with paths
// inside it.
AppSite::AppSite()
    : app(dir.filePath(QStringLiteral("data/settings.json")), dir.filePath(QStringLiteral("config/installation.json")))
{ }

bool AppSite::write(const Sim &sim, const QString &model, int transmitters, int displays, const QStringList &sources,
                    std::chrono::milliseconds pollPeriod)
{
    SettingsStore &store = *app.settingsStore();
    store.registerBackend();
    QStringList sourceList;
    // Source IDs follow list order from 1: {"A","B"} gives sourceID 1 named A and sourceID 2 named
    // B.
    for (qsizetype s = 0; s < sources.size(); ++s)
        sourceList.append(QStringLiteral(R"({"sourceID":%1,"sourceName":"%2"})").arg(s + 1).arg(sources.at(s)));
    // Each write blocks until it finishes; && skips the remaining writes after the first failure,
    // and write() then returns false.
    const bool written
        = run(store.writeTexts({{QStringLiteral("ip_mdf"), QStringLiteral("127.0.0.1")},
                                {QStringLiteral("model"), model},
                                {QStringLiteral("zoneInfo"), QStringLiteral(R"([{"zoneID":1,"zoneName":"Hall"}])")},
                                {QStringLiteral("displayInfo"), hallDisplays(displays)},
                                {QStringLiteral("sourceInfo"), u'[' + sourceList.join(u',') + u']'}}))
        && run(store.writeInt(QStringLiteral("txCount"), transmitters))
        && run(store.writeInt(QStringLiteral("rxCount"), displays));
    if (!written)
        return false;
    Installation &installation = *app.installation();
    // The switch ports and login come from the simulator, so Sim::start must have succeeded first.
    installation.setSnmpPort(sim.snmpPort);
    installation.setTelnetPort(sim.cliPort);
    installation.setSwitchUser(Sim::user);
    installation.setSwitchPassword(Sim::password);
    app.snmpModel()->setPeriodsForTesting(SnmpModel::defaultBusyPeriod, pollPeriod);
    return true;
}

// As in AppSite, dir comes before store and installation in the struct, so their files sit inside
// it.
Profile::Profile(const Sim &sim)
    : store(dir.filePath(QStringLiteral("data/settings.json")))
    , installation(dir.filePath(QStringLiteral("config/installation.json")))
{
    store.registerBackend();
    installation.setSnmpPort(sim.snmpPort);
    installation.setTelnetPort(sim.cliPort);
    installation.setSwitchUser(Sim::user);
    installation.setSwitchPassword(Sim::password);
    installation.setSnmpCommunity(QStringLiteral("public"));
}

bool Profile::writeText(const QString &key, const QString &value)
{
    // Blocks on a local event loop until the store reports whether the write succeeded.
    return run(store.writeText(key, value));
}

} // namespace bench
