// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// SnmpModel's status and errorString, the one channel screens decide on:
// how detections and polls against real agents (Net-SNMP snmpd, and a
// silent UDP peer for a switch that never answers) move it, and that every
// change is announced.

#include "monitor/snmp_model.h"
#include "monitor/switch_objects.h"
#include "snmp_agents.h"
#include "stdio_capture.h"
#include "store/installation.h"
#include "store/settings_store.h"
#include "test_support.h"
#include "udp_peer.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using Status = SnmpModel::Status;

Q_DECLARE_METATYPE(SnmpModel::Status)

namespace {

// A busy period long enough for a detection that waits out two short
// time-outs, short enough for a test.
constexpr auto kBusyPeriod = 1000ms;
constexpr auto kAnswerTimeout = 150ms;

// One SnmpModel on a temporary profile whose installation points at `port`.
struct Rig
{
    TempProfile profile;
    SettingsStore store{profile.settingsFile()};
    Installation installation{profile.installationFile()};
    std::unique_ptr<SnmpModel> model;
    // The status and error text at each announcement.
    QList<Status> announced;
    QStringList errors;

    explicit Rig(quint16 port)
    {
        installation.setSnmpPort(port);
        model = std::make_unique<SnmpModel>(&store, &installation);
        model->setSessionTimeoutForTesting(kAnswerTimeout);
        model->setPeriodsForTesting(kBusyPeriod, 60s);
        QObject::connect(model.get(), &SnmpModel::changed, model.get(), [this] {
            announced.append(model->status());
            errors.append(model->errorString());
        });
    }
    bool store2(const QString &address, const QString &modelText)
    {
        const auto a = address.isNull() ? std::optional<bool>(true)
                                        : runTask(store.writeText(QStringLiteral("ip_mdf"), address));
        const auto m = runTask(store.writeText(QStringLiteral("model"), modelText));
        return a.value_or(false) && m.value_or(false);
    }
    // What the screens saw last is what the model holds now.
    bool announcedAll() const
    {
        return !announced.isEmpty() && announced.last() == model->status() && errors.last() == model->errorString();
    }
};

// A switch of `ports` ports in VLAN 2, every one up (or with a link state
// that is not a number); with a model text it answers detection too.
SnmpAgent::Objects switchObjects(int ports, const QByteArray &model = {}, bool textLinkStates = false)
{
    SnmpAgent::Objects objects;
    for (int port = 1; port <= ports; ++port) {
        objects.insert(switch_objects::kLldpVlanOid + QString::number(port), snmp::Value::fromInteger(2));
        objects.insert(switch_objects::kLinkStateOid + QString::number(port),
                       textLinkStates ? snmp::Value::fromOctets("up") : snmp::Value::fromInteger(1));
    }
    if (!model.isEmpty())
        objects.insert(switch_objects::kModelOid, snmp::Value::fromOctets(model));
    return objects;
}

} // namespace

// The agents the tests talk to, started once: a supported 10-port switch,
// a switch of another family, and a switch whose link states are texts.
enum Peer { Supported, OtherFamily, TextLinkStates, Silent };
Q_DECLARE_METATYPE(Peer)

class TestSnmpStatus : public QObject
{
    Q_OBJECT
    SnmpdAgent m_supported;
    SnmpdAgent m_otherFamily;
    SnmpdAgent m_textLinks;
    UdpPeer m_silent;

