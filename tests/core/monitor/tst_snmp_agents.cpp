// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The codec and the GET session against real agents: Net-SNMP snmpd and
// snmpsim, plus the exact GetRequest bytes that Net-SNMP's snmpget sends.

#include "monitor/snmp/snmp_session.h"
#include "monitor/switch_objects.h"
#include "snmp_agents.h"
#include "test_support.h"
#include "udp_peer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace snmp;
using namespace std::chrono_literals;

namespace {

// The VLAN and link-state OIDs are column prefixes: callers append a port index, as in kVlanOid +
// "2", to name one instance.
const QString kModelOid = switch_objects::kModelOid;
const QString kVlanOid = switch_objects::kLldpVlanOid;
const QString kLinkOid = switch_objects::kLinkStateOid;

// Objects both agents serve.
SnmpAgent::Objects commonObjects()
{
    // Both agents are loaded with this same map, so each row of getsFromRealAgents can expect the
    // same text from either agent, apart from the missing-instance case.
    SnmpAgent::Objects objects;
    objects.insert(kModelOid, Value::fromOctets("CBS350-24P-4G"));
    objects.insert(kVlanOid + QStringLiteral("1"), Value::fromInteger(2));
    objects.insert(kVlanOid + QStringLiteral("2"), Value::fromInteger(13));
    objects.insert(kLinkOid + QStringLiteral("1"), Value::fromInteger(1));
    objects.insert(kLinkOid + QStringLiteral("2"), Value::fromInteger(2));
    // These bytes include values above 127, so valueText must return them as Base64 rather than as
    // plain text; the expected text in getsFromRealAgents is that Base64 form.
    objects.insert(QStringLiteral("1.3.6.1.4.1.9999.1.0"), Value::fromOctets("\xc3\xa9\xff"));
    objects.insert(QStringLiteral("1.3.6.1.4.1.9999.2.0"), Value::fromInteger(-5));
    // 4294967295 is the largest Counter32, so the decoder's unsigned path is tested at its top
    // boundary.
    objects.insert(QStringLiteral("1.3.6.1.4.1.9999.3.0"), Value::fromUnsigned(ValueType::Counter32, 4294967295u));
    objects.insert(QStringLiteral("1.3.6.1.4.1.9999.4.0"), Value::fromUnsigned(ValueType::Gauge32, 7));
    objects.insert(QStringLiteral("1.3.6.1.4.1.9999.5.0"), Value::fromUnsigned(ValueType::TimeTicks, 12345));
    // parseOid yields an optional; it is dereferenced without a check because the literal is a
    // valid OID.
    objects.insert(QStringLiteral("1.3.6.1.4.1.9999.6.0"), Value::fromOid(*parseOid(QStringLiteral("1.3.6.1.4.1.9"))));
    return objects;
}

} // namespace

// Runs the session and codec against external agent processes started once for the whole test
// case.
class TestSnmpAgents : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void encodesGetRequestAsSnmpgetDoes_data();
    void encodesGetRequestAsSnmpgetDoes();
    void getsFromRealAgents_data();
    void getsFromRealAgents();
    void wrongCommunityTimesOut_data();
    void wrongCommunityTimesOut();
    void manyGetsOnOneSession();

private:
    SnmpAgent *agent(const QString &name);

    // Both agents are started in initTestCase, shared by every test function, and stopped in
    // cleanupTestCase; each is reached through agent().
    SnmpdAgent m_snmpd;
    SnmpsimAgent m_snmpsim;
};

void TestSnmpAgents::initTestCase()
{
    // A failed QVERIFY2 here aborts the whole test case, so a host without the tools fails loudly
    // instead of skipping.
    QVERIFY2(m_snmpd.isAvailable(), "snmpd is not installed (scripts/install-deps)");
    QVERIFY2(m_snmpsim.isAvailable(), "snmpsimd is not installed (scripts/install-deps)");
    QVERIFY2(m_snmpd.start(commonObjects()), qPrintable(m_snmpd.errorString()));

    // Only snmpsim gets the Counter64 and IpAddress objects, so only snmpsim has rows for them in
    // getsFromRealAgents_data.
    SnmpAgent::Objects simObjects = commonObjects();
    simObjects.insert(QStringLiteral("1.3.6.1.4.1.9999.7.0"),
                      Value::fromUnsigned(ValueType::Counter64, 18446744073709551615u));
    simObjects.insert(QStringLiteral("1.3.6.1.4.1.9999.8.0"), Value::fromIpAddress(0x0A010203));
    QVERIFY2(m_snmpsim.start(simObjects), qPrintable(m_snmpsim.errorString()));
}

