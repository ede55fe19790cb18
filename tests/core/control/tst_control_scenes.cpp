// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Scenes over the control protocol and from the panel: LIST SCENES, RECALL
// SCENE as one route through the queue, confirmed or failed by the polls of
// the simulated switch, with what was skipped and what is refused.

#include "control_site.h"
#include "stdio_capture.h"
#include "store/installation.h"
#include "store/settings_store.h"
#include "switch/route_log.h"
#include "switch/route_requests.h"
#include "switch/route_tracker.h"
#include "tcp_recorder.h"
#include "test_support.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The simulated switch every ControlSite here runs against; the path comes from a build macro.
const QString kSim = QStringLiteral(LUMENO_SWITCH_SIM);

// Six displays to three sources; a scene with a display the catalog lacks;
// one with nothing left; two of one name.
const char *kScenes = R"([{"sceneID":1,"sceneName":"Game night","routes":[{"rxID":1,"sourceID":2},)"
                      R"({"rxID":3,"sourceID":3},{"rxID":4,"sourceID":4},{"rxID":5,"sourceID":2},)"
                      R"({"rxID":7,"sourceID":3},{"rxID":8,"sourceID":4}]},)"
                      R"({"sceneID":2,"sceneName":"Lunch","routes":[{"rxID":2,"sourceID":4},{"rxID":9,"sourceID":1}]},)"
                      R"({"sceneID":3,"sceneName":"Gone","routes":[{"rxID":9,"sourceID":1},{"rxID":1,"sourceID":7}]},)"
                      R"({"sceneID":4,"sceneName":"Twin","routes":[]},{"sceneID":5,"sceneName":"Twin","routes":[]}])";

// Stores the text under sceneInfo through the settings store and waits for the write; a task that
// gives no result counts as failure.
bool writeScenes(ControlSite &site, const QString &text = QString::fromUtf8(kScenes))
{
    return runTask(site.app->settingsStore()->writeText(u"sceneInfo"_s, text)).value_or(false);
}

QByteArray origin(ControlClient &client)
{
    return "\"127.0.0.1:" + QByteArray::number(client.socket().localPort()) + "\"";
}

// The last 10 lines of the route log kept next to the settings file.
QList<QByteArray> logLines(const ControlSite &site)
{
    return RouteLog::lastLines(RouteLog::pathBeside(site.app->settingsStore()->filePath()), 10);
}

} // namespace