    quint16 portOf(Peer peer) const
    {
        switch (peer) {
        case Supported:
            return m_supported.port();
        case OtherFamily:
            return m_otherFamily.port();
        case TextLinkStates:
            return m_textLinks.port();
        case Silent:
            return m_silent.port();
        }
        return 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!SnmpdAgent().isAvailable())
            QSKIP("snmpd is not installed (scripts/install-deps)");
        QVERIFY2(m_supported.start(switchObjects(10, "CBS350-8FP-E-2G")), qPrintable(m_supported.errorString()));
        QVERIFY2(m_otherFamily.start(switchObjects(1, "SG350-28P")), qPrintable(m_otherFamily.errorString()));
        QVERIFY2(m_textLinks.start(switchObjects(10, {}, true)), qPrintable(m_textLinks.errorString()));
        QVERIFY(m_silent.isBound());
    }

    void nothingEndedYet()
    {
        Rig rig(portOf(Silent));
        QCOMPARE(rig.model->status(), Status::Idle);
        QCOMPARE(rig.model->errorString(), QString());
    }

    // Detecting from the start of a detection to the end of its busy period,
    // however soon the detection itself ends; then its outcome.
    void detection_data()
    {
        QTest::addColumn<Peer>("peer");
        QTest::addColumn<QString>("address");
        QTest::addColumn<Status>("outcome");
        QTest::addColumn<QString>("error");
        QTest::newRow("supported") << Supported << "127.0.0.1" << Status::Found << "";
        QTest::newRow("other family") << OtherFamily << "127.0.0.1" << Status::Unsupported << "";
        QTest::newRow("silent") << Silent << "127.0.0.1" << Status::NoSwitch
                                << "No answer from the switch at 127.0.0.1";
        QTest::newRow("not an address") << Supported << "switch" << Status::NoSwitch
                                        << "\u201Cswitch\u201D is not a switch address";
        QTest::newRow("no address") << Supported << "" << Status::NoSwitch << "No switch address was given";
    }
    void detection()
    {
        QFETCH(Peer, peer);
        QFETCH(QString, address);
        QFETCH(Status, outcome);
        QFETCH(QString, error);
        Rig rig(portOf(peer));

        std::optional<QString> result;
        {
            StdioCapture capture(1); // the "model is" line, checked elsewhere
            auto detection = rig.model->getModel(address);
            QVERIFY(!rig.announced.isEmpty());
            QCOMPARE(rig.announced.first(), Status::Detecting); // at once
            result = runTask(std::move(detection), 5000);
            capture.finish();
        }
        QVERIFY(result.has_value());
        // The result is in, the busy period is not over.
        QCOMPARE(rig.model->status(), Status::Detecting);
        QCOMPARE(rig.announced, (QList<Status>{Status::Detecting, Status::Detecting}));
        QVERIFY(rig.announcedAll());

        QTRY_COMPARE_WITH_TIMEOUT(rig.model->status(), outcome, 5000);
        QCOMPARE(rig.announced.size(), 3);
        QVERIFY(rig.announcedAll());
        QCOMPARE(rig.model->errorString(), error);
        QCOMPARE(rig.model->switchModel() == SnmpModel::failureText, outcome == Status::NoSwitch);
    }

    // A poll announces once, when it ends, with its outcome.
    void poll_data()
    {
        QTest::addColumn<Peer>("peer");
        QTest::addColumn<QString>("address"); // null: none stored
        QTest::addColumn<QString>("stored"); // the stored model
        QTest::addColumn<Status>("outcome");
        QTest::addColumn<QString>("error");
        QTest::newRow("complete") << Supported << "127.0.0.1"
                                  << "CBS350-8FP-E-2G" << Status::Found << "";
        QTest::newRow("unsupported model stored") << Supported << "127.0.0.1"
                                                  << "SG350-28P" << Status::Unsupported << "";
        QTest::newRow("failure text stored") << Supported << "127.0.0.1" << SnmpModel::failureText << Status::NoSwitch
                                             << "The last synchronisation found no supported switch";
        QTest::newRow("silent switch") << Silent << "127.0.0.1"
                                       << "CBS350-8FP-E-2G" << Status::NoSwitch
                                       << "No answer from the switch at 127.0.0.1";
        QTest::newRow("no address stored")
            << Supported << QString() << "CBS350-8FP-E-2G" << Status::NoSwitch << "No switch address is stored";
        QTest::newRow("link state not a number") << TextLinkStates << "127.0.0.1"
                                                 << "CBS350-8FP-E-2G" << Status::NoSwitch
                                                 << "The switch at 127.0.0.1 gave a port state that is not a number";
    }
    void poll()
    {
        QFETCH(Peer, peer);
        QFETCH(QString, address);
        QFETCH(QString, stored);
        QFETCH(Status, outcome);
        QFETCH(QString, error);
        Rig rig(portOf(peer));
        QVERIFY(rig.store2(address, stored));

        QVERIFY(runTask(rig.model->pollVlanMembership(), 10000));
        QCOMPARE(rig.announced, QList<Status>{outcome});
        QVERIFY(rig.announcedAll());
        if (error.isEmpty())
            QCOMPARE(rig.model->errorString(), QString());
        else
            QVERIFY2(rig.model->errorString().startsWith(error), qPrintable(rig.model->errorString()));
    }

    // Polls go on during a busy period: the status stays Detecting, and
    // afterwards shows what ended last; a later success clears the error.
    void busyPeriodShowsTheLastOutcomeAfterwards()
    {
        Rig rig(portOf(Supported));
        {
            StdioCapture capture(1);
            QVERIFY(runTask(rig.model->getModel(QStringLiteral("127.0.0.1")), 5000));
            capture.finish();
        }
        // The address was not stored (the form does that), so a poll fails.
        QVERIFY(runTask(rig.model->pollVlanMembership(), 5000));
        QCOMPARE(rig.model->status(), Status::Detecting);
        QTRY_COMPARE_WITH_TIMEOUT(rig.model->status(), Status::NoSwitch, 5000);
        QVERIFY(rig.announcedAll());
        QCOMPARE(rig.model->errorString(), QStringLiteral("No switch address is stored"));

        QVERIFY(*runTask(rig.store.writeText(QStringLiteral("ip_mdf"), QStringLiteral("127.0.0.1"))));
        QVERIFY(runTask(rig.model->pollVlanMembership(), 10000));
        QCOMPARE(rig.model->status(), Status::Found);
        QCOMPARE(rig.model->errorString(), QString());
        QVERIFY(rig.announcedAll());
    }
};

QTEST_GUILESS_MAIN(TestSnmpStatus)
#include "tst_snmp_status.moc"
