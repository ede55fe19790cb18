// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Every face orders routes the same way: the panel, a control client, a
// phone and a scene button each get a route that sets the same displays to
// the same source, or the same refusal in the same words.

#include "control_site.h"
#include "state/state_models.h"
#include "store/settings_store.h"
#include "switch/route_requests.h"
#include "switch/route_tracker.h"
#include "web_client.h"

#include <QJsonArray>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The PIN the web server starts with, and the one the phone logs in with.
const QString kPin = u"2468"_s;

// Display 3 to source 2 in scene 1; scene 2 names only a display the
// catalog lacks.
const QString kScenes
    = uR"([{"sceneID":1,"sceneName":"Match day","routes":[{"rxID":3,"sourceID":2},{"rxID":4,"sourceID":3}]},)"
      uR"({"sceneID":2,"sceneName":"Gone","routes":[{"rxID":9,"sourceID":1}]}])"_s;

// The four kinds of request; each face turns one into its own form: a panel call, a protocol line
// or a web post.
enum class Kind { Display, Zone, All, Scene };

// One request as the faces receive it; number is unused for All and source is unused for Scene,
// and the rows pass 0 there.
struct Ask
{
    Kind kind = Kind::Display;
    int number = 0; // display, zone or scene
    int source = 0;
};

// What one face was told: a route's number, or why not.
struct Told
{
    // 0 when no route was made; why is empty exactly when a route was reported.
    int number = 0;
    QString why;
    QList<int> skipped = {}; // displays a zone or scene left out, as the face heard
};

// Splits a comma list such as "7,8" into {7, 8}; an empty string gives an empty list, and a part
// that is not a number becomes 0 through toInt.
QList<int> numbers(const QString &list)
{
    QList<int> result;
    for (const QString &n : list.split(u',', Qt::SkipEmptyParts))
        result.append(n.toInt());
    return result;
}

using Setup = std::function<void(ControlSite &)>;

// A failed QVERIFY returns from this helper only: the test is marked failed, but the caller goes
// on.
void writeText(ControlSite &site, const QString &key, const QString &text)
{
    QVERIFY(runTask(site.app->settingsStore()->writeText(key, text)).value_or(false));
}

// Works the panel as a user would: select, then press a source or a scene. A route counts as new
// only if the last unfinished route number grew past the one seen before the press.
Told byPanel(ControlSite &site, const Ask &ask)
{
    RouteRequests &routes = *site.app->routeRequests();
    SwitchingModel &switching = *site.app->switchingModel();
    // 0 when no route is unfinished, so any later route number counts as new.
    const int before = routes.tracker()->unfinished().isEmpty() ? 0 : routes.tracker()->unfinished().last().number;
    QString said;
    switch (ask.kind) {
    case Kind::Display:
        switching.selectDisplay(ask.number);
        said = routes.routeSource(ask.source);
        break;
    case Kind::Zone:
        switching.selectZone(ask.number);
        said = routes.routeSource(ask.source);
        break;
    case Kind::All:
        switching.selectAllDisplays();
        said = routes.routeSource(ask.source);
        break;
    case Kind::Scene:
        said = routes.recallScene(ask.number);
        break;
    }
    // The panel says it in a sentence of its own.
    QString why = said;
    // Cuts the panel's wrapper so the reason compares with the other faces: "Nothing was sent: no
    // display 9." has 18 characters before the reason and a closing dot, which leaves "no display
    // 9".
    if (said.startsWith(u"Nothing was sent: "_s) && said.endsWith(u'.'))
        why = said.mid(18).chopped(1);
    const QList<RouteInfo> open = routes.tracker()->unfinished();
    const int number = open.isEmpty() ? 0 : open.last().number;
    // A new route whose message starts with "Skipped " left some displays out; the message names
    // each as "display N ", and the trailing space keeps display 1 from matching a later display
    // 10. Only 1 to 9 are scanned, which covers the numbers these rows use.
    if (number > before && said.startsWith(u"Skipped "_s)) {
        // "Skipped "Side B" (display 8 is beyond …)." names each display.
        QList<int> skipped;
        for (int rxID = 1; rxID <= 9; ++rxID) {
            if (said.contains(u"display %1 "_s.arg(rxID)))
                skipped.append(rxID);
        }
        return {number, {}, skipped};
    }
    // Any other non-empty message with no new route is a refusal.
    if (!why.isEmpty())
        return {0, why};
    // Neither a message nor a new route: nothing was made.
    return {number > before ? number : 0, {}};
}

