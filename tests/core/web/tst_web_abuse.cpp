// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The web remote against clients that try to hold it: ones that never read
// their answers, hold many connections, dawdle over a request, open many
// sockets, or name another host. Raw TCP clients, so that each misbehaves
// exactly as told.

#include "control_site.h"
#include "guard/attempt_throttle.h"
#include "store/installation.h"
#include "web/web_remote_server.h"
#include "web/web_sessions.h"
#include "web_client.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString kSim = QStringLiteral(LUMENO_SWITCH_SIM);

// The peak memory of this process so far, in bytes.
qint64 peakMemory()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

QByteArray getRequest(const QByteArray &path, const QByteArray &host = "127.0.0.1")
{
    return "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
}

// A client frame (masked, with a zero mask: the payload goes as it is).
QByteArray frame(quint8 opcode, const QByteArray &payload)
{
    Q_ASSERT(payload.size() < 126);
    QByteArray bytes;
    bytes.append(char(0x80 | opcode));
    bytes.append(char(0x80 | payload.size()));
    bytes.append(4, '\0');
    return bytes + payload;
}

// A TCP connection to the web port that reads only when asked to.
struct RawClient
{
    QTcpSocket socket;

    // from: the local address to connect from; slowReader: the client takes
    // in little (a small receive buffer, nothing read on its own).
    bool connectTo(quint16 port, const QHostAddress &from = QHostAddress::LocalHost, bool slowReader = false)
    {
        if (from != QHostAddress(QHostAddress::LocalHost) && !socket.bind(from))
            return false;
        if (slowReader) {
            socket.setReadBufferSize(1024);
            socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
        }
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(10000);
    }
    // A socket's handshake with this session's cookie, from this server's page.
    void askForSocket(quint16 port, const QByteArray &sessionKey)
    {
        const QByteArray authority = "127.0.0.1:" + QByteArray::number(port);
        socket.write(
            "GET /api/events HTTP/1.1\r\nHost: " + authority
            + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
              "Sec-WebSocket-Version: 13\r\nOrigin: http://"
            + authority + "\r\nCookie: lumeno_session=" + sessionKey + "\r\n\r\n");
    }
    bool isOpen() const { return socket.state() == QAbstractSocket::ConnectedState; }
    bool waitClosed(int timeoutMs = 10000)
    {
        return QTest::qWaitFor(
            [this] {
                socket.readAll();
                return !isOpen();
            },
            timeoutMs);
    }
    // The whole answer to one request (head and body as Content-Length says).
    QByteArray answer(int timeoutMs = 10000)
    {
        QByteArray got;
        (void)QTest::qWaitFor(
            [&] {
                got += socket.readAll();
                const qsizetype end = got.indexOf("\r\n\r\n");
                if (end < 0)
                    return !isOpen();
                const qsizetype at = got.toLower().indexOf("content-length:");
                const qsizetype length
                    = at < 0 ? 0 : got.mid(at + 15, got.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
                return got.size() >= end + 4 + length || !isOpen();
            },
            timeoutMs);
        return got;
    }
    QByteArray ask(const QByteArray &request)
    {
        socket.write(request);
        return answer();
    }
};

struct WebSite : ControlSite
{
    WebSite()
        : ControlSite(kSim)
    { }
    bool startWeb(bool withPin = true)
    {
        if (!start({}, false))
            return false;
        if (withPin && !app->installation()->setWebPin(u"2468"_s, 16)) {
            problem = u"the PIN could not be set"_s;
            return false;
        }
        return app->webRemote()->listen(QHostAddress::LocalHost, 0, &problem);
    }
    WebRemoteServer *web() const { return app->webRemote(); }
    quint16 webPort() const { return app->webRemote()->serverPort(); }
};

WebRemoteServer::Bounds shortBounds()
{
    WebRemoteServer::Bounds bounds;
    bounds.headerDeadline = 300ms;
    bounds.idleDeadline = 900ms;
    bounds.stallDeadline = 300ms;
    return bounds;
}

} // namespace

