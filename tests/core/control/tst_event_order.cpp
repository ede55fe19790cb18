// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A route's CONFIRMED comes before the EVENT DISPLAY lines it causes, for a
// display, a zone and a scene, however its ports were read (one read-back,
// several, or a poll).

#include "control_site.h"
#include "store/settings_store.h"
#include "switch/route_requests.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestEventOrder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row gives a command template, where %1 is filled with the source, and the displays that
    // the command sets.
    void confirmedBeforeDisplays_data()
    {
        QTest::addColumn<QByteArray>("command"); // %1: the source
        QTest::addColumn<QList<int>>("displays"); // the displays it sets
        QTest::newRow("display") << QByteArray("ROUTE DISPLAY 3 %1") << QList<int>{3};
        QTest::newRow("zone") << QByteArray("ROUTE ZONE 2 %1") << QList<int>{4, 5, 6};
        QTest::newRow("scene") << QByteArray("RECALL SCENE %1") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8};
    }

    void confirmedBeforeDisplays()
    {
        QFETCH(QByteArray, command);
        QFETCH(QList<int>, displays);
        ControlSite site(QStringLiteral(LUMENO_SWITCH_SIM));
        QVERIFY2(site.start(), qPrintable(site.problem));
        // Scenes 3 and 4 set every display to source 3 or 4 (the base
        // layout shows source 1).
        QStringList scenes;
        // The scene IDs equal the sources, so one %1 fills both the scene number and the source
        // that each display should show.
        for (int source : {3, 4}) {
            QStringList routes;
            for (int rx = 1; rx <= ControlSite::kRx; ++rx)
                routes.append(uR"({"rxID":%1,"sourceID":%2})"_s.arg(rx).arg(source));
            scenes.append(uR"({"sceneID":%1,"sceneName":"All %1","routes":[%2]})"_s.arg(source).arg(routes.join(u',')));
        }
        // A failed or empty write result counts as false, so the test stops before any routing.
        QVERIFY(runTask(site.app->settingsStore()->writeText(u"sceneInfo"_s, u'[' + scenes.join(u',') + u']'))
                    .value_or(false));
        // Waiting for a poll means the site has read the switch before the first command.
        QVERIFY(site.waitForPoll());
        ControlClient client;
        QVERIFY(client.connectTo(site.controlPort()));
        QCOMPARE(client.command("STATUS").last(), "OK STATUS 8");

        // Several times: the order must not depend on which read shows the route.
        for (int round = 0; round < 4; ++round) {
            // Alternating sources 3 and 4 means each round changes every display it sets. Round 0
            // changes from source 1.
            const int source = round % 2 == 0 ? 3 : 4;
            const QList<QByteArray> reply = client.command(QString::fromLatin1(command).arg(source).toLatin1());
            QVERIFY2(!reply.isEmpty() && reply.last().startsWith("OK ROUTE "), reply.value(0).constData());
            // The route number is the third space-separated field of the last reply line. For
            // example, "OK ROUTE 12 …" gives "12".
            const QByteArray number = reply.last().split(' ').value(2);
            const QByteArray confirmed = "EVENT ROUTE " + number + " CONFIRMED";
            // Waiting for each event only checks that it arrives. The order is checked afterwards
            // from the recorded event list.
            QVERIFY(!client.waitForEvent(confirmed).isEmpty());
            for (int rx : displays) {
                const QByteArray shown
                    = "EVENT DISPLAY " + QByteArray::number(rx) + " SOURCE " + QByteArray::number(source) + " LINK ";
                QVERIFY2(!client.waitForEvent(shown).isEmpty(), shown.constData());
            }
            const QList<QByteArray> events = client.events();
            const qsizetype confirmedAt = events.indexOf(confirmed);
            for (qsizetype i = 0; i < events.size(); ++i) {
                for (int rx : displays) {
                    const QByteArray shown = "EVENT DISPLAY " + QByteArray::number(rx) + " SOURCE "
                        + QByteArray::number(source) + " LINK ";
                    // Only display lines after this route's SENT count. Rounds 0 and 2 both use
                    // source 3, so the earlier round's matching lines must be skipped.
                    if (events[i].startsWith(shown) && i > events.indexOf("EVENT ROUTE " + number + " SENT")) {
                        QVERIFY2(i > confirmedAt,
                                 qPrintable(u"round %1: %2 came before %3"_s.arg(round).arg(
                                     QString::fromLatin1(events[i]), QString::fromLatin1(confirmed))));
                    }
                }
            }
        }
        // Waiting up to 60 s for the route requests to drain ensures the site is not torn down
        // with requests still pending.
        QVERIFY(QTest::qWaitFor([&] { return site.app->routeRequests()->pendingCount() == 0; }, 60000));
    }
};

QTEST_MAIN(TestEventOrder)
#include "tst_event_order.moc"
