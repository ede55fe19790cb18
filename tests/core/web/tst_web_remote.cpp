// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The web remote against the real server inside a whole controller on the
// simulated switch, with real HTTP and WebSocket clients.

#include "control_site.h"
#include "monitor/snmp_model.h"
#include "stdio_capture.h"
#include "store/installation.h"
#include "store/settings_store.h"
#include "switch/route_log.h"
#include "switch/route_requests.h"
#include "switch/route_tracker.h"
#include "test_support.h"
#include "web/web_remote_server.h"
#include "web/web_state.h"
#include "web_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kSim = QStringLiteral(LUMENO_SWITCH_SIM);
const QByteArray kPin = "2468";

// A controller with a web PIN (hashed with few iterations, to keep the
// tests quick) and its web remote on loopback.
struct WebSite : ControlSite
{
    WebSite()
        : ControlSite(kSim)
    { }
    bool startWeb(bool withPin = true, bool withSwitch = true)
    {
        if (!start({}, withSwitch))
            return false;
        if (withPin && !app->installation()->setWebPin(QString::fromLatin1(kPin), 16)) {
            problem = u"the PIN could not be set"_s;
            return false;
        }
        return app->webRemote()->listen(QHostAddress::LocalHost, 0, &problem);
    }
    quint16 webPort() const { return app->webRemote()->serverPort(); }
    // Routes still on their way end first: a session cut off would leave
    // its coroutine behind.
    ~WebSite()
    {
        if (app)
            (void)QTest::qWaitFor([this] { return app->routeRequests()->pendingCount() == 0; }, 30000);
    }
};

// A PIN try from a loopback address of its own, on a connection of its own,
// answered while the test's event loop turns.
struct RawLogin
{
    std::unique_ptr<QTcpSocket> socket = std::make_unique<QTcpSocket>();
    QByteArray answer;

    bool send(quint16 port, const QHostAddress &from, const QByteArray &pin)
    {
        QObject::connect(socket.get(), &QTcpSocket::readyRead, socket.get(), [this] { answer += socket->readAll(); });
        if (!socket->bind(from))
            return false;
        socket->connectToHost(QHostAddress::LocalHost, port);
        const QByteArray body = R"({"pin":")" + pin + R"("})";
        socket->write("POST /api/login HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
                      + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
                      + "\r\n\r\n" + body);
        return true;
    }
    bool answered() const { return answer.contains("\r\n\r\n"); }
    int status() const { return answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : 0; }
};

QHostAddress loopback(int last)
{
    return QHostAddress(QHostAddress(QHostAddress::LocalHost).toIPv4Address() - 1 + quint32(last));
}

bool isDisplay(const QJsonObject &m, int rxID, const QString &shows)
{
    const QJsonObject display = m["display"_L1].toObject();
    return m["type"_L1] == "display"_L1 && display["id"_L1].toInt() == rxID && display["shows"_L1] == shows;
}

} // namespace

