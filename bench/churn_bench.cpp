// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// churn-bench: how long a control client waits to be served while another
// address opens connections as fast as it likes and never authenticates.
//
// A control server (no switch needed) listens on loopback with a token
// hashed with few iterations, so the times are the admission, not the hash.
// The churner, a blocking socket loop on a thread of its own, opens a
// connection from 127.0.0.1 every --churn-ms and holds each one open until
// the server closes it, never sending a byte. After --warm-up ms, --clients
// legitimate clients from 127.0.0.2 come one after another: each connects,
// waits --auth-delay-ms, sends AUTH with the right token and waits for the
// answer. A client is *served* on "OK AUTH"; it is *turned away* on any
// other answer or a close, and tries again (at most --tries times). The
// time counted is from its first connect to its "OK AUTH".
//
//   churn-bench [--clients N] [--churn-ms MS] [--auth-delay-ms MS] [--warm-up MS] [--tries N]
//
// The last line: served=<n>/<clients> first_try=<n> median_ms=<…> max_ms=<…> churned=<connections>

#include "bench_support.h"
#include "control/control_server.h"
#include "store/installation.h"
#include "store/settings_store.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A blocking connection from `source` to the server; -1 when refused.
int connectFrom(quint32 source, quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    const timeval timeout{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(source);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0
        || ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The first line the server sends, empty when it closes or the time is up.
std::string firstLine(int fd)
{
    std::string buffer;
    char chunk[256];
    while (buffer.find("\r\n") == std::string::npos) {
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0)
            return {};
        buffer.append(chunk, size_t(got));
    }
    return buffer.substr(0, buffer.find("\r\n"));
}

// Opens a connection every `everyMs` and keeps it until the server closes it.
void churn(quint16 port, int everyMs, const std::atomic<bool> &stop, std::atomic<long> &opened)
{
    std::vector<int> held;
    auto next = Clock::now();
    while (!stop) {
        // Closed by the server: a zero-length read (nothing is ever sent to us but the reason).
        for (auto it = held.begin(); it != held.end();) {
            pollfd p{*it, POLLIN, 0};
            char scratch[256];
            if (::poll(&p, 1, 0) > 0 && ::recv(*it, scratch, sizeof scratch, MSG_DONTWAIT) == 0) {
                ::close(*it);
                it = held.erase(it);
            } else {
                ++it;
            }
        }
        if (const int fd = connectFrom(0x7f000001, port); fd >= 0) {
            held.push_back(fd);
            ++opened;
        }
        next += std::chrono::milliseconds(everyMs);
        std::this_thread::sleep_until(next);
    }
    for (int fd : held)
        ::close(fd);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Control clients served while another address churns."));
    parser.addHelpOption();
    const QCommandLineOption clientsOption(QStringLiteral("clients"), QStringLiteral("Legitimate clients."),
                                           QStringLiteral("N"), QStringLiteral("9"));
    const QCommandLineOption churnOption(QStringLiteral("churn-ms"), QStringLiteral("A churned connection every MS."),
                                         QStringLiteral("MS"), QStringLiteral("50"));
    const QCommandLineOption delayOption(QStringLiteral("auth-delay-ms"),
                                         QStringLiteral("Pause between a client's connect and its AUTH."),
                                         QStringLiteral("MS"), QStringLiteral("50"));
    const QCommandLineOption warmOption(QStringLiteral("warm-up"), QStringLiteral("Churn alone this long first."),
                                        QStringLiteral("MS"), QStringLiteral("3000"));
    const QCommandLineOption triesOption(QStringLiteral("tries"), QStringLiteral("Connects per client at most."),
                                         QStringLiteral("N"), QStringLiteral("20"));
    parser.addOptions({clientsOption, churnOption, delayOption, warmOption, triesOption});
    parser.process(app);
    const int clients = parser.value(clientsOption).toInt();
    const int churnMs = parser.value(churnOption).toInt();
    const int delayMs = parser.value(delayOption).toInt();
    const int warmMs = parser.value(warmOption).toInt();
    const int tries = parser.value(triesOption).toInt();
    if (clients < 1 || churnMs < 1 || delayMs < 0 || warmMs < 0 || tries < 1) {
        std::fprintf(stderr,
                     "usage: churn-bench [--clients N] [--churn-ms MS] [--auth-delay-ms MS] "
                     "[--warm-up MS] [--tries N]\n");
        return 2;
    }

    const std::string token = "churn-bench-token-0123";
    QTemporaryDir dir;
    SettingsStore store(dir.filePath(QStringLiteral("settings.json")));
    Installation installation(dir.filePath(QStringLiteral("installation.json")));
    if (!dir.isValid() || !installation.load() || !installation.setControlToken(QString::fromStdString(token), 16)) {
        std::fprintf(stderr, "churn-bench: cannot set up a temporary installation\n");
        return 1;
    }
    ControlServer server(&store, &installation, nullptr, nullptr);
    QString error;
    if (!server.listen(QHostAddress::LocalHost, 0, &error)) {
        std::fprintf(stderr, "churn-bench: %s\n", qPrintable(error));
        return 1;
    }
    const quint16 port = server.serverPort();

    std::atomic<bool> stop = false;
    std::atomic<long> churned = 0;
    std::atomic<bool> done = false;
    std::vector<double> servedMs;
    int firstTry = 0;
    std::thread churner(churn, port, churnMs, std::cref(stop), std::ref(churned));
    std::thread legitimate([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(warmMs));
        for (int c = 0; c < clients; ++c) {
            const auto start = Clock::now();
            for (int attempt = 1; attempt <= tries; ++attempt) {
                const int fd = connectFrom(0x7f000002, port);
                if (fd < 0)
                    continue;
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                const std::string line = "AUTH " + token + "\r\n";
                (void)::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
                const std::string reply = firstLine(fd);
                ::close(fd);
                if (reply == "OK AUTH") {
                    servedMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                    firstTry += attempt == 1 ? 1 : 0;
                    break;
                }
            }
        }
        done = true;
    });

    // The server runs on this thread's event loop until the clients are done.
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < warmMs + clients * tries * 15000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    stop = true;
    legitimate.join();
    churner.join();

    std::printf("served=%d/%d first_try=%d median_ms=%.0f max_ms=%.0f churned=%ld\n", int(servedMs.size()), clients,
                firstTry, bench::median(servedMs),
                servedMs.empty() ? 0.0 : *std::max_element(servedMs.begin(), servedMs.end()), churned.load());
    return servedMs.size() == size_t(clients) ? 0 : 1;
}
