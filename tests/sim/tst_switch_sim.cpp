// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// lumeno-switch-sim as a real peer: the built simulator runs as a child
// process on 127.0.0.1 and the controller's own CLI session, SNMP session
// and poller talk to it over real sockets. Net-SNMP's snmpget checks that
// its answers are proper SNMP.

#include "monitor/snmp/snmp_session.h"
#include "monitor/snmp_model.h"
#include "monitor/switch_objects.h"
#include "sim_layout.h"
#include "sim_process.h"
#include "store/installation.h"
#include "store/settings_store.h"
#include "switch/switch_session.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

#include <memory>

using namespace Qt::StringLiterals;

#ifndef LUMENO_SWITCH_SIM
#error "LUMENO_SWITCH_SIM must name the built lumeno-switch-sim"
#endif

namespace {

// The simulator is started without login options, so this pair must match its default login.
// wrongLoginChangesNothing treats it as the right login.
const QString kUser = u"lumeno"_s;
const QString kPassword = u"Vlan-Key-042"_s;
// The object identifiers come from switch_objects, so the tests ask for the same objects the
// poller reads.
const QString kModelOid = switch_objects::kModelOid;
const QString kVlanOid = switch_objects::kLldpVlanOid;
const QString kLinkOid = switch_objects::kLinkStateOid;

// The controller's side: a profile of its own pointing at the simulator.
struct Controller
{
    // The SettingsStore gets the switch address and model as the controller stores them, and the
    // Installation gets the simulator's two ports, the login and the community. SnmpModel reads
    // both through the pointers it was given.
    explicit Controller(const SimProcess &sim, const QString &model = u"CBS350-24P-4G"_s)
        : cliPort(sim.cliPort)
    {
        store.registerBackend();
        runTask(store.obtain());
        runTask(store.writeText(u"ip_mdf"_s, u"127.0.0.1"_s));
        runTask(store.writeText(u"model"_s, model));
        installation.setSnmpPort(sim.snmpPort);
        installation.setTelnetPort(sim.cliPort);
        installation.setSwitchUser(kUser);
        installation.setSwitchPassword(kPassword);
        installation.setSnmpCommunity(u"public"_s);
        // A 2-second session timeout keeps a failed poll short.
        snmp.setSessionTimeoutForTesting(std::chrono::milliseconds(2000));
    }

    // One poll; the VLAN list it read, or a marker when it failed.
    QStringList poll()
    {
        // A poll that does not finish within 60 s and one that fails give different markers.
        // Compared with the expected VLAN list, the result shows which of the two happened.
        if (!runTask(snmp.pollVlanMembership(), 60000))
            return {u"<poll did not end>"_s};
        if (snmp.switchModel() == SnmpModel::failureText)
            return {u"<poll failed>"_s};
        return snmp.portVlans();
    }

    std::unique_ptr<CiscoSmbSwitch> session(const QString &user = kUser, const QString &password = kPassword)
    {
        return std::make_unique<CiscoSmbSwitch>(QHostAddress(QHostAddress::LocalHost), cliPort, user, password);
    }

    // Members are built in this order: profile first, because store and installation take their
    // file names from it, and both before snmp, which takes their addresses.
    quint16 cliPort;
    TempProfile profile;
    SettingsStore store{profile.settingsFile()};
    Installation installation{profile.installationFile()};
    SnmpModel snmp{&store, &installation};
};

PortRequest portRequest(const QString &interfaceType, const QString &gi, int vlan)
{
    PortRequest r;
    r.interfaceType = interfaceType;
    r.gi = gi;
    r.vlan = vlan;
    return r;
}

// A hand-driven CLI connection, for input the controller never sends.
struct RawSession
{
    bool open(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(5000);
    }
    void send(const QByteArray &bytes)
    {
        socket.write(bytes);
        socket.flush();
    }
    // Reads until the text has arrived (bounded in time).
    bool waitFor(const QByteArray &text, int timeoutMs = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!received.contains(text) && timer.elapsed() < timeoutMs) {
            socket.waitForReadyRead(50);
            received += socket.readAll();
        }
        return received.contains(text);
    }
    QTcpSocket socket;
    QByteArray received;
};

} // namespace

