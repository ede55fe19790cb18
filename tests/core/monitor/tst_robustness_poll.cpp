// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The port poller against a switch that misbehaves, with lumeno-switch-sim
// as the real peer: the switch vanishes in the middle of a poll and comes
// back later; a flood of garbage datagrams hits the poller's socket while a
// poll runs.

#include "monitor/snmp_model.h"
#include "sim_layout.h"
#include "sim_process.h"
#include "snmp_flood_proxy.h"
#include "store/installation.h"
#include "store/settings_store.h"
#include "test_support.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QStringList layoutArgs(const QString &model, int tx, int rx)
{
    return {u"--model"_s, model, u"--tx"_s, QString::number(tx), u"--rx"_s, QString::number(rx)};
}

// The controller's side on a temporary profile.
struct Controller
{
    Controller(const QString &model, quint16 snmpPort)
    {
        store.registerBackend();
        runTask(store.writeText(u"ip_mdf"_s, u"127.0.0.1"_s));
        runTask(store.writeText(u"model"_s, model));
        installation.setSnmpPort(snmpPort);
        installation.setSnmpCommunity(u"public"_s);
    }

    TempProfile profile;
    SettingsStore store{profile.settingsFile()};
    Installation installation{profile.installationFile()};
    SnmpModel snmp{&store, &installation};
};

// What one poll left behind, taken when it announced its end.
struct PollOutcome
{
    bool ok = false;
    QStringList vlans;
};

} // namespace

class TestRobustnessPoll : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The real five-second poller runs throughout; nobody restarts anything
    // on the controller's side.
    void switchVanishesMidPollAndComesBack()
    {
        const QString model = u"CBS350-24P-4G"_s;
        SimProcess sim(QStringLiteral(LUMENO_SWITCH_SIM));
        // Slow answers: a 28-port poll takes over a second, so the switch can
        // be pulled while one runs.
        QVERIFY(sim.start(layoutArgs(model, 4, 8) + QStringList{u"--delay-ms"_s, u"15"_s}));
        SnmpFloodProxy proxy(sim.snmpPort, SnmpFloodProxy::Relay);
        Controller c(model, proxy.port());
        c.snmp.setSessionTimeoutForTesting(500ms);
        c.installation.setSnmpObjectsPerGet(1); // 56 GETs a poll

        QList<PollOutcome> outcomes;
        connect(&c.snmp, &SnmpModel::changed, this, [&] {
            outcomes.append({c.snmp.switchModel() == model, c.snmp.portVlans()});
        });
        c.snmp.startPoll();

        QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 1, 15000);
        QVERIFY(outcomes[0].ok);
        QCOMPARE(outcomes[0].vlans, baseLayout(28, 4, 8));

        // The next tick's poll: let some answers in, then pull the switch.
        const int answered = proxy.answersForwarded();
        QTRY_VERIFY_WITH_TIMEOUT(c.snmp.isPolling(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(proxy.answersForwarded() >= answered + 5, 10000);
        QVERIFY(c.snmp.isPolling());
        // Meanwhile the screens see the last poll whole, not this one's first answers.
        QCOMPARE(c.snmp.portVlans(), baseLayout(28, 4, 8));
        QCOMPARE(c.snmp.portLinkStates().size(), 28);
        sim.kill();

        QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 2, 10000);
        QVERIFY(!outcomes[1].ok);
        QCOMPARE(c.snmp.switchModel(), SnmpModel::failureText);
        QVERIFY(!c.snmp.isPolling());
        // It goes on polling a dead switch, each poll failing.
        QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 3, 15000);
        QVERIFY(!outcomes[2].ok);

        // The switch is back at the same address and ports, re-wired: the
        // lists the next poll shows cannot be left-overs.
        const quint16 cliPort = sim.cliPort;
        const quint16 snmpPort = sim.snmpPort;
        QVERIFY(QTest::qWaitFor([&] { return sim.startOn(cliPort, snmpPort, layoutArgs(model, 3, 10)); }, 10000));
        const qsizetype failedSoFar = outcomes.size();
        QTRY_VERIFY_WITH_TIMEOUT(outcomes.size() > failedSoFar && outcomes.constLast().ok, 20000);
        QCOMPARE(outcomes.constLast().vlans, baseLayout(28, 3, 10));
        QCOMPARE(c.snmp.switchModel(), model);
        QCOMPARE(c.snmp.portLinkStates().size(), 28);
        QCOMPARE(c.snmp.rxCount(), 10);
        QCOMPARE(c.snmp.txCount(), 3);
    }

    void garbageFloodDoesNotStallThePoll()
    {
        const QString model = u"CBS350-48P-4G"_s;
        SimProcess sim(QStringLiteral(LUMENO_SWITCH_SIM));
        QVERIFY(sim.start(layoutArgs(model, 4, 16)));
        Controller c(model, sim.snmpPort);
        c.snmp.setSessionTimeoutForTesting(2000ms);

        // A clean poll first: what the flooded one must read too.
        QVERIFY(runTask(c.snmp.pollVlanMembership(), 60000));
        QCOMPARE(c.snmp.switchModel(), model);
        const QStringList vlans = c.snmp.portVlans();
        const QList<int> links = c.snmp.portLinkStates();
        QCOMPARE(vlans, baseLayout(52, 4, 16));

        SnmpFloodProxy proxy(sim.snmpPort, SnmpFloodProxy::Flood);
        QVERIFY(proxy.port() != 0);
        c.installation.setSnmpPort(proxy.port());
        c.installation.setSnmpObjectsPerGet(1); // a burst for each of 104 GETs

        // The event loop's pauses meanwhile are measured by flood-bench.
        QVERIFY(runTask(c.snmp.pollVlanMembership(), 120000));
        QCOMPARE(c.snmp.switchModel(), model);
        QCOMPARE(c.snmp.portVlans(), vlans);
        QCOMPARE(c.snmp.portLinkStates(), links);
        QVERIFY(proxy.garbageSent() >= 104 * SnmpFloodProxy::kBurst);
    }
};

QTEST_GUILESS_MAIN(TestRobustnessPoll)
#include "tst_robustness_poll.moc"