// Sends one control line and reads the last reply line. On success, with the line split at single
// spaces, field 2 is the route number and field 4 the comma list of skipped displays, which is
// empty when that field is absent.
Told byProtocol(ControlClient &client, const Ask &ask)
{
    QByteArray line;
    switch (ask.kind) {
    case Kind::Display:
        line = "ROUTE DISPLAY " + QByteArray::number(ask.number) + ' ' + QByteArray::number(ask.source);
        break;
    case Kind::Zone:
        line = "ROUTE ZONE " + QByteArray::number(ask.number) + ' ' + QByteArray::number(ask.source);
        break;
    case Kind::All:
        line = "ROUTE ALL " + QByteArray::number(ask.source);
        break;
    case Kind::Scene:
        line = "RECALL SCENE " + QByteArray::number(ask.number);
        break;
    }
    const QList<QByteArray> reply = client.command(line);
    // A reason no row expects, so a silent client fails the comparison.
    if (reply.isEmpty())
        return {0, u"(no reply)"_s};
    const QString last = QString::fromUtf8(reply.last());
    if (last.startsWith(u"OK ROUTE "_s))
        return {last.section(u' ', 2, 2).toInt(), {}, numbers(last.section(u' ', 4, 4))};
    // Drops the four-character "ERR " prefix, then cuts any " (skipped …)" tail so only the reason
    // is compared.
    QString why = last.mid(4); // "ERR "
    if (const qsizetype skipped = why.indexOf(u" (skipped "_s); skipped >= 0)
        why.truncate(skipped);
    return {0, why};
}

// Posts the request as JSON; a 200 reply carries the route number and a "skipped" array, which
// reads as an empty list when absent. Any other status carries the reason in "error".
Told byWeb(WebClient &phone, const Ask &ask)
{
    const QByteArray source = QByteArray::number(ask.source);
    const QByteArray number = QByteArray::number(ask.number);
    WebReply reply;
    switch (ask.kind) {
    case Kind::Display:
        reply = phone.post("/api/route", R"({"display":)" + number + R"(,"source":)" + source + '}');
        break;
    case Kind::Zone:
        reply = phone.post("/api/route", R"({"zone":)" + number + R"(,"source":)" + source + '}');
        break;
    case Kind::All:
        reply = phone.post("/api/route", R"({"all":true,"source":)" + source + '}');
        break;
    case Kind::Scene:
        reply = phone.post("/api/scene", R"({"scene":)" + number + '}');
        break;
    }
    if (reply.status == 200) {
        QList<int> skipped;
        for (const QJsonValue &rxID : reply.json["skipped"_L1].toArray())
            skipped.append(rxID.toInt());
        return {reply.json["route"_L1].toInt(), {}, skipped};
    }
    return {0, reply.json["error"_L1].toString()};
}

} // namespace

// Registers the types with the meta-type system, as QTest::addColumn needs for any column type.
Q_DECLARE_METATYPE(Ask)
Q_DECLARE_METATYPE(Setup)

