// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A stored list the program cannot read is never taken for an empty one: the
// control protocol answers ERR naming it and routes nothing, and the panel's
// zone route is refused the same way.

#include "catalog/catalog_models.h"
#include "control/control_server.h"
#include "control_site.h"
#include "state/state_models.h"
#include "stdio_capture.h"
#include "store/installation.h"
#include "store/settings_store.h"
#include "switch/route_requests.h"
#include "switch/route_tracker.h"
#include "tcp_recorder.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// One zone, one display in it, and two sources make a list set that is readable throughout. Each
// test row spoils one of them.
const QByteArray kZones = R"([{"zoneID":1,"zoneName":"Lobby"}])";
const QByteArray kDisplays = R"([{"zoneID":1,"rxID":1,"zoneName":"Lobby","displayName":"Entrance"}])";
// One element whose rxID is 2.0: a number, but not a whole one as stored.
const QByteArray kBadDisplays = R"([{"zoneID":1,"rxID":2.0,"zoneName":"Lobby","displayName":"Bar"}])";
const QByteArray kSources = R"([{"sourceID":1,"sourceName":"Cable"},{"sourceID":2,"sourceName":"Media"}])";

// Builds a settings file in which zoneInfo, displayInfo and sourceInfo hold their JSON as string
// values. Each list is escaped backslashes first, then quotes, because escaping quotes first would
// double the backslashes just added. For example, [{"zoneID":1}] becomes "[{\"zoneID\":1}]".
QByteArray settingsWith(const QByteArray &zones, const QByteArray &displays, const QByteArray &sources)
{
    const auto text = [](const QByteArray &json) {
        QByteArray escaped = json;
        escaped.replace('\\', "\\\\").replace('"', "\\\"");
        return '"' + escaped + '"';
    };
    // The switch address, model and port counts are fixed, so only the three lists vary between
    // rows.
    return R"({"ip_mdf":"127.0.0.1","model":"CBS350-24P-4G","txCount":4,"rxCount":8,"zoneInfo":)" + text(zones)
        + R"(,"displayInfo":)" + text(displays) + R"(,"sourceInfo":)" + text(sources) + "}";
}

// A controller's routing and control server over a settings file as given,
// with the switch's Telnet port on a recorder.
struct Controller
{
    // The temporary profile provides the settings and installation file paths used by start().
    TempProfile profile;
    // The recorder stands in for the switch's Telnet port; its connections() shows whether any
    // session was opened.
    TcpRecorder recorder;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<Installation> installation;
    std::unique_ptr<SwitchingModel> switching;
    std::unique_ptr<DisplayInfoModel> displays;
    std::unique_ptr<RouteRequests> routes;
    std::unique_ptr<ControlServer> server;

    // Writes the settings exactly as given, then builds the store, the installation aimed at the
    // recorder, the two models, the routing and the server, in dependency order. It listens on
    // loopback port 0, so the system picks a free port, which serverPort() reports. It returns
    // false if the file cannot be written or the server cannot listen.
    bool start(const QByteArray &settings)
    {
        if (!writeAll(profile.settingsFile(), settings))
            return false;
        store = std::make_unique<SettingsStore>(profile.settingsFile());
        installation = std::make_unique<Installation>(profile.installationFile());
        installation->setTelnetPort(recorder.port());
        switching = std::make_unique<SwitchingModel>(store.get());
        displays = std::make_unique<DisplayInfoModel>(store.get());
        routes = std::make_unique<RouteRequests>(store.get(), switching.get(), displays.get(), installation.get());
        // The argument passed as the SNMP model in the other test is null here.
        server = std::make_unique<ControlServer>(store.get(), installation.get(), nullptr, routes.get());
        QString error;
        return server->listen(QHostAddress::LocalHost, 0, &error);
    }
};

} // namespace