// Slots ending in _data supply rows to the slot of the same name. Each test starts its own
// simulator process.
class TestSwitchSim : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startsInTheBaseLayout_data();
    void startsInTheBaseLayout();
    void routesShowInTheNextPoll_data();
    void routesShowInTheNextPoll();
    void wrongLoginChangesNothing();
    void wrongLoginIsAskedAgainThenClosed();
    void survivesJunkAndKeepsSessionsApart();
    void snmpAnswers();
    void snmpDelayAndLoss();
    void snmpgetAgrees();
    void optionErrors_data();
    void optionErrors();
    void busyPortIsAnError();
};

void TestSwitchSim::startsInTheBaseLayout_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("ports");
    QTest::addColumn<int>("tx");
    QTest::addColumn<int>("rx");

    // Port counts include the uplinks: 28 for the 24-port model, 10 for the 8-port, 18 for the
    // 16-port, 52 for the 48-port. With no --rx the 16-port model gets 10 receivers, not 16.
    QTest::newRow("defaults: 24-port, 4 tx, 16 rx") << QStringList{} << u"CBS350-24P-4G"_s << 28 << 4 << 16;
    QTest::newRow("8-port family counts 10 ports")
        << QStringList{u"--model"_s, u"CBS250-8T-D"_s, u"--tx"_s, u"3"_s, u"--rx"_s, u"7"_s} << u"CBS250-8T-D"_s << 10
        << 3 << 7;
    QTest::newRow("16-port C1200") << QStringList{u"--model"_s, u"C1200-16P-2G"_s} << u"C1200-16P-2G"_s << 18 << 4
                                   << 10;
    QTest::newRow("48-port, nothing attached")
        << QStringList{u"--model"_s, u"CBS350-48FP-4X"_s, u"--tx"_s, u"0"_s, u"--rx"_s, u"0"_s} << u"CBS350-48FP-4X"_s
        << 52 << 0 << 0;
}

void TestSwitchSim::startsInTheBaseLayout()
{
    QFETCH(QStringList, args);
    QFETCH(QString, model);
    QFETCH(int, ports);
    QFETCH(int, tx);
    QFETCH(int, rx);

    SimProcess sim(QStringLiteral(LUMENO_SWITCH_SIM));
    QVERIFY2(sim.start(args), qPrintable(sim.stderrText()));
    Controller controller(sim, model);

    // Detection reads the model text the simulator was given.
    const auto detected = runTask(controller.snmp.getModel(u"127.0.0.1"_s));
    // value_or turns a failed detection into an empty string, so a failure still compares with a
    // readable value.
    QCOMPARE(detected.value_or(QString()), model);

    QCOMPARE(controller.poll(), baseLayout(ports, tx, rx));
    QList<int> links;
    // Ports with a device, the first tx + rx, report link state 1 and the rest 2. For the defaults
    // that is 20 ports at 1 and 8 at 2.
    for (int port = 1; port <= ports; ++port)
        links.append(port <= tx + rx ? 1 : 2);
    QCOMPARE(controller.snmp.portLinkStates(), links);
    // The controller's counts come out as the attached devices.
    if (tx >= 1) {
        QCOMPARE(controller.snmp.txCount(), tx);
        QCOMPARE(controller.snmp.rxCount(), rx);
    }
    // Every port without a device counts as network: 28 - 4 - 16 = 8 for the defaults.
    QCOMPARE(controller.snmp.networkCount(), ports - tx - rx);
    QCOMPARE(sim.stop(), 0);
}

void TestSwitchSim::routesShowInTheNextPoll_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<int>>("ports");
    QTest::addColumn<int>("vlan");

    // Single and range requests also send the "{interfaceType: …}" line,
    // which the switch refuses; the lines after it must still apply.
    QTest::newRow("one display") << u"interface"_s << QList<int>{7} << 3;
    QTest::newRow("all displays") << u"interface range"_s
                                  << QList<int>{5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20} << 4;
    // Zone of rxID 2 and 5 behind 4 transmitters: ports 6 and 9.
    QTest::newRow("zone") << u"zone"_s << QList<int>{6, 9} << 5;
    // An empty zone applies nothing, so the run expects no change lines and an unchanged poll.
    QTest::newRow("empty zone") << u"zone"_s << QList<int>{} << 5;
}

