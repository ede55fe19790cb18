// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "route_site.h"
#include "stdio_capture.h"
#include "switch/route_requests.h"
#include "switch/route_tracker.h"
#include "tcp_recorder.h"
#include "test_support.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The three lines every recorded session opens with, ahead of its route lines; tests compare each
// session as these plus the expected route lines, and noStoredAddressOnlyLogs checks that the
// second of them never reaches standard error.
const QList<QByteArray> kCommonLines{"lumeno\r", "Vlan-Key-042\r", "config\r"};

// Keeps only the bytes of each recorded line, in the order received, and drops their timings, so a
// whole session compares as one plain list.
QList<QByteArray> texts(const TcpRecorder::Connection &connection)
{
    QList<QByteArray> result;
    for (const TcpRecorder::Line &line : connection.lines())
        result.append(line.bytes);
    return result;
}

// The displays of zones 1, 2, 2 with rxIDs 1, 4, 6, and the switch login,
// whose Telnet port is the recorder's.
struct Site : RouteSite
{
    explicit Site(quint16 telnetPort)
        : RouteSite(telnetPort)
    {
        // Six displays, then three deleted: rxIDs keep their gaps.
        const int zones[] = {1, 3, 3, 2, 3, 2};
        // Appended in order, the six displays take rxIDs 1 to 6, so zone 3 holds rxIDs 2, 3 and 5.
        for (int zone : zones)
            displays.appendDisplay(zone, u"Zone %1"_s.arg(zone), u"Display"_s);
        // Deleting rxIDs 2, 3 and 5 removes all of zone 3, leaving rxID 1 in zone 1 and rxIDs 4
        // and 6 in zone 2, as routeReachesTheRightPorts checks first.
        for (int rx : {2, 3, 5})
            displays.deleteDisplay(rx);
    }
};

