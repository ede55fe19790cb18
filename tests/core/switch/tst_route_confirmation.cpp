// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A panel route's number and state, judged by the polls of the simulated
// switch, and the display marks the screens show (tests/app/tst_display_rows
// checks that the screens' rows follow them).

#include "catalog/catalog_models.h"
#include "control_site.h"
#include "monitor/snmp_model.h"
#include "snmp_relay.h"
#include "state/state_models.h"
#include "stdio_capture.h"
#include "store/installation.h"
#include "store/settings_store.h"
#include "switch/route_log.h"
#include "switch/route_requests.h"
#include "switch/route_tracker.h"
#include "tcp_recorder.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString kSim = QStringLiteral(LUMENO_SWITCH_SIM);

QList<QByteArray> logLines(const ControlSite &site)
{
    return RouteLog::lastLines(RouteLog::pathBeside(site.app->settingsStore()->filePath()), 10);
}

// Routes display 1 to source 3 through `cli`, a peer that takes the lines
// but changes nothing; true once three polls have failed the route.
bool failRouteToDisplay1(ControlSite &site, const TcpRecorder &cli)
{
    site.app->installation()->setTelnetPort(cli.port());
    RouteRequests &routes = *site.app->routeRequests();
    StdioCapture out(1);
    site.app->switchingModel()->selectDisplay(1);
    routes.routeSource(3);
    const bool failed
        = QTest::qWaitFor([&] { return routes.routeMarkOf(1) == RouteRequests::RouteMark::Failed; }, 20000);
    out.finish();
    return failed;
}

// Sets a port's VLAN on the simulated switch through a session of its own,
// as lines that reach a slow switch late would.
bool setPortBehindTheController(const ControlSite &site, int port, int vlan)
{
    CiscoSmbSwitch session(QHostAddress(QHostAddress::LocalHost), site.sim.cliPort, SimProcess::user(),
                           SimProcess::password());
    PortRequest request;
    request.interfaceType = QStringLiteral("interface");
    request.gi = QString::number(port);
    request.vlan = vlan;
    const auto outcome = runTask(session.connect(request), 15000);
    return outcome && outcome->connected && outcome->error.isEmpty();
}

// Lets the polls that run end and ticks no more, then polls once through
// `relay`: from here on only what the test starts reads the switch.
bool stopTicking(ControlSite &site, SnmpRelay &relay)
{
    SnmpModel &snmp = *site.app->snmpModel();
    snmp.setPeriodsForTesting(SnmpModel::defaultBusyPeriod, 24h);
    if (!QTest::qWaitFor([&] { return !snmp.isPolling(); }, 15000))
        return false;
    site.app->installation()->setSnmpPort(relay.port());
    const bool polled = runTask(snmp.pollVlanMembership(), 15000) && snmp.portVlans().size() == 28;
    relay.requests.clear();
    return polled;
}

} // namespace

