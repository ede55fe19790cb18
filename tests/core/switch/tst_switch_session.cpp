// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "stdio_capture.h"
#include "switch/switch_session.h"
#include "tcp_recorder.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QHostAddress kLoopback(QHostAddress::LocalHost);
const QString kUser = u"lumeno"_s;
const QString kPassword = u"Vlan-Key-042"_s;
// What a switch says first: Telnet option requests and a prompt. The
// session must ignore it.
const QByteArray kGreeting = QByteArray("\xff\xfd\x18\xff\xfb\x01") + "\r\nUser Name:";

// Login lines every session writes first, each ended by a bare CR: the user name, the password,
// then "config". Tests append their own expected lines after these.
QList<QByteArray> commonLines()
{
    return {"lumeno\r", "Vlan-Key-042\r", "config\r"};
}

// Reduces a recorded connection to the bytes of each line, without time stamps, so that whole
// sessions compare as lists.
QList<QByteArray> texts(const TcpRecorder::Connection &connection)
{
    QList<QByteArray> result;
    for (const TcpRecorder::Line &line : connection.lines())
        result.append(line.bytes);
    return result;
}

// pauseAfter[i]: line i is followed by a pause (for the last line: before
// the close). Lower bounds are tight, upper bounds loose: machines are slow.
QString checkPacing(const TcpRecorder::Connection &connection, const QList<bool> &pauseAfter)
{
    const QList<TcpRecorder::Line> lines = connection.lines();
    // pauseAfter is indexed by line, so a count mismatch is reported before any gap is measured.
    if (lines.size() != pauseAfter.size())
        return u"%1 lines, expected %2"_s.arg(lines.size()).arg(pauseAfter.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const qint64 next = i + 1 < lines.size() ? lines[i + 1].firstAtMs : connection.closedAtMs;
        const qint64 gap = next - lines[i].lastAtMs;
        // The first stamp of a connection can be late by the recorder's
        // accepting of it, which shortens the gap that follows.
        const qint64 least = i == 0 ? 150 : 175;
        if (pauseAfter[i] && (gap < least || gap > 3000))
            return u"gap after line %1 is %2 ms, expected a 200 ms pause"_s.arg(i + 1).arg(gap);
        if (!pauseAfter[i] && gap > 150)
            return u"gap after line %1 is %2 ms, expected none"_s.arg(i + 1).arg(gap);
    }
    return {};
}

// Builds a PortRequest for the port form of connect; its other fields keep their defaults.
PortRequest request(const QString &interfaceType, const QString &gi, int vlan)
{
    PortRequest r;
    r.interfaceType = interfaceType;
    r.gi = gi;
    r.vlan = vlan;
    return r;
}

} // namespace