void TestSwitchSim::routesShowInTheNextPoll()
{
    QFETCH(QString, kind);
    QFETCH(QList<int>, ports);
    QFETCH(int, vlan);

    SimProcess sim(QStringLiteral(LUMENO_SWITCH_SIM));
    QVERIFY2(sim.start(), qPrintable(sim.stderrText()));
    Controller controller(sim);
    // The first poll checks the starting layout, so the later poll shows only what the session
    // changed.
    QStringList expected = baseLayout(28, 4, 16);
    QCOMPARE(controller.poll(), expected);

    auto cisco = controller.session();
    if (kind == u"zone"_s) {
        QList<int> rxIDs;
        // Receivers follow the 4 transmitters, so rxID n sits on port n + 4. Subtracting 4 turns
        // ports 6 and 9 back into rxIDs 2 and 5.
        for (int port : ports)
            rxIDs.append(port - 4);
        QVERIFY(runTask(cisco->connectSwitchAllInZone(rxIDs, 4, vlan)));
    } else {
        // One port is sent as its number, several as first-last. The range rows list consecutive
        // ports, so first-last covers them all.
        const QString gi
            = ports.size() == 1 ? QString::number(ports.first()) : u"%1-%2"_s.arg(ports.first()).arg(ports.last());
        QVERIFY(runTask(cisco->connect(portRequest(kind, gi, vlan))));
    }

    QStringList lines;
    for (int port : ports) {
        const QString line = u"port %1 -> vlan %2"_s.arg(port).arg(vlan);
        // The simulator prints one line on standard output for each change it applies. Waiting for
        // each line keeps the poll from running before the change lands.
        QVERIFY2(sim.waitForStdout(line), qPrintable(sim.stdoutText()));
        lines.append(line);
        // Ports are numbered from 1 and the list from 0.
        expected[port - 1] = QString::number(vlan);
    }
    // changeLines must hold exactly these lines in port order, with no other change.
    QCOMPARE(sim.changeLines(), lines);
    QCOMPARE(controller.poll(), expected);
    QCOMPARE(sim.stop(), 0);
}

void TestSwitchSim::wrongLoginChangesNothing()
{
    SimProcess sim(QStringLiteral(LUMENO_SWITCH_SIM));
    QVERIFY2(sim.start(), qPrintable(sim.stderrText()));
    Controller controller(sim);

    // One simulator takes every refusal in turn: each must apply nothing
    // and leave it serving the next session.
    const QList<std::pair<QString, QString>> logins = {
        {kUser, u"Vlan-Key-043"_s},
        {u"lumeno2"_s, kPassword},
        {QString(), QString()},
        {kPassword, kUser},
    };
    // A refused login still lets the connect task complete with true. The refusal shows only on
    // the simulator's standard error.
    for (const auto &[user, password] : logins) {
        auto cisco = controller.session(user, password);
        QVERIFY(runTask(cisco->connect(portRequest(u"interface"_s, u"5"_s, 7))));
    }
    auto zone = controller.session(kUser, u"wrong"_s);
    QVERIFY(runTask(zone->connectSwitchAllInZone({1, 2, 3}, 4, 7)));

    // Four single-port sessions and one zone session make five refusals. The simulator may log
    // them late, so this waits up to 10 s.
    QTRY_COMPARE_WITH_TIMEOUT(sim.stderrText().count(u"CLI login refused"_s), 5, 10000);
    QCOMPARE(controller.poll(), baseLayout(28, 4, 16));
    QCOMPARE(sim.changeLines(), QStringList{});

    // A right login afterwards still applies, which shows the refusals left the simulator serving.
    auto good = controller.session();
    QVERIFY(runTask(good->connect(portRequest(u"interface"_s, u"5"_s, 7))));
    QVERIFY(sim.waitForStdout(u"port 5 -> vlan 7"_s));
    QCOMPARE(sim.changeLines(), QStringList{u"port 5 -> vlan 7"_s});
    QCOMPARE(sim.stop(), 0);
}

