// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The SNMP GET session against a scripted UDP peer in this process: what
// goes on the wire, which answers count, the resend and the time-out, and
// the session's lifetime.

#include "monitor/snmp/snmp_session.h"
#include "monitor/switch_objects.h"
#include "test_support.h"
#include "udp_peer.h"

#include <QElapsedTimer>
#include <QUdpSocket>
#include <QtTest>

using namespace snmp;
using namespace std::chrono_literals;

// Registers the value type with the meta-type system so that answers_data can hold a QList<Value>
// as a data column and answers can fetch it with QFETCH.
Q_DECLARE_METATYPE(snmp::Value)

namespace {

// Link-state objects get a port number appended as their last arc, so kLinkOid plus "5" asks about
// port 5; dispatchesConcurrentGetsById reads that arc back with oid.last().
const QString kModelOid = switch_objects::kModelOid;
const QString kLinkOid = switch_objects::kLinkStateOid;
// sendsOneGetRequestWithOneNullBinding checks that this community arrives unchanged in the
// request; tests that open with Session::open directly pass "public" instead.
const QByteArray kCommunity = QByteArrayLiteral("lumeno-ro");

// On failure the error is logged and a null pointer is returned, so every caller follows with
// QVERIFY(session) and stops the test there.
std::unique_ptr<Session> openTo(const UdpPeer &peer, const QByteArray &community = kCommunity)
{
    QString error;
    auto session = Session::open(peer.address(), peer.port(), community, &error);
    if (!session)
        qWarning("open failed: %s", qPrintable(error));
    return session;
}

// Answers every GET with the given values.
void answerWith(UdpPeer &peer, const QList<Value> &values, qint64 errorStatus = 0)
{
    // The values are captured by copy because the handler runs long after this function returns;
    // the peer is captured by reference, so it must outlive its own handler. A datagram that does
    // not decode gets no answer, and the session then waits out its time-out. A nonzero
    // error-status is paired with error-index 1, zero with 0.
    peer.onDatagram = [&peer, values, errorStatus](const QNetworkDatagram &d) {
        const auto request = decodeMessage(d.data());
        if (request)
            peer.send(UdpPeer::response(*request, values, errorStatus, errorStatus ? 1 : 0), d);
    };
}

// Awaits a GET and then destroys the session that served it.
QCoro::Task<GetResult> getThenClose(std::unique_ptr<Session> *holder, QString oid)
{
    // The oid is taken by value so the coroutine frame owns the string; callers pass temporaries
    // such as kLinkOid plus "1", which a reference would leave dangling. Resetting the holder
    // right after resuming frees the session from inside the code its own answer woke.
    const GetResult result = co_await (*holder)->get(oid);
    holder->reset();
    co_return result;
}

} // namespace

// QTest runs each private slot as a test in declaration order, and a slot ending in _data supplies
// the rows for the slot of the same name without it.
class TestSnmpSession : public QObject
{
    Q_OBJECT

private slots:
    void opensOnRandomHighPortAndReleasesIt();
    void sendsOneGetRequestWithOneNullBinding();
    void answers_data();
    void answers();
    void getManyJudgesTheAnswerAsAWhole_data();
    void getManyJudgesTheAnswerAsAWhole();
    void acceptsOnlyTheAgentsAnswerToAWaitingRequest();
    void resendsTheSameMessageOnceThenTimesOut();
    void acceptsTheAnswerToTheResend();
    void timesOutOnAClosedPort();
    void timesOutEachGetOnItsOwnClock();
    void dispatchesConcurrentGetsById();
    void destroyingTheSessionEndsWaitingGets();
    void continuationMayDestroyTheSession();
    void refusesWhatItCannotServe();
};

// Twenty sessions held open at once must get twenty different ports in 49152 to 65534; freeing one
// must then release its port.
void TestSnmpSession::opensOnRandomHighPortAndReleasesIt()
{
    UdpPeer agent;
    QVERIFY(agent.isBound());
    std::vector<std::unique_ptr<Session>> sessions;
    QSet<quint16> ports;
    // Keeping every session alive in the vector keeps every socket bound, so the OS cannot hand
    // the same port out twice and the 20 distinct ports are meaningful.
    for (int i = 0; i < 20; ++i) {
        sessions.push_back(openTo(agent));
        QVERIFY(sessions.back());
        const quint16 port = sessions.back()->localPort();
        QVERIFY2(port >= 49152 && port <= 65534, qPrintable(QString::number(port)));
        ports.insert(port);
    }
    QCOMPARE(ports.size(), 20);

    const quint16 released = sessions.front()->localPort();
    sessions.front().reset();
    // DontShareAddress makes the bind fail while any socket still holds the port, so it succeeds
    // only if reset() closed the session's socket.
    QUdpSocket reuse;
    QVERIFY2(reuse.bind(QHostAddress::AnyIPv4, released, QAbstractSocket::DontShareAddress),
             qPrintable(reuse.errorString()));
}