class TestRouteConfirmation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The display shows "Routing" from the press until a poll reads its port
    // in the source's VLAN, then nothing.
    void panelRouteIsConfirmedByThePoll()
    {
        ControlSite site(kSim);
        QVERIFY2(site.start(), qPrintable(site.problem));
        RouteRequests &routes = *site.app->routeRequests();

        QSignalSpy marks(&routes, &RouteRequests::routeMarksChanged);
        StdioCapture out(1);
        site.app->switchingModel()->selectDisplay(3);
        routes.routeSource(2);
        QTRY_COMPARE(routes.routeMarkOf(3), RouteRequests::RouteMark::Routing);
        QCOMPARE(routes.routeMarks(), (QVariantMap{{u"3"_s, int(RouteRequests::RouteMark::Routing)}}));
        QCOMPARE(RouteRequests::routeMarkText(routes.routeMarkOf(3)), u"Routing"_s);
        QCOMPARE(routes.routeMarkOf(4), RouteRequests::RouteMark::None);

        const RouteTracker &tracker = *routes.tracker();
        QTRY_COMPARE_WITH_TIMEOUT(tracker.route(1)->state, RouteState::Confirmed, 20000);
        out.finish();
        QCOMPARE(routes.routeMarkOf(3), RouteRequests::RouteMark::None);
        QCOMPARE(routes.routeMarks(), QVariantMap());
        QCOMPARE(RouteRequests::routeMarkText(routes.routeMarkOf(3)), QString());
        QVERIFY(marks.size() >= 2);
        QCOMPARE(tracker.route(1)->ports, QList<int>{7});
        QCOMPARE(site.sim.changeLines(), QStringList{u"port 7 -> vlan 3"_s});

        const QList<QByteArray> logged = logLines(site);
        QCOMPARE(logged.size(), 1);
        const auto json = nlohmann::json::parse(logged[0].toStdString());
        QCOMPARE(json["route"].get<int>(), 1);
        QCOMPARE(json["origin"].get<std::string>(), std::string("panel"));
        QVERIFY(json["displays"] == nlohmann::json::array({3}));
        QCOMPARE(json["source"].get<int>(), 2);
        QCOMPARE(json["state"].get<std::string>(), std::string("confirmed"));
    }

    // The session reaches a peer that takes the lines but changes nothing:
    // three polls later the route has failed, and the display says so.
    void routeThePollsNeverSeeFails()
    {
        ControlSite site(kSim);
        QVERIFY2(site.start(), qPrintable(site.problem));
        TcpRecorder cli;
        QVERIFY(failRouteToDisplay1(site, cli));
        RouteRequests &routes = *site.app->routeRequests();
        QCOMPARE(cli.connections().size(), 1);
        const RouteInfo route = *routes.tracker()->route(1);
        QCOMPARE(route.state, RouteState::Failed);
        QCOMPARE(route.reason, u"3 polls after the route, port 5 is not in VLAN 4"_s);
        QCOMPARE(RouteRequests::routeMarkText(routes.routeMarkOf(1)), u"Route failed"_s);
        QVERIFY(logLines(site).value(0).contains("\"state\":\"failed\""));

        // A later route to the display that works takes the mark away.
        site.app->installation()->setTelnetPort(site.sim.cliPort);
        StdioCapture again(1);
        routes.routeSource(3);
        QTRY_COMPARE_WITH_TIMEOUT(routes.tracker()->route(2)->state, RouteState::Confirmed, 20000);
        again.finish();
        QCOMPARE(routes.routeMarkOf(1), RouteRequests::RouteMark::None);
    }

    // A failed route whose port changes after all (another session here, as
    // lines that reach a slow switch late would): once a poll shows the
    // source on the display, the mark goes; the route stays failed.
    void failedRouteShownLaterLosesItsMark()
    {
        ControlSite site(kSim);
        QVERIFY2(site.start(), qPrintable(site.problem));
        TcpRecorder cli;
        QVERIFY(failRouteToDisplay1(site, cli));
        RouteRequests &routes = *site.app->routeRequests();

        StdioCapture out(1);
        QVERIFY(setPortBehindTheController(site, 5, 4));
        QTRY_COMPARE_WITH_TIMEOUT(routes.routeMarkOf(1), RouteRequests::RouteMark::None, 20000);
        out.finish();
        QCOMPARE(routes.tracker()->route(1)->state, RouteState::Failed);
        QCOMPARE(routes.routeMarks(), QVariantMap());
        QCOMPARE(logLines(site).size(), 1);
    }

    // A zone route fails; one of its displays is routed again and confirmed;
    // then the zone's line for another display reaches the switch late. That
    // display shows the failed route's source, so its mark goes, although
    // the first display's port is no longer in that VLAN: each display is
    // judged by its own port.
    void failedZoneRouteIsJudgedDisplayByDisplay()
    {
        ControlSite site(kSim);
        QVERIFY2(site.start(), qPrintable(site.problem));
        RouteRequests &routes = *site.app->routeRequests();
        TcpRecorder cli;
        site.app->installation()->setTelnetPort(cli.port());
        QVERIFY(runTask(site.app->displayInfoModel()->loadDisplayInfo())); // as the zone view does
        StdioCapture out(1);
        site.app->switchingModel()->selectZone(1); // displays 1-3 on ports 5-7
        routes.routeSource(3); // VLAN 4
        QTRY_COMPARE_WITH_TIMEOUT(routes.tracker()->route(1)->state, RouteState::Failed, 20000);
        QCOMPARE(routes.tracker()->route(1)->reason, u"3 polls after the route, ports 5, 6 and 7 are not in VLAN 4"_s);

        site.app->installation()->setTelnetPort(site.sim.cliPort);
        site.app->switchingModel()->selectDisplay(1);
        routes.routeSource(2); // VLAN 3
        QTRY_COMPARE_WITH_TIMEOUT(routes.tracker()->route(2)->state, RouteState::Confirmed, 20000);

        QVERIFY(setPortBehindTheController(site, 6, 4));
        QTRY_COMPARE_WITH_TIMEOUT(routes.routeMarkOf(2), RouteRequests::RouteMark::None, 20000);
        out.finish();
        QCOMPARE(routes.routeMarkOf(1), RouteRequests::RouteMark::None);
        QCOMPARE(routes.routeMarkOf(3), RouteRequests::RouteMark::Failed); // port 7 never changed
        QCOMPARE(routes.routeMarks(), (QVariantMap{{u"3"_s, int(RouteRequests::RouteMark::Failed)}}));
        QCOMPARE(routes.tracker()->route(1)->state, RouteState::Failed);
    }

    // Without a tick, a route is confirmed by reading its port back right
    // after its session, and the display shows the new source at once.
    void readBackConfirmsBeforeTheNextTick()
    {
        ControlSite site(kSim);
        QVERIFY2(site.start(), qPrintable(site.problem));
        SnmpRelay relay(site.sim.snmpPort);
        QVERIFY(stopTicking(site, relay));
        SnmpModel &snmp = *site.app->snmpModel();
        QCOMPARE(snmp.portVlans().value(6), u"2"_s);
        QSignalSpy polls(&snmp, &SnmpModel::pollFinished);

        StdioCapture out(1);
        site.app->switchingModel()->selectDisplay(3); // port 7
        site.app->routeRequests()->routeSource(2); // VLAN 3
        QTRY_COMPARE_WITH_TIMEOUT(site.app->routeRequests()->tracker()->route(1)->state, RouteState::Confirmed, 10000);
        out.finish();
        QCOMPARE(polls.size(), 0);
        QCOMPARE(snmp.portVlans().value(6), u"3"_s);
        // One GET: the port's VLAN and link state.
        QCOMPARE(relay.requests.size(), 1);
        QCOMPARE(relay.requests.at(0).oids,
                 (QStringList{switch_objects::kLldpVlanOid + u"7"_s, switch_objects::kLinkStateOid + u"7"_s}));
    }

    // The switch takes the lines but changes the port only after the
    // read-backs have given up: they fail nothing, and the next poll that
    // shows the port confirms the route.
    void switchThatAppliesTheLinesLateIsConfirmedByThePoll()
    {
        ControlSite site(kSim);
        QVERIFY2(site.start(), qPrintable(site.problem));
        SnmpRelay relay(site.sim.snmpPort);
        QVERIFY(stopTicking(site, relay));
        SnmpModel &snmp = *site.app->snmpModel();
        TcpRecorder cli; // takes the lines, changes nothing
        site.app->installation()->setTelnetPort(cli.port());

        StdioCapture out(1);
        site.app->switchingModel()->selectDisplay(1); // port 5
        site.app->routeRequests()->routeSource(3); // VLAN 4
        const RouteTracker &tracker = *site.app->routeRequests()->tracker();
        // Read back at once, then about 0.2, 0.5 and 1 s after the session.
        QTRY_COMPARE_WITH_TIMEOUT(relay.requests.size(), qsizetype(RouteTracker::kReadBackAfterMs.size()), 10000);
        QCOMPARE(tracker.route(1)->state, RouteState::Sent);

        QVERIFY(setPortBehindTheController(site, 5, 4));
        QVERIFY(runTask(snmp.pollVlanMembership(), 15000));
        out.finish();
        QCOMPARE(tracker.route(1)->state, RouteState::Confirmed);
    }

    // A read-back during a slow poll waits for the poll's request to be
    // answered, goes between two of the poll's requests and never beside
    // one; the poll, which read the port before the switch changed it, does
    // not put the old VLAN back when it ends.
    void readBackTakesItsTurnBetweenThePollsRequests()
    {
        ControlSite site(kSim);
        QVERIFY2(site.start(), qPrintable(site.problem));
        SnmpRelay relay(site.sim.snmpPort);
        QVERIFY(stopTicking(site, relay));
        SnmpModel &snmp = *site.app->snmpModel();
        relay.setDelay(100ms); // 56 GETs of one object: a poll of about 6 s
        site.app->installation()->setSnmpObjectsPerGet(1);

        QSignalSpy polls(&snmp, &SnmpModel::pollFinished);
        snmp.pollVlanMembership();
        QTRY_VERIFY_WITH_TIMEOUT(relay.requests.size() >= 8, 10000); // port 7's VLAN is read
        const quint16 pollSession = relay.requests.at(0).sessionPort;
        StdioCapture out(1);
        site.app->switchingModel()->selectDisplay(3); // port 7
        site.app->routeRequests()->routeSource(2); // VLAN 3
        const RouteTracker &tracker = *site.app->routeRequests()->tracker();
        QTRY_COMPARE_WITH_TIMEOUT(tracker.route(1)->state, RouteState::Confirmed, 15000);
        QCOMPARE(snmp.portVlans().value(6), u"3"_s);
        QTRY_COMPARE_WITH_TIMEOUT(polls.size(), 1, 20000);
        out.finish();

        QCOMPARE(relay.maxOutstanding(), 1);
        qsizetype readBack = -1;
        for (qsizetype i = 0; i < relay.requests.size(); ++i) {
            if (relay.requests.at(i).sessionPort != pollSession) {
                readBack = i;
                break;
            }
        }
        QVERIFY(readBack > 7);
        QVERIFY2(readBack < relay.requests.size() - 1, "the read-back came only after the poll");
        QCOMPARE(relay.requests.size(), 56 + 2); // the poll's, and the read-back's VLAN and link apart
        QVERIFY(polls.at(0).at(0).toBool());
        QCOMPARE(snmp.portVlans().value(6), u"3"_s);
        QCOMPARE(snmp.portColors().value(6), u"orange"_s);
    }

    // A route still under way when the program ends is logged as it stands.
    void unfinishedRoutesAreLoggedAtTheEnd()
    {
        ControlSite site(kSim);
        QVERIFY2(site.start(), qPrintable(site.problem));
        StdioCapture out(1);
        site.app->switchingModel()->selectZone(2);
        site.app->routeRequests()->routeSource(1);
        QTRY_VERIFY(!site.app->routeRequests()->tracker()->unfinished().isEmpty());
        const QString settingsFile = site.app->settingsStore()->filePath();
        site.stop();
        QTRY_COMPARE_WITH_TIMEOUT(CiscoSmbSwitch::liveCount(), 0, 10000); // the session runs to its end
        out.finish();
        const QList<QByteArray> logged = RouteLog::lastLines(RouteLog::pathBeside(settingsFile), 10);
        QCOMPARE(logged.size(), 1);
        QVERIFY2(logged[0].contains("\"state\":\"queued\"") || logged[0].contains("\"state\":\"sent\""),
                 logged[0].constData());
        QVERIFY(logged[0].contains("the program ended before the route's outcome was known"));
    }
};

QTEST_GUILESS_MAIN(TestRouteConfirmation)
#include "tst_route_confirmation.moc"