// As on the real switch: "User Name:" again after a wrong login, a prompt
// after a right one, and the connection closed after three wrong ones.
void TestSwitchSim::wrongLoginIsAskedAgainThenClosed()
{
    SimProcess sim(QStringLiteral(LUMENO_SWITCH_SIM));
    QVERIFY2(sim.start(), qPrintable(sim.stderrText()));

    RawSession retry;
    QVERIFY(retry.open(sim.cliPort));
    // Each login field ends with CR, so the user name and the wrong password go out in one write.
    retry.send(kUser.toUtf8() + "\rwrong\r");
    QVERIFY2(retry.waitFor("% Authentication failed\r\n\r\nUser Name:"), retry.received.constData());
    retry.send(kUser.toUtf8() + "\r" + kPassword.toUtf8() + "\r");
    QVERIFY2(retry.waitFor("switch#"), retry.received.constData());

    RawSession refused;
    QVERIFY(refused.open(sim.cliPort));
    // Six fields make three user name and password pairs, all of them wrong.
    refused.send("a\rb\rc\rd\re\rf\r");
    QElapsedTimer timer;
    timer.start();
    // Reading goes on until the simulator closes the connection or 5 s pass.
    while (refused.socket.state() == QAbstractSocket::ConnectedState && timer.elapsed() < 5000) {
        refused.socket.waitForReadyRead(50);
        refused.received += refused.socket.readAll();
    }
    QCOMPARE(refused.socket.state(), QAbstractSocket::UnconnectedState);
    // Exactly three failure messages: the connection closes after the third.
    QCOMPARE(refused.received.count("% Authentication failed"), 3);
    QCOMPARE(sim.stop(), 0);
}

void TestSwitchSim::survivesJunkAndKeepsSessionsApart()
{
    SimProcess sim(QStringLiteral(LUMENO_SWITCH_SIM));
    QVERIFY2(sim.start(), qPrintable(sim.stderrText()));

    RawSession a;
    RawSession b;
    QVERIFY(a.open(sim.cliPort));
    QVERIFY(b.open(sim.cliPort));
    QVERIFY(a.waitFor("User Name:"));

    // Telnet negotiation, CR LF, a login split over two writes. The
    // simulator reads its sockets in turn, so once it has let b in it has
    // also read the first half a sent before: the halves arrive apart.
    a.send(QByteArrayLiteral("\xff\xfb\x18\xff\xfa\x18\x00xterm\xff\xf0lum"));
    // b ends its lines with LF alone and a with CR LF, so both line ends are covered.
    b.send(kUser.toUtf8() + "\n" + kPassword.toUtf8() + "\n");
    QVERIFY2(b.waitFor("switch#"), b.received.constData());
    a.send("eno\r\nVlan-Key-042\r\n");
    QVERIFY2(a.waitFor("switch#"), a.received.constData());

    a.send("configure terminal\r");
    // Junk that must be answered and survived, none of it applied.
    a.send("switchport access vlan 9\r"); // not in interface mode
    // 5000 bytes exceed the simulator's line limit and are answered with "% Line too long".
    a.send(QByteArray(5000, 'x') + "\r"); // overlong line
    // The explicit length of 8 is needed because the bytes start with a NUL, which would otherwise
    // end the literal.
    a.send(QByteArray("\x00\x01\xfe\x80\x1b[A\x7f", 8) + "\r"); // binary bytes
    // gi29 lies past the 28 ports, gi0 lies below the first, and the range gi9-3 runs backwards.
    a.send("interface gi29\rinterface gi0\rinterface range gi9-3\r"); // no such ports
    // The trailing blank after gi21 is accepted, since port 21 later ends up on VLAN 7. VLAN 0 and
    // 4095 lie outside 1 to 4094.
    a.send("interface gi21 \rswitchport access vlan 0\rswitchport access vlan 4095\r");
    // No blank before the number is accepted, as b's vlan8 below shows, so only the number's size
    // makes the first command fail. The trunk command must not apply either.
    a.send("switchport access vlan99999999999999\rswitchport trunk allowed vlan 5\r");
    QVERIFY(a.waitFor("% Unrecognized command"));
    QVERIFY(a.waitFor("% Line too long"));
    QVERIFY(a.waitFor("% Interface does not exist"));
    QVERIFY(a.waitFor("% VLAN ID must be from 1 to 4094"));

    // Each session keeps its own interface.
    b.send("conf\ninterface gi22\n");
    QVERIFY(b.waitFor("switch(config-if)#"));
    a.send("switchport access vlan 7\r");
    b.send("switchport access vlan8\n");
    QVERIFY(sim.waitForStdout(u"port 21 -> vlan 7"_s));
    QVERIFY(sim.waitForStdout(u"port 22 -> vlan 8"_s));

    // Mode changes: exit leaves interface mode, end leaves configuration.
    a.send("exit\rswitchport access vlan 11\rinterface range gi23-24\rswitchport access vlan 12\rend\r"
           "interface gi25\rswitchport access vlan 13\r");
    // After exit no interface is selected, so vlan 11 applies nowhere. The range gi23-24 gets 12.
    // After end, interface gi25 is not a command at the switch# prompt, so the error follows that
    // prompt and vlan 13 is never applied.
    QVERIFY(sim.waitForStdout(u"port 24 -> vlan 12"_s));
    QVERIFY(a.waitFor("switch#% Unrecognized command"));
    QCOMPARE(sim.changeLines(),
             (QStringList{u"port 21 -> vlan 7"_s, u"port 22 -> vlan 8"_s, u"port 23 -> vlan 12"_s,
                          u"port 24 -> vlan 12"_s}));

    // Logging out closes the connection.
    b.send("end\nexit\n");
    // The socket may already be closed by the time this runs, so it is checked before waiting.
    QVERIFY(b.socket.state() == QAbstractSocket::UnconnectedState || b.socket.waitForDisconnected(5000));

    // The Controller is made only now, and its poll must see the four ports the raw sessions
    // changed. Each index is the port number minus one.
    Controller controller(sim);
    QStringList expected = baseLayout(28, 4, 16);
    expected[20] = u"7"_s;
    expected[21] = u"8"_s;
    expected[22] = u"12"_s;
    expected[23] = u"12"_s;
    QCOMPARE(controller.poll(), expected);
    QCOMPARE(sim.stop(), 0);
}

