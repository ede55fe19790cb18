// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Model detection and the port poller against real agents on loopback:
// Net-SNMP snmpd and snmpsim serving a switch's objects, and a silent UDP
// peer standing for a switch that never answers.

#include "monitor/switch_objects.h"
#include <QProcess> // snmp_agents.h holds a std::unique_ptr<QProcess>

#include "monitor/snmp_model.h"
#include "snmp_agents.h"
#include "stdio_capture.h"
#include "store/installation.h"
#include "store/settings_store.h"
#include "test_support.h"
#include "udp_peer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

const QString kModelOid = switch_objects::kModelOid;

QString vlanOid(int port)
{
    return switch_objects::kLldpVlanOid + QString::number(port);
}

QString linkOid(int port)
{
    return switch_objects::kLinkStateOid + QString::number(port);
}

// A switch's per-port objects: VLAN and link state of ports 1.., by position.
SnmpAgent::Objects portObjects(const QList<int> &vlans, const QList<int> &links)
{
    SnmpAgent::Objects objects;
    for (int i = 0; i < vlans.size(); ++i)
        objects.insert(vlanOid(i + 1), snmp::Value::fromInteger(vlans[i]));
    for (int i = 0; i < links.size(); ++i)
        objects.insert(linkOid(i + 1), snmp::Value::fromInteger(links[i]));
    return objects;
}

QList<int> repeat(int value, int times)
{
    return QList<int>(times, value);
}

QStringList texts(const QList<int> &numbers)
{
    QStringList out;
    for (int n : numbers)
        out.append(QString::number(n));
    return out;
}

QString storedText(const QString &file, const QString &key)
{
    SettingsStore store(file);
    runTask(store.obtain());
    return store.readText(key).value_or(QStringLiteral("<absent>"));
}

qint64 storedInt(const QString &file, const QString &key)
{
    SettingsStore store(file);
    runTask(store.obtain());
    return store.readInt(key).value_or(-999);
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// One SnmpModel on a temporary profile whose installation points at `port`.
struct Rig
{
    TempProfile profile;
    SettingsStore store{profile.settingsFile()};
    Installation installation{profile.installationFile()};
    std::unique_ptr<SnmpModel> model;

    explicit Rig(quint16 port)
    {
        installation.setSnmpPort(port);
        model = std::make_unique<SnmpModel>(&store, &installation);
    }
    bool store2(const QString &address, const QString &modelText)
    {
        const auto a = runTask(store.writeText(QStringLiteral("ip_mdf"), address));
        const auto m = runTask(store.writeText(QStringLiteral("model"), modelText));
        return a.value_or(false) && m.value_or(false);
    }
};

} // namespace