void TestSnmpSession::sendsOneGetRequestWithOneNullBinding()
{
    UdpPeer agent;
    answerWith(agent, {Value::fromOctets("CBS350-24P-4G")});
    auto session = openTo(agent);
    QVERIFY(session);

    const auto result = runTask(session->get(kModelOid));
    QVERIFY(result);
    QVERIFY2(result->ok, qPrintable(result->error));
    QCOMPARE(result->value, QStringLiteral("CBS350-24P-4G"));

    QCOMPARE(agent.received.size(), 1);
    const QNetworkDatagram &sent = agent.received.first();
    // The request leaves from the session's own socket, so an answer sent back to the sender's
    // port reaches that session.
    QCOMPARE(sent.senderPort(), int(session->localPort()));
    const auto request = decodeMessage(sent.data());
    QVERIFY(request);
    // SNMP encodes version 2c as 1 in this field.
    QCOMPARE(request->version, qint64(1));
    QCOMPARE(request->community, kCommunity);
    QCOMPARE(request->pdu, PduType::GetRequest);
    // foreign ids in acceptsOnlyTheAgentsAnswerToAWaitingRequest are wrapped modulo 100000000 to
    // stay inside this same range.
    QVERIFY(request->requestId >= 0 && request->requestId < 100000000);
    QCOMPARE(request->errorStatus, qint64(0));
    QCOMPARE(request->errorIndex, qint64(0));
    QCOMPARE(request->bindings.size(), 1);
    QCOMPARE(request->bindings[0].oid, *parseOid(kModelOid));
    // A GET names each object with a null value; the agent fills in the real value in its
    // Response.
    QVERIFY(request->bindings[0].value == Value::null());
}

// Exceptions such as noSuchInstance count as an answer with ok true and their name as text; only
// the first binding is read; a nonzero error-status or an empty binding list gives ok false and
// empty text.
void TestSnmpSession::answers_data()
{
    QTest::addColumn<QList<Value>>("values");
    QTest::addColumn<int>("errorStatus");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");

    QTest::newRow("integer") << QList<Value>{Value::fromInteger(13)} << 0 << true << "13";
    QTest::newRow("text with a colon") << QList<Value>{Value::fromOctets("CBS350: 24 ports")} << 0 << true
                                       << "CBS350: 24 ports";
    QTest::newRow("byte above 127 gives Base64")
        << QList<Value>{Value::fromOctets("\xc3\xa9t\xe9")} << 0 << true << "w6l06Q==";
    QTest::newRow("no such instance") << QList<Value>{Value::exception(ValueType::NoSuchInstance)} << 0 << true
                                      << "noSuchInstance";
    QTest::newRow("first of two bindings")
        << QList<Value>{Value::fromInteger(2), Value::fromInteger(1)} << 0 << true << "2";
    QTest::newRow("error-status") << QList<Value>{Value::fromInteger(1)} << 2 << false << "";
    QTest::newRow("no bindings") << QList<Value>{} << 0 << false << "";
}

void TestSnmpSession::answers()
{
    QFETCH(QList<Value>, values);
    QFETCH(int, errorStatus);
    QFETCH(bool, ok);
    QFETCH(QString, text);

    UdpPeer agent;
    answerWith(agent, values, errorStatus);
    auto session = openTo(agent);
    QVERIFY(session);

    const auto result = runTask(session->get(kLinkOid + QStringLiteral("5")));
    QVERIFY(result);
    QCOMPARE(result->ok, ok);
    QCOMPARE(result->value, text);
    // The failure must come from the answer itself; a single received datagram confirms the
    // session neither resent nor waited out a time-out.
    if (!ok)
        QVERIFY(!result->error.contains(QStringLiteral("time-out")));
    QCOMPARE(agent.received.size(), 1);
}