// Each test aims a real switch session at a TcpRecorder on loopback. It then checks the bytes of
// every line, the pauses between them, and what the session printed.
class TestSwitchSession : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The first bytes a process receives go through cold code paths and
        // get late time stamps; warm them up so pauses are measured fairly.
        TcpRecorder recorder;
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, recorder.port());
        QVERIFY(socket.waitForConnected(5000));
        socket.write("warm-up\r");
        QVERIFY(socket.flush());
        // Eight bytes is the whole warm-up line with its CR. Waiting for all of them ensures the
        // recorder's receive path has run once.
        QTRY_COMPARE(recorder.bytesReceived(), qint64(8));
    }

    // init runs before every test function, so the pattern, which matches any text, is armed for
    // each of them.
    void init()
    {
        // A Qt warning (a write to a closed socket…) is a fault here.
        QTest::failOnWarning(QRegularExpression(u".+"_s));
    }

    // cleanup runs after each test function, so a switch object left alive by one test is caught
    // there.
    void cleanup()
    {
        // Every session has released its switch object.
        QCOMPARE(CiscoSmbSwitch::liveCount(), 0);
    }

    void portSessionOnTheWire_data()
    {
        QTest::addColumn<QString>("interfaceType");
        QTest::addColumn<QString>("gi");
        QTest::addColumn<int>("vlan");
        QTest::addColumn<QList<QByteArray>>("requestLines");

        // The port form puts a space before each CR and no space between "vlan" and its number,
        // unlike the zone form.
        QTest::newRow("one display")
            << u"interface"_s << u"7"_s << 3
            << QList<QByteArray>{
                   "{interfaceType: interface, gi: 7, switchportType: switchport access, vlan: 3}\r",
                   "interface gi7 \r",
                   "switchport access vlan3 \r",
               };
        QTest::newRow("all displays")
            << u"interface range"_s << u"9-16"_s << 2
            << QList<QByteArray>{
                   "{interfaceType: interface range, gi: 9-16, switchportType: switchport access, vlan: 2}\r",
                   "interface range gi9-16 \r",
                   "switchport access vlan2 \r",
               };
    }

    void portSessionOnTheWire()
    {
        QFETCH(QString, interfaceType);
        QFETCH(QString, gi);
        QFETCH(int, vlan);
        QFETCH(QList<QByteArray>, requestLines);

        TcpRecorder recorder;
        recorder.setGreeting(kGreeting);
        CiscoSmbSwitch cisco(kLoopback, recorder.port(), kUser, kPassword);
        // Captures file descriptor 1 (stdout) until finish() returns what was written.
        StdioCapture out(1);
        // Fails unless runTask yields a result within 15000 ms.
        QVERIFY(runTask(cisco.connect(request(interfaceType, gi, vlan)), 15000));
        const QByteArray printed = out.finish();

        QVERIFY(recorder.waitForClosed(1));
        const QList<TcpRecorder::Connection> connections = recorder.connections();
        QCOMPARE(connections.size(), 1);
        QCOMPARE(texts(connections[0]), commonLines() + requestLines);
        // No LF anywhere: every line ends with a bare CR.
        QVERIFY(!connections[0].bytes().contains('\n'));
        // The session closed the connection itself; the recorder did not reset it.
        QVERIFY(!connections[0].resetByUs);
        // Pauses after lines 1, 2, 3, 5 and 6; lines 4 and 5 go together.
        const QString pacing = checkPacing(connections[0], {true, true, true, false, true, true});
        QVERIFY2(pacing.isEmpty(), qPrintable(pacing));
        QCOMPARE(printed, QByteArray()); // the port form echoes nothing
    }

    void zoneSessionOnTheWire_data()
    {
        QTest::addColumn<QList<int>>("rxIDs");
        QTest::addColumn<int>("txCount");
        QTest::addColumn<int>("vlan");
        QTest::addColumn<QList<QByteArray>>("zoneLines");
        QTest::addColumn<QList<bool>>("pauseAfter");

        // The expected ports are txCount plus rxID: 8 + 2 = 10 and 8 + 5 = 13. Each interface line
        // is followed by a pause; each VLAN line is not.
        QTest::newRow("two displays") << QList<int>{2, 5} << 8 << 3
                                      << QList<QByteArray>{"interface gi10\r", "switchport access vlan 3\r",
                                                           "interface gi13\r", "switchport access vlan 3\r"}
                                      << QList<bool>{true, true, true, true, false, true, false};
        // Without displays only the login is sent, and the third pause comes before the close.
        QTest::newRow("no display") << QList<int>{} << 8 << 3 << QList<QByteArray>{} << QList<bool>{true, true, true};
    }

    void zoneSessionOnTheWire()
    {
        QFETCH(QList<int>, rxIDs);
        QFETCH(int, txCount);
        QFETCH(int, vlan);
        QFETCH(QList<QByteArray>, zoneLines);
        QFETCH(QList<bool>, pauseAfter);

        TcpRecorder recorder;
        recorder.setGreeting(kGreeting);
        CiscoSmbSwitch cisco(kLoopback, recorder.port(), kUser, kPassword);
        StdioCapture out(1);
        QVERIFY(runTask(cisco.connectSwitchAllInZone(rxIDs, txCount, vlan), 15000));
        const QByteArray printed = out.finish();

        QVERIFY(recorder.waitForClosed(1));
        const QList<TcpRecorder::Connection> connections = recorder.connections();
        QCOMPARE(connections.size(), 1);
        QCOMPARE(texts(connections[0]), commonLines() + zoneLines);
        const QString pacing = checkPacing(connections[0], pauseAfter);
        QVERIFY2(pacing.isEmpty(), qPrintable(pacing));
        // The zone lines, exactly as sent, and nothing of the login.
        QCOMPARE(printed, zoneLines.join());
    }

    // A scene recall of six displays writes what a zone session writes for
    // the same ports, each with its own VLAN, with the same pauses; with one
    // VLAN for all, the very same bytes.
    void sceneSessionOnTheWire()
    {
        // The first member is the port number and the second is the VLAN: {5, 2} becomes
        // "interface gi5" with VLAN 2.
        const QList<PortVlan> ports{{5, 2}, {6, 3}, {9, 3}, {10, 4}, {11, 5}, {12, 2}};
        const QList<QByteArray> sceneLines{
            "interface gi5\r",  "switchport access vlan 2\r", "interface gi6\r",  "switchport access vlan 3\r",
            "interface gi9\r",  "switchport access vlan 3\r", "interface gi10\r", "switchport access vlan 4\r",
            "interface gi11\r", "switchport access vlan 5\r", "interface gi12\r", "switchport access vlan 2\r",
        };
        // There are three login pauses, then a pause after each interface line and none after each
        // VLAN line: 15 entries for 15 lines.
        QList<bool> pauseAfter{true, true, true};
        for (int i = 0; i < 6; ++i)
            pauseAfter << true << false;

        TcpRecorder recorder;
        recorder.setGreeting(kGreeting);
        CiscoSmbSwitch cisco(kLoopback, recorder.port(), kUser, kPassword);
        StdioCapture out(1);
        QVERIFY(runTask(cisco.connectScene(ports), 15000));
        QVERIFY(recorder.waitForClosed(1));
        QCOMPARE(out.finish(), sceneLines.join());
        // value(0) yields an empty Connection if none was recorded, so a missing session shows up
        // as a line mismatch rather than an out-of-range index.
        const TcpRecorder::Connection scene = recorder.connections().value(0);
        QCOMPARE(texts(scene), commonLines() + sceneLines);
        const QString pacing = checkPacing(scene, pauseAfter);
        QVERIFY2(pacing.isEmpty(), qPrintable(pacing));

        // One VLAN for the six: byte for byte a zone session.
        QList<PortVlan> sameVlan = ports;
        for (PortVlan &port : sameVlan)
            port.vlan = 3;
        // A second capture swallows the stdout of the two sessions below, which is not checked.
        StdioCapture quiet(1);
        QVERIFY(runTask(cisco.connectScene(sameVlan), 15000));
        // With txCount 4, rxIDs 1, 2, 5, 6, 7, 8 land on ports 5, 6, 9, 10, 11, 12, the same ports
        // as the scene.
        QVERIFY(runTask(cisco.connectSwitchAllInZone({1, 2, 5, 6, 7, 8}, 4, 3), 15000));
        quiet.finish();
        // The recorder counts every connection it has seen, the first scene included, so three
        // closes are awaited.
        QVERIFY(recorder.waitForClosed(3));
        const QList<TcpRecorder::Connection> connections = recorder.connections();
        QCOMPARE(connections.size(), 3);
        QCOMPARE(connections[1].bytes(), connections[2].bytes());
        // The same equality is checked on the line builders, without a network.
        QCOMPARE(CiscoSmbSwitch::sceneLines(sameVlan), CiscoSmbSwitch::zoneLines({1, 2, 5, 6, 7, 8}, 4, 3));
    }

    void failedStartSendsNothingAndSaysWhy_data()
    {
        QTest::addColumn<QHostAddress>("host");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");

        // A null QHostAddress cannot be connected to.
        QTest::newRow("no address") << QHostAddress() << false << kUser << kPassword << u"cannot connect"_s;
        QTest::newRow("refused port") << kLoopback << true << kUser << kPassword << u"cannot connect"_s;
        // A line break in the login would become an extra CLI command.
        QTest::newRow("CR in user") << kLoopback << false << u"lumeno\rreload"_s << kPassword << u"line break"_s;
        QTest::newRow("LF in password") << kLoopback << false << kUser << u"Vlan-Key-042\nreload"_s << u"line break"_s;
    }

    void failedStartSendsNothingAndSaysWhy()
    {
        QFETCH(QHostAddress, host);
        QFETCH(bool, refuse);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, message);

        // The switch object aims at the port the recorder had before refuse().
        TcpRecorder recorder;
        const quint16 port = recorder.port();
        if (refuse)
            recorder.refuse();
        CiscoSmbSwitch cisco(host, port, user, password);
        StdioCapture out(1);
        StdioCapture err(2);
        // A failed start still yields a result; the failure appears only on stderr.
        QVERIFY(runTask(cisco.connect(request(u"interface"_s, u"7"_s, 3)), 15000));
        const QByteArray errors = err.finish();
        const QByteArray printed = out.finish();

        // A stray connection would be accepted ahead of a probe made now:
        // once the probe's byte is in, every earlier connection is counted.
        if (!refuse) {
            QCoreApplication::processEvents();
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            probe.write("probe");
            QTRY_VERIFY_WITH_TIMEOUT(
                std::ranges::any_of(recorder.connections(), [](const auto &c) { return c.bytes() == "probe"; }), 5000);
            // The only connection is the probe itself, so the session never connected.
            QCOMPARE(recorder.connections().size(), 1);
        } else {
            QCOMPARE(recorder.connections().size(), 0);
        }
        QCOMPARE(printed, QByteArray());
        // Exactly one line on stderr: it names the reason and never the password.
        QCOMPARE(errors.count('\n'), 1);
        QVERIFY2(errors.contains(message.toUtf8()), errors.constData());
        QVERIFY(!errors.contains("Vlan-Key-042"));
    }

    void resetByTheSwitchEndsTheSessionQuietly()
    {
        TcpRecorder recorder;
        // The user name plus its CR is 7 bytes; the recorder resets the connection once they are
        // in.
        recorder.resetAfterBytes(kUser.size() + 1); // right after the user name line
        CiscoSmbSwitch cisco(kLoopback, recorder.port(), kUser, kPassword);
        StdioCapture err(2);
        const auto outcome = runTask(cisco.connect(request(u"interface"_s, u"7"_s, 3)), 15000);
        QVERIFY(outcome);
        const QByteArray errors = err.finish();

        const QList<TcpRecorder::Connection> connections = recorder.connections();
        QCOMPARE(connections.size(), 1);
        // resetByUs is set here because the recorder, not the session, ended the connection.
        QVERIFY(connections[0].resetByUs);
        QCOMPARE(connections[0].bytes(), QByteArray("lumeno\r"));
        QVERIFY2(errors.contains("connection lost"), errors.constData());
        QCOMPARE(errors.count('\n'), 1);
        QVERIFY(!errors.contains("Vlan-Key-042"));
        // It stops at the loss, and its outcome says why: the route fails
        // now, not polls later.
        QVERIFY(outcome->connected);
        QVERIFY2(outcome->error.startsWith(u"connection lost"_s), qPrintable(outcome->error));
    }

    // Both tasks exist before either runs, so their sessions overlap in time.
    void overlappingSessionsKeepToTheirOwnConnection()
    {
        TcpRecorder recorder;
        CiscoSmbSwitch first(kLoopback, recorder.port(), kUser, kPassword);
        CiscoSmbSwitch second(kLoopback, recorder.port(), kUser, kPassword);
        auto one = first.connect(request(u"interface"_s, u"7"_s, 3));
        auto two = second.connect(request(u"interface"_s, u"8"_s, 4));
        QVERIFY(runTask(std::move(one), 15000));
        QVERIFY(runTask(std::move(two), 15000));

        QVERIFY(recorder.waitForClosed(2));
        QList<QList<QByteArray>> seen;
        for (const TcpRecorder::Connection &connection : recorder.connections())
            seen.append(texts(connection));
        // contains() is used because the order in which the recorder accepts the two connections
        // is not fixed.
        QCOMPARE(seen.size(), 2);
        const auto expected = [](const QByteArray &port, int vlan) {
            const QByteArray v = QByteArray::number(vlan);
            return commonLines()
                + QList<QByteArray>{
                    "{interfaceType: interface, gi: " + port + ", switchportType: switchport access, vlan: " + v
                        + "}\r",
                    "interface gi" + port + " \r",
                    "switchport access vlan" + v + " \r",
                };
        };
        QVERIFY(seen.contains(expected("7", 3)));
        QVERIFY(seen.contains(expected("8", 4)));
    }

    void sessionOutlivesItsObject()
    {
        TcpRecorder recorder;
        auto *cisco = new CiscoSmbSwitch(kLoopback, recorder.port(), kUser, kPassword);
        auto task = cisco->connect(request(u"interface"_s, u"7"_s, 3));
        // The object is gone before its task runs; the task must still complete the whole session.
        delete cisco;
        QVERIFY(runTask(std::move(task), 15000));

        QVERIFY(recorder.waitForClosed(1));
        // Six lines: three for the login and three for the request.
        QCOMPARE(recorder.connections().value(0).lines().size(), 6);
    }

    void windowKeepsRunningDuringTheSession()
    {
        TcpRecorder recorder;
        CiscoSmbSwitch cisco(kLoopback, recorder.port(), kUser, kPassword);
        int ticksWhileSending = 0;
        QTimer ticker;
        ticker.setInterval(10);
        // A tick is counted only after the first byte has arrived and while runTask is still
        // running. It would stay at zero if the sending blocked the event loop.
        connect(&ticker, &QTimer::timeout, this, [&] {
            if (recorder.bytesReceived() > 0)
                ++ticksWhileSending;
        });
        ticker.start();
        StdioCapture out(1);
        QVERIFY(runTask(cisco.connectSwitchAllInZone({2, 5}, 8, 3), 15000));
        out.finish();
        ticker.stop();
        // Between the first line and the close, the event loop went on.
        QVERIFY2(ticksWhileSending > 0, qPrintable(QString::number(ticksWhileSending)));
    }
};

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestSwitchSession)
#include "tst_switch_session.moc"
