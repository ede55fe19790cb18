// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The whole journey in the real window, against lumeno-switch-sim on
// loopback, from an empty profile: an administrator synchronises the switch
// and creates zones, sources and displays; an operator routes a source to
// one display, to a zone and to all displays, and sees every display button
// show the new source after the next poll. The window is the program's own
// (same start-up as lumeno-avmesh), driven only through clicks and keys, and
// checked only by what it shows. The simulator's "port N -> vlan V" lines
// are the second witness.

#include "controller_startup.h"
#include "e2e_profile.h"
#include "monitor/snmp_model.h"
#include "my_app.h"
#include "sim_process.h"
#include "switch/route_requests.h"
#include "window_driver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(LumenoAvmeshPlugin)

#ifndef LUMENO_SWITCH_SIM
#error "LUMENO_SWITCH_SIM must name the built lumeno-switch-sim"
#endif
#ifndef LUMENO_SETUP_TOOL
#error "LUMENO_SETUP_TOOL must name the built lumeno-avmesh-setup"
#endif

using namespace Qt::StringLiterals;

namespace {

using namespace std::chrono_literals;

const QString kAdminPassword = u"avmesh"_s;
// The program's detection keeps the screen busy 20 s and it polls every
// 5 s (the model's tests check both); here the window runs with shorter
// periods, everything else as in the program.
constexpr auto kBusyPeriod = 2000ms;
constexpr auto kPollInterval = 1000ms;
// Upper bounds of the waits below, not their lengths: the scan ends one
// busy period after Submit; a route takes about a second and the display
// buttons follow at the next poll.
constexpr int kScanMs = 20000;
constexpr int kPollMs = 15000;

// QML errors reported while the window runs: any of them fails the step.
QStringList g_qmlErrors;
QtMessageHandler g_previousHandler = nullptr;

void recordQmlErrors(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(u"qrc:/"_s) || message.contains(u"TypeError"_s) || message.contains(u"ReferenceError"_s))
        g_qmlErrors.append(message);
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

class Journey : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void synchroniseSwitch();
    void createZones();
    void createVideoSources();
    void createDisplays();
    void routeToOneDisplay();
    void routeToZone();
    void routeToAllDisplays();

private:
    // Settings button, password, Submit: the settings menu is shown.
    void openSettingsMenu();
    void saveAndClose();
    // Waits until the display button shows `source` under it.
    bool waitForSourceUnder(const QString &display, const QString &source, int timeoutMs = kPollMs);
    QString sourceUnder(const QString &display) const;
    QString failure(const QString &what) const;

    E2eProfile m_profile;
    SimProcess m_sim{QStringLiteral(LUMENO_SWITCH_SIM)};
    std::unique_ptr<Controller> m_controller;
    QQuickWindow *m_window = nullptr;
    std::unique_ptr<WindowDriver> m_person;
    // Set when a step fails: the later steps build on it and are skipped.
    bool m_broken = false;
};

QString Journey::failure(const QString &what) const
{
    return what + u"\n"_s + (m_person ? m_person->screenText() : QString());
}

// Like QVERIFY2, but the screen is described only when the step fails.
#define STEP(condition, what)                                                                                          \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            QFAIL(qPrintable(failure(QStringLiteral(#condition ": ") + (what))));                                      \
    } while (false)

void Journey::initTestCase()
{
    QVERIFY(m_profile.isValid());
    m_profile.applyToThisProcess();
    g_previousHandler = qInstallMessageHandler(recordQmlErrors);

    // 4 transmitters on ports 1-4, 4 receivers on ports 5-8; the base
    // layout puts every receiver on source 1 (VLAN 2).
    QVERIFY2(m_sim.start({u"--model"_s, u"CBS350-24P-4G"_s, u"--tx"_s, u"4"_s, u"--rx"_s, u"4"_s}),
             qPrintable(m_sim.stderrText()));
    const QString setupError = m_profile.writeInstallation(QStringLiteral(LUMENO_SETUP_TOOL), kAdminPassword, m_sim);
    QVERIFY2(setupError.isEmpty(), qPrintable(setupError));
    QVERIFY(QFile::exists(m_profile.installationFile()));
    QVERIFY(!QFile::exists(m_profile.settingsFile()));

    setUpApplication();
    m_controller
        = createController([](MyApp &app) { app.snmpModel()->setPeriodsForTesting(kBusyPeriod, kPollInterval); });
    QVERIFY(m_controller);
    m_window = qobject_cast<QQuickWindow *>(m_controller->engine->rootObjects().value(0));
    QVERIFY(m_window);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_person = std::make_unique<WindowDriver>(m_window);

    // A fresh installation greets the operator and shows no zone.
    STEP(m_person->waitForText(u"Welcome. Goto Settings To Start"_s), u"welcome text"_s);
    QVERIFY(!m_person->button(u"ALL"_s));
}

