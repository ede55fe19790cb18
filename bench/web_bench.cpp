// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// web-bench: the web remote with many pages open, against the simulated switch.
//
//  1. Confirmation shown: routes are sent one at a time from a page, each
//     after a random pause of up to one poll interval; for each, the time
//     from the moment the controller knows the route is confirmed (its
//     tracker says so) to the moment each open page has the display's new
//     source.
//  2. Stall: with every page open, --routing of them send --routes-per-page
//     routes each (one after the other's answer) while a 1 ms timer ticks on
//     the program's event loop; the largest gap between two ticks, until
//     every route has its outcome, is the longest time the window could not
//     have drawn or answered a click.
//
// The pages (WebSockets and HTTP) live on a thread of their own, so their
// clocks never wait for the program's event loop.
//
//   web-bench [--sim PATH] [--pages N] [--routing N] [--rounds N] [--poll-ms MS] [--routes-per-page N]
//
// The last line: shown_median_ms=<…> shown_max_ms=<…> max_stall_ms=<…>

#include "bench_support.h"
#include "monitor/snmp_model.h"
#include "my_app.h"
#include "switch/route_requests.h"
#include "switch/route_tracker.h"
#include "web/web_remote_server.h"
#include "web/web_sessions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QWebSocket>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>
#include <vector>

#ifndef LUMENO_SWITCH_SIM
#define LUMENO_SWITCH_SIM "lumeno-switch-sim"
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTransmitters = 4;
constexpr int kDisplays = 16;
constexpr std::array<QStringView, 4> kSources{u"One", u"Two", u"Three", u"Four"};

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The open pages, on their own thread: each a WebSocket with a session of
// its own, and one HTTP client to send routes.
class Pages : public QObject
{
public:
    struct Session
    {
        QByteArray key;
        QByteArray csrf;
    };

    Pages(quint16 port, QList<Session> sessions)
        : m_port(port)
        , m_sessions(std::move(sessions))
    { }

    // On the pages' thread.
    void open()
    {
        m_http = new QNetworkAccessManager(this);
        for (const Session &session : std::as_const(m_sessions)) {
            auto *socket = new QWebSocket(QStringLiteral("http://127.0.0.1:%1").arg(m_port), {}, this);
            const int page = int(m_sockets.size());
            connect(socket, &QWebSocket::textMessageReceived, this, [this, page](const QString &text) {
                const auto at = Clock::now();
                const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
                if (message.value(QStringLiteral("type")) == QStringLiteral("hello"))
                    ++opened;
                if (message.value(QStringLiteral("type")) != QStringLiteral("display"))
                    return;
                const QJsonObject display = message.value(QStringLiteral("display")).toObject();
                std::lock_guard lock(mutex);
                shown.push_back({page, display.value(QStringLiteral("id")).toInt(),
                                 display.value(QStringLiteral("shows")).toString(), at});
            });
            QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/events").arg(m_port)));
            request.setRawHeader("Cookie", "lumeno_session=" + session.key);
            socket->open(request);
            m_sockets.append(socket);
        }
    }

    // On the pages' thread: `count` routes from page `page`, each after the
    // answer to the one before.
    void route(int page, int display, int source, int count)
    {
        if (count == 0)
            return;
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/api/route").arg(m_port)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        request.setRawHeader("Cookie", "lumeno_session=" + m_sessions.at(page).key);
        request.setRawHeader("X-Lumeno-Token", m_sessions.at(page).csrf);
        QNetworkReply *reply
            = m_http->post(request, QStringLiteral(R"({"display":%1,"source":%2})").arg(display).arg(source).toUtf8());
        connect(reply, &QNetworkReply::finished, this, [=, this] {
            reply->deleteLater();
            if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200)
                ++answered;
            else
                ++refused;
            route(page, display % kDisplays + 1, source % int(kSources.size()) + 1, count - 1);
        });
    }

    struct Shown
    {
        int page;
        int display;
        QString shows;
        Clock::time_point at;
    };
    std::mutex mutex;
    std::vector<Shown> shown;
    std::atomic<int> opened{0};
    std::atomic<int> answered{0};
    std::atomic<int> refused{0};

