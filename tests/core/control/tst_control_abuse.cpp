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
#include <QTest>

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
    // client is served. One that has authenticated stays.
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
            QVERIFY(idle.back()->connectTo(site.controlPort()));
        }
        idle[0]->send("STA"); // a line begun, byte by byte
        QCOMPARE(idle[1]->command("STATUS"), lines({"ERR not authenticated: send AUTH <token> first"}));
        ControlClient early;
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

    // Clients that reconnect the moment the deadline closes them would keep
    // every place taken: when all are, a newcomer takes the place of the
    // client that has waited longest without authenticating, unless that
    // one is too young to have sent AUTH yet.
    void newcomerTakesTheOldestIdlePlace()
    {
        ControlSite site(kSim);
        QVERIFY2(site.start(QString::fromLatin1(kToken), false), qPrintable(site.problem));
        ControlServer &server = *site.app->controlServer();
        server.setAuthDeadlineForTesting(60000);
        server.setEvictableAfterForTesting(60000);

        StdioCapture err(2);
        std::vector<std::unique_ptr<ControlClient>> idle;
        for (int i = 0; i < ControlServer::kMaxClients; ++i) {
            idle.push_back(std::make_unique<ControlClient>());
            QVERIFY(idle.back()->connectTo(site.controlPort()));
        }
        QTRY_COMPARE(server.clientCount(), ControlServer::kMaxClients);
        ControlClient early; // the idle ones are too young to give way
        QVERIFY(early.connectTo(site.controlPort()));
        QVERIFY(early.waitForClosed());
        QCOMPARE(early.replies(), lines({"ERR too many clients: at most 16 at a time; closing"}));

        server.setEvictableAfterForTesting(0);
        ControlClient legitimate;
        QVERIFY(legitimate.connectTo(site.controlPort()));
        QVERIFY(idle.front()->waitForClosed());
        QCOMPARE(idle.front()->replies(), lines({"ERR not authenticated and every place is taken: closing"}));
        QCOMPARE(legitimate.command("AUTH " + kToken), lines({"OK AUTH"}));
        QCOMPARE(legitimate.command("STATUS").last(), QByteArray("OK STATUS 8"));
        for (size_t i = 1; i < idle.size(); ++i)
            QVERIFY(idle[i]->isConnected());

        // An authenticated client never gives way.
        ControlClient another;
        QVERIFY(another.connectTo(site.controlPort()));
        QVERIFY(idle[1]->waitForClosed());
        QVERIFY(legitimate.isConnected());
        // Said at once, or counted in the next second's line.
        QTRY_VERIFY_WITH_TIMEOUT(err.caught().contains("to make room"), 5000);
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