class TestWebAbuse : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void boundsAsShipped()
    {
        const WebRemoteServer::Bounds bounds;
        QCOMPARE(bounds.headerDeadline, 10s);
        QCOMPARE(bounds.idleDeadline, 30s);
        QCOMPARE(bounds.stallDeadline, 10s);
        QCOMPARE(bounds.maxUnsent, 1024 * 1024);
        QVERIFY(bounds.pauseAt < bounds.maxUnsent);
    }

    // Clients that never read what they are sent: each is cut, and what the
    // server holds for them stays small however fast they send.
    void aClientThatNeverReadsIsCut_data()
    {
        QTest::addColumn<QByteArray>("opening");
        QTest::addColumn<QByteArray>("repeat");
        QTest::newRow("pipelined GETs") << QByteArray() << getRequest("/app.js");
        QTest::newRow("socket pings") << QByteArray("socket") << frame(0x1, R"({"type":"ping"})");
        QTest::newRow("binary frames") << QByteArray("socket") << frame(0x2, "\x01\x02");
        QTest::newRow("empty frames") << QByteArray("socket") << frame(0x1, {});
    }
    void aClientThatNeverReadsIsCut()
    {
        QFETCH(QByteArray, opening);
        QFETCH(QByteArray, repeat);
        WebSite site;
        QVERIFY2(site.startWeb(), qPrintable(site.problem));
        site.web()->setBoundsForTesting(shortBounds());
        constexpr int kClients = 20;
        std::vector<std::unique_ptr<RawClient>> clients;
        for (int i = 0; i < kClients; ++i) {
            clients.push_back(std::make_unique<RawClient>());
            QVERIFY(clients.back()->connectTo(site.webPort(), QHostAddress::LocalHost, true));
            if (opening == "socket")
                clients.back()->askForSocket(site.webPort(), site.web()->sessions()->open().key);
        }
        if (opening == "socket")
            QVERIFY(QTest::qWaitFor([&] { return site.web()->socketCount() == kClients; }, 20000));

        const qint64 before = peakMemory();
        QElapsedTimer clock;
        clock.start();
        // Sends as fast as the server takes it in, for at most 10 s.
        const auto cut = [&] { return site.web()->socketCount() == 0 && site.web()->connectionCount() == 0; };
        while (!cut() && clock.elapsed() < 10000) {
            for (auto &client : clients) {
                if (client->isOpen() && client->socket.bytesToWrite() < 4096)
                    client->socket.write(repeat.repeated(100));
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        QVERIFY2(cut(),
                 qPrintable(u"%1 connections and %2 sockets still open"_s.arg(site.web()->connectionCount())
                                .arg(site.web()->socketCount())));
        const qint64 growth = peakMemory() - before;
        QVERIFY2(growth < 64 * 1024 * 1024, qPrintable(u"grew by %1 MiB"_s.arg(growth / (1024 * 1024))));
    }

    // A client that pipelines and reads late is paused, not cut: every answer
    // arrives, in order, once it reads.
    void pipelinedRequestsWaitForTheirAnswersToBeTaken()
    {
        WebSite site;
        QVERIFY2(site.startWeb(), qPrintable(site.problem));
        RawClient client;
        QVERIFY(client.connectTo(site.webPort(), QHostAddress::LocalHost, true));
        constexpr int kRequests = 200;
        client.socket.write(getRequest("/app.js").repeated(kRequests - 1) + getRequest("/style.css"));
        QVERIFY(QTest::qWaitFor([&] { return site.web()->pausedConnectionCount() == 1; }, 20000));
        QByteArray got;
        QVERIFY(QTest::qWaitFor(
            [&] {
                got += client.socket.readAll();
                return got.count("HTTP/1.1 200") == kRequests && got.contains("text/css");
            },
            30000));
        QCOMPARE(got.count("HTTP/1.1 200"), kRequests);
        QVERIFY(got.lastIndexOf("text/javascript") < got.indexOf("text/css"));
        QVERIFY(client.isOpen());
    }

    // One address holding more than its share: its oldest idle connection
    // makes room, busy ones stay, and another address still gets in.
    void connectionCaps()
    {
        WebSite site;
        QVERIFY2(site.startWeb(), qPrintable(site.problem));
        site.web()->setConnectionLimits(4, 3);
        const QHostAddress other(u"127.0.0.2"_s);

        RawClient slow, idleOld, idleNew;
        QVERIFY(slow.connectTo(site.webPort()));
        slow.socket.write("GET / HTTP/1.1\r\n");
        QVERIFY(idleOld.connectTo(site.webPort()));
        QVERIFY(idleOld.ask(getRequest("/")).startsWith("HTTP/1.1 200"));
        QVERIFY(idleNew.connectTo(site.webPort()));
        QVERIFY(idleNew.ask(getRequest("/")).startsWith("HTTP/1.1 200"));
        QVERIFY(QTest::qWaitFor([&] { return site.web()->connectionCount() == 3; }, 10000));

        // A fourth from the same address: its oldest idle one goes.
        RawClient fourth;
        QVERIFY(fourth.connectTo(site.webPort()));
        QVERIFY(idleOld.waitClosed());
        QVERIFY(fourth.ask(getRequest("/")).startsWith("HTTP/1.1 200"));
        QVERIFY(slow.isOpen() && idleNew.isOpen());

        // All places taken: the fullest address gives way to a new one.
        RawClient visitor, secondVisitor;
        QVERIFY(visitor.connectTo(site.webPort(), other));
        QVERIFY(visitor.ask(getRequest("/")).startsWith("HTTP/1.1 200"));
        QVERIFY(secondVisitor.connectTo(site.webPort(), other));
        QVERIFY(secondVisitor.ask(getRequest("/")).startsWith("HTTP/1.1 200"));
        QVERIFY(idleNew.waitClosed());
        QVERIFY(slow.isOpen() && visitor.isOpen());
        QCOMPARE(site.web()->connectionCount(), 4);
    }

    // A request arrives whole in time, and a kept-alive connection does not
    // linger; the idle allowance is longer than the one for a request.
    void deadlines()
    {
        WebSite site;
        QVERIFY2(site.startWeb(), qPrintable(site.problem));
        const WebRemoteServer::Bounds bounds = shortBounds();
        site.web()->setBoundsForTesting(bounds);

        QElapsedTimer clock;
        clock.start();
        RawClient silent, partial, served;
        QVERIFY(silent.connectTo(site.webPort()));
        QVERIFY(partial.connectTo(site.webPort()));
        partial.socket.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        QVERIFY(served.connectTo(site.webPort()));
        // Asked before the server answered: its idle time starts later still.
        const qint64 askedAt = clock.elapsed();
        QVERIFY(served.ask(getRequest("/")).startsWith("HTTP/1.1 200"));
        QVERIFY(silent.waitClosed());
        QVERIFY(partial.waitClosed());
        QVERIFY(clock.elapsed() >= bounds.headerDeadline.count());
        QVERIFY(served.waitClosed());
        QVERIFY(clock.elapsed() - askedAt >= bounds.idleDeadline.count());
    }

    void eightSocketsPerSession()
    {
        WebSite site;
        QVERIFY2(site.startWeb(), qPrintable(site.problem));
        WebClient phone(site.webPort());
        QCOMPARE(phone.login("2468").status, 200);
        std::vector<std::unique_ptr<EventSocket>> pages;
        for (int i = 0; i < WebRemoteServer::kMaxSocketsPerSession; ++i) {
            pages.push_back(std::make_unique<EventSocket>());
            QVERIFY(pages.back()->open(phone));
        }
        EventSocket ninth;
        QVERIFY(!ninth.open(phone));
        QCOMPARE(ninth.socket->closeReason(), u"this device has 8 pages open already; close one"_s);
        // Another device is not held back by it.
        WebClient tablet(site.webPort());
        QCOMPARE(tablet.login("2468").status, 200);
        EventSocket other;
        QVERIFY(other.open(tablet));
    }

    // A session that ends closes its pages' sockets then, not at their next ping.
    void anEndedSessionsSocketsCloseAtOnce()
    {
        WebSite site;
        QVERIFY2(site.startWeb(), qPrintable(site.problem));
        qint64 now = QDateTime::currentMSecsSinceEpoch();
        site.web()->sessions()->setClockForTesting([&now] { return now; });
        WebClient phone(site.webPort()), tablet(site.webPort());
        EventSocket phonePage, tabletPage;
        QCOMPARE(phone.login("2468").status, 200);
        QVERIFY(phonePage.open(phone));
        now += 1000;
        QCOMPARE(tablet.login("2468").status, 200);
        QVERIFY(tabletPage.open(tablet));

        // Pushed out by new sessions of the same address: the phone's is its
        // one idle longest.
        const QString here = AttemptThrottle::peerKey(QHostAddress(QHostAddress::LocalHost));
        for (int i = 0; i < WebSessions::kMaxSessions - 1; ++i) {
            now += 1000;
            site.web()->sessions()->open(here);
        }
        QVERIFY(phonePage.waitForClosed());
        QCOMPARE(phonePage.socket->closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
        QVERIFY(!tabletPage.closed);

        // Expired while nobody asks: the sweep ends it.
        now += std::chrono::milliseconds(WebSessions::kIdleLimit).count();
        QVERIFY(tabletPage.waitForClosed());
    }

    void hostNames_data()
    {
        QTest::addColumn<bool>("withPin");
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<int>("status");
        for (const bool pin : {true, false}) {
            const char *how = pin ? "PIN" : "no PIN";
            QTest::addRow("%s, IPv4 literal", how) << pin << QByteArray("10.1.2.3:8080") << 200;
            QTest::addRow("%s, IPv6 literal", how) << pin << QByteArray("[::1]:8080") << 200;
            QTest::addRow("%s, localhost", how) << pin << QByteArray("LocalHost") << 200;
            QTest::addRow("%s, a listed name", how) << pin << QByteArray("Remote.Venue.lan:8080") << 200;
            QTest::addRow("%s, another name", how) << pin << QByteArray("evil.example") << 421;
            QTest::addRow("%s, an address as a prefix", how) << pin << QByteArray("127.0.0.1.evil.example") << 421;
            QTest::addRow("%s, no host", how) << pin << QByteArray() << 421;
        }
    }
    void hostNames()
    {
        QFETCH(bool, withPin);
        QFETCH(QByteArray, host);
        QFETCH(int, status);
        WebSite site;
        QVERIFY(site.start({}, false));
        site.app->installation()->setWebNames(Installation::parseWebNames(u" remote.venue.lan, avmesh "_s));
        QVERIFY(!withPin || site.app->installation()->setWebPin(u"2468"_s, 16));
        QString problem;
        QVERIFY2(site.web()->listen(QHostAddress::LocalHost, 0, &problem), qPrintable(problem));
        RawClient client;
        QVERIFY(client.connectTo(site.webPort()));
        const QByteArray request = host.isNull() ? QByteArray("GET / HTTP/1.1\r\n\r\n") : getRequest("/", host);
        const QByteArray answer = client.ask(request);
        QVERIFY2(answer.startsWith("HTTP/1.1 " + QByteArray::number(status)), answer.left(200).constData());
        QVERIFY(answer.contains("X-Frame-Options"));
    }

    // A socket asked for by another name, or without "Connection: Upgrade",
    // is answered and not left hanging.
    void refusedSocketRequestsAreAnswered()
    {
        WebSite site;
        QVERIFY2(site.startWeb(), qPrintable(site.problem));
        const QByteArray key = site.web()->sessions()->open().key;
        const QByteArray handshake = "GET /api/events HTTP/1.1\r\nUpgrade: websocket\r\n"
                                     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                                     "Cookie: lumeno_session="
            + key + "\r\n";
        RawClient noConnection;
        QVERIFY(noConnection.connectTo(site.webPort()));
        QVERIFY(noConnection.ask(handshake + "Host: 127.0.0.1\r\n\r\n").startsWith("HTTP/1.1 400"));
        RawClient foreign;
        QVERIFY(foreign.connectTo(site.webPort()));
        QVERIFY(
            foreign.ask(handshake + "Host: evil.example\r\nConnection: Upgrade\r\n\r\n").startsWith("HTTP/1.1 421"));
        QCOMPARE(site.web()->socketCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestWebAbuse)
#include "tst_web_abuse.moc"