void TestSwitchSim::snmpAnswers()
{
    SimProcess sim(QStringLiteral(LUMENO_SWITCH_SIM));
    QVERIFY2(sim.start({u"--community"_s, u"s3cret"_s}), qPrintable(sim.stderrText()));
    // The simulator's output says it took the community as given, without printing it.
    QVERIFY(sim.stdoutText().contains(u"community as given"_s));
    QVERIFY(!sim.stdoutText().contains(u"s3cret"_s));

    auto session = snmp::Session::open(QHostAddress::LocalHost, sim.snmpPort, "s3cret");
    QVERIFY(session);
    session->setTimeout(std::chrono::milliseconds(2000));

    // Answers come back as text. Port 20 is the last with a device and 21 the first without.
    // Indices 0 and 29 lie outside the 28 ports, 4294967295 is the largest unsigned 32-bit value,
    // and the suffix 1.0 is too long, so each of these gets noSuchInstance, as do objects the
    // simulator does not serve.
    const QList<std::pair<QString, QString>> cases = {
        {kModelOid, u"CBS350-24P-4G"_s},
        {kVlanOid + u"1"_s, u"2"_s},
        {kVlanOid + u"4"_s, u"5"_s},
        {kVlanOid + u"20"_s, u"2"_s},
        {kVlanOid + u"28"_s, u"1"_s},
        {kLinkOid + u"20"_s, u"1"_s},
        {kLinkOid + u"21"_s, u"2"_s},
        {kVlanOid + u"0"_s, u"noSuchInstance"_s},
        {kVlanOid + u"29"_s, u"noSuchInstance"_s},
        {kLinkOid + u"4294967295"_s, u"noSuchInstance"_s},
        {kVlanOid + u"1.0"_s, u"noSuchInstance"_s},
        {u"1.3.6.1.2.1.47.1.1.1.1.7"_s, u"noSuchInstance"_s},
        {u"1.3.6.1.2.1.1.5.0"_s, u"noSuchInstance"_s},
    };
    for (const auto &[oid, text] : cases) {
        const auto answer = runTask(session->get(oid));
        QVERIFY2(answer && answer->ok, qPrintable(oid));
        QCOMPARE(answer->value, text);
    }

    // Undecodable datagrams and answers are ignored; the agent goes on.
    QUdpSocket raw;
    // Undecodable bytes, an empty datagram and a Response PDU sent to the agent must all be
    // dropped without stopping it; the GET after them still has to succeed.
    raw.writeDatagram(QByteArray("\x30\x82\xff\xff garbage"), QHostAddress::LocalHost, sim.snmpPort);
    raw.writeDatagram(QByteArray(), QHostAddress::LocalHost, sim.snmpPort);
    snmp::Message response;
    response.community = "s3cret";
    response.pdu = snmp::PduType::Response;
    response.bindings.append({*snmp::parseOid(kModelOid), snmp::Value::null()});
    raw.writeDatagram(snmp::encodeMessage(response), QHostAddress::LocalHost, sim.snmpPort);
    const auto after = runTask(session->get(kModelOid));
    QVERIFY(after && after->ok);

    // A GET of several objects gets every binding answered, in order, with
    // the request's id.
    snmp::Message request;
    request.community = "s3cret";
    // The fixed request id lets the test match the answer to this request.
    request.requestId = 4242;
    for (const QString &oid : {kLinkOid + u"1"_s, kModelOid, u"1.3.6.1"_s})
        request.bindings.append({*snmp::parseOid(oid), snmp::Value::null()});
    raw.writeDatagram(snmp::encodeMessage(request), QHostAddress::LocalHost, sim.snmpPort);
    // The answer comes back to the raw socket, because the request left from that socket's own
    // port.
    QVERIFY(raw.waitForReadyRead(5000));
    const auto decoded = snmp::decodeMessage(raw.receiveDatagram().data());
    QVERIFY(decoded);
    QCOMPARE(decoded->pdu, snmp::PduType::Response);
    QCOMPARE(decoded->requestId, qint64(4242));
    QCOMPARE(decoded->errorStatus, qint64(0));
    QCOMPARE(decoded->bindings.size(), 3);
    QCOMPARE(decoded->bindings[0].value, snmp::Value::fromInteger(1));
    QCOMPARE(decoded->bindings[1].value, snmp::Value::fromOctets("CBS350-24P-4G"));
    QCOMPARE(decoded->bindings[2].value, snmp::Value::exception(snmp::ValueType::NoSuchInstance));

    // A wrong community gets silence.
    auto wrong = snmp::Session::open(QHostAddress::LocalHost, sim.snmpPort, "public");
    QVERIFY(wrong);
    // No answer comes, so the get ends with ok false after 300 ms instead of the default wait.
    wrong->setTimeout(std::chrono::milliseconds(300));
    const auto silent = runTask(wrong->get(kModelOid));
    QVERIFY(silent && !silent->ok);
    QCOMPARE(sim.stop(), 0);
}

