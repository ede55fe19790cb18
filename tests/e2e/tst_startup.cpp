// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The built lumeno-avmesh starts: on the offscreen platform, with a profile
// of its own that holds a synchronised switch (lumeno-switch-sim) and a
// zone, it runs until its first poll has read the simulated switch, without
// crashing and without a QML error on standard error. A second one on the
// same profile is refused; a profile whose window was killed is not.

#include "catalog/catalog_models.h"
#include "e2e_profile.h"
#include "sim_process.h"
#include "store/profile_lock.h"
#include "store/settings_store.h"
#include "test_support.h"

#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#ifndef LUMENO_AVMESH
#error "LUMENO_AVMESH must name the built lumeno-avmesh"
#endif
#ifndef LUMENO_SWITCH_SIM
#error "LUMENO_SWITCH_SIM must name the built lumeno-switch-sim"
#endif
#ifndef LUMENO_SETUP_TOOL
#error "LUMENO_SETUP_TOOL must name the built lumeno-avmesh-setup"
#endif

using namespace Qt::StringLiterals;

class Startup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void programStartsAndKeepsRunning();
    void secondWindowOnAProfileIsRefused();
};

namespace {

// The pid in the lock beside the profile's settings file; 0 while there is none.
qint64 settingsLockHolder(const E2eProfile &profile)
{
    QLockFile lock(ProfileLock::lockPathFor(profile.settingsFile()));
    qint64 pid = 0;
    QString host;
    QString program;
    return lock.getLockInfo(&pid, &host, &program) ? pid : 0;
}

void stop(QProcess &program)
{
    program.kill();
    program.waitForFinished(10000);
}

} // namespace

// Offscreen nobody sees a window: the refusal is said on standard error and
// the program ends with 1. (The window that says it on screen is tested in
// tst_profile_guard.)
void Startup::secondWindowOnAProfileIsRefused()
{
    E2eProfile profile;
    QVERIFY(profile.isValid());
    QProcessEnvironment env = profile.environment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(LUMENO_AVMESH));
    QVERIFY2(first.waitForStarted(10000), qPrintable(first.errorString()));
    QTRY_COMPARE_WITH_TIMEOUT(settingsLockHolder(profile), first.processId(), 30000);

    const ProgramRun second = runProgram(QStringLiteral(LUMENO_AVMESH), {}, {}, env, 30000);
    const bool firstRunning = first.state() == QProcess::Running;
    if (!second.finished)
        stop(first);
    QVERIFY2(second.finished && second.exitCode == 1, second.err.constData());
    QVERIFY2(second.err.contains(profile.settingsFile().toUtf8() + " is in use by lumeno-avmesh (pid "
                                 + QByteArray::number(first.processId()) + " on "),
             second.err.constData());
    QVERIFY2(second.err.contains("close that program first"), second.err.constData());
    QVERIFY(firstRunning);

    // Killed, it leaves its lock files behind; the next window takes them over.
    stop(first);
    QVERIFY(QFile::exists(ProfileLock::lockPathFor(profile.settingsFile())));
    QProcess third;
    third.setProcessEnvironment(env);
    third.start(QStringLiteral(LUMENO_AVMESH));
    QVERIFY2(third.waitForStarted(10000), qPrintable(third.errorString()));
    const bool took = QTest::qWaitFor([&] { return settingsLockHolder(profile) == third.processId(); }, 30000);
    const QByteArray thirdErrors = third.readAllStandardError();
    const bool thirdRunning = third.state() == QProcess::Running;
    third.terminate();
    if (!third.waitForFinished(10000))
        stop(third);
    QVERIFY2(took && thirdRunning, thirdErrors.constData());
}

void Startup::programStartsAndKeepsRunning()
{
    E2eProfile profile;
    QVERIFY(profile.isValid());
    SimProcess sim(QStringLiteral(LUMENO_SWITCH_SIM));
    QVERIFY2(sim.start({u"--tx"_s, u"4"_s, u"--rx"_s, u"4"_s}), qPrintable(sim.stderrText()));
    const QString setupError = profile.writeInstallation(QStringLiteral(LUMENO_SETUP_TOOL), u"avmesh"_s, sim);
    QVERIFY2(setupError.isEmpty(), qPrintable(setupError));

    // What a synchronised site holds, so the first frame shows the zone
    // overview and the poller talks to the simulator.
    {
        SettingsStore store(profile.settingsFile());
        QVERIFY(store.registerBackend().isEmpty());
        QVERIFY(runTask(store.obtain()).value_or(false));
        QVERIFY(runTask(store.writeText(u"ip_mdf"_s, u"127.0.0.1"_s)).value_or(false));
        QVERIFY(runTask(store.writeText(u"model"_s, u"CBS350-24P-4G"_s)).value_or(false));
        QVERIFY(runTask(store.writeInt(u"txCount"_s, 4)).value_or(false));
        QVERIFY(runTask(store.writeInt(u"rxCount"_s, 4)).value_or(false));
        ZoneNamesModel zones(&store);
        zones.appendZone(u"Lobby"_s);
        QVERIFY(runTask(zones.storeZoneNames()));
    }

    QProcess program;
    QProcessEnvironment env = profile.environment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    // The outcome of every poll as a line on standard error.
    env.insert(u"QT_LOGGING_RULES"_s, u"lumeno.monitor.debug=true"_s);
    program.setProcessEnvironment(env);
    QByteArray errors;
    QObject::connect(&program, &QProcess::readyReadStandardError, [&] { errors += program.readAllStandardError(); });
    program.start(QStringLiteral(LUMENO_AVMESH));
    QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));

    // Start-up and the first poll, five seconds in (bounded: the poll of a
    // simulator that answers takes far less than a second).
    const auto polled = [&] { return errors.contains("switch status: Found"); };
    const bool reached = QTest::qWaitFor([&] { return polled() || program.state() != QProcess::Running; }, 30000);
    const bool running = program.state() == QProcess::Running;
    program.terminate();
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished(5000);
    }
    errors += program.readAllStandardError();
    QVERIFY2(running, qPrintable(u"lumeno-avmesh ended early; standard error:\n"_s + QString::fromUtf8(errors)));
    QVERIFY2(reached && polled(),
             qPrintable(u"no poll read the switch; standard error:\n"_s + QString::fromUtf8(errors)));

    static const QRegularExpression qmlError(u"qrc:/\\S+:.*(Error|error)|TypeError|ReferenceError"_s);
    for (const QString &line : QString::fromUtf8(errors).split(u'\n')) {
        QVERIFY2(!qmlError.match(line).hasMatch(), qPrintable(u"QML error on standard error:\n"_s + line));
        QVERIFY2(!line.contains(u"AddressSanitizer"_s) && !line.contains(u"runtime error:"_s), qPrintable(line));
    }
    QCOMPARE(sim.stop(), 0);
}

QTEST_GUILESS_MAIN(Startup)

#include "tst_startup.moc"
