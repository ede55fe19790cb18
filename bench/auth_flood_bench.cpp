// auth-flood-bench: what a token guesser gets from the control server, and
// what its flood does to the admin gate.
//
// A control server (no switch needed) listens on loopback with a token and
// an admin password hashed at the real iteration count. Attackers are plain
// blocking sockets on threads of their own; each sends AUTH with a new wrong
// guess as soon as the last one is answered, and connects again whenever the
// server closes. A guess counts as checked when the answer is
// "ERR AUTH refused: wrong token…" (the hash was computed), as throttled when
// it is "ERR AUTH refused: too many attempts…" (no hash). Scenarios:
//
//   one-connection   1 attacker from 127.0.0.1
//   15-connections   15 attackers from 127.0.0.1
//   15-addresses     15 attackers, each from its own 127.0.0.x (x = 2…16)
//
// Each scenario starts a fresh server (nothing carried over) and runs for
// --seconds. During it, the bench times --unlocks admin unlocks (the check
// the gate's Submit awaits, right password) one after another; before the
// scenarios it times as many on a quiet program.
//
//   auth-flood-bench [--seconds N] [--unlocks N]
//
// The last line: guesses_per_s_one=<…> guesses_per_s_15=<…> unlock_quiet_ms=<…> unlock_flood_ms=<…>

#include "bench_support.h"
#include "control/control_server.h"
#include "store/installation.h"
#include "store/settings_store.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

QString randomText(int length)
{
    QString text;
    for (int i = 0; i < length; ++i)
        text.append(QChar(u'a' + QRandomGenerator::global()->bounded(26)));
    return text;
}

struct Tally
{
    std::atomic<long> checked{0}; // answered after a hash
    std::atomic<long> throttled{0}; // answered without one
    std::atomic<long> connections{0};
    std::atomic<long> refusedConnections{0}; // "ERR too many clients"
    std::atomic<long> other{0};
};

// One attacker: guesses until told to stop, reconnecting whenever closed.
void attack(quint32 sourceAddress, quint16 port, int id, const std::atomic<bool> &stop, Tally &tally)
{
    long guess = 0;
    while (!stop) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return;
        timeval timeout{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        source.sin_addr.s_addr = htonl(sourceAddress);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&source), sizeof source) != 0
            || ::connect(fd, reinterpret_cast<sockaddr *>(&server), sizeof server) != 0) {
            ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        ++tally.connections;
        std::string buffer;
        bool open = true;
        while (open && !stop) {
            const std::string line = "AUTH guess-" + std::to_string(id) + "-" + std::to_string(++guess) + "\r\n";
            if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) != ssize_t(line.size()))
                break;
            // Lines up to the next final one.
            for (;;) {
                const auto end = buffer.find("\r\n");
                if (end == std::string::npos) {
                    char chunk[1024];
                    const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
                    if (got <= 0) {
                        open = false;
                        break;
                    }
                    buffer.append(chunk, size_t(got));
                    continue;
                }
                const std::string reply = buffer.substr(0, end);
                buffer.erase(0, end + 2);
                if (reply.rfind("ERR AUTH refused: wrong token", 0) == 0) {
                    ++tally.checked;
                } else if (reply.rfind("ERR AUTH refused: too many attempts", 0) == 0) {
                    ++tally.throttled;
                } else if (reply.rfind("ERR too many clients", 0) == 0) {
                    ++tally.refusedConnections;
                    open = false;
                } else {
                    ++tally.other;
                }
                break;
            }
        }
        ::close(fd);
    }
}