void Journey::init()
{
    if (m_broken)
        QSKIP("an earlier step of the journey failed");
    m_broken = true; // until the step has passed
}

void Journey::cleanup()
{
    if (!QTest::currentTestFailed() && !g_qmlErrors.isEmpty())
        QFAIL(qPrintable(u"QML errors:\n"_s + g_qmlErrors.join(u'\n')));
    if (!QTest::currentTestFailed())
        m_broken = false;
    g_qmlErrors.clear();
}

void Journey::cleanupTestCase()
{
    m_person.reset();
    m_controller.reset();
    qInstallMessageHandler(g_previousHandler);
    QCOMPARE(m_sim.stop(), 0);
}

void Journey::openSettingsMenu()
{
    STEP(m_person->click(u"Settings"_s), u"settings button"_s);
    // The gate asks once; while the settings are in use it stays open.
    STEP(m_person->waitUntil([&] { return m_person->text(u"ADMIN Password"_s) || m_person->button(u"Synch Switch"_s); },
                             10000),
         u"password gate or settings menu"_s);
    if (m_person->text(u"ADMIN Password"_s)) {
        STEP(m_person->typeInto(u"Enter Admin Password"_s, kAdminPassword), u"password field"_s);
        STEP(m_person->click(u"Submit"_s), u"Submit"_s);
    }
    STEP(m_person->waitForButton(u"Synch Switch"_s), u"settings menu"_s);
    STEP(!m_person->text(u"ADMIN Password"_s), u"gate still shown"_s);
}

QString Journey::sourceUnder(const QString &display) const
{
    QQuickItem *button = m_person->button(display);
    return button ? m_person->textBelow(button) : u"<no button %1>"_s.arg(display);
}

bool Journey::waitForSourceUnder(const QString &display, const QString &source, int timeoutMs)
{
    return m_person->waitUntil([&] { return sourceUnder(display) == source; }, timeoutMs);
}

void Journey::synchroniseSwitch()
{
    openSettingsMenu();
    // Nothing synchronised yet: no editor is offered.
    STEP(m_person->waitForNoButton(u"Add Zones"_s), u"Add Zones offered before synchronisation"_s);
    QVERIFY(!m_person->button(u"Add Video Sources"_s));
    QVERIFY(!m_person->button(u"Add Displays"_s));

    STEP(m_person->click(u"Synch Switch"_s), u"Synch Switch"_s);
    STEP(m_person->waitForText(u"Please re-power Cisco switch before Synchronizing switch"_s), u"re-power alert"_s);
    STEP(m_person->click(u"Ok- I will"_s), u"Ok- I will"_s);

    STEP(m_person->waitForText(u"IP Address of Cisco Network Switch"_s), u"address form"_s);
    STEP(m_person->typeInto(u"Enter IP Address of MDF Switch"_s, u"127.0.0.1"_s), u"address field"_s);
    QElapsedTimer scan;
    scan.start();
    STEP(m_person->click(u"Submit"_s), u"Submit"_s);
    STEP(m_person->waitForText(u"Scanning Network Switch | 127.0.0.1"_s), u"scanning line"_s);

    // The model and the front panel of the 24-port switch.
    STEP(m_person->waitForText(u"CBS350-24P-4G"_s, kScanMs), u"detected model"_s);
    QVERIFY2(scan.elapsed() >= kBusyPeriod.count() * 95 / 100, "the scan ended before its busy period");
    QVERIFY(!m_person->text(u"Scanning Network Switch | 127.0.0.1"_s));
    STEP(m_person->waitForText(u"Transmitters = 4"_s, kPollMs), u"counts strip"_s);
    STEP(m_person->text(u"Receivers = 4"_s), u"receiver count"_s);
    STEP(m_person->text(u"Network = 20"_s), u"network count"_s);
    for (const QString &cell : {u"1"_s, u"2"_s, u"23"_s, u"24"_s, u"25SFP"_s, u"28SFP"_s})
        STEP(m_person->text(cell), u"front-panel cell "_s + cell);
    QVERIFY(!m_person->text(u"Switch Not Detected"_s));

    STEP(m_person->click(u"Save"_s), u"Save"_s);
    STEP(m_person->waitForNoPopup(), u"a sheet is still open after Save"_s);
    STEP(m_person->text(u"Welcome. Goto Settings To Start"_s), u"main window after Save"_s);
}