void TestSnmpAgents::cleanupTestCase()
{
    m_snmpd.stop();
    m_snmpsim.stop();
}

SnmpAgent *TestSnmpAgents::agent(const QString &name)
{
    // Any name other than "snmpd" selects snmpsim; the data tables only use these two names.
    return name == QLatin1String("snmpd") ? static_cast<SnmpAgent *>(&m_snmpd) : &m_snmpsim;
}

void TestSnmpAgents::encodesGetRequestAsSnmpgetDoes_data()
{
    QTest::addColumn<QString>("oid");
    QTest::newRow("entPhysicalName") << kModelOid;
    QTest::newRow("lldpXdot1LocPortVlanId") << kVlanOid + QStringLiteral("48");
    QTest::newRow("ifOperStatus") << kLinkOid + QStringLiteral("52");
    // The first two arcs merge into one subidentifier, 2*40+999 = 1079, which needs two base-128
    // octets, and 4294967295 is the largest 32-bit arc, which needs five.
    QTest::newRow("large arcs") << QStringLiteral("2.999.4294967295.0");
}

void TestSnmpAgents::encodesGetRequestAsSnmpgetDoes()
{
    QFETCH(QString, oid);
    const QString snmpget = QStandardPaths::findExecutable(QStringLiteral("snmpget"));
    QVERIFY2(!snmpget.isEmpty(), "snmpget is not installed (scripts/install-deps)");

    // The listener only records the datagram, so snmpget gets no answer and gives up after its own
    // timeout.
    UdpPeer listener; // captures the request and never answers
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An empty MIBS makes snmpget load no MIB modules, so it sends the dotted OID exactly as
    // given.
    env.insert(QStringLiteral("MIBS"), QString());
    process.setProcessEnvironment(env);
    // The options -t 1 and -r 0 set a one-second timeout with no retries, so exactly one request
    // is sent and the process ends soon after.
    process.start(snmpget,
                  {QStringLiteral("-v2c"), QStringLiteral("-c"), QStringLiteral("public"), QStringLiteral("-t"),
                   QStringLiteral("1"), QStringLiteral("-r"), QStringLiteral("0"),
                   QStringLiteral("127.0.0.1:%1").arg(listener.port()), oid});
    QVERIFY(listener.waitForDatagrams(1, 15000));
    QVERIFY(process.waitForFinished(15000));

    // The first captured datagram is decoded before our own encoding is compared, so a capture the
    // codec cannot parse fails with its hex shown.
    const QByteArray captured = listener.received.first().data();
    const auto decoded = decodeMessage(captured);
    QVERIFY2(decoded, captured.toHex().constData());

    Message ours;
    ours.community = "public";
    ours.pdu = PduType::GetRequest;
    // snmpget picks its own request id each run; copying it makes every other byte the part under
    // test.
    ours.requestId = decoded->requestId; // snmpget's own id
    ours.bindings.append({*parseOid(oid), Value::null()});
    // Both directions are checked: our encoding must equal snmpget's bytes, and decoding those
    // bytes must give back the same message.
    QCOMPARE(encodeMessage(ours).toHex(), captured.toHex());
    QVERIFY(*decoded == ours);
}

