// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The variants real units of the three families show, played by the
// simulated switch and by snmpd configured the same way: ports the unit does
// not have, no LLDP VLAN object, the model only in sysDescr.0, stack-unit
// model texts and the -4X uplinks at interface indexes 49-52. A relay between
// the poll and the agent counts the GETs of every poll. Polls that put many
// objects into one GET read exactly what polls of one object per GET read.

#include "monitor/switch_objects.h"
#include <QProcess> // snmp_agents.h holds a std::unique_ptr<QProcess>

#include "monitor/snmp_model.h"
#include "sim_layout.h"
#include "sim_process.h"
#include "snmp_agents.h"
#include "snmp_relay.h"
#include "stdio_capture.h"
#include "store/installation.h"
#include "store/settings_store.h"
#include "test_support.h"

#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Every field object below is used as a prefix with the interface index appended: kLldpOid,
// kPvidOid and kLinkOid. kModelOid and kSysDescrOid are served as whole objects.
const QString kModelOid = switch_objects::kModelOid;
const QString kSysDescrOid = switch_objects::kSysDescrOid;
const QString kLldpOid = switch_objects::kLldpVlanOid;
const QString kPvidOid = switch_objects::kDot1qPvidOid;
const QString kLinkOid = switch_objects::kLinkStateOid;

// One unit as the recordings show it, for snmpd; the simulator gets the
// same unit from its options.
struct Unit
{
    QString model;
    int tx = 0;
    int rx = 0;
    int existing = 0; // ports the unit has; 0: the model's count
    // Which VLAN objects the unit answers. By default it answers only the LLDP one; the rows that
    // leave it false set qbridge so that dot1qPvid answers instead.
    bool lldp = true;
    bool qbridge = false;
    // When set, ports above 24 answer at interface index port + 24, so uplinks 25-28 are read at
    // 49-52.
    bool uplinksAt49 = false;
    // Turns the flags into simulator options. Both VLAN flags give "both", lldp alone gives
    // "lldp", and anything else gives "qbridge".
    QStringList simArgs() const
    {
        QStringList args{QStringLiteral("--model"),
                         model,
                         QStringLiteral("--tx"),
                         QString::number(tx),
                         QStringLiteral("--rx"),
                         QString::number(rx),
                         QStringLiteral("--vlan-object"),
                         lldp && qbridge ? QStringLiteral("both")
                             : lldp      ? QStringLiteral("lldp")
                                         : QStringLiteral("qbridge")};
        // Only a positive count is passed, so the simulator otherwise serves as many ports as the
        // model's count.
        if (existing > 0)
            args << QStringLiteral("--existing-ports") << QString::number(existing);
        if (uplinksAt49)
            args << QStringLiteral("--uplinks-at-49");
        return args;
    }
    // Builds the same unit as an OID-to-value map for snmpd and snmpsim. Ports beyond `have` get
    // no objects at all. For example, C1200-8T-D with existing 8 serves ports 1-8 while the model
    // counts 10, so ports 9 and 10 go unanswered.
    SnmpAgent::Objects snmpdObjects() const
    {
        const int count = SnmpModel::portCountForModel(model);
        const int have = existing > 0 ? existing : count;
        // The layout's texts are numeric, so each becomes an INTEGER VLAN value below. The same
        // helper gives the lists that poll() expects.
        const QStringList vlans = baseLayout(have, tx, rx);
        SnmpAgent::Objects objects;
        objects.insert(kModelOid, snmp::Value::fromOctets(model.toUtf8()));
        for (int port = 1; port <= have; ++port) {
            // For example, with uplinksAt49 port 25 maps to 49 and port 28 to 52, while port 24
            // stays 24.
            const int index = uplinksAt49 && port > 24 ? port + 24 : port;
            const auto vlan = snmp::Value::fromInteger(vlans[port - 1].toInt());
            if (lldp)
                objects.insert(kLldpOid + QString::number(index), vlan);
            if (qbridge)
                objects.insert(kPvidOid + QString::number(index), vlan);
            // The first tx + rx ports answer link state 1 and the rest answer 2. For tx 4 and rx
            // 16, ports 1-20 give 1 and ports 21-28 give 2.
            objects.insert(kLinkOid + QString::number(index), snmp::Value::fromInteger(port <= tx + rx ? 1 : 2));
        }
        // The loop only runs with uplinksAt49. It fills the gap at indexes 25-48 with link state
        // 6, so that the range between the last access port and the uplinks answers too.
        for (int index = 25; uplinksAt49 && index <= 48; ++index)
            objects.insert(kLinkOid + QString::number(index), snmp::Value::fromInteger(6)); // notPresent
        return objects;
    }
};