// Times one admin unlock (right password) on this thread's event loop.
double unlockMs(const Installation &installation, const QString &password, bool *accepted)
{
    QElapsedTimer clock;
    clock.start();
    *accepted = bench::run(installation.checkAdminPasswordInBackground(password));
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Token guesses an attacker gets, and the admin unlock meanwhile."));
    parser.addHelpOption();
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("Length of each scenario."),
                                           QStringLiteral("N"), QStringLiteral("20"));
    const QCommandLineOption unlocksOption(QStringLiteral("unlocks"), QStringLiteral("Admin unlocks timed per phase."),
                                           QStringLiteral("N"), QStringLiteral("5"));
    parser.addOptions({secondsOption, unlocksOption});
    parser.process(app);
    const int seconds = parser.value(secondsOption).toInt();
    const int unlocks = parser.value(unlocksOption).toInt();
    if (seconds < 1 || unlocks < 1) {
        std::fprintf(stderr, "usage: auth-flood-bench [--seconds N] [--unlocks N]\n");
        return 2;
    }

    // Secrets of their own, never shown: the figures do not depend on them.
    const QString password = randomText(16);
    QTemporaryDir dir;
    SettingsStore store(dir.filePath(QStringLiteral("settings.json")));
    Installation installation(dir.filePath(QStringLiteral("installation.json")));
    if (!dir.isValid() || !installation.load() || !installation.setAdminPassword(password)
        || !installation.setControlToken(randomText(24))) {
        std::fprintf(stderr, "auth-flood-bench: cannot set up a temporary installation\n");
        return 1;
    }

    bool allAccepted = true;
    std::vector<double> quiet;
    for (int i = 0; i < unlocks; ++i) {
        bool accepted = false;
        quiet.push_back(unlockMs(installation, password, &accepted));
        allAccepted = allAccepted && accepted;
    }
    std::printf("quiet: unlocks=%d unlock_median_ms=%.0f unlock_max_ms=%.0f\n", unlocks, bench::median(quiet),
                *std::max_element(quiet.begin(), quiet.end()));
    std::fflush(stdout);

    struct Scenario
    {
        const char *name;
        int attackers;
        bool ownAddresses;
    };
    double perSecondOne = 0;
    double perSecondFifteen = 0;
    double floodUnlock = 0;
    for (const Scenario scenario : {Scenario{"one-connection", 1, false}, Scenario{"15-connections", 15, false},
                                    Scenario{"15-addresses", 15, true}}) {
        auto server = std::make_unique<ControlServer>(&store, &installation, nullptr, nullptr);
        QString error;
        if (!server->listen(QHostAddress::LocalHost, 0, &error)) {
            std::fprintf(stderr, "auth-flood-bench: %s\n", qPrintable(error));
            return 1;
        }
        Tally tally;
        std::atomic<bool> stop = false;
        std::vector<std::thread> attackers;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < scenario.attackers; ++i) {
            const quint32 source = scenario.ownAddresses ? INADDR_LOOPBACK + 1 + quint32(i) : INADDR_LOOPBACK;
            attackers.emplace_back(attack, source, server->serverPort(), i, std::cref(stop), std::ref(tally));
        }
        // Let the flood fill the queues before the first unlock.
        bench::largestGap([] { return false; }, 1000);
        std::vector<double> during;
        for (int i = 0; i < unlocks; ++i) {
            bool accepted = false;
            during.push_back(unlockMs(installation, password, &accepted));
            allAccepted = allAccepted && accepted;
        }
        bench::largestGap([&] { return clock.elapsed() >= seconds * 1000; }, seconds * 1000 + 1000);
        const double elapsed = double(clock.elapsed()) / 1000;
        stop = true;
        // The server answers on this thread: keep its loop turning until every attacker is back.
        std::atomic<int> joined = 0;
        std::thread joiner([&] {
            for (std::thread &attacker : attackers)
                attacker.join();
            joined = 1;
        });
        bench::largestGap([&] { return joined.load() == 1; }, 60000);
        joiner.join();
        server.reset();

        const double perSecond = double(tally.checked) / elapsed;
        if (scenario.attackers == 1)
            perSecondOne = perSecond;
        else if (!scenario.ownAddresses)
            perSecondFifteen = perSecond;
        floodUnlock = std::max(floodUnlock, bench::median(during));
        std::printf("scenario=%s attackers=%d seconds=%.1f checked=%ld checked_per_s=%.2f checked_per_min=%.1f "
                    "throttled=%ld connections=%ld refused_connections=%ld other=%ld unlock_median_ms=%.0f "
                    "unlock_max_ms=%.0f\n",
                    scenario.name, scenario.attackers, elapsed, tally.checked.load(), perSecond, perSecond * 60,
                    tally.throttled.load(), tally.connections.load(), tally.refusedConnections.load(),
                    tally.other.load(), bench::median(during), *std::max_element(during.begin(), during.end()));
        std::fflush(stdout);
    }
    std::printf("guesses_per_s_one=%.2f guesses_per_s_15=%.2f unlock_quiet_ms=%.0f unlock_flood_ms=%.0f\n",
                perSecondOne, perSecondFifteen, bench::median(quiet), floodUnlock);
    if (!allAccepted) {
        std::fprintf(stderr, "auth-flood-bench: an unlock was refused\n");
        return 1;
    }
    return 0;
}
