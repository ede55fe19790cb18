// A panel route's number and state, judged by the polls of the simulated
// switch, and the display marks the screens show (tests/app/tst_display_rows
// checks that the screens' rows follow them).

#include "catalog/catalog_models.h"
#include "control_site.h"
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
