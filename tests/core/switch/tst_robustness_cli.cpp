// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The switch's CLI peer misbehaves: it resets the connection part-way
// through a route, or refuses it. The route ends quietly (a message on
// standard error, nothing thrown, no Qt warning, the session released) and
// the next route to a working switch goes through whole.

#include "route_site.h"
#include "stdio_capture.h"
#include "switch/route_requests.h"
#include "switch/route_tracker.h"
#include "tcp_recorder.h"
#include "test_support.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Two displays in zone 1 (rxIDs 1 and 2) and the switch's Telnet port.
struct Site : RouteSite
{
    RouteRequests routes{&store, &switching, &displays, &installation};

    explicit Site(quint16 telnetPort)
        : RouteSite(telnetPort)
    {
        displays.appendDisplay(1, u"Hall"_s, u"Left"_s);
        displays.appendDisplay(1, u"Hall"_s, u"Right"_s);
        storeCounts(4, 16);
    }

    // A press on a source button after a display (zone 0) or a zone was chosen.
    bool route(int zone)
    {
        storeCatalog();
        if (zone == 0)
            switching.selectDisplay(1);
        else
            switching.selectZone(zone);
        return runTask(routes.routeRequest(3));
    }
};

QList<QByteArray> lineTexts(const TcpRecorder::Connection &connection)
{
    QList<QByteArray> result;
    for (const TcpRecorder::Line &line : connection.lines())
        result.append(line.bytes);
    return result;
}

} // namespace

class TestRobustnessCli : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // A write to a closed socket and the like would show up as a warning.
        QTest::failOnWarning(QRegularExpression(u".+"_s));
    }

    void brokenPeerThenAWorkingOne_data()
    {
        QTest::addColumn<int>("resetAfter"); // -1: the connection is refused
        QTest::addColumn<int>("zone"); // 0: one display, else a zone
        QTest::addColumn<QByteArray>("expectedError");

        QTest::newRow("refused, display") << -1 << 0 << QByteArray("cannot connect");
        QTest::newRow("refused, zone") << -1 << 1 << QByteArray("cannot connect");
        // 7 bytes: right after the user name line, before the password.
        QTest::newRow("reset after the user, display") << 7 << 0 << QByteArray("connection lost");
        QTest::newRow("reset after the user, zone") << 7 << 1 << QByteArray("connection lost");
        // 28 bytes: inside the first request line, after "config".
        QTest::newRow("reset mid-request, display") << 28 << 0 << QByteArray("connection lost");
        QTest::newRow("reset mid-request, zone") << 28 << 1 << QByteArray("connection lost");
    }

    void brokenPeerThenAWorkingOne()
    {
        QFETCH(int, resetAfter);
        QFETCH(int, zone);
        QFETCH(QByteArray, expectedError);

        // The whole session, as a working switch receives it.
        const QList<QByteArray> expected = zone
            ? QList<QByteArray>{"lumeno\r",
                                "Vlan-Key-042\r",
                                "config\r",
                                "interface gi5\r",
                                "switchport access vlan 3\r",
                                "interface gi6\r",
                                "switchport access vlan 3\r"}
            : QList<QByteArray>{
                "lumeno\r",         "Vlan-Key-042\r",
                "config\r",         "{interfaceType: interface, gi: 5, switchportType: switchport access, vlan: 3}\r",
                "interface gi5 \r", "switchport access vlan3 \r"};

        TcpRecorder broken;
        if (resetAfter < 0)
            broken.refuse();
        else
            broken.resetAfterBytes(resetAfter);
        Site site(broken.port());
        QVERIFY(runTask(site.store.writeText(u"ip_mdf"_s, u"127.0.0.1"_s)).value_or(false));

        {
            StdioCapture out(1);
            StdioCapture err(2);
            QVERIFY(site.route(zone)); // returns normally; nothing thrown
            QTRY_COMPARE_WITH_TIMEOUT(CiscoSmbSwitch::liveCount(), 0, 20000);
            const QByteArray errors = err.finish();
            const QByteArray printed = out.finish();
            QVERIFY2(errors.contains(expectedError), errors.constData());
            QVERIFY2(!errors.contains(RouteSite::kPassword.toUtf8()), errors.constData());
            QVERIFY(printed.startsWith(zone ? "switch all in ZONE\n" : "switch normal\n"));
            // The route fails as its session ends, saying why; no poll runs here.
            const auto route = site.routes.tracker()->route(1);
            QCOMPARE(route->state, RouteState::Failed);
            const QString why = resetAfter < 0 ? u"the switch could not be reached"_s
                                               : u"not every line reached the switch: connection lost"_s;
            QVERIFY2(route->reason.startsWith(why), qPrintable(route->reason));
        }
        if (resetAfter >= 0) {
            QVERIFY(broken.waitForClosed(1));
            const auto connections = broken.connections();
            QCOMPARE(connections.size(), 1);
            QVERIFY(connections[0].resetByUs);
            // What arrived is the start of the session, and it stopped short.
            const QByteArray received = connections[0].bytes();
            QVERIFY(expected.join().startsWith(received));
            QVERIFY(received.size() < expected.join().size());
        }

        // The same controller, pointed at a switch that works.
        TcpRecorder good;
        site.installation.setTelnetPort(good.port());
        {
            StdioCapture out(1);
            StdioCapture err(2);
            QVERIFY(site.route(zone));
            QVERIFY(good.waitForClosed(1, 20000));
            QTRY_COMPARE_WITH_TIMEOUT(CiscoSmbSwitch::liveCount(), 0, 20000);
            out.finish();
            QCOMPARE(err.finish(), QByteArray());
        }
        QCOMPARE(good.connections().size(), 1);
        QCOMPARE(lineTexts(good.connections()[0]), expected);
    }
};

QTEST_GUILESS_MAIN(TestRobustnessCli)
#include "tst_robustness_cli.moc"
