/*
 * Tests RouteRequests end to end. A Site builds a real settings store, display and switching
 * models, and an installation on a temporary profile, and a TcpRecorder listens on the
 * installation's Telnet port. Each route case selects a port and a zone in SwitchingModel, calls
 * routeRequest, and checks the selected VLAN, the text on stdout and the lines that reached the
 * recorder. Further cases show that routeRequest returns while the session still writes, and that
 * without a stored address no connection is made and only an error is logged.
 */
#include "catalog_models.h"
#include "installation.h"
#include "settings_store.h"
#include "state_models.h"
#include "stdio_capture.h"
#include "switch_session.h"
#include "tcp_recorder.h"
#include "test_support.h"

#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The login lines every session sends first, each ended by a bare CR.
const QList<QByteArray> kCommonLines{"lumeno\r", "Vlan-Key-042\r", "config\r"};

QList<QByteArray> texts(const TcpRecorder::Connection &connection)
{
    QList<QByteArray> result;
    for (const TcpRecorder::Line &line : connection.lines())
        result.append(line.bytes);
    return result;
}

// One installation on a temporary profile: a real settings file, the
// displays of zones 1, 2, 2 with rxIDs 1, 4, 6, and the switch login, whose
// Telnet port is the recorder's.
struct Site
{
    // Members are initialised in declaration order: the profile first, then the store on its
    // settings file, then the models on the store.
    TempProfile profile;
    SettingsStore store{profile.settingsFile()};
    SwitchingModel switching{&store};
    DisplayInfoModel displays{&store};
    Installation installation{profile.installationFile()};

    explicit Site(quint16 telnetPort)
    {
        installation.setSwitchUser(u"lumeno"_s);
        installation.setSwitchPassword(u"Vlan-Key-042"_s);
        installation.setTelnetPort(telnetPort);
        // Six displays, then three deleted: rxIDs keep their gaps.
        const int zones[] = {1, 3, 3, 2, 3, 2};
        // The displays get rxIDs 1 to 6 in order, in zones 1, 3, 3, 2, 3, 2. Deleting 2, 3 and 5
        // leaves rxID 1 in zone 1 and rxIDs 4 and 6 in zone 2, which leaves zone 3 empty.
        for (int zone : zones)
            displays.appendDisplay(zone, u"Zone %1"_s.arg(zone), u"Display"_s);
        for (int rx : {2, 3, 5})
            displays.deleteDisplay(rx);
    }

    bool storeAddress(const QString &address)
    {
        // Stores the switch address under "ip_mdf"; a task with no result counts as failure.
        return runTask(store.writeText(u"ip_mdf"_s, address)).value_or(false);
    }
};

// Pairs of zone and rxID in model order, for comparing the Site's displays in one step.
QList<std::pair<int, int>> zonesAndRx(const DisplayInfoModel &displays)
{
    QList<std::pair<int, int>> result;
    for (const DisplayInfo &display : displays.displays())
        result.append({display.zoneID, display.rxID});
    return result;
}

} // namespace