void TestSnmpAgents::getsFromRealAgents_data()
{
    QTest::addColumn<QString>("agent");
    QTest::addColumn<QString>("oid");
    QTest::addColumn<QString>("text");

    for (const QString &name : {QStringLiteral("snmpd"), QStringLiteral("snmpsim")}) {
        const auto row = [&](const char *what) {
            // The row's address is returned because an auto return type would drop the reference,
            // and the values would then stream into a copy instead of the registered row.
            return &QTest::newRow(qPrintable(name + QLatin1Char(' ') + QLatin1String(what)));
        };
        *row("model text") << name << kModelOid << "CBS350-24P-4G";
        *row("vlan") << name << kVlanOid + QStringLiteral("2") << "13";
        *row("link state") << name << kLinkOid + QStringLiteral("2") << "2";
        // snmpd, without the host's interface table, has no such object.
        *row("no such instance") << name << kLinkOid + QStringLiteral("2147483647")
                                 << (name == QLatin1String("snmpd") ? "noSuchObject" : "noSuchInstance");
        *row("bytes above 127") << name << "1.3.6.1.4.1.9999.1.0"
                                << "w6n/";
        *row("negative integer") << name << "1.3.6.1.4.1.9999.2.0"
                                 << "-5";
        *row("counter32") << name << "1.3.6.1.4.1.9999.3.0"
                          << "4294967295";
        *row("gauge32") << name << "1.3.6.1.4.1.9999.4.0"
                        << "7";
        *row("timeticks") << name << "1.3.6.1.4.1.9999.5.0"
                          << "Timeticks: (12345) 0:02:03.45";
        *row("oid") << name << "1.3.6.1.4.1.9999.6.0"
                    << "OID: 1.3.6.1.4.1.9";
    }
    // These two rows exist only for snmpsim, the one agent given these objects in initTestCase.
    QTest::newRow("snmpsim counter64") << "snmpsim"
                                       << "1.3.6.1.4.1.9999.7.0"
                                       << "18446744073709551615";
    QTest::newRow("snmpsim ip address") << "snmpsim"
                                        << "1.3.6.1.4.1.9999.8.0"
                                        << "IpAddress: 10.1.2.3";
}

void TestSnmpAgents::getsFromRealAgents()
{
    QFETCH(QString, agent);
    QFETCH(QString, oid);
    QFETCH(QString, text);

    SnmpAgent *a = this->agent(agent);
    QString error;
    // open reports failure through the error text; the GET result is then checked twice: first
    // that the task produced a result, then that the result is ok.
    auto session = Session::open(a->address(), a->port(), "public", &error);
    QVERIFY2(session, qPrintable(error));
    const auto result = runTask(session->get(oid));
    QVERIFY(result);
    QVERIFY2(result->ok, qPrintable(result->error));
    QCOMPARE(result->value, text);
}

void TestSnmpAgents::wrongCommunityTimesOut_data()
{
    QTest::addColumn<QString>("agent");
    QTest::newRow("snmpd") << "snmpd";
    QTest::newRow("snmpsim") << "snmpsim";
}

void TestSnmpAgents::wrongCommunityTimesOut()
{
    QFETCH(QString, agent);
    SnmpAgent *a = this->agent(agent);
    // With the community "private" no answer comes back, so only the session's timeout can end the
    // GET.
    auto session = Session::open(a->address(), a->port(), "private");
    QVERIFY(session);
    session->setTimeout(300ms);
    QElapsedTimer clock;
    clock.start();
    const auto result = runTask(session->get(kModelOid));
    QVERIFY(result);
    QVERIFY(!result->ok);
    QVERIFY2(result->error.contains(QStringLiteral("time-out")), qPrintable(result->error));
    // With a 300 ms timeout, the 580 ms floor requires the failing GET to wait nearly two full
    // timeout periods before it reports.
    QVERIFY(clock.elapsed() >= 580);
}

void TestSnmpAgents::manyGetsOnOneSession()
{
    // One session serves a whole poll: many GETs, one after another.
    auto session = Session::open(m_snmpd.address(), m_snmpd.port(), "public");
    QVERIFY(session);
    // The two objects alternate on one session for 20 rounds, and their values differ (2 and 1),
    // so an answer matched to the wrong request would fail the comparison.
    for (int round = 0; round < 20; ++round) {
        const auto vlan = runTask(session->get(kVlanOid + QStringLiteral("1")));
        const auto link = runTask(session->get(kLinkOid + QStringLiteral("1")));
        QVERIFY(vlan && link);
        QVERIFY2(vlan->ok && link->ok, qPrintable(vlan->error + link->error));
        QCOMPARE(vlan->value, QStringLiteral("2"));
        QCOMPARE(link->value, QStringLiteral("1"));
    }
}

QTEST_GUILESS_MAIN(TestSnmpAgents)
#include "tst_snmp_agents.moc"