class TestWebRemote : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pinOpensASession()
    {
        WebSite site;
        QVERIFY2(site.startWeb(), qPrintable(site.problem));
        WebClient phone(site.webPort());
        QCOMPARE(phone.get("/api/session").status, 401);

        StdioCapture err(2);
        const WebReply wrong = phone.login("1357");
        QCOMPARE(wrong.status, 401);
        QCOMPARE(wrong.json["error"_L1], "Wrong PIN"_L1);
        QVERIFY(phone.sessionCookie().isEmpty());

        const WebReply right = phone.login(kPin);
        QCOMPARE(right.status, 200);
        QCOMPARE(right.setCookies.size(), 1);
        const QByteArray cookie = right.setCookies.first().toLower();
        QVERIFY2(cookie.contains("httponly") && cookie.contains("samesite=strict") && cookie.contains("path=/"),
                 cookie.constData());
        QCOMPARE(phone.get("/api/session").json["csrf"_L1].toString().toLatin1(), phone.token);
        QCOMPARE(phone.get("/api/state").json["type"_L1], "hello"_L1);

        // Another device needs the PIN of its own; the PIN never reaches a log.
        QCOMPARE(WebClient(site.webPort()).get("/api/state").status, 401);
        const QByteArray errors = err.finish();
        QVERIFY2(errors.contains("wrong PIN from 127.0.0.1"), errors.constData());
        QVERIFY(!errors.contains("1357") && !errors.contains(kPin));

        // Signing out ends the session and its sockets.
        EventSocket events;
        QVERIFY(events.open(phone));
        QCOMPARE(phone.post("/api/logout", {}).status, 200);
        QVERIFY(events.waitForClosed());
        QCOMPARE(events.socket->closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
        QCOMPARE(phone.get("/api/state").status, 401);
    }

    // Five tries a minute from one address, then a clear wait, even for the
    // right PIN; a minute later it is let through again.
    void wrongPinsAreSlowedDown()
    {
        WebSite site;
        QVERIFY2(site.startWeb(), qPrintable(site.problem));
        qint64 now = 0;
        site.app->webRemote()->setPinClockForTesting([&now] { return now; });
        WebClient guesser(site.webPort());
        for (const QByteArray pin : {"0000", "1111", "x", "22222", "333333"})
            QCOMPARE(guesser.login(pin).status, 401);
        now += 20'000;
        const WebReply refused = guesser.login(kPin);
        QCOMPARE(refused.status, 429);
        QCOMPARE(refused.json["error"_L1], "Too many wrong PINs from this device. Wait 40 s, then try again."_L1);
        QCOMPARE(refused.json["wait"_L1].toInt(), 40);
        // Another browser on the same address is the same device.
        QCOMPARE(WebClient(site.webPort()).login(kPin).status, 429);
        now += 40'000;
        QCOMPARE(guesser.login(kPin).status, 200);
    }

    // 30 addresses flood wrong PINs, as after a first round of guesses (so
    // each is a suspect), with checks slow enough to pile up. The right PIN
    // from a fresh address runs after the check under way, not after the
    // flood; a control AUTH meanwhile is not held up by PIN checks at all;
    // and no more than the queue's bound ever wait.
    void aPinFloodDoesNotDelayTheRightPin()
    {
        ControlSite site(kSim);
        const QString token = u"a-control-token-of-some-length"_s;
        QVERIFY2(site.start(token, false), qPrintable(site.problem));
        Installation *installation = site.app->installation();
        QVERIFY(installation->setWebPin(QString::fromLatin1(kPin), 16));
        WebRemoteServer *web = site.app->webRemote();
        QString problem;
        QVERIFY2(web->listen(QHostAddress::LocalHost, 0, &problem), qPrintable(problem));
        const quint16 port = web->serverPort();
        constexpr int kAddresses = 30;
        const CheckQueue &queue = web->pinChecks();

        // One wrong PIN from each, quickly hashed: now every one is a suspect.
        for (int i = 0; i < kAddresses; ++i) {
            RawLogin first;
            QVERIFY(first.send(port, loopback(10 + i), "0000"));
            QVERIFY(QTest::qWaitFor([&] { return first.answered(); }, 10000));
            QCOMPARE(first.status(), 401);
        }
        // The flood, with a hash that takes a while (many iterations more).
        QVERIFY(installation->setWebPin(QString::fromLatin1(kPin), 20000));
        std::vector<std::unique_ptr<RawLogin>> flood;
        for (int round = 0; round < 4; ++round) {
            for (int i = 0; i < kAddresses; ++i) {
                flood.push_back(std::make_unique<RawLogin>());
                QVERIFY(flood.back()->send(port, loopback(10 + i), "1111" + QByteArray::number(round)));
            }
        }
        QVERIFY(QTest::qWaitFor([&] { return queue.waiting() >= 8; }, 20000));

        ControlClient control;
        QVERIFY(control.connectTo(site.controlPort()));
        QCOMPARE(control.command("AUTH " + token.toUtf8()).last(), "OK AUTH");
        QVERIFY2(queue.waiting() > 0, "the AUTH waited for the PIN flood");

        const int startedBefore = queue.startedCount();
        const int waitingBefore = queue.waiting();
        RawLogin right;
        QVERIFY(right.send(port, loopback(200), kPin));
        QVERIFY(QTest::qWaitFor([&] { return right.answered(); }, 20000));
        QCOMPARE(right.status(), 200);
        // The check under way, and those begun while the request was on its
        // way, ran first; never the flood that waited (8 or more).
        const int ranFirst = queue.startedCount() - startedBefore - 1;
        QVERIFY2(ranFirst <= 3 && ranFirst < waitingBefore,
                 qPrintable(u"%1 checks ran first of %2 waiting"_s.arg(ranFirst).arg(waitingBefore)));

        // Each waiting check is a slow hash (more under the sanitizers on a
        // busy machine): a generous bound, never a pause.
        QVERIFY(QTest::qWaitFor(
            [&] { return std::all_of(flood.begin(), flood.end(), [](const auto &f) { return f->answered(); }); },
            180000));
        QCOMPARE(queue.mostWaiting(), CheckQueue::Limits{}.maxWaiting);
        int refused = 0;
        for (const auto &f : flood) {
            QVERIFY2(f->status() == 401 || f->status() == 429, f->answer.constData());
            refused += f->status() == 429 ? 1 : 0;
        }
        QVERIFY(refused > 0);
        const auto busy = std::find_if(flood.begin(), flood.end(),
                                       [](const auto &f) { return f->answer.contains("checks are waiting"); });
        QVERIFY(busy != flood.end());
        QVERIFY((*busy)->answer.contains("Too many PIN checks are waiting; try again in a moment."));
    }

    // The right PIN opens only so many sessions from one address; another
    // address is not held back, and the window slides.
    void rightPinSignInsAreLimitedPerAddress()
    {
        WebSite site;
        QVERIFY2(site.startWeb(), qPrintable(site.problem));
        qint64 now = 0;
        site.app->webRemote()->setPinClockForTesting([&now] { return now; });
        const auto signIn = [&](int address) {
            RawLogin login;
            if (!login.send(site.webPort(), loopback(address), kPin)
                || !QTest::qWaitFor([&] { return login.answered(); }, 10000))
                return QByteArray();
            return login.answer;
        };
        for (int i = 0; i < WebRemoteServer::kLoginLimits.maxTries; ++i) {
            now += 1000;
            QVERIFY(signIn(1).startsWith("HTTP/1.1 200"));
        }
        const QByteArray refused = signIn(1);
        QVERIFY2(refused.startsWith("HTTP/1.1 429") && refused.contains("Too many sign-ins from this device. Wait"),
                 refused.constData());
        QVERIFY(signIn(2).startsWith("HTTP/1.1 200"));
        now += std::chrono::milliseconds(WebRemoteServer::kLoginLimits.window).count();
        QVERIFY(signIn(1).startsWith("HTTP/1.1 200"));
    }

    void sessionsExpireAfterTwelveHoursIdle()
    {
        WebSite site;
        QVERIFY2(site.startWeb(), qPrintable(site.problem));
        qint64 now = QDateTime::currentMSecsSinceEpoch();
        site.app->webRemote()->sessions()->setClockForTesting([&now] { return now; });
        WebClient phone(site.webPort());
        QCOMPARE(phone.login(kPin).status, 200);
        now += std::chrono::milliseconds(std::chrono::hours(11)).count();
        QCOMPARE(phone.get("/api/state").status, 200);
        now += std::chrono::milliseconds(WebSessions::kIdleLimit).count();
        QCOMPARE(phone.get("/api/state").status, 401);
        QCOMPARE(phone.post("/api/route", R"({"source":1,"all":true})").status, 401);
    }

    // Without a session only the page, its assets and the PIN check are
    // answered; nothing else is, and nothing is routed.
    void everythingElseNeedsASession()
    {
        WebSite site;
        QVERIFY2(site.startWeb(), qPrintable(site.problem));
        WebClient stranger(site.webPort());
        for (const QByteArray path : {"/", "/index.html", "/app.js", "/api.js", "/view.js", "/style.css"}) {
            const WebReply page = stranger.get(path);
            QCOMPARE(page.status, 200);
            QVERIFY(!page.body.isEmpty());
        }
        for (const QByteArray path : {"/api/state", "/api/session", "/api/route", "/api/nothing", "/../etc/passwd"})
            QCOMPARE(stranger.get(path).status, 401);
        for (const QByteArray path : {"/api/route", "/api/logout", "/api/state", "/api/nothing"})
            QCOMPARE(stranger.post(path, R"({"source":1,"all":true})").status, 401);
        // A made-up cookie is no session either.
        stranger.manager.cookieJar()->setCookiesFromUrl(
            {QNetworkCookie("lumeno_session", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA")},
            QUrl(u"http://127.0.0.1:%1/"_s.arg(site.webPort())));
        QCOMPARE(stranger.post("/api/route", R"({"source":1,"all":true})").status, 401);
        EventSocket events;
        QVERIFY(!events.open(stranger));
        QCOMPARE(events.socket->closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);

        // A logged-in page needs its session's token for a route, and JSON.
        WebClient phone(site.webPort());
        QCOMPARE(phone.login(kPin).status, 200);
        const QByteArray token = std::exchange(phone.token, "wrong");
        QCOMPARE(phone.post("/api/route", R"({"source":1,"all":true})").status, 403);
        phone.token.clear();
        QCOMPARE(phone.post("/api/route", R"({"source":1,"all":true})").status, 403);
        phone.token = token;
        QCOMPARE(phone.post("/api/route", R"({"source":1,"all":true})", "text/plain").status, 415);
        QCOMPARE(site.app->routeRequests()->pendingCount(), 0);
        QVERIFY(site.waitForPoll());
        QCOMPARE(site.sim.changeLines(), QStringList());
    }

    // Whatever the server answers, it forbids other sites to frame it and
    // browsers to guess a type, and the page may load only its own files.
    void everyAnswerCarriesTheGuardHeaders_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("page") << false << QByteArray("GET") << QByteArray("/") << QByteArray() << 200;
        QTest::newRow("asset") << false << QByteArray("GET") << QByteArray("/app.js") << QByteArray() << 200;
        QTest::newRow("asset by POST") << false << QByteArray("POST") << QByteArray("/style.css") << QByteArray()
                                       << 405;
        QTest::newRow("API") << true << QByteArray("GET") << QByteArray("/api/state") << QByteArray() << 200;
        QTest::newRow("route") << true << QByteArray("POST") << QByteArray("/api/route")
                               << QByteArray(R"({"source":1,"display":1})") << 200;
        QTest::newRow("404") << true << QByteArray("GET") << QByteArray("/api/nothing") << QByteArray() << 404;
        QTest::newRow("no session") << false << QByteArray("GET") << QByteArray("/api/state") << QByteArray() << 401;
        QTest::newRow("too large") << true << QByteArray("POST") << QByteArray("/api/route")
                                   << "{\"x\":\"" + QByteArray(17000, 'a') + "\"}" << 413;
    }
    void everyAnswerCarriesTheGuardHeaders()
    {
        QFETCH(bool, signedIn);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        WebSite site;
        QVERIFY2(site.startWeb(), qPrintable(site.problem));
        WebClient phone(site.webPort());
        if (signedIn)
            QCOMPARE(phone.login(kPin).status, 200);
        const WebReply reply = method == "GET" ? phone.get(path) : phone.post(path, body);
        QCOMPARE(reply.status, status);
        const QByteArray policy = reply.header("Content-Security-Policy");
        QVERIFY2(policy.contains("default-src 'self'") && policy.contains("frame-ancestors 'none'"),
                 policy.constData());
        QVERIFY2(!policy.contains("unsafe-"), policy.constData());
        QCOMPARE(reply.header("X-Content-Type-Options"), QByteArray("nosniff"));
        QCOMPARE(reply.header("X-Frame-Options"), QByteArray("DENY"));
    }

    void badRequestsSayWhyAndRouteNothing_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("not JSON") << QByteArray("display=1") << 400 << u"the request is not a JSON object"_s;
        QTest::newRow("no target") << QByteArray(R"({"source":1})") << 400 << u"give one of"_s;
        QTest::newRow("fraction") << QByteArray(R"({"source":1.5,"display":1})") << 400 << u"whole number"_s;
        QTest::newRow("unknown display") << QByteArray(R"({"source":1,"display":99})") << 404 << u"no display 99"_s;
        QTest::newRow("unknown zone") << QByteArray(R"({"source":1,"zone":4})") << 404 << u"no zone 4"_s;
        QTest::newRow("unknown source") << QByteArray(R"({"source":5,"all":true})") << 404 << u"no source 5"_s;
    }
    void badRequestsSayWhyAndRouteNothing()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, error);
        WebSite site;
        QVERIFY2(site.startWeb(), qPrintable(site.problem));
        WebClient phone(site.webPort());
        QCOMPARE(phone.login(kPin).status, 200);
        const WebReply reply = phone.post("/api/route", body);
        QCOMPARE(reply.status, status);
        QVERIFY2(reply.json["error"_L1].toString().contains(error), reply.body.constData());
        QCOMPARE(site.app->routeRequests()->pendingCount(), 0);
        QCOMPARE(site.app->routeRequests()->tracker()->unfinished().size(), 0);
    }

    // A route from a page joins the queue; both open pages see "Routing",
    // then the source once a poll confirms it, and the route log names the web.
    void aRouteIsShownOnEveryPage()
    {
        WebSite site;
        QVERIFY2(site.startWeb(), qPrintable(site.problem));
        QVERIFY(site.waitForPoll());
        WebClient phone(site.webPort());
        WebClient tablet(site.webPort());
        QCOMPARE(phone.login(kPin).status, 200);
        QCOMPARE(tablet.login(kPin).status, 200);
        EventSocket phoneEvents;
        EventSocket tabletEvents;
        QVERIFY(phoneEvents.open(phone));
        QVERIFY(tabletEvents.open(tablet));
        const QJsonObject hello = phoneEvents.messages.first();
        QCOMPARE(hello["type"_L1], "hello"_L1);
        QCOMPARE(hello["switch"_L1], "answering"_L1);
        QCOMPARE(hello["site"_L1]["zones"_L1].toArray().size(), 3);
        QCOMPARE(hello["site"_L1]["sources"_L1][2]["name"_L1], "Camera"_L1);
        QCOMPARE(hello["displays"_L1].toArray().size(), 8);

        const WebReply routed = phone.post("/api/route", R"({"source":3,"display":3})");
        QCOMPARE(routed.status, 200);
        const int number = routed.json["route"_L1].toInt();
        QVERIFY(number > 0);
        for (EventSocket *events : {&phoneEvents, &tabletEvents}) {
            QVERIFY(!events->waitFor([](const QJsonObject &m) { return isDisplay(m, 3, u"Routing"_s); }).isEmpty());
            const QJsonObject confirmed = events->waitFor([number](const QJsonObject &m) {
                return m["type"_L1] == "route"_L1 && m["route"_L1].toInt() == number && m["state"_L1] == "confirmed"_L1;
            });
            QCOMPARE(confirmed["displays"_L1].toArray(), QJsonArray{3});
            QCOMPARE(confirmed["source"_L1].toInt(), 3);
            QVERIFY(!events->waitFor([](const QJsonObject &m) { return isDisplay(m, 3, u"Camera"_s); }).isEmpty());
        }
        QCOMPARE(site.sim.changeLines(), QStringList{u"port 7 -> vlan 4"_s});
        QVERIFY(QTest::qWaitFor(
            [&] {
                return RouteLog::lastLines(RouteLog::pathBeside(site.profile.settingsFile()), 1)
                    .value(0)
                    .contains(R"("origin":"web 127.0.0.1")");
            },
            10000));

        // A zone-wide choice and "All" take the same queue.
        QCOMPARE(phone.post("/api/route", R"({"source":2,"zone":2})").status, 200);
        QCOMPARE(tablet.post("/api/route", R"({"source":1,"all":true})").status, 200);
        QVERIFY(!phoneEvents.waitFor([](const QJsonObject &m) { return isDisplay(m, 5, u"Cable TV"_s); }).isEmpty());
    }

    // A scene from a page is one route, as RECALL SCENE: one number, each
    // display in its own source's VLAN, confirmed on every page, logged with
    // the web's origin and the scene's name. Pages learn of new scenes as
    // they are saved.
    void aSceneRecallIsOneRoute()
    {
        WebSite site;
        QVERIFY2(site.startWeb(), qPrintable(site.problem));
        QVERIFY(site.waitForPoll());
        WebClient phone(site.webPort());
        WebClient tablet(site.webPort());
        QCOMPARE(phone.login(kPin).status, 200);
        QCOMPARE(tablet.login(kPin).status, 200);
        EventSocket phoneEvents;
        EventSocket tabletEvents;
        QVERIFY(phoneEvents.open(phone));
        QVERIFY(tabletEvents.open(tablet));
        QCOMPARE(phoneEvents.messages.first()["site"_L1]["scenes"_L1].toArray(), QJsonArray());

        // Display 9 is not in the catalog: skipped, and all that "Gone" holds.
        QVERIFY(runTask(site.app->settingsStore()->writeText(
                            u"sceneInfo"_s,
                            uR"([{"sceneID":1,"sceneName":"Game night","routes":[{"rxID":1,"sourceID":2},)"
                            uR"({"rxID":9,"sourceID":1},{"rxID":3,"sourceID":3}]},)"
                            uR"({"sceneID":2,"sceneName":"Gone","routes":[{"rxID":9,"sourceID":1}]}])"_s))
                    .value_or(false));
        const QJsonObject listed = tabletEvents.waitFor([](const QJsonObject &m) {
            return m["type"_L1] == "site"_L1 && !m["site"_L1]["scenes"_L1].toArray().isEmpty();
        });
        QCOMPARE(listed["site"_L1]["scenes"_L1][0].toObject(),
                 (QJsonObject{{u"id"_s, 1}, {u"name"_s, u"Game night"_s}, {u"displays"_s, 3}}));

        // Refused as the other routes are: no token, no such scene, nothing left.
        const QByteArray token = std::exchange(phone.token, "wrong");
        QCOMPARE(phone.post("/api/scene", R"({"scene":1})").status, 403);
        phone.token = token;
        QCOMPARE(phone.post("/api/scene", R"({"scene":1})", "text/plain").status, 415);
        const WebReply unknown = phone.post("/api/scene", R"({"scene":7})");
        QCOMPARE(unknown.status, 404);
        QCOMPARE(unknown.json["error"_L1], "no scene 7"_L1);
        const WebReply empty = phone.post("/api/scene", R"({"scene":2})");
        QCOMPARE(empty.status, 409);
        QVERIFY2(empty.json["error"_L1].toString().startsWith("route not sent: "), empty.body.constData());
        QCOMPARE(empty.json["skipped"_L1].toArray(), QJsonArray{9});
        QCOMPARE(site.app->routeRequests()->tracker()->unfinished().size(), 0);

        const WebReply recalled = phone.post("/api/scene", R"({"scene":1})");
        QCOMPARE(recalled.status, 200);
        QCOMPARE(recalled.json["skipped"_L1].toArray(), QJsonArray{9});
        const int number = recalled.json["route"_L1].toInt();
        QVERIFY(number > 0);
        for (EventSocket *events : {&phoneEvents, &tabletEvents}) {
            const QJsonObject confirmed = events->waitFor([number](const QJsonObject &m) {
                return m["type"_L1] == "route"_L1 && m["route"_L1].toInt() == number && m["state"_L1] == "confirmed"_L1;
            });
            QCOMPARE(confirmed["displays"_L1].toArray(), (QJsonArray{1, 3}));
            QCOMPARE(confirmed["sources"_L1].toArray(), (QJsonArray{2, 3}));
            QCOMPARE(confirmed["scene"_L1].toInt(), 1);
            QCOMPARE(confirmed["sceneName"_L1], "Game night"_L1);
            QVERIFY(
                !events->waitFor([](const QJsonObject &m) { return isDisplay(m, 1, u"Media Player"_s); }).isEmpty());
            QVERIFY(!events->waitFor([](const QJsonObject &m) { return isDisplay(m, 3, u"Camera"_s); }).isEmpty());
        }
        QCOMPARE(site.sim.changeLines(), (QStringList{u"port 5 -> vlan 3"_s, u"port 7 -> vlan 4"_s}));
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QByteArray last
                    = RouteLog::lastLines(RouteLog::pathBeside(site.profile.settingsFile()), 1).value(0);
                return last.contains(R"("origin":"web 127.0.0.1")") && last.contains(R"("sceneName":"Game night")")
                    && last.contains(R"("state":"confirmed")");
            },
            10000));
    }

    // A Save reaches the pages at once, not with the next poll.
    void aSaveIsSentWithoutWaitingForAPoll()
    {
        TempProfile profile;
        SettingsStore store(profile.settingsFile());
        QVERIFY(runTask(store.obtain()).value_or(false));
        WebState state(&store, nullptr, nullptr);
        (void)state.hello();
        QSignalSpy messages(&state, &WebState::message);
        QVERIFY(runTask(store.writeText(u"sceneInfo"_s, uR"([{"sceneID":4,"sceneName":"Lunch","routes":[]}])"_s))
                    .value_or(false));
        QCOMPARE(messages.size(), 1);
        const QJsonObject site = QJsonDocument::fromJson(messages.first().first().toByteArray()).object();
        QCOMPARE(site["type"_L1], "site"_L1);
        QCOMPARE(site["site"_L1]["scenes"_L1][0]["name"_L1], "Lunch"_L1);
    }

    void aRouteThatFailsSaysSo()
    {
        WebSite site;
        QVERIFY2(site.startWeb(true, false), qPrintable(site.problem));
        WebClient phone(site.webPort());
        QCOMPARE(phone.login(kPin).status, 200);
        EventSocket events;
        QVERIFY(events.open(phone));
        QCOMPARE(phone.post("/api/route", R"({"source":1,"display":2})").status, 200);
        // The reason in words, beside what the display was last seen to show.
        QVERIFY(!events
                     .waitFor([](const QJsonObject &m) {
                         return m["type"_L1] == "display"_L1 && m["display"_L1]["id"_L1].toInt() == 2
                             && m["display"_L1]["failure"_L1].toString().startsWith("Route failed: "_L1)
                             && m["display"_L1]["shows"_L1] != "Route failed"_L1;
                     })
                     .isEmpty());
        QVERIFY(!events.waitFor([](const QJsonObject &m) { return m["switch"_L1] == "not answering"_L1; }).isEmpty());
    }

    void limits()
    {
        WebSite site;
        QVERIFY2(site.startWeb(), qPrintable(site.problem));
        WebClient phone(site.webPort());
        QCOMPARE(phone.login(kPin).status, 200);

        // Over 16 KiB, headers and body together: refused before it is read whole.
        const WebReply large
            = phone.post("/api/route", "{\"source\":1,\"all\":true,\"x\":\"" + QByteArray(17000, 'a') + "\"}");
        QCOMPARE(large.status, 413);
        QTcpSocket raw;
        raw.connectToHost(QHostAddress::LocalHost, site.webPort());
        QVERIFY(raw.waitForConnected(10000));
        raw.write("GET /" + QByteArray(20000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n");
        QVERIFY(QTest::qWaitFor([&] { return raw.bytesAvailable() > 0 || raw.state() != QTcpSocket::ConnectedState; },
                                10000));
        QVERIFY(raw.readAll().startsWith("HTTP/1.1 413"));
        QCOMPARE(site.app->routeRequests()->pendingCount(), 0);
        // The connection's next request is counted from zero again.
        QCOMPARE(phone.post("/api/route", R"({"source":1,"display":1})").status, 200);

        // A socket from another site's page, or to another path, is refused.
        EventSocket foreign;
        QVERIFY(!foreign.open(phone, u"http://evil.example"_s));
        QCOMPARE(foreign.socket->closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
        EventSocket noOrigin;
        QVERIFY(!noOrigin.openWith(site.webPort(), phone.sessionCookie(), QString(), "/api/events"));
        EventSocket elsewhere;
        QVERIFY(!elsewhere.open(phone, {}, "/api/other"));

        // 64 sockets at most (8 devices of 8 pages); a message over 16 KiB closes its socket.
        std::vector<std::unique_ptr<WebClient>> devices;
        std::vector<std::unique_ptr<EventSocket>> pages;
        for (int i = 0; i < WebRemoteServer::kMaxSockets; ++i) {
            if (i % WebRemoteServer::kMaxSocketsPerSession == 0) {
                devices.push_back(std::make_unique<WebClient>(site.webPort()));
                QCOMPARE(devices.back()->login(kPin).status, 200);
            }
            pages.push_back(std::make_unique<EventSocket>());
            QVERIFY(pages.back()->open(*devices.back()));
        }
        EventSocket extra;
        QVERIFY(!extra.open(phone));
        QCOMPARE(extra.socket->closeReason(), u"too many pages are open; try again later"_s);
        pages.back()->socket->sendTextMessage(QString(17000, u'a'));
        QVERIFY(pages.back()->waitForClosed());
        QCOMPARE(pages.back()->socket->closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
        // Its place is free again; a ping is answered, anything else gets an error.
        QVERIFY(QTest::qWaitFor([&] { return site.app->webRemote()->socketCount() < WebRemoteServer::kMaxSockets; },
                                10000));
        EventSocket again;
        QVERIFY(again.open(phone));
        again.socket->sendTextMessage(QStringLiteral(R"({"type":"ping"})"));
        QVERIFY(!again.waitFor([](const QJsonObject &m) { return m["type"_L1] == "pong"_L1; }).isEmpty());
        again.socket->sendTextMessage(u"{not json"_s);
        QVERIFY(!again.waitFor([](const QJsonObject &m) { return m["type"_L1] == "error"_L1; }).isEmpty());
    }

    // Reachable from other machines without a PIN: the web remote does not
    // start and says why. 192.0.2.1 is a documentation address: even a
    // faulty start could not listen there.
    void otherThanLoopbackNeedsAPin()
    {
        WebSite site;
        QVERIFY2(site.start(), qPrintable(site.problem));
        QString error;
        QVERIFY(!site.app->webRemote()->listen(QHostAddress(u"192.0.2.1"_s), 0, &error));
        QVERIFY2(error.contains("no web PIN is set") && error.contains("lumeno-avmesh-setup set web-pin"),
                 qPrintable(error));
        QVERIFY(!site.app->webRemote()->isListening());

        // On loopback without a PIN, a page of this machine needs none.
        QVERIFY(site.app->webRemote()->listen(QHostAddress::LocalHost, 0, &error));
        WebClient local(site.webPort());
        const WebReply session = local.get("/api/session");
        QCOMPARE(session.status, 200);
        local.token = session.json["csrf"_L1].toString().toLatin1();
        QCOMPARE(local.post("/api/route", R"({"source":1,"display":1})").status, 200);
        // But not for another site's page that had its name point here.
        QTcpSocket rebound;
        rebound.connectToHost(QHostAddress::LocalHost, site.webPort());
        QVERIFY(rebound.waitForConnected(10000));
        rebound.write("GET /api/session HTTP/1.1\r\nHost: evil.example:" + QByteArray::number(site.webPort())
                      + "\r\n\r\n");
        QVERIFY(QTest::qWaitFor([&] { return rebound.bytesAvailable() > 0; }, 10000));
        QVERIFY(rebound.readAll().startsWith("HTTP/1.1 421"));
        QCOMPARE(local.login("").status, 403);
    }
};

QTEST_GUILESS_MAIN(TestWebRemote)
#include "tst_web_remote.moc"