void TestSwitchSim::snmpDelayAndLoss()
{
    SimProcess slow(QStringLiteral(LUMENO_SWITCH_SIM));
    // One simulator delays every answer by 400 ms, and the other drops all of them.
    QVERIFY2(slow.start({u"--delay-ms"_s, u"400"_s}), qPrintable(slow.stderrText()));
    SimProcess lossy(QStringLiteral(LUMENO_SWITCH_SIM));
    QVERIFY2(lossy.start({u"--loss"_s, u"100"_s}), qPrintable(lossy.stderrText()));

    // Answers come late but come; the wait is timed to see the delay at all.
    auto session = snmp::Session::open(QHostAddress::LocalHost, slow.snmpPort, "public");
    QVERIFY(session);
    QElapsedTimer timer;
    timer.start();
    const auto late = runTask(session->get(kVlanOid + u"2"_s));
    QVERIFY(late && late->ok);
    QCOMPARE(late->value, u"3"_s);
    // The threshold sits 10 ms under the 400 ms delay to allow for timer resolution.
    QVERIFY2(timer.elapsed() >= 390, qPrintable(QString::number(timer.elapsed())));

    auto lost = snmp::Session::open(QHostAddress::LocalHost, lossy.snmpPort, "public");
    QVERIFY(lost);
    lost->setTimeout(std::chrono::milliseconds(300));
    const auto none = runTask(lost->get(kModelOid));
    QVERIFY(none && !none->ok);

    QCOMPARE(slow.stop(), 0);
    QCOMPARE(lossy.stop(), 0);
}