class TestControlUnreadable : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void commandsNeedingAnUnreadableListAnswerErr_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("reply");

        // The display list holds an rxID of 2.0, and every command that needs displays, including
        // LIST ZONES, answers the same ERR.
        const QByteArray badDisplays = settingsWith(kZones, kBadDisplays, kSources);
        const QByteArray displaysErr = "ERR the stored display list cannot be read";
        QTest::newRow("display list: ROUTE ZONE") << badDisplays << QByteArray("ROUTE ZONE 1 2") << displaysErr;
        QTest::newRow("display list: ROUTE DISPLAY") << badDisplays << QByteArray("ROUTE DISPLAY 1 2") << displaysErr;
        QTest::newRow("display list: STATUS") << badDisplays << QByteArray("STATUS") << displaysErr;
        QTest::newRow("display list: LIST ZONES") << badDisplays << QByteArray("LIST ZONES") << displaysErr;
        QTest::newRow("display list: LIST DISPLAYS") << badDisplays << QByteArray("LIST DISPLAYS") << displaysErr;

        // A sourceID given as the string "1" makes the source list unreadable.
        const QByteArray badSources = settingsWith(kZones, kDisplays, "[{\"sourceID\":\"1\"}]");
        const QByteArray sourcesErr = "ERR the stored video source list cannot be read";
        QTest::newRow("source list: ROUTE ALL") << badSources << QByteArray("ROUTE ALL 1") << sourcesErr;
        QTest::newRow("source list: STATUS") << badSources << QByteArray("STATUS") << sourcesErr;

        // A JSON object where a list is expected makes the zone list unreadable.
        const QByteArray badZones = settingsWith("{}", kDisplays, kSources);
        QTest::newRow("zone list: ROUTE ZONE")
            << badZones << QByteArray("ROUTE ZONE 1 1") << QByteArray("ERR the stored zone list cannot be read");

        // Truncated JSON leaves the whole file unreadable, so every listed command gets the
        // file-level ERR rather than a list-level one.
        const QByteArray garbage = "{\"ip_mdf\":\"127.0.0.1\",";
        const QByteArray fileErr = "ERR the settings file cannot be read";
        for (const char *command : {"LIST ZONES", "LIST DISPLAYS", "LIST SOURCES", "STATUS", "ROUTE ALL 1",
                                    "ROUTE DISPLAY 1 1", "ROUTE ZONE 1 1"})
            QTest::newRow(qPrintable(u"damaged file: "_s + QLatin1String(command)))
                << garbage << QByteArray(command) << fileErr;
    }

    void commandsNeedingAnUnreadableListAnswerErr()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, reply);

        StdioCapture err(2); // the store says once why it cannot load
        Controller controller;
        QVERIFY(controller.start(settings));
        ControlClient client;
        QVERIFY(client.connectTo(controller.server->serverPort()));
        QCOMPARE(client.command(command), QList<QByteArray>{reply});
        // Nothing was routed: no route number, no session, no event.
        QCOMPARE(controller.routes->tracker()->route(1), std::nullopt);
        // The QUIT round trip comes before the checks below, so any event sent after the ERR would
        // already have arrived on the same connection.
        QCOMPARE(client.command("QUIT"), QList<QByteArray>{"OK QUIT"});
        // The recorder saw no connection, so no session to the switch was opened.
        QCOMPARE(controller.recorder.connections().size(), 0);
        QCOMPARE(client.events(), QList<QByteArray>{});
        err.finish();
    }

    // The same list read by the panel: the zone route is refused with the
    // same words, takes no number and sends nothing.
    void panelZoneRouteWithUnreadableDisplaysSendsNothing()
    {
        StdioCapture out(1);
        StdioCapture err(2);
        Controller controller;
        QVERIFY(controller.start(settingsWith(kZones, kBadDisplays, kSources)));
        // The display list is loaded explicitly so the model has already tried, and failed, to
        // read it before the route.
        QVERIFY(runTask(controller.displays->loadDisplayInfo()));
        QVERIFY(!controller.displays->isReadable());
        controller.switching->selectZone(1);
        // The panel's routeSource returns the refusal text, with the same words as the protocol's
        // ERR, instead of queuing a route.
        QCOMPARE(controller.routes->routeSource(2), u"Nothing was sent: the stored display list cannot be read."_s);
        QCOMPARE(controller.routes->tracker()->route(1), std::nullopt);
        QCOMPARE(controller.routes->pendingCount(), 0);
        QCOMPARE(controller.recorder.connections().size(), 0);
        out.finish();
        QVERIFY(err.finish().contains("the stored display list cannot be read"));
    }
};

QTEST_GUILESS_MAIN(TestControlUnreadable)
#include "tst_control_unreadable.moc"