// Pairs come in the model's order, so comparing the list checks the order as well as the contents.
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
    // Runs before each test function, so every row of every data-driven test fails on the first Qt
    // warning of any text.
    void init()
    {
        // A Qt warning (a write to a closed socket…) is a fault here.
        QTest::failOnWarning(QRegularExpression(u".+"_s));
    }

    // The rows follow port = transmitters + rxID: with 8 transmitters, rxID 4 is port 8 + 4 = 12,
    // and receivers 1 to 8 span ports 9 to 16.
    void routeReachesTheRightPorts_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<int>("vlan");
        QTest::addColumn<QList<QByteArray>>("requestLines");
        QTest::addColumn<QByteArray>("printed");

        // Stored counts: 8 transmitters, 8 receivers. The display with rxID 4
        // is on port 12; source 2 is VLAN 3.
        QTest::newRow("one display")
            << u"display 4"_s << 3
            << QList<QByteArray>{"{interfaceType: interface, gi: 12, switchportType: switchport access, vlan: 3}\r",
                                 "interface gi12 \r", "switchport access vlan3 \r"}
            << QByteArray("switch normal\n");
        // All displays are sent as one range line covering every receiver port, not one line per
        // display.
        QTest::newRow("all displays") << u"all"_s << 2
                                      << QList<QByteArray>{"{interfaceType: interface range, gi: 9-16, switchportType: "
                                                           "switchport access, vlan: 2}\r",
                                                           "interface range gi9-16 \r", "switchport access vlan2 \r"}
                                      << QByteArray("switch normal\n");
        // A port typed directly gives the same lines as the display that sits on that port.
        QTest::newRow("port given as text")
            << u"port 12"_s << 4
            << QList<QByteArray>{"{interfaceType: interface, gi: 12, switchportType: switchport access, vlan: 4}\r",
                                 "interface gi12 \r", "switchport access vlan4 \r"}
            << QByteArray("switch normal\n");
        // Zone 2 holds rxIDs 4 and 6, so ports 12 and 14; a zone uses a different line form, and
        // its lines are also printed to standard output after the header.
        const QList<QByteArray> zone2{"interface gi12\r", "switchport access vlan 3\r", "interface gi14\r",
                                      "switchport access vlan 3\r"};
        QTest::newRow("zone") << u"zone 2"_s << 3 << zone2 << QByteArray("switch all in ZONE\n" + zone2.join());
    }

    // Each row routes its selection once and checks the stored VLAN, standard output, the queue
    // and the one session's lines.
    void routeReachesTheRightPorts()
    {
        QFETCH(QString, selection);
        QFETCH(int, vlan);
        QFETCH(QList<QByteArray>, requestLines);
        QFETCH(QByteArray, printed);

        TcpRecorder recorder;
        Site site(recorder.port());
        QCOMPARE(zonesAndRx(site.displays), (QList<std::pair<int, int>>{{1, 1}, {2, 4}, {2, 6}}));
        QVERIFY(site.storeAddress(u"127.0.0.1"_s));
        QVERIFY(site.storeCounts(8, 8));
        RouteRequests routes(&site.store, &site.switching, &site.displays, &site.installation);

        site.select(selection);
        StdioCapture out(1);
        // The task finishing does not mean the session has ended, so the closed connection and the
        // live session count are waited for separately.
        QVERIFY(runTask(routes.routeRequest(vlan)));
        QCOMPARE(site.switching.selectedVlan(), vlan);
        QVERIFY(recorder.waitForClosed(1));
        // Polls while the event loop runs: the session can outlive its closed connection, and
        // standard output is only complete once it is gone.
        QTRY_COMPARE(CiscoSmbSwitch::liveCount(), 0);
        QCOMPARE(out.finish(), printed);
        QCOMPARE(routes.pendingCount(), 0);

        const QList<TcpRecorder::Connection> connections = recorder.connections();
        QCOMPARE(connections.size(), 1);
        // Exactly one connection: a whole selection, even a range or a zone, goes out in a single
        // session.
        QCOMPARE(texts(connections[0]), kCommonLines + requestLines);
    }

    // Without stored counts that give the ports, nothing goes to the switch
    // (a transmitter's own port must never be moved): the press is refused,
    // takes no number, and standard error and the panel's alert say why;
    // the queue goes on.
    void requestsWithoutUsableCountsSendNothing_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<int>("txCount"); // below 0: absent
        QTest::addColumn<int>("rxCount");

        QTest::newRow("display, no txCount") << u"display 4"_s << -1 << 8;
        QTest::newRow("zone, no txCount") << u"zone 2"_s << -1 << 8;
        QTest::newRow("all, no counts") << u"all"_s << -1 << -1;
        QTest::newRow("all, no rxCount") << u"all"_s << 8 << -1;
        // A receiver count of 0 is refused just as an absent one is.
        QTest::newRow("all, rxCount 0") << u"all"_s << 4 << 0;
        // "port" with no number selects nothing at all.
        QTest::newRow("nothing selected") << u"port"_s << 8 << 8;
        QTest::newRow("zone without displays") << u"zone 4"_s << 8 << 8;
        // rxID 6 is past 5 receivers, so it has no receiver port.
        QTest::newRow("display beyond the receivers") << u"display 6"_s << 8 << 5;
        // Both of zone 2's displays, rxIDs 4 and 6, are past 3 receivers.
        QTest::newRow("zone, every display beyond the receivers") << u"zone 2"_s << 8 << 3;
        // With 8 transmitters, ports 1 to 8 are transmitter ports.
        QTest::newRow("a transmitter's port") << u"port 8"_s << 8 << 8;
        // 8 transmitters plus 8 receivers end at port 16.
        QTest::newRow("a port after the receivers") << u"port 17"_s << 8 << 8;
        // A range only partly past port 16 is refused whole, not cut short.
        QTest::newRow("a range past the receivers") << u"port 15-17"_s << 8 << 8;
    }

    void requestsWithoutUsableCountsSendNothing()
    {
        QFETCH(QString, selection);
        QFETCH(int, txCount);
        QFETCH(int, rxCount);

        TcpRecorder recorder;
        Site site(recorder.port());
        QVERIFY(site.storeAddress(u"127.0.0.1"_s));
        QVERIFY(site.storeCounts(txCount, rxCount));
        RouteRequests routes(&site.store, &site.switching, &site.displays, &site.installation);
        site.select(selection);

        StdioCapture out(1);
        StdioCapture err(2);
        // routeSource refuses at once and returns the panel's alert text, before any session or
        // tracked route exists.
        const QString alert = routes.routeSource(2);
        QCOMPARE(routes.pendingCount(), 0);
        QCOMPARE(CiscoSmbSwitch::liveCount(), 0);
        const QByteArray errors = err.finish();
        QCOMPARE(out.finish(), QByteArray());
        QCOMPARE(errors.count('\n'), 1);
        QVERIFY2(errors.contains("panel: route not sent: "), errors.constData());
        QVERIFY2(alert.startsWith(u"Nothing was sent: "_s), qPrintable(alert));
        // No route 1 in the tracker: the refused press took no number.
        QVERIFY(!routes.tracker()->route(1));

        // A later request with the counts stored goes through.
        QVERIFY(site.storeCounts(8, 8));
        site.select(u"display 1"_s);
        StdioCapture quiet(1);
        QVERIFY(runTask(routes.routeRequest(3)));
        QVERIFY(recorder.waitForClosed(1));
        quiet.finish();
        QCOMPARE(recorder.connections().size(), 1);
        // Index 4 follows the three common lines and the braced line; display 1 is port 8 + 1 = 9.
        QCOMPARE(texts(recorder.connections()[0]).value(4), QByteArray("interface gi9 \r"));
    }

    // The stored address is read as the address form means it, decimal part
    // by part, and the session is given that address: no text ever reaches
    // a name resolver, which could send the switch login to another host.
    void switchIsReachedByItsAddressAlone_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("reaches"); // the listener on 127.0.8.1
        QTest::addColumn<QString>("reason");

        QTest::newRow("part written 08") << u"127.0.08.1"_s << true << QString();
        QTest::newRow("plain") << u"127.0.8.1"_s << true << QString();
        QTest::newRow("a host name")
            << u"switch.example"_s << false
            << u"not sent: the stored switch address \"switch.example\" is not an IPv4 address "
               "(enter it again on the Synch Switch screen)"_s;
        // A leading 0 on the first part makes the text refused rather than read in another base.
        QTest::newRow("octal-looking") << u"0177.0.8.1"_s << false
                                       << u"not sent: the stored switch address \"0177.0.8.1\" is not an IPv4 address "
                                          "(enter it again on the Synch Switch screen)"_s;
        QTest::newRow("none") << QString() << false
                              << u"not sent: no switch address is stored (enter it on the Synch Switch screen)"_s;
    }
    // The request task succeeds even when the route is refused, so the outcome is read from the
    // tracker's route 1.
    void switchIsReachedByItsAddressAlone()
    {
        QFETCH(QString, stored);
        QFETCH(bool, reaches);
        QFETCH(QString, reason);

        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress(u"127.0.8.1"_s), 0));
        Site site(listener.serverPort());
        QVERIFY(site.storeAddress(stored));
        QVERIFY(site.storeCounts(8, 8));
        RouteRequests routes(&site.store, &site.switching, &site.displays, &site.installation);
        site.select(u"display 1"_s);
        StdioCapture out(1);
        StdioCapture err(2);
        QVERIFY(runTask(routes.routeRequest(3)));
        if (reaches) {
            QTRY_VERIFY(listener.hasPendingConnections());
            std::unique_ptr<QTcpSocket> peer(listener.nextPendingConnection());
            // The route counts as sent once the listener has taken the connection, with no reply
            // needed.
            QTRY_COMPARE(routes.tracker()->route(1)->state, RouteState::Sent);
            // Ending the connection lets the session finish, so the live count below can reach
            // zero.
            peer->abort();
        } else {
            // Refused before any socket was made.
            const RouteInfo route = *routes.tracker()->route(1);
            QCOMPARE(route.state, RouteState::Failed);
            QCOMPARE(route.reason, reason);
            QVERIFY(!listener.hasPendingConnections());
        }
        QTRY_COMPARE(CiscoSmbSwitch::liveCount(), 0);
        out.finish();
        err.finish();
    }

    // A zone of 16 is routed, and half a second later one display of it is
    // given another source: the second session starts only after the first
    // has written its last line, so the port ends in the VLAN pressed last.
    // The event loop runs on all the while.
    void sessionsRunOneAfterAnotherInPressOrder()
    {
        TcpRecorder recorder;
        Site site(recorder.port());
        QVERIFY(site.storeAddress(u"127.0.0.1"_s));
        // 4 transmitters and 16 receivers put receivers on ports 5 to 20, so display 16 is on port
        // 20.
        QVERIFY(site.storeCounts(4, 16));
        // A separate model on the same store holds the 16 hall displays, all in zone 1; it is
        // stored before the zone is routed.
        DisplayInfoModel hall(&site.store);
        for (int i = 1; i <= 16; ++i)
            hall.appendDisplay(1, u"Hall"_s, u"Display %1"_s.arg(i));
        RouteRequests routes(&site.store, &site.switching, &hall, &site.installation);

        // Records the recorder's clock every 10 ms; ticks that land during a session show the
        // event loop kept running while it wrote.
        QList<qint64> ticks;
        QTimer ticker;
        ticker.setInterval(10);
        connect(&ticker, &QTimer::timeout, this, [&] { ticks.append(recorder.elapsedMs()); });
        ticker.start();

        StdioCapture out(1);
        site.select(u"zone 1"_s);
        QVERIFY(runTask(hall.storeDisplayInfo()));
        QVERIFY(runTask(routes.routeRequest(3)));
        // The second press comes while the zone session is still writing, so it has to wait in the
        // queue.
        QTimer::singleShot(500, this, [&] {
            site.switching.selectDisplay(16);
            routes.routeRequest(5);
        });
        // Both sessions must close within 30 seconds; the zone session alone writes 35 lines.
        QVERIFY(recorder.waitForClosed(2, 30000));
        QTRY_COMPARE(routes.pendingCount(), 0);
        ticker.stop();
        out.finish();

        const QList<TcpRecorder::Connection> connections = recorder.connections();
        QCOMPARE(connections.size(), 2);
        const QList<TcpRecorder::Line> zone = connections[0].lines();
        const QList<TcpRecorder::Line> single = connections[1].lines();
        // 3 common lines plus an interface line and a VLAN line for each of the 16 displays.
        QCOMPARE(zone.size(), 3 + 2 * 16);
        QCOMPARE(zone.last().bytes, QByteArray("switchport access vlan 3\r"));
        QCOMPARE(zone[zone.size() - 2].bytes, QByteArray("interface gi20\r"));
        QCOMPARE(texts(connections[1]).mid(3),
                 (QList<QByteArray>{"{interfaceType: interface, gi: 20, switchportType: switchport access, vlan: 5}\r",
                                    "interface gi20 \r", "switchport access vlan5 \r"}));
        // Time-based order: the second session's first line must not arrive before the first
        // session's last line.
        QVERIFY2(single.first().firstAtMs >= zone.last().lastAtMs,
                 qPrintable(u"second session began at %1 ms, the first ended at %2 ms"_s.arg(single.first().firstAtMs)
                                .arg(zone.last().lastAtMs)));

        // The timer ticked while each session was writing.
        const auto ticksBetween = [&](qint64 from, qint64 to) {
            // Counts only ticks strictly inside a session's window, from its first line to its
            // last.
            return std::count_if(ticks.cbegin(), ticks.cend(), [&](qint64 t) { return t > from && t < to; });
        };
        QVERIFY(ticksBetween(zone.first().firstAtMs, zone.last().lastAtMs) > 0);
        QVERIFY(ticksBetween(single.first().firstAtMs, single.last().lastAtMs) > 0);
    }

    void requestReturnsBeforeTheSessionEnds()
    {
        TcpRecorder recorder;
        Site site(recorder.port());
        QVERIFY(site.storeAddress(u"127.0.0.1"_s));
        QVERIFY(site.storeCounts(8, 8));
        auto routes = std::make_unique<RouteRequests>(&site.store, &site.switching, &site.displays, &site.installation);
        site.select(u"display 4"_s);

        StdioCapture out(1);
        QVERIFY(runTask(routes->routeRequest(3)));
        // The request has returned while its session is still live and writing.
        QCOMPARE(CiscoSmbSwitch::liveCount(), 1); // still writing its lines
        // Destroying the queue here must not cut the session short: all 6 lines, 3 common and 3
        // route lines, still arrive.
        routes.reset(); // the queue owns what its sessions need
        QVERIFY(recorder.waitForClosed(1));
        QTRY_COMPARE(CiscoSmbSwitch::liveCount(), 0);
        out.finish();
        QCOMPARE(recorder.connections().value(0).lines().size(), 6);
    }

    // With no stored address the press is still echoed on standard output, but only the error is
    // logged and no connection is made.
    void noStoredAddressOnlyLogs()
    {
        TcpRecorder recorder;
        Site site(recorder.port());
        QVERIFY(site.storeCounts(8, 8));
        RouteRequests routes(&site.store, &site.switching, &site.displays, &site.installation);
        site.select(u"display 4"_s);

        StdioCapture out(1);
        StdioCapture err(2);
        QVERIFY(runTask(routes.routeRequest(3)));
        QTRY_COMPARE(CiscoSmbSwitch::liveCount(), 0);
        QTRY_COMPARE(routes.pendingCount(), 0);
        const QByteArray errors = err.finish();
        QCOMPARE(out.finish(), QByteArray("switch normal\n"));

        // The switch address stays empty; it is not filled in from any default.
        QCOMPARE(site.switching.switchAddress(), QString());
        QVERIFY2(errors.contains("route not sent: no switch address is stored"), errors.constData());
        QVERIFY(!errors.contains("Vlan-Key-042"));
        QCOMPARE(recorder.connections().size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestRouteRequests)
#include "tst_route_requests.moc"
