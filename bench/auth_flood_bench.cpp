// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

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
// Then a PIN flood (pin-flood): a web remote with a PIN and the control
// server with a token, both hashed with --iterations, share the program.
// --addresses attackers (127.0.1.x) each POST wrong PINs to /api/login, one
// connection per try, as fast as they are answered. A second into the flood
// the bench times --unlocks sign-ins with the right PIN, each from a fresh
// address (127.0.2.x), and as many control AUTHs with the right token, one
// after another on threads of their own: what staff wait under the flood,
// trying again half a second after each "try again in a moment".
//
//   auth-flood-bench [--seconds N] [--unlocks N] [--addresses N] [--iterations N]
//
// The last lines: guesses_per_s_one=<…> guesses_per_s_15=<…> unlock_quiet_ms=<…> unlock_flood_ms=<…>
// and right_pin_ms=<…> right_token_ms=<…> (medians under the PIN flood; -1: not answered in 120 s)

#include "bench_support.h"
#include "control/control_server.h"
#include "store/installation.h"
#include "store/settings_store.h"
#include "web/web_remote_server.h"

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
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

int connectFrom(quint32 sourceAddress, quint16 port, int timeoutSeconds)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    timeval timeout{timeoutSeconds, 0};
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
        return -1;
    }
    return fd;
}

// One PIN try on a connection of its own: the answer's status, 0 when none came.
int tryPin(quint32 sourceAddress, quint16 port, const std::string &pin, int timeoutSeconds)
{
    const int fd = connectFrom(sourceAddress, port, timeoutSeconds);
    if (fd < 0)
        return 0;
    const std::string body = "{\"pin\":\"" + pin + "\"}";
    const std::string request = "POST /api/login HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port)
        + "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size())
        + "\r\n\r\n" + body;
    int status = 0;
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
        std::string answer;
        char chunk[2048];
        while (answer.find("\r\n") == std::string::npos) {
            const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got <= 0)
                break;
            answer.append(chunk, size_t(got));
        }
        if (answer.rfind("HTTP/1.1 ", 0) == 0 && answer.size() >= 12)
            status = std::atoi(answer.substr(9, 3).c_str());
    }
    ::close(fd);
    return status;
}

// One AUTH on a connection of its own: the first line of the answer.
std::string tryToken(quint16 port, const std::string &token, int timeoutSeconds)
{
    const int fd = connectFrom(INADDR_LOOPBACK, port, timeoutSeconds);
    if (fd < 0)
        return {};
    const std::string line = "AUTH " + token + "\r\n";
    std::string answer;
    if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == ssize_t(line.size())) {
        char chunk[1024];
        while (answer.find("\r\n") == std::string::npos) {
            const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got <= 0)
                break;
            answer.append(chunk, size_t(got));
        }
    }
    ::close(fd);
    return answer.substr(0, answer.find("\r\n"));
}