// The agent under test: the simulator, snmpd or snmpsim, started for one unit.
struct Agent
{
    // After start, only one of sim and recorded is set, and port() uses whichever one is set.
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<SnmpAgent> recorded;
    // Holds the simulator's stderr or the agent's errorString, for the failure message of
    // QVERIFY2.
    QString error;

    // "sim" runs the simulator binary with simArgs. "snmpsim" uses SnmpsimAgent, and any other
    // kind uses SnmpdAgent. Both of those serve snmpdObjects.
    bool start(const QString &kind, const Unit &unit)
    {
        if (kind == QLatin1String("sim")) {
            sim = std::make_unique<SimProcess>(QStringLiteral(LUMENO_SWITCH_SIM));
            const bool ok = sim->start(unit.simArgs());
            error = sim->stderrText();
            return ok;
        }
        if (kind == QLatin1String("snmpsim"))
            recorded = std::make_unique<SnmpsimAgent>();
        else
            recorded = std::make_unique<SnmpdAgent>();
        const bool ok = recorded->start(unit.snmpdObjects());
        error = recorded->errorString();
        return ok;
    }
    quint16 port() const { return sim ? sim->snmpPort : recorded->port(); }
};

// Members are built in declaration order. The profile comes first so that the store and
// installation can open its files. The model is built last, from pointers to both, and is
// destroyed before them.
struct Rig
{
    TempProfile profile;
    SettingsStore store{profile.settingsFile()};
    Installation installation{profile.installationFile()};
    SnmpModel model{&store, &installation};

    // Every poll reads the port and the objects-per-GET limit from the installation, and the
    // switch address and model text from the store. runTask waits for each write to finish before
    // the constructor returns.
    Rig(quint16 port, const QString &modelText, int objectsPerGet = 1)
    {
        installation.setSnmpPort(port);
        installation.setSnmpObjectsPerGet(objectsPerGet);
        model.setSessionTimeoutForTesting(2s);
        runTask(store.writeText(QStringLiteral("ip_mdf"), QStringLiteral("127.0.0.1")));
        runTask(store.writeText(QStringLiteral("model"), modelText));
    }
    // A poll counts as successful only if the task finishes within 60000 ms, returns true and
    // leaves a model other than failureText.
    bool poll() { return runTask(model.pollVlanMembership(), 60000) && model.switchModel() != SnmpModel::failureText; }
};

// What a poll left in the model, field by field.
void sameLists(const SnmpModel &actual, const SnmpModel &expected)
{
    QCOMPARE(actual.portVlans(), expected.portVlans());
    QCOMPARE(actual.portColors(), expected.portColors());
    QCOMPARE(actual.portLinkStates(), expected.portLinkStates());
    QCOMPARE(actual.portPresent(), expected.portPresent());
    QCOMPARE(actual.networkCount(), expected.networkCount());
    QCOMPARE(actual.rxCount(), expected.rxCount());
    QCOMPARE(actual.txCount(), expected.txCount());
    QCOMPARE(actual.vlanObjectName(), expected.vlanObjectName());
}

// For example, presence(8, 2) gives eight true followed by two false: one cell for each port the
// model counts.
QList<bool> presence(int present, int absent)
{
    return QList<bool>(present, true) + QList<bool>(absent, false);
}

} // namespace

// These declarations let addColumn and QFETCH carry Unit and Objects values through the data
// table.
Q_DECLARE_METATYPE(Unit)
Q_DECLARE_METATYPE(SnmpAgent::Objects)