void TestSwitchSim::snmpgetAgrees()
{
    const QString snmpget = QStandardPaths::findExecutable(u"snmpget"_s);
    // A missing snmpget fails the test instead of skipping it.
    QVERIFY2(!snmpget.isEmpty(), "snmpget is not installed (scripts/install-deps)");

    SimProcess sim(QStringLiteral(LUMENO_SWITCH_SIM));
    QVERIFY2(sim.start({u"--model"_s, u"CBS250-16T-2G"_s}), qPrintable(sim.stderrText()));
    const QStringList oids{
        kModelOid,          kVlanOid + u"3"_s,  kVlanOid + u"18"_s,           kLinkOid + u"14"_s,
        kLinkOid + u"15"_s, kLinkOid + u"19"_s, switch_objects::kSysDescrOid, u"1.3.6.1.2.1.1.5.0"_s};

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"MIBS"_s, QString()); // numeric names, no MIB files needed
    process.setProcessEnvironment(env);
    // -On prints numeric identifiers with a leading dot. -t 2 -r 1 allow 2 s per try and one
    // retry.
    process.start(snmpget,
                  QStringList{u"-v2c"_s, u"-c"_s, u"public"_s, u"-On"_s, u"-t"_s, u"2"_s, u"-r"_s, u"1"_s,
                              u"127.0.0.1:%1"_s.arg(sim.snmpPort)}
                      + oids);
    QVERIFY(process.waitForFinished(30000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    QVERIFY2(process.exitCode() == 0, qPrintable(out + QString::fromUtf8(process.readAllStandardError())));

    // 14 devices are attached on this 16-port model: port 14 has link 1 and port 15 has link 2.
    // Port 19 lies beyond its 18 ports, and the last object is not served.
    const QStringList expected{
        u".%1 = STRING: \"CBS250-16T-2G\""_s.arg(oids[0]),
        u".%1 = INTEGER: 4"_s.arg(oids[1]),
        u".%1 = INTEGER: 1"_s.arg(oids[2]),
        u".%1 = INTEGER: 1"_s.arg(oids[3]),
        u".%1 = INTEGER: 2"_s.arg(oids[4]),
        u".%1 = No Such Instance currently exists at this OID"_s.arg(oids[5]),
        u".%1 = STRING: \"CBS250-16T-2G Managed Switch\""_s.arg(oids[6]),
        u".%1 = No Such Instance currently exists at this OID"_s.arg(oids[7]),
    };
    QCOMPARE(out.trimmed().split(QLatin1Char('\n')), expected);

    // The controller's own client reads the same values.
    auto session = snmp::Session::open(QHostAddress::LocalHost, sim.snmpPort, "public");
    QVERIFY(session);
    // The controller's client reports an exception as the text noSuchInstance where snmpget prints
    // its sentence.
    const QStringList ours{
        u"CBS250-16T-2G"_s, u"4"_s, u"1"_s, u"1"_s, u"2"_s, u"noSuchInstance"_s, u"CBS250-16T-2G Managed Switch"_s,
        u"noSuchInstance"_s};
    for (qsizetype i = 0; i < oids.size(); ++i) {
        const auto answer = runTask(session->get(oids[i]));
        QVERIFY(answer && answer->ok);
        QCOMPARE(answer->value, ours[i]);
    }

    // Requests other than GET get an error answer rather than silence.
    QProcess next;
    next.setProcessEnvironment(env);
    // -r 0 makes one try only. An error answer shows up as genError on snmpgetnext's standard
    // error.
    next.start(QStandardPaths::findExecutable(u"snmpgetnext"_s),
               {u"-v2c"_s, u"-c"_s, u"public"_s, u"-t"_s, u"2"_s, u"-r"_s, u"0"_s, u"127.0.0.1:%1"_s.arg(sim.snmpPort),
                kLinkOid + u"1"_s});
    QVERIFY(next.waitForFinished(30000));
    QVERIFY2(QString::fromUtf8(next.readAllStandardError()).contains(u"genError"_s), "no error answer to GETNEXT");
    QCOMPARE(sim.stop(), 0);
}

void TestSwitchSim::optionErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown model size") << QStringList{u"--model"_s, u"CBS350-12P"_s} << u"--model"_s;
    QTest::newRow("not a supported family") << QStringList{u"--model"_s, u"SG350-24"_s} << u"--model"_s;
    // 12 + 17 = 29 exceeds the 28 ports of the default model, and the message states the total
    // needed.
    QTest::newRow("too many attached") << QStringList{u"--tx"_s, u"12"_s, u"--rx"_s, u"17"_s} << u"need 29 ports"_s;
    QTest::newRow("default rx overflows a small model")
        << QStringList{u"--model"_s, u"CBS250-8T-D"_s, u"--tx"_s, u"5"_s} << u"need 11 ports"_s;
    QTest::newRow("negative tx") << QStringList{u"--tx"_s, u"-1"_s} << u"--tx"_s;
    QTest::newRow("rx not a number") << QStringList{u"--rx"_s, u"ten"_s} << u"--rx"_s;
    QTest::newRow("cli port out of range") << QStringList{u"--cli-port"_s, u"65536"_s} << u"--cli-port"_s;
    QTest::newRow("snmp port not a number") << QStringList{u"--snmp-port"_s, u"161x"_s} << u"--snmp-port"_s;
    QTest::newRow("listen not an address") << QStringList{u"--listen"_s, u"switch.local"_s} << u"--listen"_s;
    QTest::newRow("loss above 100") << QStringList{u"--loss"_s, u"100.5"_s} << u"--loss"_s;
    QTest::newRow("negative delay") << QStringList{u"--delay-ms"_s, u"-5"_s} << u"--delay-ms"_s;
    QTest::newRow("answer smaller than every agent takes")
        << QStringList{u"--max-message-size"_s, u"483"_s} << u"--max-message-size"_s;
    QTest::newRow("drop every GET") << QStringList{u"--drop-gets-over"_s, u"0"_s} << u"--drop-gets-over"_s;
    QTest::newRow("unknown VLAN object") << QStringList{u"--vlan-object"_s, u"gvrp"_s} << u"--vlan-object"_s;
    QTest::newRow("unknown entity name") << QStringList{u"--entity-name"_s, u"none"_s} << u"--entity-name"_s;
    QTest::newRow("more ports than the model") << QStringList{u"--existing-ports"_s, u"29"_s} << u"--existing-ports"_s;
    QTest::newRow("attached beyond the existing ports")
        << QStringList{u"--model"_s, u"C1200-8T-D"_s, u"--existing-ports"_s, u"8"_s, u"--tx"_s, u"9"_s} << u"--tx"_s;
    QTest::newRow("uplinks at 49 on a 48-port model")
        << QStringList{u"--model"_s, u"CBS350-48P-4X"_s, u"--uplinks-at-49"_s} << u"--uplinks-at-49"_s;
    QTest::newRow("unknown option") << QStringList{u"--frobnicate"_s} << u"frobnicate"_s;
    QTest::newRow("stray argument") << QStringList{u"extra"_s} << u"extra"_s;
}