class TestPoller : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (!SnmpdAgent().isAvailable())
            QSKIP("snmpd is not installed (scripts/install-deps)");
    }

    void detection_data()
    {
        QTest::addColumn<QByteArray>("served");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected");
        const QString loopback = QStringLiteral("127.0.0.1");
        QTest::newRow("compatible") << QByteArray("CBS350-48P-4G") << loopback << "CBS350-48P-4G";
        QTest::newRow("incompatible, kept unchanged") << QByteArray("SG350-28P") << loopback << "SG350-28P";
        QTest::newRow("colons in the text") << QByteArray("CBS250-24T: rev: 2") << loopback << "CBS250-24T: rev: 2";
        QTest::newRow("byte above 127") << QByteArray("CBS\xe9") << loopback << "Q0JT6Q==";
        // The agent is there, but these are not plain dotted quads.
        QTest::newRow("short form") << QByteArray("CBS350-48P-4G") << "127.1" << SnmpModel::failureText;
        // A two-digit part with a leading zero is decimal, as the address form has it.
        QTest::newRow("leading zero") << QByteArray("CBS350-48P-4G") << "127.0.0.01"
                                      << "CBS350-48P-4G";
    }
    void detection()
    {
        QFETCH(QByteArray, served);
        QFETCH(QString, address);
        QFETCH(QString, expected);
        SnmpdAgent agent;
        QVERIFY2(agent.start({{kModelOid, snmp::Value::fromOctets(served)}}), qPrintable(agent.errorString()));
        Rig rig(agent.port());
        QSignalSpy changed(rig.model.get(), &SnmpModel::changed);

        std::optional<QString> result;
        QByteArray out;
        {
            StdioCapture capture(1);
            result = runTask(rig.model->getModel(address), 15000);
            out = capture.finish();
        }
        QCOMPARE(result.value_or(QStringLiteral("<not finished>")), expected);
        QCOMPARE(rig.model->switchModel(), expected);
        QCOMPARE(storedText(rig.profile.settingsFile(), QStringLiteral("model")), expected);
        const QByteArray line
            = expected == SnmpModel::failureText ? expected.toUtf8() : "model is " + expected.toUtf8();
        QCOMPARE(out, line + '\n');
        QCOMPARE(changed.count(), 2); // the start of the busy period, then the result
        QVERIFY(rig.model->scanning());
        // Detection leaves the lists and counts to the poller.
        QVERIFY(rig.model->portVlans().isEmpty());
        QCOMPARE(rig.model->txCount(), 0);
    }

    void detectionWithoutAnAgentFailsAfterOneResend()
    {
        UdpPeer silent; // takes requests, never answers
        QVERIFY(silent.isBound());
        Rig rig(silent.port());
        rig.model->setSessionTimeoutForTesting(300ms);

        QElapsedTimer clock;
        clock.start();
        std::optional<QString> result;
        QByteArray out;
        {
            StdioCapture capture(1);
            result = runTask(rig.model->getModel(QStringLiteral("127.0.0.1")), 10000);
            out = capture.finish();
        }
        QCOMPARE(result.value_or(QStringLiteral("<not finished>")), SnmpModel::failureText);
        QVERIFY2(clock.elapsed() >= 550, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(silent.received.size(), 2); // the request and its one resend
        QCOMPARE(silent.received[0].data(), silent.received[1].data());
        QCOMPARE(rig.model->switchModel(), SnmpModel::failureText);
        QCOMPARE(storedText(rig.profile.settingsFile(), QStringLiteral("model")), SnmpModel::failureText);
        QCOMPARE(out, SnmpModel::failureText.toUtf8() + '\n');
        QVERIFY(rig.model->scanning());
    }

    void poll_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QList<int>>("vlans"); // served, one per port
        QTest::addColumn<QList<int>>("links");
        QTest::addColumn<int>("polled");
        QTest::addColumn<QString>("colors"); // k black, o orange, b blue
        QTest::addColumn<int>("network");
        QTest::addColumn<int>("rx");
        QTest::addColumn<int>("tx");
        QTest::addColumn<bool>("saved"); // Save takes the counts

        // Port 1 and receivers 5-20 in VLAN 2, transmitters 2-4 in VLANs 3-5,
        // the rest unused in VLAN 1.
        const QList<int> base = QList<int>{2, 3, 4, 5} + repeat(2, 16) + repeat(1, 32);
        const QList<int> links52 = repeat(1, 20) + repeat(2, 32);
        QTest::newRow("52 ports in the base layout")
            << "CBS350-48P-4G" << base << links52 << 52
            << QString(QStringLiteral("oooo") + QString(16, QLatin1Char('b')) + QString(32, QLatin1Char('k'))) << 32
            << 16 << 4 << true;
        // Counted as ever, but not stored: transmitter 1 is not in VLAN 2, so
        // the switch is not in the layout the counting assumes.
        QTest::newRow("10 ports, port 1 in VLAN 1")
            << "CBS250-8T-D" << (QList<int>{1} + repeat(2, 9)) << repeat(1, 10) << 10
            << QString(QStringLiteral("k") + QString(9, QLatin1Char('b'))) << 1 << 8 << 1 << false;
        QTest::newRow("no port in VLAN 2")
            << "CBS250-24T-4G" << (QList<int>{3, 4, 5} + repeat(1, 25)) << repeat(2, 28) << 28
            << QString(QStringLiteral("ooo") + QString(25, QLatin1Char('k'))) << 25 << -1 << 4 << false;
        QTest::newRow("incompatible stored model asks port 1 only")
            << SnmpModel::failureText << base << links52 << 1 << "o" << 0 << 0 << 1 << false;
    }
    void poll()
    {
        QFETCH(QString, model);
        QFETCH(QList<int>, vlans);
        QFETCH(QList<int>, links);
        QFETCH(int, polled);
        QFETCH(QString, colors);
        QFETCH(int, network);
        QFETCH(int, rx);
        QFETCH(int, tx);
        QFETCH(bool, saved);

        SnmpdAgent agent;
        QVERIFY2(agent.start(portObjects(vlans, links)), qPrintable(agent.errorString()));
        Rig rig(agent.port());
        QVERIFY(rig.store2(QStringLiteral("127.0.0.1"), model));
        const QByteArray settingsBefore = fileBytes(rig.profile.settingsFile());
        QSignalSpy changed(rig.model.get(), &SnmpModel::changed);

        QVERIFY(runTask(rig.model->pollVlanMembership(), 60000));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(rig.model->switchAddress(), QStringLiteral("127.0.0.1"));
        QCOMPARE(rig.model->switchModel(), model);
        QCOMPARE(rig.model->portVlans(), texts(vlans.mid(0, polled)));
        QCOMPARE(rig.model->portLinkStates(), links.mid(0, polled));
        QStringList expectedColors;
        for (QChar c : colors)
            expectedColors.append(c == QLatin1Char('k')       ? QStringLiteral("black")
                                      : c == QLatin1Char('b') ? QStringLiteral("blue")
                                                              : QStringLiteral("orange"));
        QCOMPARE(rig.model->portColors(), expectedColors);
        QCOMPARE(rig.model->networkCount(), network);
        QCOMPARE(rig.model->rxCount(), rx);
        QCOMPARE(rig.model->txCount(), tx);
        QCOMPARE(fileBytes(rig.profile.settingsFile()), settingsBefore); // a poll stores nothing

        // Save stores what the poll counted, when that describes a site;
        // otherwise it stores nothing and says why.
        const QString problem = runTask(rig.model->saveTxRxCount()).value_or(QStringLiteral("<not finished>"));
        QCOMPARE(problem.isEmpty(), saved);
        QCOMPARE(storedInt(rig.profile.settingsFile(), QStringLiteral("rxCount")), saved ? qint64(rx) : -999);
        QCOMPARE(storedInt(rig.profile.settingsFile(), QStringLiteral("txCount")), saved ? qint64(tx) : -999);
        QCOMPARE(changed.count(), 1);
    }

    // Counts worth storing, but the settings folder has gone (replaced by a
    // file): Save says the setup was not saved.
    void saveThatCannotBeWrittenSaysSo()
    {
        SnmpdAgent agent;
        QVERIFY2(agent.start(portObjects(QList<int>{2, 3} + repeat(2, 4) + repeat(1, 4), repeat(1, 10))),
                 qPrintable(agent.errorString()));
        Rig rig(agent.port());
        QVERIFY(rig.store2(QStringLiteral("127.0.0.1"), QStringLiteral("CBS250-8T-D")));
        QVERIFY(runTask(rig.model->pollVlanMembership(), 60000));
        QCOMPARE(rig.model->rxCount(), 4);

        const QString folder = QFileInfo(rig.profile.settingsFile()).absolutePath();
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        std::optional<QString> problem;
        {
            StdioCapture err(2);
            problem = runTask(rig.model->saveTxRxCount());
            err.finish();
        }
        QCOMPARE(problem.value_or(QStringLiteral("<not finished>")), site::notSavedText);
    }

    // A link state the switch does not have marks the port absent: the poll
    // goes on and counts it nowhere. A VLAN that neither object has counts
    // as a transmitter's. A switch with no port at all fails the poll and
    // keeps the counts of the last complete one.
    void absentPortsAreCountedNowhere()
    {
        SnmpsimAgent partial;
        if (!partial.isAvailable())
            QSKIP("snmpsim is not installed (scripts/install-deps)");
        const QList<int> vlans = QList<int>{2, 3} + repeat(2, 5) + repeat(1, 3); // 10 ports
        SnmpAgent::Objects objects = portObjects(vlans, repeat(1, 10));
        objects.remove(vlanOid(4));
        objects.remove(linkOid(7));
        objects.insert(linkOid(9), snmp::Value::fromInteger(6)); // notPresent
        QVERIFY2(partial.start(objects), qPrintable(partial.errorString()));

        Rig rig(partial.port());
        QVERIFY(rig.store2(QStringLiteral("127.0.0.1"), QStringLiteral("CBS350-8FP-E-2G")));
        QSignalSpy changed(rig.model.get(), &SnmpModel::changed);
        QVERIFY(runTask(rig.model->pollVlanMembership(), 60000));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(rig.model->switchModel(), QStringLiteral("CBS350-8FP-E-2G"));
        QCOMPARE(rig.model->portVlans().size(), 10);
        const QString missingVlan = rig.model->portVlans().at(3);
        QVERIFY2(missingVlan != QLatin1String("1") && missingVlan != QLatin1String("2"), qPrintable(missingVlan));
        QCOMPARE(rig.model->portColors().at(3), QStringLiteral("orange"));
        QCOMPARE(rig.model->portPresent(), (QList<bool>{true, true, true, true, true, true, false, true, false, true}));
        QCOMPARE(rig.model->portLinkStates(), (QList<int>{1, 1, 1, 1, 1, 1, 6, 1, 6, 1}));
        // Ports 7 (VLAN 2) and 9 (VLAN 1) are not counted; port 4 is a transmitter.
        QCOMPARE(rig.model->networkCount(), 2);
        QCOMPARE(rig.model->rxCount(), 3);
        QCOMPARE(rig.model->txCount(), 3);

        SnmpdAgent empty; // answers neither object for any port
        QVERIFY2(empty.start({{kModelOid, snmp::Value::fromOctets("CBS350-8FP-E-2G")}}),
                 qPrintable(empty.errorString()));
        rig.installation.setSnmpPort(empty.port());
        QVERIFY(runTask(rig.model->pollVlanMembership(), 60000));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(rig.model->switchModel(), SnmpModel::failureText);
        QCOMPARE(rig.model->portPresent(), QList<bool>(10, false));
        QCOMPARE(rig.model->networkCount(), 2);
        QCOMPARE(rig.model->rxCount(), 3);
        QCOMPARE(rig.model->txCount(), 3);
        // The failure is not stored: the next poll starts from the stored model.
        QCOMPARE(storedText(rig.profile.settingsFile(), QStringLiteral("model")), QStringLiteral("CBS350-8FP-E-2G"));
    }

    // A poll that runs past a tick is never joined by a second one, and the
    // tick is not lost: the next poll starts the moment the first one ends.
    void tickDuringARunningPollStartsTheNextWhenItEnds()
    {
        UdpPeer agent; // holds its answers until told, then answers one session only
        std::optional<quint16> answeredSession;
        QList<QNetworkDatagram> held;
        const auto answer = [&agent](const QNetworkDatagram &d) {
            if (const auto request = snmp::decodeMessage(d.data()))
                agent.send(UdpPeer::response(*request,
                                             QList<snmp::Value>(request->bindings.size(), snmp::Value::fromInteger(1))),
                           d);
        };
        agent.onDatagram = [&](const QNetworkDatagram &d) {
            if (answeredSession && quint16(d.senderPort()) == *answeredSession)
                answer(d);
            else
                held.append(d);
        };
        Rig rig(agent.port());
        QVERIFY(rig.store2(QStringLiteral("127.0.0.1"), QStringLiteral("CBS250-8T-D")));
        QSignalSpy finished(rig.model.get(), &SnmpModel::pollFinished);

        rig.model->startPoll();
        QTRY_COMPARE_WITH_TIMEOUT(held.size(), 1, 8000); // the first tick, 5 s in
        rig.model->setPeriodsForTesting(SnmpModel::defaultBusyPeriod, 100ms);
        QTRY_VERIFY_WITH_TIMEOUT(rig.model->isPollDue(), 5000);
        // No tick from here on: only the due poll can follow.
        rig.model->setPeriodsForTesting(SnmpModel::defaultBusyPeriod, 24h);
        QCOMPARE(held.size(), 1); // the ticks opened no second session

        // The first poll gets its answers; the second one's stay held, so
        // it is caught still running.
        const quint16 firstSession = quint16(held.first().senderPort());
        answeredSession = firstSession;
        for (const QNetworkDatagram &d : std::exchange(held, {}))
            answer(d);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 5000);
        QVERIFY(finished.at(0).at(0).toBool());
        QVERIFY(rig.model->isPolling()); // the next one, at once
        QVERIFY(!rig.model->isPollDue());
        QTRY_VERIFY_WITH_TIMEOUT(!held.isEmpty(), 5000);
        const quint16 secondSession = quint16(held.first().senderPort());
        QVERIFY(secondSession != firstSession);

        answeredSession = secondSession;
        for (const QNetworkDatagram &d : std::exchange(held, {}))
            answer(d);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 5000);
        QVERIFY(finished.at(1).at(0).toBool());
        QVERIFY(!rig.model->isPolling());
    }
};

QTEST_GUILESS_MAIN(TestPoller)
#include "tst_poller.moc"