// A GET of three link states: one binding per object, in order, or the
// answer does not count; each binding's value (exception or not) stands alone.
void TestSnmpSession::getManyJudgesTheAnswerAsAWhole_data()
{
    QTest::addColumn<QList<int>>("order"); // which object each answered binding names
    QTest::addColumn<int>("errorStatus");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("mismatched");
    QTest::addColumn<bool>("tooBig");

    QTest::newRow("all three in order") << QList<int>{0, 1, 2} << 0 << true << false << false;
    QTest::newRow("one binding short") << QList<int>{0, 1} << 0 << false << true << false;
    QTest::newRow("one binding too many") << QList<int>{0, 1, 2, 2} << 0 << false << true << false;
    QTest::newRow("out of order") << QList<int>{1, 0, 2} << 0 << false << true << false;
    QTest::newRow("tooBig without bindings") << QList<int>{} << 1 << false << false << true;
    QTest::newRow("genErr on the whole request") << QList<int>{0, 1, 2} << 5 << false << false << false;
}

void TestSnmpSession::getManyJudgesTheAnswerAsAWhole()
{
    QFETCH(QList<int>, order);
    QFETCH(int, errorStatus);
    QFETCH(bool, ok);
    QFETCH(bool, mismatched);
    QFETCH(bool, tooBig);

    const QList<Value> values{Value::fromInteger(1), Value::exception(ValueType::NoSuchInstance),
                              Value::fromInteger(2)};
    UdpPeer agent;
    // The agent turns the request into a Response with the same request id and community, then
    // rebuilds the bindings in the row's order, each pairing the asked OID with the value of the
    // same index; an empty order gives a Response with no bindings.
    agent.onDatagram = [&](const QNetworkDatagram &d) {
        auto message = decodeMessage(d.data());
        if (!message)
            return;
        // The asked bindings are copied first because the clear() below empties the list their
        // OIDs are read from.
        const QList<VarBind> asked = message->bindings;
        message->pdu = PduType::Response;
        message->errorStatus = errorStatus;
        message->bindings.clear();
        for (int i : order)
            message->bindings.append(VarBind{asked.at(i).oid, values.at(i)});
        agent.send(encodeMessage(*message), d);
    };
    auto session = openTo(agent);
    QVERIFY(session);

    QList<Oid> oids;
    for (int port : {1, 2, 3})
        oids.append(*parseOid(kLinkOid + QString::number(port)));
    const auto result = runTask(session->getMany(oids));
    QVERIFY(result);
    QCOMPARE(result->ok, ok);
    QCOMPARE(result->mismatched, mismatched);
    // Error-status 1 is tooBig and 5 is genErr in SNMP, so only the row with status 1 expects
    // tooBig().
    QCOMPARE(result->tooBig(), tooBig);
    QCOMPARE(result->errorStatus, qint64(errorStatus));
    // answered is true in every row, including rejected ones: a reply arrived, which sets these
    // failures apart from a time-out.
    QVERIFY(result->answered);
    QCOMPARE(agent.received.size(), 1);
    const auto request = decodeMessage(agent.received.first().data());
    QVERIFY(request);
    QCOMPARE(request->bindings.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(request->bindings.at(i).oid, oids.at(i));
        QVERIFY(request->bindings.at(i).value == Value::null());
    }
    if (ok) {
        QCOMPARE(result->values.size(), 3);
        QCOMPARE(result->values.at(0).value, QStringLiteral("1"));
        QVERIFY(!result->values.at(0).exception);
        QCOMPARE(result->values.at(1).value, QStringLiteral("noSuchInstance"));
        QVERIFY(result->values.at(1).exception);
        QCOMPARE(result->values.at(2).value, QStringLiteral("2"));
    } else {
        QVERIFY(result->values.isEmpty());
        QVERIFY(!result->error.isEmpty());
    }
}

