// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's own start-up, in this process, on a profile it cannot use
// as it is: one that another program holds is refused with a window naming
// the holder; a damaged settings file is said on screen, instead of the
// welcome of a fresh installation, and once on standard error however many
// polls run.

#include "controller_startup.h"
#include "e2e_profile.h"
#include "monitor/snmp_model.h"
#include "my_app.h"
#include "stdio_capture.h"
#include "store/profile_lock.h"
#include "window_driver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(LumenoAvmeshPlugin)

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QQuickWindow *windowOf(const Controller &controller)
{
    return controller.engine ? qobject_cast<QQuickWindow *>(controller.engine->rootObjects().value(0)) : nullptr;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

class ProfileGuard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        setUpApplication();
        // Closing a test's window must not end the test program.
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }

    void profileInUseIsSaidInAWindow()
    {
        E2eProfile profile;
        QVERIFY(profile.isValid());
        profile.applyToThisProcess();
        // Another program's lock, here held by this process.
        ProfileLock other({profile.settingsFile()});
        QCOMPARE(other.take(nullptr), ProfileLock::Outcome::Taken);
        const QString holder = u"is in use by tst_profile_guard (pid %1 on "_s.arg(QCoreApplication::applicationPid());

        StdioCapture err(2);
        const std::unique_ptr<Controller> controller = createController();
        const QString said = QString::fromUtf8(err.finish());
        QVERIFY(controller);
        QVERIFY2(said.contains(profile.settingsFile() + u' ' + holder), qPrintable(said));
        QVERIFY2(!controller->app && !controller->engine, "nothing but the refusal is made");

        QVERIFY(showRefusal(*controller));
        QQuickWindow *window = windowOf(*controller);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        WindowDriver person(window);
        const QString shown = person.screenText();
        QVERIFY2(shown.contains(holder) && shown.contains(u"close that program first"_s), qPrintable(shown));
        QVERIFY(person.click(u"Close"_s));
        QTRY_VERIFY(!window->isVisible());
    }

    void damagedSettingsAreSaidOnScreenAndOnce()
    {
        E2eProfile profile;
        QVERIFY(profile.isValid());
        profile.applyToThisProcess();
        // A site's file cut short (a full disk, a copy broken off).
        const QByteArray damaged = "{\"ip_mdf\": \"127.0.0.1\", \"zoneInfo\": \"[{\\\"zoneID\\\":1,\\\"zoneNa";
        QDir().mkpath(QFileInfo(profile.settingsFile()).absolutePath());
        {
            QFile file(profile.settingsFile());
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(damaged) == damaged.size());
        }

        StdioCapture err(2);
        const std::unique_ptr<Controller> controller = createController(
            [](MyApp &app) { app.snmpModel()->setPeriodsForTesting(SnmpModel::defaultBusyPeriod, 200ms); });
        QVERIFY(controller && controller->app);
        QQuickWindow *window = windowOf(*controller);
        QVERIFY(window);
        QSignalSpy polls(controller->app->snmpModel(), &SnmpModel::pollFinished);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        WindowDriver person(window);
        // Every poll tries the file again.
        QVERIFY(person.waitUntil([&] { return polls.count() >= 3; }, 20000));
        const QString shown = person.screenText();
        const QString said = QString::fromUtf8(err.finish());

        QVERIFY2(!person.text(u"Welcome. Goto Settings To Start"_s), qPrintable(shown));
        for (const QString &part : {profile.settingsFile() + u" is not a valid settings file"_s, u"kept as it is"_s,
                                    u"Repair it, or remove it"_s})
            QVERIFY2(shown.contains(part), qPrintable(part + u"\n"_s + shown));
        QCOMPARE(said.count(profile.settingsFile() + u" is not a valid settings file"_s), 1);
        QCOMPARE(fileBytes(profile.settingsFile()), damaged);
    }
};

QTEST_MAIN(ProfileGuard)

#include "tst_profile_guard.moc"