// An editor's Save stays in the editor and says what it stored; its Cancel
// then closes everything above the main window.
void Journey::saveAndClose()
{
    STEP(m_person->click(u"Save"_s), u"Save"_s);
    STEP(m_person->waitUntil([&] { return m_person->screenText().contains(u"Saved: "_s); }, 10000),
         u"what Save stored"_s);
    STEP(m_person->click(u"Cancel"_s), u"Cancel"_s);
    STEP(m_person->waitForNoPopup(), u"a sheet is still open after Cancel"_s);
}

void Journey::createZones()
{
    openSettingsMenu();
    STEP(m_person->click(u"Add Zones"_s), u"Add Zones"_s);
    STEP(m_person->waitForText(u"Create Zones"_s), u"zone editor"_s);
    for (const QString &zone : {u"Lobby"_s, u"Bar"_s}) {
        STEP(m_person->typeInto(u"Enter Name of Zone/Group"_s, zone), u"zone name field"_s);
        STEP(m_person->click(u"Add"_s), u"Add"_s);
        STEP(m_person->waitForText(zone), u"zone card "_s + zone);
    }
    STEP(m_person->text(u"Zone 2"_s), u"card of zone 2"_s);
    saveAndClose();

    // The overview: one round button per zone, then ALL.
    for (const QString &zone : {u"Lobby"_s, u"Bar"_s, u"ALL"_s})
        STEP(m_person->waitForButton(zone), u"zone button "_s + zone);
    QVERIFY(!m_person->text(u"Welcome. Goto Settings To Start"_s));
}

void Journey::createVideoSources()
{
    openSettingsMenu();
    STEP(m_person->click(u"Add Video Sources"_s), u"Add Video Sources"_s);
    STEP(m_person->waitForText(u"Add Video Inputs"_s), u"source editor"_s);
    for (const QString &source : {u"Apple TV"_s, u"Cable Box"_s, u"Camera"_s, u"Signage"_s}) {
        STEP(m_person->typeInto(u"Enter Video Source Name"_s, source), u"source name field"_s);
        STEP(m_person->click(u"Add"_s), u"Add"_s);
        STEP(m_person->waitForText(source), u"source card "_s + source);
    }
    // The switch has four transmitters: Save on the synchronisation screen
    // stored that count, and it is the limit here.
    STEP(m_person->typeInto(u"Enter Video Source Name"_s, u"Fifth"_s), u"source name field"_s);
    STEP(m_person->click(u"Add"_s), u"Add"_s);
    STEP(m_person->waitForText(u"Max Number of VideoInputs is 4"_s), u"source limit alert"_s);
    STEP(m_person->click(u"Ok- Got it"_s), u"Ok- Got it"_s);
    STEP(m_person->waitForText(u"Video In 4"_s), u"card of source 4"_s);
    QVERIFY(!m_person->text(u"Video In 5"_s));

    saveAndClose();
}

