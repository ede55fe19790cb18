// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The control server against careless and hostile clients: the ones that
// half-close, never authenticate, guess tokens, pipeline far ahead of their
// reading, or flood it with connections.

#include "control/control_server.h"
#include "control_site.h"
#include "stdio_capture.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <list>
#include <memory>
#include <vector>

#include <sys/socket.h>

using namespace Qt::StringLiterals;

namespace {

const QString kSim = QStringLiteral(LUMENO_SWITCH_SIM);
const QByteArray kToken = "room-automation-7";

QList<QByteArray> lines(std::initializer_list<const char *> texts)
{
    QList<QByteArray> list;
    for (const char *text : texts)
        list.append(QByteArray(text));
    return list;
}

qsizetype countOf(const QList<QByteArray> &replies, const QByteArray &line)
{
    return std::count(replies.cbegin(), replies.cend(), line);
}

} // namespace

class TestControlAbuse : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Scripts send their lines and half-close (`printf … | nc -q 2`): every
    // command runs and every reply arrives before the server closes. Several
    // trials, since the replies used to be lost in a race with the FIN.
    void halfClosedClientGetsItsReplies()
    {
        ControlSite site(kSim);
        QVERIFY2(site.start(), qPrintable(site.problem));
        StdioCapture out(1);
        for (int trial = 0; trial < 10; ++trial) {
            ControlClient client;
            QVERIFY(client.connectTo(site.controlPort()));
            QByteArray input = "STATUS\r\nLIST ZONES\r\n";
            if (trial == 0)
                input += "ROUTE DISPLAY 1 2\r\n";
            if (trial == 1) // more than a turn's lines, taken after the FIN
                input += QByteArray("STATUS\r\n").repeated(300);
            client.send(input);
            QCOMPARE(client.socket().bytesToWrite(), 0);
            QCOMPARE(::shutdown(int(client.socket().socketDescriptor()), SHUT_WR), 0);
            QVERIFY(client.waitForClosed());
            const QList<QByteArray> replies = client.replies();
            QCOMPARE(countOf(replies, "OK STATUS 8"), trial == 1 ? 301 : 1);
            QCOMPARE(countOf(replies, "OK LIST ZONES 3"), 1);
            QCOMPARE(countOf(replies, "OK ROUTE 1"), trial == 0 ? 1 : 0);
        }
        QVERIFY(site.sim.waitForStdout(u"port 5 -> vlan 3"_s));
        out.finish();
        QTRY_COMPARE(site.app->controlServer()->clientCount(), 0);
    }

    // The same with Debian's nc, as README shows it.
    void halfClosedNetcatGetsItsReplies()
    {
        const QString nc = QStandardPaths::findExecutable(u"nc"_s);
        if (nc.isEmpty())
            QSKIP("nc (netcat-openbsd) is not installed");
        ControlSite site(kSim);
        QVERIFY2(site.start({}, false), qPrintable(site.problem));
        for (int trial = 0; trial < 3; ++trial) {
            // The server answers on this thread: the wait turns the event loop.
            QProcess process;
            process.start(nc, {u"-q"_s, u"2"_s, u"127.0.0.1"_s, QString::number(site.controlPort())});
            QVERIFY(process.waitForStarted(10000));
            process.write("LIST SOURCES\r\nSTATUS\r\n");
            process.closeWriteChannel();
            QVERIFY(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 20000));
            const QByteArray out = process.readAllStandardOutput();
            QVERIFY2(out.contains("OK LIST SOURCES 4\r\n") && out.endsWith("OK STATUS 8\r\n"), out.constData());
        }
    }

    // With a token, 16 clients that never authenticate hold every slot only
    // until the deadline: each is told why and closed, and a legitimate
    // client is served. One that has authenticated stays. Each idle client
    // comes from an address of its own, so none gives way to another.
    void unauthenticatedClientsAreClosedAtTheDeadline()
    {
        ControlSite site(kSim);
        QVERIFY2(site.start(QString::fromLatin1(kToken), false), qPrintable(site.problem));
        ControlServer &server = *site.app->controlServer();
        QCOMPARE(server.authDeadlineMs(), 10000);
        server.setAuthDeadlineForTesting(1000);
        server.setEvictableAfterForTesting(60000); // nobody makes room here

        StdioCapture err(2);
        std::vector<std::unique_ptr<ControlClient>> idle;
        for (int i = 0; i < ControlServer::kMaxClients; ++i) {
            idle.push_back(std::make_unique<ControlClient>());
            QVERIFY(idle.back()->socket().bind(QHostAddress(u"127.0.0.%1"_s.arg(10 + i)), 0));
            QVERIFY(idle.back()->connectTo(site.controlPort()));
        }
        idle[0]->send("STA"); // a line begun, byte by byte
        QCOMPARE(idle[1]->command("STATUS"), lines({"ERR not authenticated: send AUTH <token> first"}));
        ControlClient early; // its address holds as many as any other
        QVERIFY(early.socket().bind(QHostAddress(u"127.0.0.10"_s), 0));
        QVERIFY(early.connectTo(site.controlPort()));
        QVERIFY(early.waitForClosed());
        QCOMPARE(early.replies(), lines({"ERR too many clients: at most 16 at a time; closing"}));

        for (const auto &client : idle) {
            QVERIFY(client->waitForClosed(15000));
            QCOMPARE(client->replies().last(), QByteArray("ERR not authenticated within 1 s; closing"));
        }
        QTRY_COMPARE(server.clientCount(), 0);
        ControlClient legitimate;
        QVERIFY(legitimate.connectTo(site.controlPort()));
        QCOMPARE(legitimate.command("AUTH " + kToken), lines({"OK AUTH"}));
        // A latecomer's deadline passes after the legitimate client's would have.
        ControlClient latecomer;
        QVERIFY(latecomer.connectTo(site.controlPort()));
        QVERIFY(latecomer.waitForClosed(15000));
        QVERIFY(legitimate.isConnected());
        QCOMPARE(legitimate.command("STATUS").last(), QByteArray("OK STATUS 8"));
        QTRY_VERIFY_WITH_TIMEOUT(err.caught().contains("not authenticated"), 5000);
    }

    // One address holds at most four connections without AUTH: its next
    // takes the place of its own oldest, once that one has had time to
    // send AUTH, or is refused; never another address's. When every place
    // is taken, a newcomer takes the place of the oldest idle client of the
    // address that holds the most. An authenticated client never gives way.
    void idlePlacesAreSharedBetweenAddresses()
    {
        ControlSite site(kSim);
        QVERIFY2(site.start(QString::fromLatin1(kToken), false), qPrintable(site.problem));
        ControlServer &server = *site.app->controlServer();
        server.setAuthDeadlineForTesting(60000);
        server.setEvictableAfterForTesting(60000);
        const auto from = [&](int address) {
            auto client = std::make_unique<ControlClient>();
            if (!client->socket().bind(QHostAddress(u"127.0.0.%1"_s.arg(address)), 0)
                || !client->connectTo(site.controlPort()))
                return std::unique_ptr<ControlClient>();
            return client;
        };
        const auto connectedOnly
            = [](const std::vector<std::unique_ptr<ControlClient>> &clients, std::initializer_list<size_t> closed) {
                  for (size_t i = 0; i < clients.size(); ++i) {
                      if (clients[i]->isConnected() == (std::find(closed.begin(), closed.end(), i) != closed.end()))
                          return false;
                  }
                  return true;
              };
        const QList<QByteArray> madeRoom = lines({"ERR not authenticated and every place is taken: closing"});

        StdioCapture err(2);
        // Addresses 1 to 4 hold four idle clients each: every place.
        std::vector<std::unique_ptr<ControlClient>> idle;
        for (int i = 0; i < ControlServer::kMaxClients; ++i) {
            idle.push_back(from(1 + i / ControlServer::kMaxIdlePerAddress));
            QVERIFY(idle.back());
        }
        QTRY_COMPARE(server.clientCount(), ControlServer::kMaxClients);

        auto fifth = from(1); // its own four are too young to give way
        QVERIFY(fifth && fifth->waitForClosed());
        QCOMPARE(fifth->replies(),
                 lines({"ERR too many connections without AUTH from this address: at most 4; closing"}));

        server.setEvictableAfterForTesting(0);
        auto again = from(1); // takes its own oldest place
        QVERIFY(again && idle[0]->waitForClosed());
        QCOMPARE(idle[0]->replies(), madeRoom);
        QVERIFY(again->isConnected());

        // From a new address: every address holds four, the oldest of them gives way.
        auto legitimate = from(5);
        QVERIFY(legitimate && idle[1]->waitForClosed());
        QCOMPARE(idle[1]->replies(), madeRoom);
        QCOMPARE(legitimate->command("AUTH " + kToken), lines({"OK AUTH"}));
        QCOMPARE(legitimate->command("STATUS").last(), QByteArray("OK STATUS 8"));

        // Address 1 now holds three: address 2, holding four, gives way.
        auto another = from(6);
        QVERIFY(another && idle[4]->waitForClosed());
        QVERIFY(legitimate->isConnected());
        QVERIFY(again->isConnected());
        QVERIFY(connectedOnly(idle, {0, 1, 4}));
        // Said at once, or counted in the next second's line.
        QTRY_VERIFY_WITH_TIMEOUT(err.caught().contains("to make room"), 5000);
        QVERIFY(err.caught().contains("refused: already 4 clients without AUTH from its address"));
    }

    // An address that opens a connection every 50 ms and never
    // authenticates keeps nobody out: nine clients from another address,
    // each sending AUTH a little after connecting, are all served and stay,
    // and the churning address never holds more than its four places.
    void churningAddressKeepsNobodyOut()
    {
        ControlSite site(kSim);
        QVERIFY2(site.start(QString::fromLatin1(kToken), false), qPrintable(site.problem));
        ControlServer &server = *site.app->controlServer();
        constexpr int kMostChurned = 600; // the attack's bound: 30 s at its pace
        int opened = 0;
        int mostHeld = 0;
        std::list<std::unique_ptr<QTcpSocket>> churn;
        QTimer attack;
        connect(&attack, &QTimer::timeout, this, [&] {
            churn.remove_if([](const auto &s) { return s->state() == QAbstractSocket::UnconnectedState; });
            if (opened == kMostChurned)
                return;
            churn.push_back(std::make_unique<QTcpSocket>());
            churn.back()->connectToHost(QHostAddress::LocalHost, site.controlPort());
            ++opened;
        });
        std::vector<std::unique_ptr<ControlClient>> served;
        connect(&attack, &QTimer::timeout, this,
                [&] { mostHeld = std::max(mostHeld, server.clientCount() - int(served.size())); });
        attack.start(50);
        // The churning address has had its places well taken before anyone else comes.
        QTRY_VERIFY_WITH_TIMEOUT(opened >= 40, 20000);

        for (int i = 0; i < 9; ++i) {
            served.push_back(std::make_unique<ControlClient>());
            ControlClient &client = *served.back();
            QVERIFY(client.socket().bind(QHostAddress(u"127.0.0.2"_s), 0));
            QVERIFY(client.connectTo(site.controlPort()));
            // AUTH goes after the churning address has come again.
            const int before = opened;
            QTRY_VERIFY_WITH_TIMEOUT(opened > before + 1 || opened == kMostChurned, 10000);
            QCOMPARE(client.command("AUTH " + kToken), lines({"OK AUTH"}));
            QCOMPARE(client.command("STATUS").last(), QByteArray("OK STATUS 8"));
        }
        QVERIFY(opened < kMostChurned);
        attack.stop();
        for (const auto &client : served)
            QVERIFY(client->isConnected());
        QVERIFY2(mostHeld <= ControlServer::kMaxIdlePerAddress, qPrintable(QString::number(mostHeld)));
    }

    // Wrong tokens: three AUTH lines without success close the connection,
    // and one address gets five token checks a minute; the sixth try is
    // refused unchecked, even with the right token, and says how long to
    // wait. Another address is not held up. A token shorter than the rule
    // (set before it) still works, and standard error says to change it.
    void authTriesAreLimited()
    {
        ControlSite site(kSim);
        const QByteArray shortToken = "Token-1";
        QVERIFY2(site.start(QString::fromLatin1(shortToken), false), qPrintable(site.problem));
        ControlServer &server = *site.app->controlServer();
        qint64 now = 5'000'000;
        server.setAuthClockForTesting([&now] { return now; });
        QCOMPARE(server.refusedAuthPauseMs(), 1000);
        server.setRefusedAuthPauseForTesting(10);

        StdioCapture err(2);
        ControlClient first;
        QVERIFY(first.connectTo(site.controlPort()));
        QCOMPARE(first.command("AUTH guess-1"), lines({"ERR AUTH refused: wrong token"}));
        QCOMPARE(first.command("AUTH guess-2"), lines({"ERR AUTH refused: wrong token"}));
        QCOMPARE(first.command("AUTH guess-3"), lines({"ERR AUTH refused: wrong token; closing after 3 tries"}));
        QVERIFY(first.waitForClosed());

        ControlClient second;
        QVERIFY(second.connectTo(site.controlPort()));
        now += 1000;
        QCOMPARE(second.command("AUTH guess-4"), lines({"ERR AUTH refused: wrong token"}));
        QCOMPARE(second.command("AUTH guess-5"), lines({"ERR AUTH refused: wrong token"}));
        QCOMPARE(server.tokenChecksForTesting(), 5);
        now += 20'000; // 21 s after the first guess: 39 s to go
        QCOMPARE(second.command("AUTH " + shortToken), lines({"ERR AUTH refused: too many attempts, wait 39 s"}));
        QVERIFY(second.waitForClosed()); // its third try
        QCOMPARE(server.tokenChecksForTesting(), 5);

        ControlClient elsewhere;
        QVERIFY(elsewhere.socket().bind(QHostAddress(u"127.0.0.2"_s), 0));
        QVERIFY(elsewhere.connectTo(site.controlPort()));
        QCOMPARE(elsewhere.command("AUTH " + shortToken), lines({"OK AUTH"}));

        ControlClient third;
        QVERIFY(third.connectTo(site.controlPort()));
        now += 38'999;
        QCOMPARE(third.command("AUTH " + shortToken), lines({"ERR AUTH refused: too many attempts, wait 1 s"}));
        now += 1; // the first guess is a minute old
        QCOMPARE(third.command("AUTH " + shortToken), lines({"OK AUTH"}));
        QCOMPARE(third.command("STATUS").last(), QByteArray("OK STATUS 8"));
        QCOMPARE(server.tokenChecksForTesting(), 7);

        const QByteArray said = err.finish();
        QVERIFY2(said.contains("AUTH refused unchecked: too many attempts from 127.0.0.1"), said.constData());
        QCOMPARE(said.count("control token is shorter than 12 characters"), 1);
        QVERIFY(!said.contains(shortToken) && !said.contains("guess-"));
    }

    // A client that pipelines 20,000 commands and reads as fast as it can
    // gets every reply: its input waits while its replies do, and it is
    // never taken for one that does not read. Its small read buffer makes
    // it take 4 KiB at a time, less than the server writes in a turn, as a
    // control processor on a slower machine would.
    void pipelinedCommandsAreAllAnswered()
    {
        ControlSite site(kSim);
        QVERIFY2(site.start({}, false), qPrintable(site.problem));
        ControlClient client;
        client.socket().setReadBufferSize(4096);
        QVERIFY(client.connectTo(site.controlPort()));
        constexpr int kCommands = 20000;
        StdioCapture err(2);
        client.send(QByteArray("STATUS\r\n").repeated(kCommands));
        // Each reply: eight displays, the switch, the final line.
        QTRY_COMPARE_WITH_TIMEOUT(client.replies().size() >= kCommands * 10 || !client.isConnected(), true, 240000);
        QVERIFY(client.isConnected());
        QCOMPARE(countOf(client.replies(), "OK STATUS 8"), kCommands);
        QVERIFY(!err.finish().contains("closed"));
    }

    // A flood of connections past the sixteenth: the first refusal is said
    // as it happens, the rest are counted once a second, not one line each.
    void refusalsAreLoggedOnceASecond()
    {
        ControlSite site(kSim);
        QVERIFY2(site.start({}, false), qPrintable(site.problem));
        std::vector<std::unique_ptr<ControlClient>> members;
        for (int i = 0; i < ControlServer::kMaxClients; ++i) {
            members.push_back(std::make_unique<ControlClient>());
            QVERIFY(members.back()->connectTo(site.controlPort()));
        }
        QTRY_COMPARE(site.app->controlServer()->clientCount(), ControlServer::kMaxClients);

        constexpr int kFlood = 30;
        StdioCapture err(2);
        QElapsedTimer clock;
        clock.start();
        std::vector<std::unique_ptr<ControlClient>> flood;
        for (int i = 0; i < kFlood; ++i) {
            flood.push_back(std::make_unique<ControlClient>());
            QVERIFY(flood.back()->connectTo(site.controlPort()));
        }
        for (const auto &client : flood)
            QVERIFY(client->waitForClosed());
        const QRegularExpression summary(u"in the last second (\\d+) connections refused"_s);
        const auto counted = [&] {
            int sum = 0;
            for (auto it = summary.globalMatch(QString::fromUtf8(err.caught())); it.hasNext();)
                sum += it.next().captured(1).toInt();
            return sum;
        };
        QTRY_COMPARE_WITH_TIMEOUT(counted(), kFlood - 1, 10000);
        const qint64 seconds = clock.elapsed() / 1000;
        const QByteArray said = err.finish();
        QCOMPARE(said.count("refused: already 16 clients"), 1);
        QVERIFY2(said.count('\n') <= 2 + seconds, said.constData());
    }
};

QTEST_GUILESS_MAIN(TestControlAbuse)
#include "tst_control_abuse.moc"