void TestSwitchSim::optionErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);

    // Free ports, so a wrongly accepted option starts a process that the
    // timeout below catches instead of failing on a busy default port.
    QProcess process;
    process.start(QStringLiteral(LUMENO_SWITCH_SIM),
                  QStringList{u"--cli-port"_s, u"0"_s, u"--snmp-port"_s, u"0"_s} + args);
    // An option that is wrongly accepted leaves the process running. After 10 s it is killed and
    // the test fails.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
        QFAIL("the simulator accepted the options and kept running");
    }
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // Bad options exit with 2, unlike the 1 of a busy port in busyPortIsAnError, and nothing goes
    // to standard output.
    QCOMPARE(process.exitCode(), 2);
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(errors.contains(message), qPrintable(errors));
    QVERIFY(process.readAllStandardOutput().isEmpty());
}

void TestSwitchSim::busyPortIsAnError()
{
    QTcpServer holder;
    // Listening on port 0 gets a free port from the system and then holds it, so the simulator's
    // CLI listener finds it busy.
    QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
    QProcess process;
    process.start(QStringLiteral(LUMENO_SWITCH_SIM),
                  {u"--cli-port"_s, QString::number(holder.serverPort()), u"--snmp-port"_s, u"0"_s});
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 1);
    QVERIFY(QString::fromUtf8(process.readAllStandardError()).contains(u"cannot listen for the CLI"_s));
}

QTEST_GUILESS_MAIN(TestSwitchSim)
#include "tst_switch_sim.moc"