private:
    quint16 m_port;
    QList<Session> m_sessions;
    QNetworkAccessManager *m_http = nullptr;
    QList<QWebSocket *> m_sockets;
};

// Runs the event loop until `done` holds or the time is up.
template<typename Done>
bool waitFor(Done done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    return done();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Web remote: confirmation shown on every page, event-loop stall."));
    parser.addHelpOption();
    const QCommandLineOption simOption(QStringLiteral("sim"), QStringLiteral("The lumeno-switch-sim program."),
                                       QStringLiteral("PATH"), QStringLiteral(LUMENO_SWITCH_SIM));
    const QCommandLineOption pagesOption(QStringLiteral("pages"), QStringLiteral("Pages open."), QStringLiteral("N"),
                                         QStringLiteral("50"));
    const QCommandLineOption routingOption(QStringLiteral("routing"), QStringLiteral("Pages that route at once."),
                                           QStringLiteral("N"), QStringLiteral("10"));
    const QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("Routes timed one at a time."),
                                          QStringLiteral("N"), QStringLiteral("10"));
    const QCommandLineOption pollOption(QStringLiteral("poll-ms"), QStringLiteral("Poll interval."),
                                        QStringLiteral("MS"), QStringLiteral("5000"));
    const QCommandLineOption perPageOption(QStringLiteral("routes-per-page"),
                                           QStringLiteral("Routes each routing page sends."), QStringLiteral("N"),
                                           QStringLiteral("2"));
    parser.addOptions({simOption, pagesOption, routingOption, roundsOption, pollOption, perPageOption});
    parser.process(application);
    const int pageCount = parser.value(pagesOption).toInt();
    const int routing = parser.value(routingOption).toInt();
    const int rounds = parser.value(roundsOption).toInt();
    const int pollMs = parser.value(pollOption).toInt();
    const int perPage = parser.value(perPageOption).toInt();
    if (pageCount < 1 || pageCount > WebRemoteServer::kMaxSockets || routing < 1 || routing > pageCount || rounds < 1
        || pollMs < 50 || perPage < 1) {
        std::fprintf(stderr,
                     "usage: web-bench [--sim PATH] [--pages 1-64] [--routing N] [--rounds N] "
                     "[--poll-ms MS] [--routes-per-page N]\n");
        return 2;
    }

    const QString modelText = QStringLiteral("CBS350-24P-4G");
    bench::Sim sim;
    if (!sim.start(parser.value(simOption), bench::layout(modelText, kTransmitters, kDisplays))) {
        std::fprintf(stderr, "web-bench: the simulated switch did not start\n");
        return 1;
    }
    bench::AppSite site;
    MyApp &app = site.app;
    QStringList sourceNames;
    for (const QStringView name : kSources)
        sourceNames.append(name.toString());
    if (!site.write(sim, modelText, kTransmitters, kDisplays, sourceNames, std::chrono::milliseconds(pollMs))) {
        std::fprintf(stderr, "web-bench: cannot write the temporary settings\n");
        return 1;
    }
    // A controller that has run a while: the first poll has filled the
    // port lists. Before it, a read-back confirms a route without a list to
    // show it in, and the page shows the source only when that poll ends.
    bool polled = false;
    QObject::connect(app.snmpModel(), &SnmpModel::pollFinished, [&polled](bool complete) { polled |= complete; });
    app.snmpModel()->startPoll();
    if (!waitFor([&polled] { return polled; }, 10 * pollMs + 30000)) {
        std::fprintf(stderr, "web-bench: the first poll did not end\n");
        return 1;
    }
    QString error;
    if (!app.webRemote()->listen(QHostAddress::LocalHost, 0, &error)) {
        std::fprintf(stderr, "web-bench: %s\n", qPrintable(error));
        return 1;
    }

    // When the controller knows each route is confirmed.
    std::map<int, Clock::time_point> confirmedAt;
    QObject::connect(app.routeRequests()->tracker(), &RouteTracker::routeChanged, [&](const RouteInfo &route) {
        if (route.state == RouteState::Confirmed)
            confirmedAt.emplace(route.number, Clock::now());
    });

    QList<Pages::Session> sessions;
    for (int i = 0; i < pageCount; ++i) {
        const WebSessions::Opened opened = app.webRemote()->sessions()->open();
        sessions.append({opened.key, opened.csrf});
    }
    QThread thread;
    Pages pages(app.webRemote()->serverPort(), sessions);
    pages.moveToThread(&thread);
    thread.start();
    QMetaObject::invokeMethod(&pages, [&pages] { pages.open(); });
    if (!waitFor([&] { return pages.opened == pageCount; }, 60000)) {
        std::fprintf(stderr, "web-bench: only %d of %d pages opened\n", pages.opened.load(), pageCount);
        return 1;
    }

    // 1. Confirmation shown on every page.
    std::mt19937 random(21);
    std::vector<double> shownMs;
    int failures = 0;
    for (int round = 1; round <= rounds; ++round) {
        // The controller goes on meanwhile: the pause pumps its event loop.
        waitFor([] { return false; }, std::uniform_int_distribution<int>(0, pollMs)(random));
        const int display = round % kDisplays + 1;
        const int source = round % int(kSources.size()) + 1;
        const int answeredBefore = pages.answered;
        const int routesBefore = int(confirmedAt.size());
        QMetaObject::invokeMethod(&pages, [&pages, display, source] { pages.route(0, display, source, 1); });
        const bool confirmed = waitFor([&] { return int(confirmedAt.size()) > routesBefore; }, 10 * pollMs + 30000)
            && pages.answered > answeredBefore;
        const Clock::time_point known = confirmed ? std::prev(confirmedAt.end())->second : Clock::now();
        // Every page has the display showing the source, at or after the confirmation.
        std::vector<double> thisRound;
        waitFor(
            [&] {
                std::lock_guard lock(pages.mutex);
                std::vector<bool> seen(size_t(pageCount), false);
                thisRound.clear();
                for (const auto &s : pages.shown) {
                    if (s.display == display && s.shows == kSources.at(source - 1)
                        && s.at >= known - std::chrono::seconds(1) && !seen[size_t(s.page)]) {
                        seen[size_t(s.page)] = true;
                        thisRound.push_back(msBetween(known, s.at));
                    }
                }
                return int(thisRound.size()) == pageCount;
            },
            10000);
        if (!confirmed || int(thisRound.size()) < pageCount) {
            ++failures;
            std::printf("route=%d not shown on every page (confirmed=%d pages=%zu)\n", round, confirmed,
                        thisRound.size());
            continue;
        }
        std::printf("route=%d shown_median_ms=%.2f shown_max_ms=%.2f\n", round, bench::median(thisRound),
                    *std::max_element(thisRound.begin(), thisRound.end()));
        shownMs.insert(shownMs.end(), thisRound.begin(), thisRound.end());
        std::fflush(stdout);
    }

    // 2. Stall while some pages route and every page takes every message.
    const int answeredBefore = pages.answered + pages.refused;
    for (int page = 0; page < routing; ++page) {
        QMetaObject::invokeMethod(&pages, [&pages, page, perPage] {
            pages.route(page, page % kDisplays + 1, page % int(kSources.size()) + 1, perPage);
        });
    }
    QElapsedTimer busy;
    busy.start();
    const double stall = bench::largestGap(
        [&] {
            return pages.answered + pages.refused - answeredBefore == routing * perPage
                && app.routeRequests()->tracker()->unfinished().isEmpty();
        },
        10 * 60 * 1000);
    const qint64 busyMs = busy.elapsed();
    const double idle = bench::largestGap([] { return false; }, int(std::min<qint64>(busyMs, 60000)));

    // The sockets end on their own thread.
    QMetaObject::invokeMethod(
        &pages, [&pages] { qDeleteAll(pages.children()); }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();

    std::printf("pages=%d routing=%d routes=%d refused=%d busy_ms=%lld idle_max_gap_ms=%.3f\n", pageCount, routing,
                routing * perPage, pages.refused.load(), busyMs, idle);
    std::printf("shown_median_ms=%.2f shown_max_ms=%.2f max_stall_ms=%.3f failures=%d\n", bench::median(shownMs),
                shownMs.empty() ? 0.0 : *std::max_element(shownMs.begin(), shownMs.end()), stall, failures);
    return failures == 0 ? 0 : 1;
}
