// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The control protocol against the real server inside a whole controller,
// with real TCP clients and the simulated switch.

#include "control/control_server.h"
#include "control_site.h"
#include "monitor/snmp_model.h"
#include "state/state_models.h"
#include "stdio_capture.h"
#include "store/installation.h"
#include "store/settings_store.h"
#include "switch/route_log.h"
#include "switch/route_requests.h"
#include "switch/route_tracker.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <memory>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using namespace Qt::StringLiterals;

namespace {

const QString kSim = QStringLiteral(LUMENO_SWITCH_SIM);

QList<QByteArray> lines(std::initializer_list<const char *> texts)
{
    QList<QByteArray> list;
    for (const char *text : texts)
        list.append(QByteArray(text));
    return list;
}

} // namespace

class TestControlServer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // With a token set, each of the three commands below is refused with the same line until AUTH
    // succeeds. The two wrong tokens are refused without the secret reaching standard error. Only
    // the exact token unlocks the session, and nothing reaches the switch along the way.
    void tokenGuardsEveryCommand()
    {
        ControlSite site(kSim);
        QVERIFY2(site.start(u"s3cret token"_s), qPrintable(site.problem));
        ControlClient client;
        QVERIFY(client.connectTo(site.controlPort()));

        // These three commands cover the STATUS, LIST and ROUTE verbs, and each one gets the same
        // refusal before AUTH.
        for (const char *command : {"STATUS", "LIST ZONES", "ROUTE DISPLAY 1 2"})
            QCOMPARE(client.command(command), lines({"ERR not authenticated: send AUTH <token> first"}));
        // Standard error is captured only around the two refused AUTH lines, so the check that
        // "s3cret" never appears covers exactly what those refusals logged.
        StdioCapture err(2);
        QCOMPARE(client.command("AUTH s3cret"), lines({"ERR AUTH refused: wrong token"}));
        // The right token plus a trailing space is refused, so the argument is compared whole,
        // spaces included, and is not trimmed.
        QCOMPARE(client.command("AUTH s3cret token "), lines({"ERR AUTH refused: wrong token"}));
        const QByteArray errors = err.finish();
        QVERIFY2(errors.contains("AUTH refused"), errors.constData());
        QVERIFY(!errors.contains("s3cret"));
        // A refused AUTH leaves the session unauthenticated, and ROUTE is still turned away.
        QCOMPARE(client.command("ROUTE DISPLAY 1 2"), lines({"ERR not authenticated: send AUTH <token> first"}));
        QCOMPARE(client.command("AUTH s3cret token"), lines({"OK AUTH"}));
        // LIST replies with one line per item and then an OK line carrying the count, so only the
        // last line is compared here.
        QCOMPARE(client.command("LIST SOURCES").last(), QByteArray("OK LIST SOURCES 4"));
        // No change line from the simulator shows that none of the refused ROUTE attempts reached
        // the switch.
        QCOMPARE(site.sim.changeLines(), QStringList());
    }

    // With no token and the loopback bind, clients are served without AUTH. An AUTH they send
    // anyway is answered "OK AUTH NOT REQUIRED" rather than being checked.
    void loopbackWithoutTokenTrustsClients()
    {
        ControlSite site(kSim);
        QVERIFY2(site.start(), qPrintable(site.problem));
        ControlClient client;
        QVERIFY(client.connectTo(site.controlPort()));
        QCOMPARE(client.command("LIST ZONES").last(), QByteArray("OK LIST ZONES 3"));
        QCOMPARE(client.command("AUTH anything"), lines({"OK AUTH NOT REQUIRED"}));
    }

    // Reachable from other machines without a token: the server does not
    // start, and standard error says why. 192.0.2.1 is a documentation
    // address: even a faulty start could not listen there.
    void otherThanLoopbackNeedsAToken()
    {
        ControlSite site(kSim);
        QVERIFY2(site.start({}, false), qPrintable(site.problem));
        // A second ControlServer is built over the app's own stores, so its start() can be called
        // directly and its error text read.
        auto control = std::make_unique<ControlServer>(site.app->settingsStore(), site.app->installation(),
                                                       site.app->snmpModel(), site.app->routeRequests());
        // The port and bind are set after the server is constructed, and start() still fails on
        // them, so start() reads them from the installation when it is called.
        site.app->installation()->setControlPort(4999);
        site.app->installation()->setControlBind(u"192.0.2.1"_s);
        QString error;
        // A refused start leaves the server not listening, and the reason comes back through the
        // error string.
        QVERIFY(!control->start(&error));
        QVERIFY(!control->isListening());
        // The error names both the missing token and the setup command that sets one.
        QVERIFY2(error.contains(u"no control token is set"_s), qPrintable(error));
        QVERIFY2(error.contains(u"lumeno-avmesh-setup set control-token"_s), qPrintable(error));

        // The program's start-up says it on standard error.
        StdioCapture err(2);
        // The app's own start-up path, over the same installation, reports the refusal on standard
        // error and includes the address it would have bound.
        site.app->startControlServer();
        const QByteArray said = err.finish();
        QVERIFY2(said.contains("control protocol not started") && said.contains("192.0.2.1"), said.constData());

        // An unparsable bind is refused with its own wording, checked on the same server object.
        site.app->installation()->setControlBind(u"not an address"_s);
        QVERIFY(!control->start(&error));
        QVERIFY2(error.contains(u"is not an IP address"_s), qPrintable(error));
    }

    // Each row pairs a command with its whole reply: one line per item with names quoted, then OK
    // with the count. In this data, display n sits on port n+4 and source n on VLAN n+1. Displays
    // 4 and 6 share the name "Bar", which the refusals below rely on.
    void lists_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QList<QByteArray>>("reply");

        const QList<QByteArray> zones
            = lines({R"(ZONE 1 "Lobby" DISPLAYS 1,2,3)", R"(ZONE 2 "Restaurant" DISPLAYS 4,5,6)",
                     R"(ZONE 3 "Conference" DISPLAYS 7,8)", "OK LIST ZONES 3"});
        QTest::newRow("zones") << QByteArray("LIST ZONES") << zones;
        // The verb and keyword match in any case; quoted names do not, as the "lounge" refusal
        // below shows.
        QTest::newRow("keywords in any case") << QByteArray("list Zones") << zones;
        QTest::newRow("displays") << QByteArray("LIST DISPLAYS")
                                  << lines({R"(DISPLAY 1 "Entrance" ZONE 1 PORT 5)",
                                            R"(DISPLAY 2 "Reception" ZONE 1 PORT 6)",
                                            R"(DISPLAY 3 "Lounge" ZONE 1 PORT 7)", R"(DISPLAY 4 "Bar" ZONE 2 PORT 8)",
                                            R"(DISPLAY 5 "Dining" ZONE 2 PORT 9)", R"(DISPLAY 6 "Bar" ZONE 2 PORT 10)",
                                            R"(DISPLAY 7 "Projector" ZONE 3 PORT 11)",
                                            "DISPLAY 8 \"Side \\\"B\\\" Wall \\\\ 2\" ZONE 3 PORT 12",
                                            "OK LIST DISPLAYS 8"});
        QTest::newRow("sources") << QByteArray("LIST SOURCES")
                                 << lines({R"(SOURCE 1 "Cable TV" VLAN 2)", R"(SOURCE 2 "Media Player" VLAN 3)",
                                           R"(SOURCE 3 "Camera" VLAN 4)", R"(SOURCE 4 "Laptop" VLAN 5)",
                                           "OK LIST SOURCES 4"});
    }

    // Each row runs on a fresh site, and the complete reply is compared line by line.
    void lists()
    {
        QFETCH(QByteArray, command);
        QFETCH(QList<QByteArray>, reply);
        ControlSite site(kSim);
        QVERIFY2(site.start({}, false), qPrintable(site.problem));
        ControlClient client;
        QVERIFY(client.connectTo(site.controlPort()));
        QCOMPARE(client.command(command), reply);
    }

    // Each form of ROUTE, by number and by name: the reply gives the
    // route's number, the switch gets the ports, a poll confirms it, and
    // STATUS shows the new source.
    void routes_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("displays");
        QTest::addColumn<QStringList>("changes");

        // Display 3 is on port 7 and source 2 is on VLAN 3, hence "port 7 -> vlan 3". The by-name
        // row names the same pair, so it expects the same change.
        QTest::newRow("display by number")
            << QByteArray("ROUTE DISPLAY 3 2") << QByteArray("3") << QStringList{u"port 7 -> vlan 3"_s};
        QTest::newRow("display by name") << QByteArray(R"(route display "Lounge" "Media Player")") << QByteArray("3")
                                         << QStringList{u"port 7 -> vlan 3"_s};
        // The name is written escaped exactly as LIST DISPLAYS prints it. Display 8 is on port 12
        // and source 4 is on VLAN 5.
        QTest::newRow("name with quotes and backslash") << QByteArray("ROUTE DISPLAY \"Side \\\"B\\\" Wall \\\\ 2\" 4")
                                                        << QByteArray("8") << QStringList{u"port 12 -> vlan 5"_s};
        // Zone 2 holds displays 4, 5 and 6 on ports 8 to 10, and source 3 is VLAN 4. One command
        // therefore gives three changes, in display order.
        QTest::newRow("zone by number") << QByteArray("ROUTE ZONE 2 3") << QByteArray("4,5,6")
                                        << QStringList{u"port 8 -> vlan 4"_s, u"port 9 -> vlan 4"_s,
                                                       u"port 10 -> vlan 4"_s};
        QTest::newRow("zone by name") << QByteArray(R"(ROUTE ZONE "Conference" "Laptop")") << QByteArray("7,8")
                                      << QStringList{u"port 11 -> vlan 5"_s, u"port 12 -> vlan 5"_s};
        QStringList all;
        // ROUTE ALL to source 3 sends every display, on ports 5 to 12, to VLAN 4.
        for (int port = 5; port <= 12; ++port)
            all.append(u"port %1 -> vlan 4"_s.arg(port));
        QTest::newRow("all by number") << QByteArray("ROUTE ALL 3") << QByteArray("1,2,3,4,5,6,7,8") << all;
        QTest::newRow("all by name") << QByteArray(R"(ROUTE ALL "Camera")") << QByteArray("1,2,3,4,5,6,7,8") << all;
    }

    // ROUTE is answered "OK ROUTE 1" at once. Its progress then arrives as events: QUEUED with the
    // displays, source and origin, then SENT, then CONFIRMED.
    void routes()
    {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, displays);
        QFETCH(QStringList, changes);

        ControlSite site(kSim);
        QVERIFY2(site.start(), qPrintable(site.problem));
        ControlClient client;
        QVERIFY(client.connectTo(site.controlPort()));
        // Standard output is captured while the route runs; finish() ends the capture, and its
        // text is not checked.
        StdioCapture out(1);
        QCOMPARE(client.command(command), lines({"OK ROUTE 1"}));

        const QByteArray queued = client.waitForEvent("EVENT ROUTE 1 QUEUED");
        const QByteArray origin = "\"127.0.0.1:" + QByteArray::number(client.socket().localPort()) + "\"";
        QCOMPARE(queued,
                 "EVENT ROUTE 1 QUEUED DISPLAYS " + displays + " SOURCE "
                     + QByteArray::number(site.app->routeRequests()->tracker()->route(1)->sourceID()) + " FROM "
                     + origin);
        QVERIFY(!client.waitForEvent("EVENT ROUTE 1 SENT").isEmpty());
        // Only the prefix is given, so whatever route-1 event comes after SENT is compared with
        // CONFIRMED. A FAILED or any other event would fail here.
        QCOMPARE(client.waitForEvent("EVENT ROUTE 1 "), QByteArray("EVENT ROUTE 1 CONFIRMED"));
        // The switch saw exactly the expected port changes, in order, and no others.
        QCOMPARE(site.sim.changeLines(), changes);
        out.finish();

        // Every routed display shows its new source, with no route pending.
        const int source = site.app->routeRequests()->tracker()->route(1)->sourceID();
        // STATUS shows each display's source and link state, with "ROUTE NONE" once nothing is
        // pending for it. The closing line carries the count of 8 displays.
        const QList<QByteArray> status = client.command("STATUS");
        for (const QByteArray &rx : displays.split(',')) {
            const QByteArray expected
                = "DISPLAY " + rx + " SOURCE " + QByteArray::number(source) + " LINK UP ROUTE NONE";
            QVERIFY2(status.contains(expected), (expected + " not in\n" + status.join('\n')).constData());
        }
        QCOMPARE(status.last(), QByteArray("OK STATUS 8"));

        // The route log holds its outcome.
        const QList<QByteArray> logged
            = RouteLog::lastLines(RouteLog::pathBeside(site.app->settingsStore()->filePath()), 5);
        QCOMPARE(logged.size(), 1);
        // Each log line is a JSON object, and the origin in it is the same quoted address and port
        // as in the QUEUED event.
        QVERIFY2(logged[0].contains("\"state\":\"confirmed\"") && logged[0].contains("\"origin\":" + origin),
                 logged[0].constData());
    }

    // Refused commands get one ERR line and send nothing to the switch.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("reply");

        QTest::newRow("no such display") << QByteArray("ROUTE DISPLAY 9 1") << QByteArray("ERR no display 9");
        // Name lookup is case-sensitive: "lounge" does not find "Lounge".
        QTest::newRow("no such name") << QByteArray(R"(ROUTE DISPLAY "lounge" 1)")
                                      << QByteArray(R"(ERR no display "lounge")");
        // Displays 4 and 6 are both "Bar", so the name is refused and the reply asks for the
        // number.
        QTest::newRow("name of two displays")
            << QByteArray(R"(ROUTE DISPLAY "Bar" 1)")
            << QByteArray(R"(ERR more than one display is named "Bar": give its number)");
        QTest::newRow("no such zone") << QByteArray("ROUTE ZONE 4 1") << QByteArray("ERR no zone 4");
        // Only four sources exist, so source 5 is refused.
        QTest::newRow("no such source") << QByteArray("ROUTE ALL 5") << QByteArray("ERR no source 5");
        // A bare word is neither a number nor a quoted name. The reply states the accepted forms
        // and the usage.
        QTest::newRow("unquoted name")
            << QByteArray("ROUTE DISPLAY Lounge 1")
            << QByteArray(
                   R"(ERR display must be a number from 1 to 999999999 or a "quoted name"; usage: ROUTE DISPLAY <display> <source>)");
        QTest::newRow("unknown command")
            << QByteArray("SWITCH 1 2")
            << QByteArray(
                   R"(ERR unknown command "SWITCH"; the commands are AUTH, LIST, ROUTE, RECALL, STATUS or QUIT)");
        // This row is prepared in refusals() by storing a receiver count of 0.
        QTest::newRow("no receiver range stored") << QByteArray("ROUTE ALL 1")
                                                  << QByteArray("ERR route not sent: the stored port counts give no "
                                                                "receiver range (synchronise the switch and Save)");
    }

    void refusals()
    {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, reply);
        ControlSite site(kSim);
        QVERIFY2(site.start(), qPrintable(site.problem));
        // For this row only, rxCount is set to 0 before connecting, so the stored port counts give
        // no receiver range.
        if (QByteArray(QTest::currentDataTag()) == "no receiver range stored")
            QVERIFY(runTask(site.app->settingsStore()->writeInt(u"rxCount"_s, 0)).value_or(false));
        ControlClient client;
        QVERIFY(client.connectTo(site.controlPort()));
        // A refusal is exactly one line, and the connection stays open after it.
        QCOMPARE(client.command(command), QList<QByteArray>{reply});
        QVERIFY(client.isConnected());
        // Nothing was queued and nothing was left open in the tracker.
        QCOMPARE(site.app->routeRequests()->pendingCount(), 0);
        QVERIFY(site.app->routeRequests()->tracker()->unfinished().isEmpty());
        // The receiver count is restored to the site's value so that the follow-up route below can
        // be sent.
        if (QByteArray(QTest::currentDataTag()) == "no receiver range stored")
            QVERIFY(runTask(site.app->settingsStore()->writeInt(u"rxCount"_s, ControlSite::kRx)).value_or(false));
        // The next route is number 1: a refused one takes no number.
        StdioCapture out(1);
        // Display 1 on port 5 to source 2 on VLAN 3. Getting number 1 proves the refused command
        // above did not consume a number.
        QCOMPARE(client.command("ROUTE DISPLAY 1 2"), lines({"OK ROUTE 1"}));
        // Waiting for the simulator to print the change first means changeLines() is read only
        // after the one expected change has landed.
        QVERIFY(site.sim.waitForStdout(u"port 5 -> vlan 3"_s));
        QCOMPARE(site.sim.changeLines(), QStringList{u"port 5 -> vlan 3"_s});
        out.finish();
    }

    // The switch is gone: the session cannot connect, the route fails, and
    // the clients hear that the switch stopped answering.
    void routeFailsWhenTheSwitchIsGone()
    {
        ControlSite site(kSim);
        QVERIFY2(site.start(), qPrintable(site.problem));
        ControlClient client;
        QVERIFY(client.connectTo(site.controlPort()));
        // The switch is first seen answering, so the later NOT ANSWERING event is a real change.
        QCOMPARE(client.waitForEvent("EVENT SWITCH "), QByteArray("EVENT SWITCH ANSWERING"));
        QCOMPARE(site.sim.stop(), 0);

        StdioCapture out(1);
        StdioCapture err(2);
        // ROUTE is still accepted and numbered while the switch is down. The failure comes only as
        // an event carrying the connection error.
        QCOMPARE(client.command("ROUTE DISPLAY 2 3"), lines({"OK ROUTE 1"}));
        QCOMPARE(client.waitForEvent("EVENT ROUTE 1 FAILED"),
                 QByteArray(R"(EVENT ROUTE 1 FAILED "the switch could not be reached: Connection refused")"));
        QCOMPARE(client.waitForEvent("EVENT SWITCH "), QByteArray("EVENT SWITCH NOT ANSWERING"));
        const QList<QByteArray> status = client.command("STATUS");
        // Display 2 keeps its old source 1, and its line shows the failed route.
        QVERIFY2(status.contains("DISPLAY 2 SOURCE 1 LINK UP ROUTE 1 FAILED"), status.join('\n').constData());
        QVERIFY(status.contains("SWITCH NOT ANSWERING"));
        // The same failure is visible to the panel as the display's route mark.
        QCOMPARE(site.app->routeRequests()->routeMarkOf(2), RouteRequests::RouteMark::Failed);
        out.finish();
        err.finish();
    }

    // Route events and display events reach every authenticated client,
    // and no client that has not authenticated.
    void eventsReachEveryAuthenticatedClient()
    {
        ControlSite site(kSim);
        QVERIFY2(site.start(u"token"_s), qPrintable(site.problem));
        ControlClient first, second, stranger;
        // The stranger connects but never sends AUTH.
        for (ControlClient *client : {&first, &second, &stranger})
            QVERIFY(client->connectTo(site.controlPort()));
        QCOMPARE(first.command("AUTH token"), lines({"OK AUTH"}));
        QCOMPARE(second.command("AUTH token"), lines({"OK AUTH"}));

        StdioCapture out(1);
        QCOMPARE(first.command("ROUTE DISPLAY 5 4"), lines({"OK ROUTE 1"}));
        for (ControlClient *client : {&first, &second}) {
            // Only a prefix is matched because the FROM part carries the first client's port.
            QVERIFY(client->waitForEvent("EVENT ROUTE 1 QUEUED DISPLAYS 5 SOURCE 4").size() > 0);
            QCOMPARE(client->waitForEvent("EVENT ROUTE 1 SENT"), QByteArray("EVENT ROUTE 1 SENT"));
            QCOMPARE(client->waitForEvent("EVENT ROUTE 1 CONFIRMED"), QByteArray("EVENT ROUTE 1 CONFIRMED"));
            // After the confirmation, each authenticated client also gets the display event with
            // the new source and the link state.
            QCOMPARE(client->waitForEvent("EVENT DISPLAY 5 SOURCE 4"), QByteArray("EVENT DISPLAY 5 SOURCE 4 LINK UP"));
        }
        out.finish();
        QCOMPARE(stranger.command("STATUS"), lines({"ERR not authenticated: send AUTH <token> first"}));
        // The stranger received no event of any kind, not even the route events the others heard.
        QCOMPARE(stranger.events(), QList<QByteArray>());
    }

    // With no tick to come, the read-back right after the session confirms
    // the route, and the clients hear of the display's new source from it,
    // after the confirmation, as they would from a poll.
    void readBackTellsTheClientsWithoutAPoll()
    {
        ControlSite site(kSim);
        QVERIFY2(site.start(), qPrintable(site.problem));
        // The first poll is awaited so STATUS already shows display 5's source before the route.
        QVERIFY(site.waitForPoll());
        SnmpModel &snmp = *site.app->snmpModel();
        // With the second period set to 24 hours, no further poll is due during the test.
        snmp.setPeriodsForTesting(SnmpModel::defaultBusyPeriod, std::chrono::hours(24));
        // Any poll still in flight is allowed to finish, so none can carry the new source.
        QVERIFY(QTest::qWaitFor([&] { return !snmp.isPolling(); }, 15000));
        ControlClient client;
        QVERIFY(client.connectTo(site.controlPort()));
        const auto display5 = [&client] {
            for (const QByteArray &line : client.command("STATUS")) {
                if (line.startsWith("DISPLAY 5 "))
                    return line;
            }
            return QByteArray();
        };
        QVERIFY2(display5().startsWith("DISPLAY 5 SOURCE 1 LINK UP"), display5().constData());
        // Polls finished from here on are counted; the zero at the end shows that the read-back
        // alone brought the news.
        QSignalSpy polls(&snmp, &SnmpModel::pollFinished);

        StdioCapture out(1);
        QCOMPARE(client.command("ROUTE DISPLAY 5 4"), lines({"OK ROUTE 1"}));
        QCOMPARE(client.waitForEvent("EVENT DISPLAY 5 "), QByteArray("EVENT DISPLAY 5 SOURCE 4 LINK UP"));
        out.finish();
        const QList<QByteArray> events = client.events();
        QVERIFY(events.indexOf("EVENT ROUTE 1 CONFIRMED") >= 0);
        // The display event must come after the route's confirmation, not before it.
        QVERIFY(events.indexOf("EVENT ROUTE 1 CONFIRMED") < events.indexOf("EVENT DISPLAY 5 SOURCE 4 LINK UP"));
        QVERIFY2(display5().startsWith("DISPLAY 5 SOURCE 4 LINK UP"), display5().constData());
        QCOMPARE(polls.size(), 0);
    }

    // Presses on the panel and ROUTE lines join one queue in the order they
    // came: the sessions reach the switch in that order, each route has the
    // next number, and the last one has the last word on the port.
    void panelAndProtocolShareOneQueue()
    {
        ControlSite site(kSim);
        QVERIFY2(site.start(), qPrintable(site.problem));
        ControlClient client;
        QVERIFY(client.connectTo(site.controlPort()));
        SwitchingModel &switching = *site.app->switchingModel();
        RouteRequests &routes = *site.app->routeRequests();

        StdioCapture out(1);
        // The panel selects display 1 and routes source 2 (route 1). The client's ROUTE comes next
        // (route 2), then the panel again with source 4 (route 3).
        switching.selectDisplay(1);
        routes.routeSource(2);
        QCOMPARE(client.command("ROUTE DISPLAY 1 3"), lines({"OK ROUTE 2"}));
        switching.selectDisplay(1);
        routes.routeSource(4);
        // The first session is still writing, so at least two routes are still waiting.
        QVERIFY(routes.pendingCount() >= 2); // the first session is still writing
        // Sessions run in queue order, so route 3's confirmation means all three have been
        // through.
        QCOMPARE(client.waitForEvent("EVENT ROUTE 3 CONFIRMED"), QByteArray("EVENT ROUTE 3 CONFIRMED"));
        out.finish();

        // Port 5 carries display 1, and it received VLANs 3, 4 and 5 in the order the routes were
        // queued.
        QCOMPARE(site.sim.changeLines(),
                 (QStringList{u"port 5 -> vlan 3"_s, u"port 5 -> vlan 4"_s, u"port 5 -> vlan 5"_s}));
        const RouteTracker &tracker = *routes.tracker();
        // Panel routes have the origin "panel"; the protocol route has the client's address.
        QCOMPARE(tracker.route(1)->origin, u"panel"_s);
        QVERIFY(tracker.route(2)->origin.startsWith(u"127.0.0.1:"_s));
        QCOMPARE(tracker.route(3)->origin, u"panel"_s);
        // Each earlier route was read back before the next session connected,
        // or that session took its port over first.
        for (const int number : {1, 2}) {
            const RouteInfo route = *tracker.route(number);
            QVERIFY2(route.state == RouteState::Confirmed
                         || (route.state == RouteState::Superseded && route.supersededBy == number + 1),
                     qPrintable(routeStateName(route.state)));
            if (route.state == RouteState::Superseded)
                QCOMPARE(client.waitForEvent("EVENT ROUTE " + QByteArray::number(number) + " SUPERSEDED"),
                         "EVENT ROUTE " + QByteArray::number(number) + " SUPERSEDED BY "
                             + QByteArray::number(number + 1));
        }
    }

    // A client cannot fill the queue for hours: past the bound, ROUTE is
    // refused until the sessions have caught up; the panel is never refused.
    void floodOfRoutesIsRefusedPastTheQueueBound()
    {
        ControlSite site(kSim);
        QVERIFY2(site.start(), qPrintable(site.problem));
        // The queue bound is lowered to 3 so that four ROUTE lines are enough to reach it.
        site.app->routeRequests()->setMaxQueuedForTesting(3);
        ControlClient client;
        QVERIFY(client.connectTo(site.controlPort()));
        StdioCapture out(1);
        // Displays 1 to 3 each take the next number, 1 to 3.
        for (int display = 1; display <= 3; ++display)
            QCOMPARE(client.command("ROUTE DISPLAY " + QByteArray::number(display) + " 2"),
                     QList<QByteArray>{"OK ROUTE " + QByteArray::number(display)});
        // The fourth ROUTE is refused with the count of waiting routes, and it takes no number.
        QCOMPARE(client.command("ROUTE DISPLAY 4 2"),
                 lines({"ERR route not sent: 3 routes are waiting for the switch; try again when they are done"}));
        // The panel is not bound: its route is queued as number 4 even past the bound.
        site.app->switchingModel()->selectDisplay(4);
        site.app->routeRequests()->routeSource(2);
        QCOMPARE(client.waitForEvent("EVENT ROUTE 4 QUEUED"),
                 QByteArray("EVENT ROUTE 4 QUEUED DISPLAYS 4 SOURCE 2 FROM \"panel\""));
        QCOMPARE(client.waitForEvent("EVENT ROUTE 4 CONFIRMED"), QByteArray("EVENT ROUTE 4 CONFIRMED"));
        // Once the queue has drained, ROUTE is accepted again and gets number 5.
        QCOMPARE(client.command("ROUTE DISPLAY 5 2"), lines({"OK ROUTE 5"}));
        QCOMPARE(client.waitForEvent("EVENT ROUTE 5 CONFIRMED"), QByteArray("EVENT ROUTE 5 CONFIRMED"));
        out.finish();
    }

    void longLineClosesTheConnection()
    {
        ControlSite site(kSim);
        QVERIFY2(site.start({}, false), qPrintable(site.problem));
        ControlClient client;
        QVERIFY(client.connectTo(site.controlPort()));
        // 1024 bytes are a line (an unknown command); one more is too long.
        QCOMPARE(client.command(QByteArray(1024, 'A')).value(0).left(24), QByteArray("ERR unknown command \"AAA"));
        QVERIFY(client.isConnected());
        StdioCapture err(2);
        // The 1025-byte line is sent without waiting for a reply, because the server answers it
        // and then closes.
        client.send(QByteArray(1025, 'B'));
        QVERIFY(client.waitForClosed());
        QCOMPARE(client.replies().last(), QByteArray("ERR line too long: at most 1024 bytes; closing"));
        QVERIFY(err.finish().contains("sent a line over 1024 bytes"));
        // The server's count may fall only after the client has seen the close, hence the retrying
        // compare.
        QTRY_COMPARE(site.app->controlServer()->clientCount(), 0);
    }

    void seventeenthClientIsTurnedAway()
    {
        ControlSite site(kSim);
        QVERIFY2(site.start({}, false), qPrintable(site.problem));
        std::vector<std::unique_ptr<ControlClient>> clients;
        // Each client runs a command before the next one connects, so each has been taken in as a
        // client.
        for (int i = 0; i < ControlServer::kMaxClients; ++i) {
            clients.push_back(std::make_unique<ControlClient>());
            QVERIFY(clients.back()->connectTo(site.controlPort()));
            QCOMPARE(clients.back()->command("LIST ZONES").last(), QByteArray("OK LIST ZONES 3"));
        }
        StdioCapture err(2);
        ControlClient extra;
        QVERIFY(extra.connectTo(site.controlPort()));
        // The seventeenth connection is accepted at the TCP level, given one ERR line, and closed.
        QVERIFY(extra.waitForClosed());
        QCOMPARE(extra.replies(), lines({"ERR too many clients: at most 16 at a time; closing"}));
        QVERIFY(err.finish().contains("refused: already 16 clients"));
        // The sixteen are served on; one leaves and a newcomer is let in.
        QCOMPARE(clients.front()->command("STATUS").last(), QByteArray("OK STATUS 8"));
        // QUIT frees a slot. The count is awaited before connecting again so that the newcomer
        // finds room.
        QCOMPARE(clients.back()->command("QUIT"), lines({"OK QUIT"}));
        QVERIFY(clients.back()->waitForClosed());
        QTRY_COMPARE(site.app->controlServer()->clientCount(), ControlServer::kMaxClients - 1);
        ControlClient later;
        QVERIFY(later.connectTo(site.controlPort()));
        QCOMPARE(later.command("LIST SOURCES").last(), QByteArray("OK LIST SOURCES 4"));
    }

    // A client whose machine vanishes sends neither FIN nor RST (here its
    // socket is dropped in repair mode); keep-alive probes find it gone and
    // its slot is free again.
    void vanishedClientFreesItsSlot()
    {
        // With a token and no AUTH, no event goes to the client: nothing
        // but the probes can find out that it is gone.
        ControlSite site(kSim);
        QVERIFY2(site.start(u"Token-1"_s, false), qPrintable(site.problem));
        ControlServer *server = site.app->controlServer();
        // Keep-alive probing is shortened so that the dead peer is found within the 15-second wait
        // below.
        server->setKeepAliveForTesting({1, 1, 2});
        QTcpSocket gone;
        gone.connectToHost(QHostAddress::LocalHost, site.controlPort());
        QVERIFY(gone.waitForConnected(5000));
        // The server must have registered the connection before it is dropped.
        QTRY_COMPARE(server->clientCount(), 1);
        const int on = 1;
        // On Linux, a socket in TCP repair mode is closed without sending anything to the peer.
        // Setting that mode needs CAP_NET_ADMIN, and the test is skipped without it.
        if (::setsockopt(int(gone.socketDescriptor()), IPPROTO_TCP, TCP_REPAIR, &on, sizeof on) != 0)
            QSKIP("dropping a connection without a word needs CAP_NET_ADMIN");
        gone.abort();
        QTRY_COMPARE_WITH_TIMEOUT(server->clientCount(), 0, 15000);
    }

    // A client that sends commands but never reads the replies is closed
    // once its unsent output has been over the bound for the stall time
    // without moving; the others are served all the while, and a timer
    // keeps ticking.
    void clientThatNeverReadsIsClosed()
    {
        ControlSite site(kSim);
        QVERIFY2(site.start({}, false), qPrintable(site.problem));
        ControlServer &server = *site.app->controlServer();
        // The default stall time is 10000 ms; it is cut to 500 ms so the test ends quickly.
        QCOMPARE(server.outputStallMs(), 10000);
        server.setOutputStallForTesting(500);
        QTcpSocket silent;
        silent.setReadBufferSize(1); // Qt takes no more than this from the kernel
        silent.connectToHost(QHostAddress::LocalHost, site.controlPort());
        QVERIFY(QTest::qWaitFor([&] { return silent.state() == QAbstractSocket::ConnectedState; }, 10000));
        // A small receive buffer makes the kernel side fill up quickly once the client stops
        // reading.
        silent.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
        ControlClient other;
        QVERIFY(other.connectTo(site.controlPort()));
        // Both connections must be registered before the flood starts.
        QTRY_COMPARE(server.clientCount(), 2);

        // A 5 ms timer counts ticks while the server copes with the stalled client, showing that
        // its event loop keeps running.
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        ticker.start(5);

        StdioCapture err(2);
        QByteArray batch;
        // Each STATUS line draws a multi-line reply, so the server's unsent output to this client
        // grows far faster than its input.
        for (int i = 0; i < 200; ++i)
            batch += "STATUS\r\n";
        int batches = 0;
        // Each batch is taken by the kernel before the next is written; once
        // the server reads no more, the kernel's buffers take the rest.
        while (server.clientCount() == 2 && batches < 500) {
            silent.write(batch);
            ++batches;
            (void)QTest::qWaitFor([&] { return silent.bytesToWrite() == 0 || server.clientCount() < 2; }, 10000);
        }
        // Only the other client is left.
        QTRY_COMPARE_WITH_TIMEOUT(server.clientCount(), 1, 10000);
        const QByteArray said = err.finish();
        QVERIFY2(said.contains("does not read its replies"), said.constData());
        QVERIFY(ticks > 0);
        QCOMPARE(other.command("STATUS").last(), QByteArray("OK STATUS 8"));
    }
};

QTEST_GUILESS_MAIN(TestControlServer)
#include "tst_control_server.moc"