void Journey::createDisplays()
{
    openSettingsMenu();
    STEP(m_person->click(u"Add Displays"_s), u"Add Displays"_s);
    STEP(m_person->waitForButton(u"Select Zone"_s), u"display editor"_s);

    struct NewDisplay
    {
        QString zone;
        QString name;
        QString card;
    };
    const QList<NewDisplay> displays{
        {u"Lobby"_s, u"Lobby Left"_s, u"Port 5 "_s},
        {u"Lobby"_s, u"Lobby Right"_s, u"Port 6 "_s},
        {u"Bar"_s, u"Bar TV"_s, u"Port 7 "_s},
    };
    QString chosen;
    for (const NewDisplay &display : displays) {
        if (display.zone != chosen) {
            STEP(m_person->click(u"Select Zone"_s), u"zone drop-down"_s);
            STEP(m_person->click(display.zone), u"drop-down item "_s + display.zone);
            STEP(m_person->waitForNoButton(u"Bar"_s == display.zone ? u"Lobby"_s : u"Bar"_s),
                 u"drop-down still open"_s);
            chosen = display.zone;
        }
        STEP(m_person->typeInto(u"Enter Name of Display"_s, display.name), u"display name field"_s);
        STEP(m_person->click(u"Add"_s), u"Add"_s);
        STEP(m_person->waitForText(display.name), u"display card "_s + display.name);
        STEP(m_person->waitForText(display.card), u"port line "_s + display.card);
    }
    saveAndClose();
}

void Journey::routeToOneDisplay()
{
    STEP(m_person->click(u"Lobby"_s), u"zone button Lobby"_s);
    STEP(m_person->waitForButton(u"Lobby Left"_s), u"zone view of Lobby"_s);
    STEP(m_person->button(u"Lobby Right"_s), u"display Lobby Right"_s);
    QVERIFY(!m_person->button(u"Bar TV"_s));
    QVERIFY(m_person->textsInside(m_person->button(u"Lobby Left"_s)).contains(u"P5"_s));
    QVERIFY(m_person->textsInside(m_person->button(u"Lobby Right"_s)).contains(u"P6"_s));

    // Every receiver starts on source 1.
    STEP(waitForSourceUnder(u"Lobby Left"_s, u"Apple TV"_s), u"source under Lobby Left"_s);
    STEP(waitForSourceUnder(u"Lobby Right"_s, u"Apple TV"_s), u"source under Lobby Right"_s);

    STEP(m_person->click(u"Lobby Left"_s), u"display Lobby Left"_s);
    STEP(m_person->waitForText(u"Video Inputs"_s), u"video input picker"_s);
    for (const QString &source : {u"Apple TV"_s, u"Cable Box"_s, u"Camera"_s, u"Signage"_s})
        STEP(m_person->waitForButton(source), u"picker button "_s + source);
    STEP(m_person->click(u"Camera"_s), u"source Camera"_s);
    // Lobby Left is display 1: its route waits for the switch and a poll.
    const RouteRequests *routes = m_controller->app->routeRequests();
    QCOMPARE(routes->routeMarkOf(1), RouteRequests::RouteMark::Routing);
    QVERIFY2(m_sim.waitForStdout(u"port 5 -> vlan 4\n"_s), qPrintable(m_sim.stdoutText()));
    STEP(m_person->clickOutside(), u"picker"_s);
    STEP(m_person->waitForNoPopup(), u"the picker is still open"_s);

    STEP(waitForSourceUnder(u"Lobby Left"_s, u"Camera"_s), u"new source under Lobby Left"_s);
    // A poll that reads port 5 in VLAN 4 confirms the route: the mark goes.
    STEP(m_person->waitUntil([&] { return m_person->marksInside(m_person->button(u"Lobby Left"_s)).isEmpty(); }, 10000),
         u"route mark still on Lobby Left: "_s
             + m_person->marksInside(m_person->button(u"Lobby Left"_s)).join(u", "_s));
    QCOMPARE(routes->routeMarkOf(1), RouteRequests::RouteMark::None);
    STEP(sourceUnder(u"Lobby Right"_s) == u"Apple TV"_s, u"Lobby Right changed too"_s);
    QCOMPARE(m_sim.changeLines(), QStringList{u"port 5 -> vlan 4"_s});
}

