// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Polls that put several objects into one GET, against switches that cannot
// take them as asked: the simulated switch with the smallest largest answer
// an agent may have (tooBig), and one that refuses every GET of several
// objects with an error on the whole request.

#include "monitor/snmp_model.h"
#include "monitor/switch_objects.h"
#include "sim_layout.h"
#include "sim_process.h"
#include "snmp_relay.h"
#include "stdio_capture.h"
#include "store/installation.h"
#include "store/settings_store.h"
#include "test_support.h"
#include "udp_peer.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

struct Rig
{
    TempProfile profile;
    SettingsStore store{profile.settingsFile()};
    Installation installation{profile.installationFile()};
    SnmpModel model{&store, &installation};

    Rig(quint16 port, const QString &modelText, int objectsPerGet)
    {
        installation.setSnmpPort(port);
        installation.setSnmpObjectsPerGet(objectsPerGet);
        model.setSessionTimeoutForTesting(2s);
        runTask(store.writeText(QStringLiteral("ip_mdf"), QStringLiteral("127.0.0.1")));
        runTask(store.writeText(QStringLiteral("model"), modelText));
    }
    bool poll() { return runTask(model.pollVlanMembership(), 60000) && model.switchModel() != SnmpModel::failureText; }
};

QList<qsizetype> sizes(const SnmpRelay &relay)
{
    QList<qsizetype> out;
    for (const SnmpRelay::Request &request : relay.requests)
        out.append(request.oids.size());
    return out;
}

} // namespace

class TestBatchedPoll : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // 32 objects make an answer of about 800 bytes: tooBig. The poll asks
    // the same objects again, 16 at a time; the next poll, complete polls
    // climbing back to the setting, tries 32 again and halves again.
    void tooBigHalvesTheObjectsPerGet()
    {
        const QString model = QStringLiteral("CBS350-48P-4G");
        SimProcess sim(QStringLiteral(LUMENO_SWITCH_SIM));
        QVERIFY2(sim.start({QStringLiteral("--model"), model, QStringLiteral("--tx"), QStringLiteral("4"),
                            QStringLiteral("--rx"), QStringLiteral("16"), QStringLiteral("--max-message-size"),
                            QStringLiteral("484")}),
                 qPrintable(sim.stderrText()));
        SnmpRelay relay(sim.snmpPort);
        Rig rig(relay.port(), model, 32);

        QVERIFY(rig.poll());
        QCOMPARE(rig.model.portVlans(), baseLayout(52, 4, 16));
        QCOMPARE(rig.model.portPresent(), QList<bool>(52, true));
        QCOMPARE(rig.model.rxCount(), 16);
        QCOMPARE(sizes(relay), (QList<qsizetype>{32, 16, 16, 16, 4, 16, 16, 16, 4}));
        QCOMPARE(relay.requests.at(1).oids, relay.requests.at(0).oids.mid(0, 16));

        relay.requests.clear();
        QVERIFY(rig.poll());
        QCOMPARE(sizes(relay), (QList<qsizetype>{32, 16, 16, 16, 4, 16, 16, 16, 4}));
        QCOMPARE(rig.model.portVlans(), baseLayout(52, 4, 16));
    }

    // The first GET of several objects is refused as a whole, its first
    // object alone is answered: from then on one object per GET, said once.
    void switchThatRefusesSeveralObjectsIsAskedOneAtATime()
    {
        const QString model = QStringLiteral("CBS350-24P-4G");
        SimProcess sim(QStringLiteral(LUMENO_SWITCH_SIM));
        QVERIFY2(sim.start({QStringLiteral("--model"), model, QStringLiteral("--tx"), QStringLiteral("4"),
                            QStringLiteral("--rx"), QStringLiteral("16"), QStringLiteral("--single-object-gets")}),
                 qPrintable(sim.stderrText()));
        SnmpRelay relay(sim.snmpPort);
        Rig rig(relay.port(), model, Installation::kDefaultSnmpObjectsPerGet);

        QByteArray err;
        {
            StdioCapture capture(2);
            const bool first = rig.poll();
            const bool second = rig.poll();
            err = capture.finish();
            QVERIFY(first);
            QVERIFY(second);
        }
        QCOMPARE(rig.model.portVlans(), baseLayout(28, 4, 16));
        QCOMPARE(rig.model.rxCount(), 16);
        QCOMPARE(err.count("asked one object per GET from now on"), 1);
        QVERIFY2(err.contains("genErr"), err.constData());
        QVERIFY2(err.contains(QByteArray::number(relay.port())), err.constData());

        QCOMPARE(relay.requests.at(0).oids.size(), Installation::kDefaultSnmpObjectsPerGet);
        QCOMPARE(relay.requests.at(1).oids, relay.requests.at(0).oids.mid(0, 1));
        // Refused once, then 56 objects one by one in each of the two polls.
        QCOMPARE(sizes(relay), QList<qsizetype>(1, Installation::kDefaultSnmpObjectsPerGet) + QList<qsizetype>(112, 1));
    }

    // A switch that refuses the object itself, alone as well: the poll
    // fails as it did asking one object per GET, and is not slowed for good.
    void objectRefusedAloneFailsThePoll()
    {
        UdpPeer agent;
        agent.onDatagram = [&agent](const QNetworkDatagram &d) {
            if (const auto request = snmp::decodeMessage(d.data()))
                agent.send(UdpPeer::response(*request, {snmp::Value::fromInteger(1)}, 5, 1), d);
        };
        Rig rig(agent.port(), QStringLiteral("CBS350-24P-4G"), Installation::kDefaultSnmpObjectsPerGet);
        QByteArray err;
        {
            StdioCapture capture(2);
            QVERIFY(runTask(rig.model.pollVlanMembership(), 30000));
            err = capture.finish();
        }
        QCOMPARE(rig.model.switchModel(), SnmpModel::failureText);
        QVERIFY2(rig.model.errorString().contains(QStringLiteral("genErr")), qPrintable(rig.model.errorString()));
        QVERIFY2(!err.contains("one object per GET"), err.constData());
        QCOMPARE(agent.received.size(), 2);
        QCOMPARE(snmp::decodeMessage(agent.received.at(0).data())->bindings.size(),
                 Installation::kDefaultSnmpObjectsPerGet);
        QCOMPARE(snmp::decodeMessage(agent.received.at(1).data())->bindings.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestBatchedPoll)
#include "tst_batched_poll.moc"
