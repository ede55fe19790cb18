// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's own window on a dedicated control PC: a fresh profile says
// what to do first on screen; kiosk mode opens full screen and refuses to
// close, where the ordinary window closes.

#include "controller_startup.h"
#include "e2e_profile.h"
#include "store/installation.h"
#include "window_driver.h"

#include <QGuiApplication>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QTest>

#include <memory>

// The QML module is linked in statically and must be imported here for the engine to find it.
Q_IMPORT_QML_PLUGIN(LumenoAvmeshPlugin)

using namespace Qt::StringLiterals;

namespace {

// The window is the engine's first root object; with no engine, or a root that is not a
// QQuickWindow, the result is null.
QQuickWindow *windowOf(const Controller &controller)
{
    return controller.engine ? qobject_cast<QQuickWindow *>(controller.engine->rootObjects().value(0)) : nullptr;
}

} // namespace

class ControlPcWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        setUpApplication();
        // The ordinary-window row closes its window, and that must not quit the test program.
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }

    void freshProfileSaysWhatToDoFirst()
    {
        E2eProfile profile;
        QVERIFY(profile.isValid());
        // The profile has to be applied before createController, so the program's standard paths
        // land inside it.
        profile.applyToThisProcess();
        const std::unique_ptr<Controller> controller = createController();
        QVERIFY(controller && controller->app);
        QQuickWindow *window = windowOf(*controller);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        WindowDriver person(window);
        QVERIFY(person.waitForText(u"Welcome. Goto Settings To Start"_s));
        // The welcome line is waited for first, so the text check runs on a finished screen.
        QVERIFY2(person.screenText().contains(u"choose an admin password"_s), qPrintable(person.screenText()));
    }

    void closeIsRefusedInKioskModeOnly_data()
    {
        QTest::addColumn<bool>("kiosk");
        QTest::newRow("kiosk") << true;
        QTest::newRow("ordinary window") << false;
    }
    void closeIsRefusedInKioskModeOnly()
    {
        QFETCH(bool, kiosk);
        E2eProfile profile;
        QVERIFY(profile.isValid());
        profile.applyToThisProcess();
        // The kiosk flag is stored in the profile's installation file before the controller
        // starts, so the window it opens follows it.
        Installation installation(profile.installationFile());
        QVERIFY(installation.load());
        installation.setKiosk(kiosk);
        QVERIFY(installation.save());

        const std::unique_ptr<Controller> controller = createController();
        QVERIFY(controller && controller->app);
        QQuickWindow *window = windowOf(*controller);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Kiosk mode must open full screen and the ordinary window must not.
        QCOMPARE(window->visibility() == QWindow::FullScreen, kiosk);

        // What a window manager's close button or Alt+F4 asks for.
        window->close();
        if (kiosk) {
            // In kiosk mode the window has to be visible right after close(); the ordinary
            // window's hiding is polled with QTRY_VERIFY until it happens or times out.
            QVERIFY(window->isVisible());
        } else {
            QTRY_VERIFY(!window->isVisible());
        }
    }
};

// QTEST_MAIN runs each private slot in turn, giving the kiosk test one run per row of its _data
// slot.
QTEST_MAIN(ControlPcWindow)

#include "tst_control_pc_window.moc"
