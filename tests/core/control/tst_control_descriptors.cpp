// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Under a low descriptor limit, a flood of idle and half-sent connections
// from one address holds only the control server's share of descriptors:
// a control client from elsewhere is served, the polls go on, and a route
// is confirmed. Its own program, since the limit it sets cannot be undone.

#include "control/control_server.h"
#include "control_site.h"
#include "guard/descriptor_budget.h"
#include "test_support.h"

#include <QScopeGuard>
#include <QTcpSocket>
#include <QTest>

#include <csignal>
#include <ctime>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString kSim = QStringLiteral(LUMENO_SWITCH_SIM);
const QByteArray kToken = "room-automation-7";
constexpr rlim_t kLimit = 256;
// More connections than the whole limit: the flood is another process's.
constexpr int kFlood = 300;

qint64 monotonicMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The flooding peer, in a child process forked before the limit is
// lowered: reads the control and web ports, opens kFlood connections from
// 127.0.0.1 to them in turn (every other one to each sends half a line or
// half a request), writes how many it holds, and holds them until its pipe
// closes. Only system calls: it is a fork of a threaded program.
[[noreturn]] void flood(int portPipe, int countPipe)
{
    quint16 ports[2] = {0, 0};
    if (::read(portPipe, ports, sizeof ports) != sizeof ports)
        ::_exit(1);
    const timeval connectTimeout{1, 0};
    const qint64 until = monotonicMs() + 30000;
    int held = 0;
    for (int i = 0; i < kFlood && monotonicMs() < until; ++i) {
        const bool web = i % 2 == 1;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(ports[web ? 1 : 0]);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            break;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &connectTimeout, sizeof connectTimeout);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0) {
            ::close(fd);
            continue;
        }
        if (i % 4 >= 2)
            (void)(web ? ::send(fd, "GET / HT", 8, MSG_NOSIGNAL) : ::send(fd, "STA", 3, MSG_NOSIGNAL));
        ++held;
    }
    (void)::write(countPipe, &held, sizeof held);
    char scratch = 0;
    while (::read(portPipe, &scratch, 1) > 0) { }
    ::_exit(0);
}

} // namespace

class TestControlDescriptors : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pollsRoutesAndClientsOutliveAFlood()
    {
        rlimit limits{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limits), 0);
        if (limits.rlim_max != RLIM_INFINITY && limits.rlim_max < kLimit)
            QSKIP("the hard descriptor limit is already below the one tried here");

        int toChild[2];
        int fromChild[2];
        QCOMPARE(::pipe2(toChild, O_CLOEXEC), 0);
        QCOMPARE(::pipe2(fromChild, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::close(toChild[1]);
            ::close(fromChild[0]);
            flood(toChild[0], fromChild[1]);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        ::fcntl(fromChild[0], F_SETFL, O_NONBLOCK);
        const auto endChild = qScopeGuard([&] {
            ::close(toChild[1]); // the child lets go of its connections and ends
            ::close(fromChild[0]);
            if (!QTest::qWaitFor([&] { return ::waitpid(child, nullptr, WNOHANG) == child; }, 10000)) {
                ::kill(child, SIGKILL);
                ::waitpid(child, nullptr, 0);
            }
        });

        // The controller itself, as low as the program would find it.
        const rlimit low{kLimit, kLimit};
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &low), 0);
        ControlSite site(kSim);
        QVERIFY2(site.start(QString::fromLatin1(kToken)), qPrintable(site.problem));
        QCOMPARE(site.app->descriptorPlan().limit, (long long)kLimit);
        QVERIFY2(site.startWeb(u"246813"_s), qPrintable(site.problem));
        ControlServer &server = *site.app->controlServer();
        QVERIFY(site.waitForPoll());
        const int before = DescriptorBudget::openDescriptors();

        const quint16 ports[2] = {site.controlPort(), site.webPort()};
        QVERIFY(::write(toChild[1], ports, sizeof ports) == ssize_t(sizeof ports));
        int held = -1;
        const auto reported = [&] {
            int count = 0;
            if (held < 0 && ::read(fromChild[0], &count, sizeof count) == ssize_t(sizeof count))
                held = count;
            return held >= 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(reported(), 60000);
        QVERIFY2(held > ControlServer::kMaxClients * 4, qPrintable(QString::number(held)));

        // The flooding address holds its few places on each face; the
        // controller holds no more descriptors than the control server's
        // share and one address's web connections.
        QTRY_VERIFY(server.clientCount() <= ControlServer::kMaxIdlePerAddress);
        const int share = DescriptorBudget::kControlShare + site.app->descriptorPlan().webPerAddress;
        QTRY_VERIFY2(DescriptorBudget::openDescriptors() - before <= share,
                     qPrintable(u"%1 descriptors more"_s.arg(DescriptorBudget::openDescriptors() - before)));

        // A page for a phone elsewhere.
        QTcpSocket phone;
        QVERIFY(phone.bind(QHostAddress(u"127.0.0.2"_s), 0));
        phone.connectToHost(QHostAddress::LocalHost, site.webPort());
        QVERIFY(phone.waitForConnected(10000));
        phone.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QByteArray page;
        QTRY_VERIFY_WITH_TIMEOUT((page += phone.readAll()).contains("\r\n\r\n"), 30000);
        QVERIFY2(page.startsWith("HTTP/1.1 200"), page.left(80).constData());

        ControlClient elsewhere;
        QVERIFY(elsewhere.socket().bind(QHostAddress(u"127.0.0.2"_s), 0));
        QVERIFY(elsewhere.connectTo(site.controlPort()));
        QCOMPARE(elsewhere.command("AUTH " + kToken), QList<QByteArray>{"OK AUTH"});
        QCOMPARE(elsewhere.command("STATUS").last(), QByteArray("OK STATUS 8"));
        QVERIFY(site.waitForPoll());
        QCOMPARE(elsewhere.command("ROUTE DISPLAY 1 2"), QList<QByteArray>{"OK ROUTE 1"});
        QVERIFY(!elsewhere.waitForEvent("EVENT ROUTE 1 QUEUED", 30000).isEmpty());
        QVERIFY(!elsewhere.waitForEvent("EVENT ROUTE 1 SENT", 30000).isEmpty());
        QCOMPARE(elsewhere.waitForEvent("EVENT ROUTE 1 ", 30000), QByteArray("EVENT ROUTE 1 CONFIRMED"));
    }
};

QTEST_GUILESS_MAIN(TestControlDescriptors)
#include "tst_control_descriptors.moc"