void TestSnmpSession::acceptsOnlyTheAgentsAnswerToAWaitingRequest()
{
    UdpPeer agent;
    UdpPeer otherPort;
    // Same port on another loopback address, so only the source address tells these datagrams
    // apart from the agent's.
    UdpPeer otherHost(QHostAddress(QStringLiteral("127.0.0.2")), agent.port()); // same port, other address
    QVERIFY(otherPort.isBound());
    QVERIFY(otherHost.isBound());

    agent.onDatagram = [&](const QNetworkDatagram &d) {
        const auto request = decodeMessage(d.data());
        QVERIFY(request);
        Message foreign = *request;
        // One past the real id, wrapped to stay in range, so it is a well-formed Response that
        // matches no waiting request.
        foreign.requestId = (request->requestId + 1) % 100000000;
        QByteArray truncated = UdpPeer::response(*request, {Value::fromInteger(6)});
        // Dropping the last byte leaves a message that no longer decodes.
        truncated.chop(1);

        // All of these come before the real answer and must be dropped.
        otherPort.send(UdpPeer::response(*request, {Value::fromInteger(1)}), d);
        otherHost.send(UdpPeer::response(*request, {Value::fromInteger(2)}), d);
        agent.send(UdpPeer::response(foreign, {Value::fromInteger(3)}), d);
        agent.send(QByteArrayLiteral("\x30\x03\x02\x01"), d);
        agent.send(QByteArray(), d);
        agent.send(truncated, d);
        agent.send(encodeMessage(*request), d); // right id, but not a Response
        // Only this last datagram meets every condition (right host, port and id, a Response,
        // decodable), and its 42 is the expected result.
        agent.send(UdpPeer::response(*request, {Value::fromInteger(42)}), d);
    };
    auto session = openTo(agent);
    QVERIFY(session);

    const auto result = runTask(session->get(kLinkOid + QStringLiteral("1")));
    QVERIFY(result);
    QVERIFY2(result->ok, qPrintable(result->error));
    QCOMPARE(result->value, QStringLiteral("42"));
    QCOMPARE(agent.received.size(), 1); // answered without a resend
}

void TestSnmpSession::resendsTheSameMessageOnceThenTimesOut()
{
    UdpPeer agent; // never answers
    auto session = openTo(agent);
    QVERIFY(session);
    // With 300 ms the GET is sent, resent after 300 ms and given up 300 ms later, about 600 ms in
    // all; 580 leaves 20 ms of timer slack.
    session->setTimeout(300ms);

    QElapsedTimer clock;
    clock.start();
    const auto result = runTask(session->get(kModelOid));
    const qint64 elapsed = clock.elapsed();
    QVERIFY(result);
    QVERIFY(!result->ok);
    QVERIFY2(result->error.contains(QStringLiteral("time-out")), qPrintable(result->error));
    // It fails one time-out after the resend, not earlier.
    QVERIFY2(elapsed >= 580, qPrintable(QString::number(elapsed)));

    QCOMPARE(agent.received.size(), 2);
    // The resend is byte for byte the first send, so it carries the same request id;
    // acceptsTheAnswerToTheResend relies on that by answering the second copy.
    QCOMPARE(agent.received[1].data(), agent.received[0].data());
    // Waits up to 700 ms, more than another whole time-out, for a third datagram that must not
    // come.
    QVERIFY(!agent.waitForDatagrams(3, 700)); // no third send
}

void TestSnmpSession::acceptsTheAnswerToTheResend()
{
    UdpPeer agent;
    // Only the second datagram, the resend, is answered, so the result proves an answer after one
    // time-out still counts.
    agent.onDatagram = [&](const QNetworkDatagram &d) {
        if (agent.received.size() == 2)
            agent.send(UdpPeer::response(*decodeMessage(d.data()), {Value::fromInteger(1)}), d);
    };
    auto session = openTo(agent);
    QVERIFY(session);
    session->setTimeout(300ms);

    const auto result = runTask(session->get(kLinkOid + QStringLiteral("3")));
    QVERIFY(result);
    QVERIFY2(result->ok, qPrintable(result->error));
    QCOMPARE(result->value, QStringLiteral("1"));
    QCOMPARE(agent.received.size(), 2);
    QCOMPARE(agent.received[1].data(), agent.received[0].data());
}

void TestSnmpSession::timesOutOnAClosedPort()
{
    // Nothing listens there: the ICMP errors must not end the GET early or
    // stop the resend.
    quint16 closedPort = 0;
    {
        QUdpSocket probe;
        // Port 0 lets the OS pick a free port; closing the probe at the end of the block leaves
        // that port with no listener.
        QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
        closedPort = probe.localPort();
    }
    auto session = Session::open(QHostAddress(QHostAddress::LocalHost), closedPort, "public");
    QVERIFY(session);
    session->setTimeout(300ms);
    QElapsedTimer clock;
    clock.start();
    const auto first = runTask(session->get(kModelOid));
    QVERIFY(first);
    QVERIFY(!first->ok);
    QVERIFY2(first->error.contains(QStringLiteral("time-out")), qPrintable(first->error));
    // 580 ms is again two 300 ms time-outs less 20 ms of slack, so the ICMP errors did not cut the
    // wait short.
    QVERIFY(clock.elapsed() >= 580);
}