class TestControlScenes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Before any scene list is stored the reply is just a count of 0. After the write, each scene
    // is one line listing display:source pairs in stored order, or NONE. Both Twins and scene 3's
    // source 7 are listed, so listing checks neither names nor the catalog.
    void listScenes()
    {
        ControlSite site(kSim);
        QVERIFY2(site.start(), qPrintable(site.problem));
        ControlClient client;
        QVERIFY(client.connectTo(site.controlPort()));
        QCOMPARE(client.command("LIST SCENES"), QList<QByteArray>{"OK LIST SCENES 0"});
        QVERIFY(writeScenes(site));
        QCOMPARE(client.command("list scenes"),
                 (QList<QByteArray>{
                     R"(SCENE 1 "Game night" ROUTES 1:2,3:3,4:4,5:2,7:3,8:4)",
                     R"(SCENE 2 "Lunch" ROUTES 2:4,9:1)",
                     R"(SCENE 3 "Gone" ROUTES 9:1,1:7)",
                     R"(SCENE 4 "Twin" ROUTES NONE)",
                     R"(SCENE 5 "Twin" ROUTES NONE)",
                     "OK LIST SCENES 5",
                 }));
    }

    // One recall is one route: one number, one session with every display's
    // lines, confirmed once a poll reads every port in its own VLAN, logged
    // with its origin and the scene's name.
    void recallIsOneConfirmedRoute_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("by number") << QByteArray("RECALL SCENE 1");
        QTest::newRow("by name") << QByteArray(R"(recall scene "Game night")");
    }

    // In this simulated setup a display's port is four above its number and a source's VLAN one
    // above its own. For example, display 1 from source 2 becomes port 5 -> vlan 3, which gives
    // the six changes below for one route number.
    void recallIsOneConfirmedRoute()
    {
        QFETCH(QByteArray, command);
        ControlSite site(kSim);
        QVERIFY2(site.start(), qPrintable(site.problem));
        QVERIFY(writeScenes(site));
        ControlClient client;
        QVERIFY(client.connectTo(site.controlPort()));
        StdioCapture out(1);
        QCOMPARE(client.command(command), QList<QByteArray>{"OK ROUTE 1"});
        QCOMPARE(client.waitForEvent("EVENT ROUTE 1 QUEUED"),
                 "EVENT ROUTE 1 QUEUED DISPLAYS 1,3,4,5,7,8 SOURCES 2,3,4,2,3,4 SCENE 1 \"Game night\" FROM "
                     + origin(client));
        // The prefix matches any event of route 1, so SENT must be the very next route-1 event
        // after QUEUED, and CONFIRMED the one after SENT.
        QCOMPARE(client.waitForEvent("EVENT ROUTE 1 "), QByteArray("EVENT ROUTE 1 SENT"));
        QCOMPARE(client.waitForEvent("EVENT ROUTE 1 "), QByteArray("EVENT ROUTE 1 CONFIRMED"));
        out.finish();
        QCOMPARE(site.sim.changeLines(),
                 (QStringList{u"port 5 -> vlan 3"_s, u"port 7 -> vlan 4"_s, u"port 8 -> vlan 5"_s,
                              u"port 9 -> vlan 3"_s, u"port 11 -> vlan 4"_s, u"port 12 -> vlan 5"_s}));
        // The tracker keeps the route's ports in scene order, matching the session's changes.
        QCOMPARE(site.app->routeRequests()->tracker()->route(1)->ports, (QList<int>{5, 7, 8, 9, 11, 12}));

        // Display 8 now shows the scene's source 4, while display 2, which is not in Game night,
        // keeps source 1.
        const QList<QByteArray> status = client.command("STATUS");
        QVERIFY(status.contains("DISPLAY 8 SOURCE 4 LINK UP ROUTE NONE"));
        QVERIFY(status.contains("DISPLAY 2 SOURCE 1 LINK UP ROUTE NONE"));

        // One log line for the whole recall, holding the origin without its quotes, the scene's
        // number and name, the sources in display order and the final state.
        const QList<QByteArray> logged = logLines(site);
        QCOMPARE(logged.size(), 1);
        const auto json = nlohmann::json::parse(logged[0].toStdString());
        QCOMPARE(json["origin"].get<std::string>(), origin(client).mid(1).chopped(1).toStdString());
        QCOMPARE(json["sceneName"].get<std::string>(), std::string("Game night"));
        QCOMPARE(json["scene"].get<int>(), 1);
        QVERIFY(json["sources"] == nlohmann::json::array({2, 3, 4, 2, 3, 4}));
        QCOMPARE(json["state"].get<std::string>(), std::string("confirmed"));
    }

    // Displays the catalog no longer holds are skipped and named; a scene
    // with none left, or no such scene, is refused and takes no number.
    void skippedAndRefused_data()
    {
        // changes is what the switch must be told; it is empty for every refusal.
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("changes");

        // Display 9 is not in the catalog and is named after SKIPPED. The route still takes number
        // 1 for display 2 from source 4, which becomes port 6 -> vlan 5.
        QTest::newRow("skipped display") << QByteArray("RECALL SCENE \"Lunch\"") << QByteArray("OK ROUTE 1 SKIPPED 9")
                                         << QStringList{u"port 6 -> vlan 5"_s};
        // Both of scene 3's routes drop out, one for its display and one for its source, so
        // nothing is left and each reason is given.
        QTest::newRow("nothing left")
            << QByteArray("RECALL SCENE 3")
            << QByteArray("ERR route not sent: display 9 is no longer in the setup; display 1's source 7 is no "
                          "longer in the setup (skipped 9,1)")
            << QStringList{};
        QTest::newRow("empty scene") << QByteArray("RECALL SCENE 4")
                                     << QByteArray("ERR route not sent: the scene holds no display") << QStringList{};
        QTest::newRow("no such scene") << QByteArray("RECALL SCENE 6") << QByteArray("ERR no scene 6") << QStringList{};
        QTest::newRow("name of two scenes")
            << QByteArray(R"(RECALL SCENE "Twin")")
            << QByteArray(R"(ERR more than one scene is named "Twin": give its number)") << QStringList{};
        QTest::newRow("no scene given")
            << QByteArray("RECALL SCENE")
            << QByteArray(R"(ERR scene missing: give its number or its "name"; usage: RECALL SCENE <scene>)")
            << QStringList{};
    }

    // After a refusal no route is unfinished, and the next ROUTE still gets number 1, so a refused
    // recall takes no number.
    void skippedAndRefused()
    {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, changes);
        ControlSite site(kSim);
        QVERIFY2(site.start(), qPrintable(site.problem));
        QVERIFY(writeScenes(site));
        ControlClient client;
        QVERIFY(client.connectTo(site.controlPort()));
        StdioCapture out(1);
        QCOMPARE(client.command(command), QList<QByteArray>{reply});
        if (!changes.isEmpty()) {
            QCOMPARE(client.waitForEvent("EVENT ROUTE 1 CONFIRMED"), QByteArray("EVENT ROUTE 1 CONFIRMED"));
            QCOMPARE(site.sim.changeLines(), changes);
        } else {
            QVERIFY(site.app->routeRequests()->tracker()->unfinished().isEmpty());
            QCOMPARE(client.command("ROUTE DISPLAY 1 2"), QList<QByteArray>{"OK ROUTE 1"});
        }
        out.finish();
    }

    // A scene list that cannot be read is never taken for an empty one.
    void unreadableSceneList()
    {
        ControlSite site(kSim);
        QVERIFY2(site.start(), qPrintable(site.problem));
        // The JSON is well formed, but its one scene routes display 1 twice, and the whole list is
        // then refused rather than shown as empty.
        QVERIFY(writeScenes(site,
                            u"[{\"sceneID\":1,\"sceneName\":\"X\",\"routes\":[{\"rxID\":1,\"sourceID\":1},"
                            "{\"rxID\":1,\"sourceID\":2}]}]"_s));
        ControlClient client;
        QVERIFY(client.connectTo(site.controlPort()));
        const QList<QByteArray> refused{"ERR the stored scene list cannot be read"};
        QCOMPARE(client.command("LIST SCENES"), refused);
        QCOMPARE(client.command("RECALL SCENE 1"), refused);
        // The panel's recall reports the same problem as a sentence instead of an ERR line.
        QCOMPARE(site.app->routeRequests()->recallScene(1),
                 u"Nothing was sent: the stored scene list cannot be read."_s);
    }

    // The session reaches a peer that changes nothing: three polls later the
    // recall has failed, naming each port with its own VLAN.
    void recallThePollsNeverSeeFails()
    {
        ControlSite site(kSim);
        QVERIFY2(site.start(), qPrintable(site.problem));
        QVERIFY(writeScenes(site));
        TcpRecorder cli;
        // The switch's command session goes to the recorder, so the route is sent but the
        // simulated VLANs never change and the polls keep disagreeing.
        site.app->installation()->setTelnetPort(cli.port());
        ControlClient client;
        QVERIFY(client.connectTo(site.controlPort()));
        StdioCapture out(1);
        QCOMPARE(client.command("RECALL SCENE 1"), QList<QByteArray>{"OK ROUTE 1"});
        QCOMPARE(client.waitForEvent("EVENT ROUTE 1 FAILED"),
                 QByteArray("EVENT ROUTE 1 FAILED \"3 polls after the route, port 5 is not in VLAN 3, port 7 not in "
                            "VLAN 4, port 8 not in VLAN 5, port 9 not in VLAN 3, port 11 not in VLAN 4, port 12 not "
                            "in VLAN 5\""));
        out.finish();
        // All six displays went out in one session.
        QCOMPARE(cli.connections().size(), 1);
        // Display 7 was in the failed scene and is marked Failed; display 2 was not, and has no
        // mark.
        QCOMPARE(site.app->routeRequests()->routeMarkOf(7), RouteRequests::RouteMark::Failed);
        QCOMPARE(site.app->routeRequests()->routeMarkOf(2), RouteRequests::RouteMark::None);
    }

    // The panel's scene button joins the same queue, in press order: a
    // display route pressed after it has the last word on its port.
    void panelRecallSharesTheQueue()
    {
        // The panel recall of scene 2 takes number 1 and returns its skip notice as text. The
        // control client's route, pressed after it, takes number 2.
        ControlSite site(kSim);
        QVERIFY2(site.start(), qPrintable(site.problem));
        QVERIFY(writeScenes(site));
        RouteRequests &routes = *site.app->routeRequests();
        ControlClient client;
        QVERIFY(client.connectTo(site.controlPort()));
        StdioCapture out(1);
        QCOMPARE(routes.recallScene(2), u"Skipped display 9 is no longer in the setup."_s);
        QCOMPARE(client.command("ROUTE DISPLAY 2 1"), QList<QByteArray>{"OK ROUTE 2"});
        QCOMPARE(client.waitForEvent("EVENT ROUTE 1 QUEUED"),
                 QByteArray("EVENT ROUTE 1 QUEUED DISPLAYS 2 SOURCES 4 SCENE 2 \"Lunch\" FROM \"panel\""));
        // Waits up to 20 s for route 2 to reach a final state.
        QTRY_VERIFY_WITH_TIMEOUT(routes.tracker()->route(2) && isFinal(routes.tracker()->route(2)->state), 20000);
        out.finish();
        QCOMPARE(routes.tracker()->route(2)->state, RouteState::Confirmed);
        // Port 6 is set by the scene first and then by route 2, so the later press decides its
        // VLAN.
        QCOMPARE(site.sim.changeLines(), (QStringList{u"port 6 -> vlan 5"_s, u"port 6 -> vlan 2"_s}));
    }
};

QTEST_GUILESS_MAIN(TestControlScenes)
#include "tst_control_scenes.moc"
