// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Polls that adapt the objects per GET to what a switch takes, through a
// proxy in front of the simulated switch that plays the switch's faults:
// a switch that drops GETs of more than a few objects, passing tooBig
// answers, and a switch that answers nothing at all. Each row runs three
// polls and checks their outcomes and the GETs each sent.

#include "monitor/snmp_model.h"
#include "sim_layout.h"
#include "sim_process.h"
#include "snmp_proxy.h"
#include "stdio_capture.h"
#include "store/installation.h"
#include "store/settings_store.h"
#include "test_support.h"

#include <QTest>

#include <algorithm>
#include <memory>

using namespace std::chrono_literals;

namespace {

const QString kModel = QStringLiteral("CBS350-24P-4G"); // 28 ports

enum class Play { DropOver, TooBigNext, Nothing };

} // namespace

Q_DECLARE_METATYPE(Play)

class TestAdaptiveBatching : public QObject
{
    Q_OBJECT
    std::unique_ptr<SimProcess> m_sim;

private Q_SLOTS:
    void initTestCase()
    {
        m_sim = std::make_unique<SimProcess>(QStringLiteral(LUMENO_SWITCH_SIM));
        QVERIFY2(m_sim->start({QStringLiteral("--model"), kModel, QStringLiteral("--tx"), QStringLiteral("4"),
                               QStringLiteral("--rx"), QStringLiteral("16")}),
                 qPrintable(m_sim->stderrText()));
    }
    void cleanupTestCase() { QCOMPARE(m_sim->stop(), 0); }

    void threePolls_data()
    {
        QTest::addColumn<Play>("play");
        QTest::addColumn<int>("n"); // objects over which GETs are dropped, or tooBig answers to come
        QTest::addColumn<QList<bool>>("complete"); // per poll
        QTest::addColumn<QList<int>>("requests"); // GETs per poll (resends not counted)
        QTest::addColumn<QList<int>>("largest"); // objects of the largest GET per poll
        QTest::addColumn<int>("said"); // lines on standard error naming snmp-objects-per-get

        // The setting is 13: a complete poll of 28 ports asks 13, 13, 2
        // VLANs and as many link states, 6 GETs.

        // 13 objects: no answer; port 1 alone: answered, so 6; no answer,
        // port 2 alone, then 3 at a time: 3, 3, 3, 2, 3 x 5, and the link
        // states 3 x 9 + 1. Later polls ask 3 at a time from the start.
        QTest::newRow("drops GETs of more than 3 objects") << Play::DropOver << 3 << QList<bool>{true, true, true}
                                                           << QList<int>{23, 20, 20} << QList<int>{13, 3, 3} << 1;
        // 13: tooBig, then 6, 6, 1, 6, 6, 3 and 6 x 4 + 4; the next poll
        // asks 12 per GET, the one after the setting again.
        QTest::newRow("tooBig once on a GET of several objects")
            << Play::TooBigNext << 1 << QList<bool>{true, true, true} << QList<int>{12, 6, 6} << QList<int>{13, 12, 13}
            << 0;
        // 13, 6, 3, 1: tooBig each time, even for one object: the poll
        // fails, and the halving was no cure, so the next asks 13 again.
        QTest::newRow("tooBig down to a GET of one object") << Play::TooBigNext << 4 << QList<bool>{false, true, true}
                                                            << QList<int>{4, 6, 6} << QList<int>{13, 13, 13} << 0;
        // 13 objects and port 1 alone go unanswered: not answering; then
        // each poll costs one GET of one object.
        QTest::newRow("a switch that answers nothing") << Play::DropOver << 0 << QList<bool>{false, false, false}
                                                       << QList<int>{2, 1, 1} << QList<int>{13, 1, 1} << 0;
    }

    void threePolls()
    {
        QFETCH(Play, play);
        QFETCH(int, n);
        QFETCH(QList<bool>, complete);
        QFETCH(QList<int>, requests);
        QFETCH(QList<int>, largest);
        QFETCH(int, said);

        SnmpProxy proxy(m_sim->snmpPort);
        TempProfile profile;
        SettingsStore store(profile.settingsFile());
        Installation installation(profile.installationFile());
        installation.setSnmpPort(proxy.port());
        SnmpModel model(&store, &installation);
        model.setSessionTimeoutForTesting(1s);
        QVERIFY(runTask(store.writeText(QStringLiteral("ip_mdf"), QStringLiteral("127.0.0.1"))).value_or(false));
        QVERIFY(runTask(store.writeText(QStringLiteral("model"), kModel)).value_or(false));
        if (play == Play::DropOver)
            proxy.dropGetsOver(n);
        else
            proxy.failNext(n, SnmpProxy::Fault::TooBig);

        QList<bool> outcomes;
        QList<int> sent;
        QList<int> most;
        QByteArray err;
        {
            StdioCapture capture(2);
            for (int poll = 0; poll < 3; ++poll) {
                const int first = proxy.getCount() + 1;
                QVERIFY(runTask(model.pollVlanMembership(), 60000));
                const bool ok = model.status() == SnmpModel::Status::Found;
                outcomes.append(ok);
                const QList<int> sizes = proxy.sizes(first);
                sent.append(int(sizes.size()));
                most.append(sizes.isEmpty() ? 0 : *std::max_element(sizes.cbegin(), sizes.cend()));
                QCOMPARE(model.lastPollRequests(), sizes.size());
                if (ok)
                    QCOMPARE(model.portVlans(), baseLayout(28, 4, 16));
                else if (play == Play::DropOver)
                    QVERIFY2(model.errorString().startsWith(QStringLiteral("No answer from the switch")),
                             qPrintable(model.errorString()));
                else
                    QVERIFY2(model.errorString().contains(QStringLiteral("tooBig")), qPrintable(model.errorString()));
            }
            err = capture.finish();
        }
        QCOMPARE(outcomes, complete);
        QCOMPARE(sent, requests);
        QCOMPARE(most, largest);
        QCOMPARE(int(err.count("snmp-objects-per-get")), said);
        if (said > 0)
            QVERIFY2(err.contains("gives no answer to a GET of 6 objects but answers GETs of 3"), err.constData());
        // Every GET that got no answer was sent again once, with the same
        // request-id; every other went once.
        for (const SnmpProxy::Get &get : proxy.gets)
            QCOMPARE(get.sends, get.fault == SnmpProxy::Fault::Drop ? 2 : 1);
    }
};

QTEST_GUILESS_MAIN(TestAdaptiveBatching)
#include "tst_adaptive_batching.moc"