double msSince(const std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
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
    const QCommandLineOption addressesOption(QStringLiteral("addresses"),
                                             QStringLiteral("Addresses guessing PINs (1 to 250)."), QStringLiteral("N"),
                                             QStringLiteral("49"));
    const QCommandLineOption iterationsOption(QStringLiteral("iterations"),
                                              QStringLiteral("Hash iterations of the PIN and token (the program's: "
                                                             "100000)."),
                                              QStringLiteral("N"), QString::number(Installation::kDefaultIterations));
    parser.addOptions({secondsOption, unlocksOption, addressesOption, iterationsOption});
    parser.process(app);
    const int seconds = parser.value(secondsOption).toInt();
    const int unlocks = parser.value(unlocksOption).toInt();
    const int addresses = parser.value(addressesOption).toInt();
    const int iterations = parser.value(iterationsOption).toInt();
    if (seconds < 1 || unlocks < 1 || addresses < 1 || addresses > 250 || iterations < 1) {
        std::fprintf(stderr, "usage: auth-flood-bench [--seconds N] [--unlocks N] [--addresses N] [--iterations N]\n");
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
    std::fflush(stdout);

    // The PIN flood: a web remote and a control server in one program.
    const QString pin = QString::number(100000 + QRandomGenerator::global()->bounded(900000));
    const QString token = randomText(24);
    if (!installation.setWebPin(pin, iterations) || !installation.setControlToken(token, iterations)) {
        std::fprintf(stderr, "auth-flood-bench: cannot set the PIN and the token\n");
        return 1;
    }
    WebRemoteServer web(&store, &installation, nullptr, nullptr, QString());
    ControlServer control(&store, &installation, nullptr, nullptr);
    QString error;
    if (!web.listen(QHostAddress::LocalHost, 0, &error) || !control.listen(QHostAddress::LocalHost, 0, &error)) {
        std::fprintf(stderr, "auth-flood-bench: %s\n", qPrintable(error));
        return 1;
    }
    const quint16 webPort = web.serverPort();
    const quint16 controlPort = control.serverPort();
    constexpr int kAnswerSeconds = 120;
    std::atomic<bool> stop = false;
    std::atomic<long> checkedPins = 0, refusedPins = 0, unanswered = 0;
    std::vector<std::thread> threads;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < addresses; ++i) {
        threads.emplace_back([&, i] {
            const quint32 source = (127u << 24) + (1u << 8) + 1 + quint32(i);
            for (long guess = 0; !stop; ++guess) {
                const int status = tryPin(source, webPort, std::to_string(100000 + (i * 7919 + guess) % 900000), 30);
                if (status == 401)
                    ++checkedPins;
                else if (status == 429) {
                    ++refusedPins;
                    // The attackers share the program's two cores here: spinning on
                    // refusals would measure their own use of them.
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                } else
                    ++unanswered;
            }
        });
    }
    std::vector<double> rightPin, rightToken;
    std::atomic<int> measuring = 2;
    std::atomic<long> pinRetries = 0, tokenRetries = 0; // "try again in a moment" answers
    std::atomic<bool> allRight = true;
    std::thread pinTimer([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        for (int i = 0; i < unlocks; ++i) {
            // As staff would: told to try again in a moment, they do.
            const auto start = std::chrono::steady_clock::now();
            int status = 0;
            while (
                (status = tryPin((127u << 24) + (2u << 8) + 1 + quint32(i), webPort, pin.toStdString(), kAnswerSeconds))
                    == 429
                && msSince(start) < kAnswerSeconds * 1000) {
                ++pinRetries;
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
            rightPin.push_back(status == 200 ? msSince(start) : -1);
            if (status != 200)
                allRight = false;
        }
        --measuring;
    });
    std::thread tokenTimer([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        for (int i = 0; i < unlocks; ++i) {
            const auto start = std::chrono::steady_clock::now();
            std::string answer;
            while ((answer = tryToken(controlPort, token.toStdString(), kAnswerSeconds))
                           .rfind("ERR AUTH refused: too many checks", 0)
                       == 0
                   && msSince(start) < kAnswerSeconds * 1000) {
                ++tokenRetries;
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
            rightToken.push_back(answer == "OK AUTH" ? msSince(start) : -1);
            if (answer != "OK AUTH")
                allRight = false;
        }
        --measuring;
    });
    // The servers answer on this thread: its loop turns until both timers are done.
    bench::largestGap([&] { return measuring.load() == 0 && clock.elapsed() >= seconds * 1000; },
                      seconds * 1000 + 2 * kAnswerSeconds * 1000 * unlocks);
    const double elapsed = double(clock.elapsed()) / 1000;
    stop = true;
    std::atomic<int> joined = 0;
    std::thread joiner([&] {
        pinTimer.join();
        tokenTimer.join();
        for (std::thread &thread : threads)
            thread.join();
        joined = 1;
    });
    bench::largestGap([&] { return joined.load() == 1; }, 2 * kAnswerSeconds * 1000);
    joiner.join();
    const auto worst = [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); };
    std::printf("scenario=pin-flood addresses=%d iterations=%d seconds=%.1f pins_checked=%ld pins_refused=%ld "
                "pins_unanswered=%ld right_pin_median_ms=%.0f right_pin_max_ms=%.0f right_token_median_ms=%.0f "
                "right_token_max_ms=%.0f pin_retries=%ld token_retries=%ld\n",
                addresses, iterations, elapsed, checkedPins.load(), refusedPins.load(), unanswered.load(),
                bench::median(rightPin), worst(rightPin), bench::median(rightToken), worst(rightToken),
                pinRetries.load(), tokenRetries.load());
    std::printf("right_pin_ms=%.0f right_token_ms=%.0f\n", bench::median(rightPin), bench::median(rightToken));
    if (!allRight) {
        std::fprintf(stderr, "auth-flood-bench: a right PIN or token was not accepted in %d s\n", kAnswerSeconds);
        return 1;
    }
    if (!allAccepted) {
        std::fprintf(stderr, "auth-flood-bench: an unlock was refused\n");
        return 1;
    }
    return 0;
}