class TestFieldVariants : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Unlike the snmpsim rows, which are skipped, a missing snmpd fails the whole test case.
    void initTestCase() { QVERIFY2(SnmpdAgent().isAvailable(), "snmpd is not installed (scripts/install-deps)"); }

    // Each row runs against the simulator and against snmpd, not snmpsim. The GET counts follow
    // from the model's port count. Without LLDP, the first poll tries LLDP, then dot1qPvid, then
    // the link for each of 28 ports, which makes 3 * 28. Steady polls need only the VLAN and the
    // link, which makes 2 * 28.
    void poll_data()
    {
        QTest::addColumn<QString>("agent");
        QTest::addColumn<Unit>("unit");
        QTest::addColumn<QList<bool>>("present");
        QTest::addColumn<int>("network");
        QTest::addColumn<int>("rx");
        QTest::addColumn<int>("tx");
        QTest::addColumn<int>("firstGets"); // the first poll finds the VLAN object
        QTest::addColumn<int>("steadyGets"); // every later poll

        for (const QString &agent : {QStringLiteral("sim"), QStringLiteral("snmpd")}) {
            // The row is named "<agent> <name>". The lambda returns a pointer so that each row
            // below can stream its columns through *row(...).
            const auto row = [&](const char *name) {
                return &QTest::newRow(qPrintable(agent + QLatin1Char(' ') + QLatin1String(name)));
            };
            // Ports 9 and 10 of the 8-port unit do not exist: two absent
            // cells, and only the first poll asks dot1qPvid for them.
            *row("8 ports of a model counted as 10")
                << agent << Unit{QStringLiteral("C1200-8T-D"), 2, 5, 8} << presence(8, 2) << 1 << 5 << 2 << 22 << 20;
            *row("no LLDP VLAN object") << agent << Unit{QStringLiteral("CBS350-24P-4G"), 4, 16, 0, false, true}
                                        << presence(28, 0) << 8 << 16 << 4 << 3 * 28 << 2 * 28;
            *row("both VLAN objects") << agent << Unit{QStringLiteral("CBS350-24P-4G"), 4, 16, 0, true, true}
                                      << presence(28, 0) << 8 << 16 << 4 << 2 * 28 << 2 * 28;
            // Receivers reach into the uplinks, read at 49-52.
            *row("24-port -4X, uplinks at 49-52")
                << agent << Unit{QStringLiteral("CBS250-24P-4X"), 4, 22, 0, true, false, true} << presence(28, 0) << 2
                << 22 << 4 << 2 * 28 << 2 * 28;
            *row("stack unit, dot1qPvid only, uplinks at 49-52")
                << agent << Unit{QStringLiteral("CBS350-24P-4X Stack Unit 1"), 4, 16, 0, false, true, true}
                << presence(28, 0) << 8 << 16 << 4 << 3 * 28 << 2 * 28;
        }
    }
    void poll()
    {
        QFETCH(QString, agent);
        QFETCH(Unit, unit);
        QFETCH(QList<bool>, present);
        QFETCH(int, network);
        QFETCH(int, rx);
        QFETCH(int, tx);
        QFETCH(int, firstGets);
        QFETCH(int, steadyGets);

        Agent a;
        QVERIFY2(a.start(agent, unit), qPrintable(a.error));
        // The rig talks to the relay rather than the agent. This lets every GET of a poll pass
        // through it and be recorded in relay.requests.
        SnmpRelay relay(a.port());
        Rig rig(relay.port(), unit.model);

        QVERIFY(rig.poll());
        QCOMPARE(relay.requests.size(), firstGets);
        const int count = SnmpModel::portCountForModel(unit.model);
        QCOMPARE(rig.model.portPresent(), present);
        QCOMPARE(rig.model.networkCount(), network);
        QCOMPARE(rig.model.rxCount(), rx);
        QCOMPARE(rig.model.txCount(), tx);
        // Only the present ports are compared with the layout. The absent cells at the end hold no
        // served VLAN.
        const int have = int(present.count(true));
        QCOMPARE(rig.model.portVlans().mid(0, have), baseLayout(have, unit.tx, unit.rx));
        QCOMPARE(rig.model.vlanObjectName(),
                 unit.lldp ? QStringLiteral("lldpXdot1LocPortVlanId") : QStringLiteral("dot1qPvid"));

        // Later polls ask each port once for its VLAN and once for its link.
        relay.requests.clear();
        QVERIFY(rig.poll());
        QCOMPARE(relay.requests.size(), steadyGets);
        QCOMPARE(rig.model.portPresent(), present);
        QCOMPARE(rig.model.rxCount(), rx);
        // Save takes these counts, absent ports and all.
        QCOMPARE(runTask(rig.model.saveTxRxCount()).value_or(QStringLiteral("<not finished>")), QString());
        const QString vlanPrefix = unit.lldp ? kLldpOid : kPvidOid;
        // With one object per GET, the steady poll asks every port's VLAN object in port order,
        // then every port's link object. So the link of port p sits at count + p - 1.
        const QStringList requested = relay.firstOids();
        for (int port = 1; port <= count; ++port) {
            // For example, on the -4X units port 26 is expected at index 50.
            const int index = unit.uplinksAt49 && port > 24 ? port + 24 : port;
            QCOMPARE(requested.at(port - 1), vlanPrefix + QString::number(index));
            QCOMPARE(requested.at(count + port - 1), kLinkOid + QString::number(index));
        }
    }

    // Every variant, polled first with one object per GET and then with
    // several by a controller of its own (each finding the VLAN object
    // afresh), and polled again once it knows it: the same lists and counts.
    void batchedPollReadsWhatSingleGetsRead_data()
    {
        QTest::addColumn<QString>("agent");
        QTest::addColumn<Unit>("unit");

        const QList<std::pair<const char *, Unit>> units{
            {"absent ports 9 and 10", Unit{QStringLiteral("C1200-8T-D"), 2, 5, 8}},
            {"dot1qPvid only", Unit{QStringLiteral("CBS350-24P-4G"), 4, 16, 0, false, true}},
            {"-4X uplinks at 49-52", Unit{QStringLiteral("CBS250-24P-4X"), 4, 22, 0, true, false, true}},
            {"stack unit, dot1qPvid only, uplinks at 49-52",
             Unit{QStringLiteral("CBS350-24P-4X Stack Unit 1"), 4, 16, 0, false, true, true}},
            {"52 ports, 20 absent", Unit{QStringLiteral("CBS350-48P-4G"), 4, 16, 32}},
        };
        for (const QString &agent : {QStringLiteral("sim"), QStringLiteral("snmpd"), QStringLiteral("snmpsim")}) {
            for (const auto &[name, unit] : units)
                QTest::newRow(qPrintable(agent + QStringLiteral(", ") + QLatin1String(name))) << agent << unit;
        }
    }
    // A single-object rig sets the baseline lists and GET count. Each batch size then gets a fresh
    // Rig on the same relay, so detection of the VLAN object is exercised again at that size.
    void batchedPollReadsWhatSingleGetsRead()
    {
        QFETCH(QString, agent);
        QFETCH(Unit, unit);
        if (agent == QLatin1String("snmpsim") && !SnmpsimAgent().isAvailable())
            QSKIP("snmpsim is not installed (scripts/install-deps)");

        Agent a;
        QVERIFY2(a.start(agent, unit), qPrintable(a.error));
        SnmpRelay relay(a.port());
        Rig single(relay.port(), unit.model, 1);
        QVERIFY(single.poll());
        const qsizetype singleGets = relay.requests.size();
        const int count = SnmpModel::portCountForModel(unit.model);

        // The 5 gives a limit that does not divide the 28 ports evenly. This leaves a partly
        // filled last GET in each half.
        for (const int perGet : {Installation::kDefaultSnmpObjectsPerGet, Installation::kMaxSnmpObjectsPerGet, 5}) {
            const QByteArray size = QByteArray::number(perGet) + " per GET";
            // A controller of its own: it finds the VLAN object afresh.
            relay.requests.clear();
            Rig batched(relay.port(), unit.model, perGet);
            QVERIFY2(batched.poll(), size);
            sameLists(batched.model, single.model);
            // Stops here because a mismatch in sameLists does not stop this method on its own.
            if (QTest::currentTestFailed())
                return;
            // With more than one object per GET, the first poll has to take fewer requests than
            // the single-object baseline.
            QVERIFY2(relay.requests.size() < singleGets, size);
            for (const SnmpRelay::Request &request : relay.requests)
                QVERIFY2(request.oids.size() <= perGet, size);

            // Once the object is known: each object once, in port order,
            // the VLANs first, every GET filled up to the limit.
            relay.requests.clear();
            QVERIFY2(batched.poll(), size);
            sameLists(batched.model, single.model);
            if (QTest::currentTestFailed())
                return;
            QStringList asked;
            for (const SnmpRelay::Request &request : relay.requests)
                asked += request.oids;
            QStringList inOrder;
            for (const QString &prefix : {unit.lldp ? kLldpOid : kPvidOid, kLinkOid}) {
                for (int port = 1; port <= count; ++port)
                    inOrder.append(prefix + QString::number(unit.uplinksAt49 && port > 24 ? port + 24 : port));
            }
            QCOMPARE(asked, inOrder);
            // Each half needs ceil(count / perGet) GETs. For 28 ports at 5 per GET, (28 + 4) / 5 =
            // 6, so 12 requests in all.
            QCOMPARE(relay.requests.size(), 2 * ((count + perGet - 1) / perGet));
        }
    }

    // A switch whose answers change under the program (a new unit at the
    // same address, say) is checked again: the VLANs follow the object that
    // answers now.
    void vlanObjectIsFoundAgainWhenTheAnswersChange()
    {
        // Both units are the same 28-port model with 4 transmitters and 16 receivers. They differ
        // only in the VLAN object they answer.
        const Unit lldp{QStringLiteral("CBS350-24P-4G"), 4, 16};
        Unit qbridge = lldp;
        qbridge.lldp = false;
        qbridge.qbridge = true;
        Agent first;
        QVERIFY2(first.start(QStringLiteral("sim"), lldp), qPrintable(first.error));
        Agent second;
        QVERIFY2(second.start(QStringLiteral("sim"), qbridge), qPrintable(second.error));

        Rig rig(first.port(), lldp.model);
        QVERIFY(rig.poll());
        QCOMPARE(rig.model.vlanObjectName(), QStringLiteral("lldpXdot1LocPortVlanId"));
        // Changing the installation's port between polls sends the next poll to the second
        // simulator, without building a new model.
        rig.installation.setSnmpPort(second.port());
        QVERIFY(rig.poll());
        QCOMPARE(rig.model.vlanObjectName(), QStringLiteral("dot1qPvid"));
        // The lists come from the object that answers now: all 28 ports in the base layout, and
        // the same receiver count.
        QCOMPARE(rig.model.portVlans(), baseLayout(28, 4, 16));
        QCOMPARE(rig.model.rxCount(), 16);
    }

    void detection_data()
    {
        QTest::addColumn<QString>("agent");
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<SnmpAgent::Objects>("objects");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("ports");

        // The expected model is the first word of this sysDescr text, used in the rows that serve
        // no usable model object.
        const QByteArray descr = "CBS250-24P-4X 24-Port Gigabit PoE Smart Switch with 10G Uplinks";
        const auto sim = [](const QString &model, const QString &name) {
            return QStringList{QStringLiteral("--model"), model, QStringLiteral("--entity-name"), name};
        };
        // These three simulator rows cover a missing entPhysicalName, an empty one, and one that
        // holds the stack-unit model text.
        QTest::newRow("sim, no entPhysicalName")
            << "sim" << sim(QStringLiteral("CBS250-24P-4X"), QStringLiteral("absent")) << SnmpAgent::Objects{}
            << "CBS250-24P-4X" << 28;
        QTest::newRow("sim, empty entPhysicalName")
            << "sim" << sim(QStringLiteral("C1200-8T-D"), QStringLiteral("empty")) << SnmpAgent::Objects{}
            << "C1200-8T-D" << 10;
        QTest::newRow("sim, stack unit") << "sim"
                                         << sim(QStringLiteral("CBS350-24P-4X Stack Unit 1"), QStringLiteral("model"))
                                         << SnmpAgent::Objects{} << "CBS350-24P-4X Stack Unit 1" << 28;
        QTest::newRow("snmpd, no ENTITY-MIB")
            << "snmpd" << QStringList{} << SnmpAgent::Objects{{kSysDescrOid, snmp::Value::fromOctets(descr)}}
            << "CBS250-24P-4X" << 28;
        QTest::newRow("snmpd, empty entPhysicalName")
            << "snmpd" << QStringList{}
            << SnmpAgent::Objects{{kModelOid, snmp::Value::fromOctets({})},
                                  {kSysDescrOid, snmp::Value::fromOctets(descr)}}
            << "CBS250-24P-4X" << 28;
        QTest::newRow("snmpd, stack unit")
            << "snmpd" << QStringList{}
            << SnmpAgent::Objects{{kModelOid, snmp::Value::fromOctets("CBS350-24P-4X Stack Unit 1")},
}
            << "CBS350-24P-4X Stack Unit 1" << 28;
    }
    void detection()
    {
        QFETCH(QString, agent);
        QFETCH(QStringList, simArgs);
        QFETCH(SnmpAgent::Objects, objects);
        QFETCH(QString, expected);
        QFETCH(int, ports);

        SimProcess sim(QStringLiteral(LUMENO_SWITCH_SIM));
        SnmpdAgent snmpd;
        quint16 port = 0;
        if (agent == QLatin1String("sim")) {
            QVERIFY2(sim.start(simArgs), qPrintable(sim.stderrText()));
            port = sim.snmpPort;
        } else {
            QVERIFY2(snmpd.start(objects), qPrintable(snmpd.errorString()));
            port = snmpd.port();
        }
        // An empty model text, so that getModel starts from nothing stored.
        Rig rig(port, QString());
        std::optional<QString> result;
        QByteArray out;
        {
            // Captures stdout (descriptor 1) so that the printed "model is ..." line can be
            // compared.
            StdioCapture capture(1);
            result = runTask(rig.model.getModel(QStringLiteral("127.0.0.1")), 15000);
            out = capture.finish();
        }
        QCOMPARE(result.value_or(QStringLiteral("<not finished>")), expected);
        QCOMPARE(out, "model is " + expected.toUtf8() + '\n');
        // Ties the detected text to a port count. For example, C1200-8T-D counts 10, and the first
        // test expects two absent cells when such a unit has 8 ports.
        QCOMPARE(SnmpModel::portCountForModel(expected), ports);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestFieldVariants)
#include "tst_field_variants.moc"
