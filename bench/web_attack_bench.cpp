// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// web-attack-bench: the web remote under clients that try to hold it, and
// a legitimate page loaded meanwhile.
//
//  never-read: --clients connections (default 60) ask for /app.js every
//              10 ms, pipelined, and never read an answer;
//  idle:       --clients connections (default 300) open and send nothing
//              but half a request line, then hold.
//
// Meanwhile a page (GET /, a fresh connection from 127.0.0.2) is loaded
// every 200 ms. The attackers and the page live on a thread of their own.
// Reported: the growth of this process's resident memory (its peak over
// the run), the descriptors open in this process (attackers' and server's
// ends together: at the peak and at the end, over the count before), and the
// page's answer times.
//
//   web-attack-bench [--sim PATH] [--attack never-read|idle] [--clients N] [--seconds S]
//
// The last line: attack=<…> rss_growth_mb=<…> fds_peak=<…> fds_end=<…> page_median_ms=<…> page_max_ms=<…>
// page_failures=<…>

#include "bench_support.h"
#include "web/web_remote_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

#ifndef LUMENO_SWITCH_SIM
#define LUMENO_SWITCH_SIM "lumeno-switch-sim"
#endif

using namespace Qt::StringLiterals;

namespace {

constexpr char kAsk[] = "GET /app.js HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

struct Result
{
    std::vector<double> pageMs;
    int pageFailures = 0;
};

// Runs on the attack thread: the attack for `seconds`, a page every 200 ms.
Result attack(quint16 port, const QString &mode, int clients, int seconds)
{
    Result result;
    std::vector<std::unique_ptr<QTcpSocket>> attackers;
    for (int i = 0; i < clients; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->setReadBufferSize(1024);
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
        socket->connectToHost(QHostAddress::LocalHost, port);
        if (!socket->waitForConnected(2000))
            continue;
        if (mode == u"idle")
            socket->write("GET / HT");
        attackers.push_back(std::move(socket));
    }
    QElapsedTimer clock;
    clock.start();
    qint64 nextPage = 0;
    while (clock.elapsed() < seconds * 1000) {
        if (mode == u"never-read") {
            for (auto &socket : attackers) {
                if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 4096)
                    socket->write(QByteArray(kAsk).repeated(20));
            }
        }
        if (clock.elapsed() >= nextPage) {
            nextPage = clock.elapsed() + 200;
            QTcpSocket page;
            page.bind(QHostAddress(QStringLiteral("127.0.0.2")));
            QElapsedTimer answer;
            answer.start();
            page.connectToHost(QHostAddress::LocalHost, port);
            QByteArray got;
            if (page.waitForConnected(5000)) {
                page.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
                while (!got.contains("</html>") && answer.elapsed() < 5000 && page.waitForReadyRead(5000))
                    got += page.readAll();
            }
            if (got.startsWith("HTTP/1.1 200") && got.contains("</html>"))
                result.pageMs.push_back(double(answer.nsecsElapsed()) / 1e6);
            else
                ++result.pageFailures;
        }
        QThread::msleep(10); // the attackers' pace
        QCoreApplication::processEvents();
    }
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication qapp(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption simOption(u"sim"_s, u"lumeno-switch-sim"_s, u"path"_s, QStringLiteral(LUMENO_SWITCH_SIM));
    const QCommandLineOption attackOption(u"attack"_s, u"never-read or idle"_s, u"kind"_s, u"never-read"_s);
    const QCommandLineOption clientsOption(u"clients"_s, u"attacking connections"_s, u"n"_s);
    const QCommandLineOption secondsOption(u"seconds"_s, u"length of the attack"_s, u"s"_s, u"10"_s);
    parser.addOptions({simOption, attackOption, clientsOption, secondsOption});
    parser.addHelpOption();
    parser.process(qapp);
    const QString mode = parser.value(attackOption);
    const int clients = parser.isSet(clientsOption) ? parser.value(clientsOption).toInt() : mode == u"idle" ? 300 : 60;
    const int seconds = parser.value(secondsOption).toInt();

    bench::Sim sim;
    if (!sim.start(parser.value(simOption), bench::layout(u"CBS350-24P-4G"_s, 2, 4))) {
        std::fprintf(stderr, "the simulated switch did not start\n");
        return 1;
    }
    bench::AppSite site;
    if (!site.write(sim, u"CBS350-24P-4G"_s, 2, 4, {u"One"_s, u"Two"_s}, std::chrono::seconds(5))) {
        std::fprintf(stderr, "the profile could not be written\n");
        return 1;
    }
    QString error;
    site.app.installation()->setWebPin(u"2468"_s, 16);
    if (!site.app.webRemote()->listen(QHostAddress::LocalHost, 0, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const quint16 port = site.app.webRemote()->serverPort();
    const qint64 before = bench::residentKb();
    qint64 peak = before;
    const qsizetype fdsBefore = bench::openFds();
    qsizetype fdsPeak = fdsBefore, fdsEnd = fdsBefore;

    Result result;
    std::atomic<bool> done = false;
    QThread *thread = QThread::create([&] {
        result = attack(port, mode, clients, seconds);
        done = true;
    });
    thread->start();
    QElapsedTimer sample;
    sample.start();
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (sample.elapsed() >= 100) {
            sample.restart();
            peak = std::max(peak, bench::residentKb());
            fdsEnd = bench::openFds();
            fdsPeak = std::max(fdsPeak, fdsEnd);
        }
    }
    thread->wait();
    delete thread;
    peak = std::max(peak, bench::residentKb());

    const double maxMs = result.pageMs.empty() ? 0 : *std::max_element(result.pageMs.cbegin(), result.pageMs.cend());
    std::printf("attack=%s clients=%d rss_growth_mb=%.1f fds_peak=+%lld fds_end=+%lld page_median_ms=%.2f "
                "page_max_ms=%.2f page_failures=%d\n",
                qPrintable(mode), clients, double(peak - before) / 1024.0, qlonglong(fdsPeak - fdsBefore),
                qlonglong(fdsEnd - fdsBefore), bench::median(result.pageMs), maxMs, result.pageFailures);
    return 0;
}