void TestSnmpSession::timesOutEachGetOnItsOwnClock()
{
    // The session has one timer for all its GETs: a later GET with a
    // shorter time-out must not wait for the earlier one's, and the earlier
    // one must still time out on its own clock once the later one is gone.
    UdpPeer agent; // never answers
    auto session = openTo(agent);
    QVERIFY(session);
    QElapsedTimer clock;
    clock.start();
    session->setTimeout(1200ms);
    // Each get sends its request as soon as it is called, before anything awaits it, which is why
    // both datagrams are awaited below; each get keeps the time-out set before it was called.
    auto slow = session->get(kLinkOid + QStringLiteral("1"));
    session->setTimeout(100ms);
    auto fast = session->get(kLinkOid + QStringLiteral("2"));
    QVERIFY(agent.waitForDatagrams(2));
    // The slow GET was called first, so the first datagram is its; sendsOf counts datagrams by
    // decoded request id.
    const qint64 slowId = decodeMessage(agent.received[0].data())->requestId;
    auto sendsOf = [&](qint64 id) {
        return std::count_if(agent.received.cbegin(), agent.received.cend(),
                             [id](const QNetworkDatagram &d) { return decodeMessage(d.data())->requestId == id; });
    };

    const auto fastResult = runTask(std::move(fast), 5000);
    const qint64 fastElapsed = clock.elapsed();
    QVERIFY(fastResult);
    QVERIFY(!fastResult->ok);
    QVERIFY2(fastResult->error.contains(QStringLiteral("time-out")), qPrintable(fastResult->error));
    // The fast GET ends after its send and one resend, 2 × 100 ms, checked at 190 to allow slack;
    // the slow one has not yet reached its first resend at 1200 ms.
    QVERIFY2(fastElapsed >= 190, qPrintable(QString::number(fastElapsed)));
    QCOMPARE(agent.received.size() - sendsOf(slowId), 2); // the short one: sent and resent
    QCOMPARE(sendsOf(slowId), 1); // the long one still waits for its first resend

    const auto slowResult = runTask(std::move(slow), 10000);
    QVERIFY(slowResult);
    QVERIFY(!slowResult->ok);
    QVERIFY2(slowResult->error.contains(QStringLiteral("time-out")), qPrintable(slowResult->error));
    // The slow GET ends after 2 × 1200 ms = 2400 ms, checked at 2390, with exactly one resend.
    QVERIFY2(clock.elapsed() >= 2390, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(sendsOf(slowId), 2);
}

void TestSnmpSession::dispatchesConcurrentGetsById()
{
    // The agent waits for all three requests, then answers in reverse
    // order, each with the last arc of its OID.
    UdpPeer agent;
    agent.onDatagram = [&](const QNetworkDatagram &) {
        if (agent.received.size() != 3)
            return;
        // Walks from index 2 down to 0 and replies to each stored datagram's sender, so the third
        // request is answered first, e.g. port 3 with value 30.
        for (qsizetype i = agent.received.size() - 1; i >= 0; --i) {
            const auto request = decodeMessage(agent.received[i].data());
            const qint64 port = request->bindings[0].oid.last();
            agent.send(UdpPeer::response(*request, {Value::fromInteger(port * 10)}), agent.received[i]);
        }
    };
    auto session = openTo(agent);
    QVERIFY(session);

    auto first = session->get(kLinkOid + QStringLiteral("1"));
    auto second = session->get(kLinkOid + QStringLiteral("2"));
    auto third = session->get(kLinkOid + QStringLiteral("3"));
    const auto r1 = runTask(std::move(first));
    const auto r2 = runTask(std::move(second));
    const auto r3 = runTask(std::move(third));
    QVERIFY(r1 && r2 && r3);
    QCOMPARE(r1->value, QStringLiteral("10"));
    QCOMPARE(r2->value, QStringLiteral("20"));
    QCOMPARE(r3->value, QStringLiteral("30"));

    QSet<qint64> ids;
    for (const auto &d : std::as_const(agent.received))
        ids.insert(decodeMessage(d.data())->requestId);
    // Three different ids show each concurrent GET got its own, which is what lets the reversed
    // answers reach the right caller.
    QCOMPARE(ids.size(), 3);
}

void TestSnmpSession::destroyingTheSessionEndsWaitingGets()
{
    UdpPeer agent; // never answers
    auto session = openTo(agent);
    QVERIFY(session);
    auto first = session->get(kModelOid);
    auto second = session->get(kLinkOid + QStringLiteral("1"));
    QVERIFY(agent.waitForDatagrams(2));
    const quint16 port = session->localPort();
    // Both GETs are still waiting when the session is freed; each must then end with ok false
    // within 5000 ms instead of hanging.
    session.reset();

    const auto r1 = runTask(std::move(first), 5000);
    const auto r2 = runTask(std::move(second), 5000);
    QVERIFY(r1 && r2);
    QVERIFY(!r1->ok);
    QVERIFY(!r2->ok);
    // The session gave its port back: a socket of ours binds it and takes
    // the late answer, which no freed session object ever sees.
    QUdpSocket late;
    QVERIFY(late.bind(QHostAddress::LocalHost, port));
    // The agent answers the first request to the freed port; only the test's socket can receive
    // it.
    agent.send(UdpPeer::response(*decodeMessage(agent.received[0].data()), {Value::fromInteger(1)}),
               QHostAddress(QHostAddress::LocalHost), port);
    QTRY_VERIFY_WITH_TIMEOUT(late.hasPendingDatagrams(), 5000);
}

void TestSnmpSession::continuationMayDestroyTheSession()
{
    // The agent answers only the first GET; whoever awaited it closes the
    // session at once, while the second GET still waits.
    UdpPeer agent;
    agent.onDatagram = [&](const QNetworkDatagram &d) {
        if (agent.received.size() == 1)
            agent.send(UdpPeer::response(*decodeMessage(d.data()), {Value::fromInteger(7)}), d);
    };
    auto session = openTo(agent);
    QVERIFY(session);

    // The closing GET is called first, so its request is the first datagram and the only one the
    // agent answers; passing &session lets the coroutine reset the test's own pointer.
    auto closing = getThenClose(&session, kLinkOid + QStringLiteral("1"));
    auto waiting = session->get(kLinkOid + QStringLiteral("2"));
    const auto r1 = runTask(std::move(closing), 5000);
    QVERIFY(r1);
    QVERIFY2(r1->ok, qPrintable(r1->error));
    QCOMPARE(r1->value, QStringLiteral("7"));
    QVERIFY(!session);
    // The second GET was still waiting when its session was freed from inside the first GET's
    // continuation, and it must end with ok false, not hang.
    const auto r2 = runTask(std::move(waiting), 5000);
    QVERIFY(r2);
    QVERIFY(!r2->ok);
}

void TestSnmpSession::refusesWhatItCannotServe()
{
    QString error;
    // A plain IPv6 agent is refused at open time, with the reason written to error.
    QVERIFY(!Session::open(QHostAddress(QStringLiteral("::1")), 161, "public", &error));
    QVERIFY(!error.isEmpty());

    // An IPv4-mapped agent address is the IPv4 agent.
    UdpPeer agent;
    answerWith(agent, {Value::fromInteger(5)});
    auto session = Session::open(QHostAddress(QStringLiteral("::ffff:127.0.0.1")), agent.port(), "public", &error);
    QVERIFY2(session, qPrintable(error));
    const auto good = runTask(session->get(kLinkOid + QStringLiteral("9")));
    QVERIFY(good);
    QVERIFY2(good->ok, qPrintable(good->error));
    QCOMPARE(good->value, QStringLiteral("5"));

    // An OID that does not parse fails without reaching the wire; the agent's count stays at the
    // one datagram from the good GET.
    const auto bad = runTask(session->get(QStringLiteral("1.3.6.x")), 1000);
    QVERIFY(bad);
    QVERIFY(!bad->ok);
    QCOMPARE(agent.received.size(), 1); // nothing sent for it
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, whose event loop drives the sockets, timers and
// coroutines these tests await.
QTEST_GUILESS_MAIN(TestSnmpSession)
#include "tst_snmp_session.moc"