class TestEveryFace : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row says what every face should get: empty why means a route for all three, and rxIDs,
    // when not empty, pins the route's displays.
    void sameRouteOrSameRefusal_data()
    {
        QTest::addColumn<Ask>("ask");
        QTest::addColumn<Setup>("setup");
        // Empty: every face gets a route, to the same displays.
        QTest::addColumn<QString>("why");
        // The panel's own presses are never refused for a full queue.
        QTest::addColumn<bool>("panelQueuesAnyway");
        // A route's displays and those it left out, when the row says.
        QTest::addColumn<QList<int>>("rxIDs");
        QTest::addColumn<QList<int>>("skipped");

        // Leaves the site as it was after start and the scene list.
        const Setup none = [](ControlSite &) {};
        // The reason every face gives once txCount is removed.
        const QString noDisplayPort = u"route not sent: no transmitter count is stored, so the display's port is "
                                      "unknown (synchronise the switch and Save)"_s;
        QTest::newRow("display") << Ask{Kind::Display, 3, 2} << none << QString() << false << QList<int>{}
                                 << QList<int>{};
        QTest::newRow("zone") << Ask{Kind::Zone, 2, 1} << none << QString() << false << QList<int>{} << QList<int>{};
        QTest::newRow("all") << Ask{Kind::All, 0, 3} << none << QString() << false << QList<int>{} << QList<int>{};
        QTest::newRow("scene") << Ask{Kind::Scene, 1, 0} << none << QString() << false << QList<int>{} << QList<int>{};
        QTest::newRow("no such display") << Ask{Kind::Display, 9, 2} << none << u"no display 9"_s << false
                                         << QList<int>{} << QList<int>{};
        QTest::newRow("no such source") << Ask{Kind::Display, 3, 7} << none << u"no source 7"_s << false << QList<int>{}
                                        << QList<int>{};
        QTest::newRow("no such zone") << Ask{Kind::Zone, 5, 1} << none << u"no zone 5"_s << false << QList<int>{}
                                      << QList<int>{};
        QTest::newRow("no such scene") << Ask{Kind::Scene, 7, 0} << none << u"no scene 7"_s << false << QList<int>{}
                                       << QList<int>{};
        QTest::newRow("scene of displays gone")
            << Ask{Kind::Scene, 2, 0} << none << u"route not sent: display 9 is no longer in the setup"_s << false
            << QList<int>{} << QList<int>{};
        QTest::newRow("display list unreadable")
            << Ask{Kind::Display, 3, 2} << Setup([](ControlSite &site) { writeText(site, u"displayInfo"_s, u"[{"_s); })
            << u"the stored display list cannot be read"_s << false << QList<int>{} << QList<int>{};
        QTest::newRow("scene list unreadable")
            << Ask{Kind::Scene, 1, 0} << Setup([](ControlSite &site) { writeText(site, u"sceneInfo"_s, u"{"_s); })
            << u"the stored scene list cannot be read"_s << false << QList<int>{} << QList<int>{};
        QTest::newRow("no port counts") << Ask{Kind::Display, 3, 2} << Setup([](ControlSite &site) {
            runTask(site.app->settingsStore()->remove(u"txCount"_s));
        }) << noDisplayPort << false << QList<int>{}
                                        << QList<int>{};
        // With room for no queued route, the control client and the phone are refused with this
        // reason; the panel's press is still queued.
        QTest::newRow("queue full") << Ask{Kind::Display, 3, 2} << Setup([](ControlSite &site) {
            site.app->routeRequests()->setMaxQueuedForTesting(0);
        }) << u"route not sent: 0 routes are waiting for the switch; try again when they are done"_s
                                    << true << QList<int>{} << QList<int>{};

        // The one port rule: receiver numbers 1..rxCount, on ports the
        // stored model has (4 transmitters, 8 receivers, 28 ports).
        const auto receivers = [](int rx) {
            // Captures rx by value, because the returned Setup is run long after this call
            // returns.
            return Setup([rx](ControlSite &site) {
                QVERIFY(runTask(site.app->settingsStore()->writeInt(u"rxCount"_s, rx)).value_or(false));
            });
        };
        // By the expected reason below, this model has no port 11, the port display 7 is on.
        const Setup eightPorts = [](ControlSite &site) { writeText(site, u"model"_s, u"CBS350-8T-E-2G"_s); };
        // With no setup, display 8 (the last receiver) routes on its own.
        QTest::newRow("the last receiver")
            << Ask{Kind::Display, 8, 2} << none << QString() << false << QList<int>{8} << QList<int>{};
        QTest::newRow("rxCount + 1")
            << Ask{Kind::Display, 8, 2} << receivers(7)
            << u"route not sent: display 8 is beyond the 7 receivers stored: run Synch Switch or delete it"_s << false
            << QList<int>{} << QList<int>{};
        // Zone 3 holds displays 7 and 8: with 7 receivers stored, 8 is left out and the route
        // carries only 7; with 6 stored, neither fits and the route is refused.
        QTest::newRow("a zone with one display out of range")
            << Ask{Kind::Zone, 3, 2} << receivers(7) << QString() << false << QList<int>{7} << QList<int>{8};
        QTest::newRow("a zone with every display out of range")
            << Ask{Kind::Zone, 3, 2} << receivers(6)
            << u"route not sent: display 7 is beyond the 6 receivers stored: run Synch Switch or delete it; display 8 "
               "is beyond the 6 receivers stored: run Synch Switch or delete it"_s
            << false << QList<int>{} << QList<int>{};
        // Scene 1 routes displays 3 and 4; with 3 receivers stored, display 4 is left out.
        QTest::newRow("a scene with one display out of range")
            << Ask{Kind::Scene, 1, 0} << receivers(3) << QString() << false << QList<int>{3} << QList<int>{4};
        QTest::newRow("a port the model lacks")
            << Ask{Kind::Display, 7, 2} << eightPorts
            << u"route not sent: display 7 is on port 11, which the CBS350-8T-E-2G does not have: run Synch Switch or "
               "delete it"_s
            << false << QList<int>{} << QList<int>{};
        QTest::newRow("every display on a model with fewer ports")
            << Ask{Kind::All, 0, 2} << eightPorts
            << u"route not sent: the stored port counts give no receiver range (synchronise the switch and Save)"_s
            << false << QList<int>{} << QList<int>{};
    }

    // Each face makes the same request against one running site. A refused face must make no route
    // and give the row's reason; a face that routes must report the row's skipped list, and its
    // tracked route must match the first face's route in displays, ports, VLAN, port VLANs and
    // scene.
    void sameRouteOrSameRefusal()
    {
        QFETCH(Ask, ask);
        QFETCH(Setup, setup);
        QFETCH(QString, why);
        QFETCH(bool, panelQueuesAnyway);
        QFETCH(QList<int>, rxIDs);
        QFETCH(QList<int>, skipped);

        ControlSite site(QStringLiteral(LUMENO_SWITCH_SIM));
        QVERIFY2(site.start(), qPrintable(site.problem));
        QVERIFY2(site.startWeb(kPin), qPrintable(site.problem));
        writeText(site, u"sceneInfo"_s, kScenes);
        // Runs after the scene list is written, so a row can overwrite sceneInfo.
        setup(site);
        ControlClient client;
        QVERIFY(client.connectTo(site.controlPort()));
        WebClient phone(site.webPort());
        QCOMPARE(phone.login(kPin.toUtf8()).status, 200);

        // The panel last: a full queue refuses the others before its route joins.
        const QList<Told> told{byProtocol(client, ask), byWeb(phone, ask), byPanel(site, ask)};
        const QStringList faces{u"protocol"_s, u"web"_s, u"panel"_s};
        const RouteTracker &tracker = *site.app->routeRequests()->tracker();
        std::optional<RouteInfo> first;
        for (qsizetype i = 0; i < told.size(); ++i) {
            // A face should get a route when the row expects no refusal, or when it is the panel
            // on a row whose refusal the panel is spared.
            const bool queues = why.isEmpty() || (faces[i] == u"panel"_s && panelQueuesAnyway);
            if (!queues) {
                QVERIFY2(told[i].number == 0, qPrintable(faces[i]));
                // The panel puts it in a sentence of its own, "Nothing was sent: …".
                QString expected = why;
                // The panel drops the 16-character "route not sent: " prefix: "route not sent:
                // display 9 is no longer in the setup" becomes "display 9 is no longer in the
                // setup".
                if (faces[i] == u"panel"_s && expected.startsWith(u"route not sent: "_s))
                    expected = expected.mid(16);
                QCOMPARE(told[i].why, expected);
                continue;
            }
            QVERIFY2(told[i].why.isEmpty(), qPrintable(faces[i] + u": "_s + told[i].why));
            // The number a face heard must name a route the tracker knows.
            const std::optional<RouteInfo> route = tracker.route(told[i].number);
            QVERIFY2(route, qPrintable(faces[i]));
            QCOMPARE(told[i].skipped, skipped);
            if (!rxIDs.isEmpty())
                QCOMPARE(route->rxIDs, rxIDs);
            // The first face that routes sets the route the later ones must match.
            if (!first) {
                first = route;
                continue;
            }
            QCOMPARE(route->rxIDs, first->rxIDs);
            QCOMPARE(route->ports, first->ports);
            QCOMPARE(route->vlan, first->vlan);
            QCOMPARE(route->portVlans, first->portVlans);
            QCOMPARE(route->sceneID, first->sceneID);
        }
        // Routes still on their way end first: a session cut off would
        // leave its coroutine behind.
        QVERIFY(QTest::qWaitFor([&] { return site.app->routeRequests()->pendingCount() == 0; }, 60000));
    }
};

QTEST_MAIN(TestEveryFace)
#include "tst_every_face.moc"
