// The program's own start-up, in this process, on a profile it cannot use
// as it is: one that another program holds is refused with a window naming
// the holder.

#include "controller_startup.h"
#include "e2e_profile.h"
#include "profile_lock.h"
#include "stdio_capture.h"
#include "window_driver.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(LumenoAvmeshPlugin)

using namespace Qt::StringLiterals;

namespace {

QQuickWindow *windowOf(const Controller &controller)
{
    return controller.engine ? qobject_cast<QQuickWindow *>(controller.engine->rootObjects().value(0)) : nullptr;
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
};

QTEST_MAIN(ProfileGuard)

#include "tst_profile_guard.moc"