void Journey::routeToZone()
{
    // Still on the zone view of Lobby: the button under its name routes the zone.
    STEP(m_person->click(u"Pick a source for all of Lobby"_s), u"zone route button"_s);
    STEP(m_person->waitForText(u"Video Inputs"_s), u"video input picker"_s);
    STEP(m_person->waitForText(u"Lobby: 2 displays"_s), u"the picker's target"_s);
    STEP(m_person->click(u"Cable Box"_s), u"source Cable Box"_s);
    QVERIFY2(m_sim.waitForStdout(u"port 6 -> vlan 3\n"_s), qPrintable(m_sim.stdoutText()));
    STEP(m_person->clickOutside(), u"picker"_s);
    STEP(m_person->waitForNoPopup(), u"the picker is still open"_s);

    STEP(waitForSourceUnder(u"Lobby Left"_s, u"Cable Box"_s), u"zone source under Lobby Left"_s);
    STEP(waitForSourceUnder(u"Lobby Right"_s, u"Cable Box"_s), u"zone source under Lobby Right"_s);

    // The other zone kept its source.
    STEP(m_person->click(u"Home"_s), u"home button"_s);
    STEP(m_person->click(u"Bar"_s), u"zone button Bar"_s);
    STEP(m_person->waitForButton(u"Bar TV"_s), u"zone view of Bar"_s);
    QVERIFY(m_person->textsInside(m_person->button(u"Bar TV"_s)).contains(u"P7"_s));
    STEP(waitForSourceUnder(u"Bar TV"_s, u"Apple TV"_s), u"source under Bar TV"_s);
    QVERIFY(!m_person->button(u"Lobby Left"_s));

    QCOMPARE(m_sim.changeLines(), (QStringList{u"port 5 -> vlan 4"_s, u"port 5 -> vlan 3"_s, u"port 6 -> vlan 3"_s}));
}

void Journey::routeToAllDisplays()
{
    STEP(m_person->click(u"Home"_s), u"home button"_s);
    STEP(m_person->click(u"ALL"_s), u"ALL"_s);
    STEP(m_person->waitForText(u"Video Inputs"_s), u"video input picker"_s);
    STEP(m_person->waitForText(u"All 4 displays"_s), u"the picker's target"_s);
    STEP(m_person->click(u"Signage"_s), u"source Signage"_s);
    // Every display changes only after a second yes.
    STEP(m_person->waitForText(u"Switch all 4 displays to Signage?"_s), u"the question for all displays"_s);
    STEP(m_person->click(u"Switch all 4"_s), u"the question's yes"_s);
    QVERIFY2(m_sim.waitForStdout(u"port 8 -> vlan 5\n"_s), qPrintable(m_sim.stdoutText()));
    STEP(m_person->clickOutside(), u"picker"_s);
    STEP(m_person->waitForNoPopup(), u"the picker is still open"_s);

    STEP(m_person->click(u"Bar"_s), u"zone button Bar"_s);
    STEP(waitForSourceUnder(u"Bar TV"_s, u"Signage"_s), u"new source under Bar TV"_s);
    STEP(m_person->click(u"Home"_s), u"home button"_s);
    STEP(m_person->click(u"Lobby"_s), u"zone button Lobby"_s);
    STEP(waitForSourceUnder(u"Lobby Left"_s, u"Signage"_s), u"new source under Lobby Left"_s);
    STEP(waitForSourceUnder(u"Lobby Right"_s, u"Signage"_s), u"new source under Lobby Right"_s);

    // All receiver ports, 5 to 8, in one range.
    QCOMPARE(m_sim.changeLines(),
             (QStringList{u"port 5 -> vlan 4"_s, u"port 5 -> vlan 3"_s, u"port 6 -> vlan 3"_s, u"port 5 -> vlan 5"_s,
                          u"port 6 -> vlan 5"_s, u"port 7 -> vlan 5"_s, u"port 8 -> vlan 5"_s}));
}

QTEST_MAIN(Journey)

#include "tst_journey.moc"