class TestRouteRequests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // A Qt warning (a write to a closed socket…) is a fault here.
        QTest::failOnWarning(QRegularExpression(u".+"_s));
    }

    void routeReachesTheRightPorts_data()
    {
        QTest::addColumn<QString>("port");    // what a display or all-displays button selected
        QTest::addColumn<int>("zone");        // what the zone name button selected; 0 = none
        QTest::addColumn<int>("txCount");
        QTest::addColumn<int>("vlan");
        QTest::addColumn<QList<QByteArray>>("requestLines");
        QTest::addColumn<QByteArray>("printed");

        // txCount 8: the display with rxID 3 is on port 11; source 2 is VLAN 3.
        QTest::newRow("one display")
            << u"11"_s << 0 << 8 << 3
            << QList<QByteArray>{"{interfaceType: interface, gi: 11, switchportType: switchport access, vlan: 3}\r",
                                 "interface gi11 \r", "switchport access vlan3 \r"}
            << QByteArray("switch normal\n");
        QTest::newRow("all displays")
            << u"9-16"_s << 0 << 8 << 2
            << QList<QByteArray>{"{interfaceType: interface range, gi: 9-16, switchportType: switchport access, vlan: 2}\r",
                                 "interface range gi9-16 \r", "switchport access vlan2 \r"}
            << QByteArray("switch normal\n");
        // Zone 2 holds rxIDs 4 and 6; with txCount 8 they land on ports 12 and 14.
        const QList<QByteArray> zone2{"interface gi12\r", "switchport access vlan 3\r", "interface gi14\r",
                                      "switchport access vlan 3\r"};
        // Port "11" is still selected, yet a chosen zone sends the zone form instead of the port
        // form.
        QTest::newRow("zone") << u"11"_s << 2 << 8 << 3 << zone2
                              << QByteArray("switch all in ZONE\n" + zone2.join());
        // Zone 4 has no displays, so only the heading is printed and only the login is sent.
        QTest::newRow("zone without displays")
            << u"11"_s << 4 << 8 << 3 << QList<QByteArray>{} << QByteArray("switch all in ZONE\n");
        // The button had no txCount (absent key, or not read yet).
        const QList<QByteArray> noTx{"interface gi4\r", "switchport access vlan 5\r", "interface gi6\r",
                                     "switchport access vlan 5\r"};
        // With txCount 0 the ports are the rxIDs themselves: 4 and 6.
        QTest::newRow("zone, no txCount") << u"11"_s << 2 << 0 << 5 << noTx
                                          << QByteArray("switch all in ZONE\n" + noTx.join());
    }

    void routeReachesTheRightPorts()
    {
        QFETCH(QString, port);
        QFETCH(int, zone);
        QFETCH(int, txCount);
        QFETCH(int, vlan);
        QFETCH(QList<QByteArray>, requestLines);
        QFETCH(QByteArray, printed);

        TcpRecorder recorder;
        Site site(recorder.port());
        QCOMPARE(zonesAndRx(site.displays), (QList<std::pair<int, int>>{{1, 1}, {2, 4}, {2, 6}}));
        // The stored address points the session at the recorder on loopback.
        QVERIFY(site.storeAddress(u"127.0.0.1"_s));
        RouteRequests routes(&site.switching, &site.displays, &site.installation);

        site.switching.selectPort(port);
        site.switching.selectZone(zone);
        StdioCapture out(1);
        // runTask may return before the session ends, so liveCount is awaited with QTRY below.
        QVERIFY(runTask(routes.routeRequest(vlan, txCount)));
        QCOMPARE(site.switching.selectedVlan(), vlan);
        QVERIFY(recorder.waitForClosed(1));
        QTRY_COMPARE(CiscoSmbSwitch::liveCount(), 0);
        QCOMPARE(out.finish(), printed);

        const QList<TcpRecorder::Connection> connections = recorder.connections();
        QCOMPARE(connections.size(), 1);
        QCOMPARE(texts(connections[0]), kCommonLines + requestLines);
    }

    void requestReturnsBeforeTheSessionEnds()
    {
        TcpRecorder recorder;
        Site site(recorder.port());
        QVERIFY(site.storeAddress(u"127.0.0.1"_s));
        auto routes = std::make_unique<RouteRequests>(&site.switching, &site.displays, &site.installation);
        site.switching.selectPort(u"11"_s);

        StdioCapture out(1);
        QVERIFY(runTask(routes->routeRequest(3, 8)));
        // routeRequest has returned but its switch session is still running.
        QCOMPARE(CiscoSmbSwitch::liveCount(), 1); // still writing its lines
        // Destroying RouteRequests must not stop the session, which still sends all six lines.
        routes.reset(); // the session owns what it needs
        QVERIFY(recorder.waitForClosed(1));
        QTRY_COMPARE(CiscoSmbSwitch::liveCount(), 0);
        out.finish();
        QCOMPARE(recorder.connections().value(0).lines().size(), 6);
    }

    void noStoredAddressOnlyLogs()
    {
        TcpRecorder recorder;
        Site site(recorder.port());
        RouteRequests routes(&site.switching, &site.displays, &site.installation);
        site.switching.selectPort(u"11"_s);

        StdioCapture out(1);
        StdioCapture err(2);
        QVERIFY(runTask(routes.routeRequest(3, 8)));
        QTRY_COMPARE(CiscoSmbSwitch::liveCount(), 0);
        const QByteArray errors = err.finish();
        // Even without an address, the form is announced on stdout before the connection fails.
        QCOMPARE(out.finish(), QByteArray("switch normal\n"));

        QCOMPARE(site.switching.switchAddress(), QString());
        QVERIFY2(errors.contains("cannot connect"), errors.constData());
        QVERIFY(!errors.contains("Vlan-Key-042"));
        // The recorder saw nothing, so the session did not reach the switch.
        QCOMPARE(recorder.connections().size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestRouteRequests)
#include "tst_route_requests.moc"
