// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What a switch that fails a poll leaves the faces showing: the whole
// controller on the simulated switch, behind a proxy that fails one GET of a
// poll (its first, one in the middle, its last) or drops every GET of more
// than two objects; then a route whose read-back reads two objects. STATUS
// and the web remote's state agree row by row all along; a failed poll
// changes no display, and the read-back changes only the display it read.

#include "control_site.h"
#include "monitor/snmp_model.h"
#include "snmp_proxy.h"
#include "store/installation.h"
#include "switch/route_requests.h"
#include "web_client.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QByteArray kPin = "2468";

enum class Fault { FirstGet, MiddleGet, LastGet, DropOverTwo };

// "DISPLAY n SOURCE s LINK l" of each display, and the SWITCH line.
struct Status
{
    QList<QByteArray> displays;
    QByteArray switchLine;
};

Status status(ControlClient &client)
{
    Status status;
    for (const QByteArray &line : client.command("STATUS")) {
        if (line.startsWith("DISPLAY "))
            status.displays.append(line.left(line.indexOf(" ROUTE ")));
        else if (line.startsWith("SWITCH "))
            status.switchLine = line;
    }
    return status;
}

// The same facts from the web remote's state, in STATUS' words.
QList<QByteArray> webDisplays(WebClient &phone)
{
    QList<QByteArray> lines;
    const WebReply reply = phone.get("/api/state");
    for (const QJsonValue &value : reply.json["displays"_L1].toArray()) {
        const QJsonObject display = value.toObject();
        const QJsonValue source = display["source"_L1];
        const QString link = display["link"_L1].toString().toUpper();
        QByteArray sourceWord;
        if (link == u"UNKNOWN"_s)
            sourceWord = "UNKNOWN";
        else
            sourceWord = source.isNull() ? QByteArray("NONE") : QByteArray::number(source.toInt());
        lines.append("DISPLAY " + QByteArray::number(display["id"_L1].toInt()) + " SOURCE " + sourceWord + " LINK "
                     + link.toLatin1());
    }
    return lines;
}

} // namespace

Q_DECLARE_METATYPE(Fault)

class TestOneTruth : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void failedPollThenReadBack_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("pollFails");
        QTest::newRow("first GET of a poll fails") << Fault::FirstGet << true;
        QTest::newRow("a middle GET fails") << Fault::MiddleGet << true;
        QTest::newRow("the last GET fails") << Fault::LastGet << true;
        // Learnt, not failed: such a switch is never "not answering".
        QTest::newRow("GETs over two objects dropped") << Fault::DropOverTwo << false;
    }

    void failedPollThenReadBack()
    {
        QFETCH(Fault, fault);
        QFETCH(bool, pollFails);

        ControlSite site(QStringLiteral(LUMENO_SWITCH_SIM));
        QVERIFY2(site.start(), qPrintable(site.problem));
        QVERIFY2(site.startWeb(QString::fromLatin1(kPin)), qPrintable(site.problem));
        SnmpModel &snmp = *site.app->snmpModel();
        // Polls only when the test asks, so that it knows which GET is which.
        snmp.setPeriodsForTesting(SnmpModel::defaultBusyPeriod, 1h);
        QVERIFY(QTest::qWaitFor([&] { return !snmp.isPolling(); }, 15000));
        SnmpProxy proxy(site.sim.snmpPort);
        site.app->installation()->setSnmpPort(proxy.port());

        // A clean poll through the proxy: every display is read.
        int first = proxy.getCount() + 1;
        QVERIFY(runTask(snmp.pollVlanMembership()));
        const int perPoll = proxy.getCount() - first + 1;
        QVERIFY(perPoll >= 3);
        ControlClient client;
        QVERIFY(client.connectTo(site.controlPort()));
        WebClient phone(site.webPort());
        QCOMPARE(phone.login(kPin).status, 200);
        const Status before = status(client);
        QCOMPARE(before.switchLine, "SWITCH ANSWERING");
        QCOMPARE(before.displays.size(), ControlSite::kRx);
        for (const QByteArray &line : before.displays)
            QVERIFY2(line.endsWith(" SOURCE 1 LINK UP"), line.constData());
        QTRY_COMPARE(webDisplays(phone), before.displays);

        // The switch stops answering at that GET: neither it nor the lone
        // object asked after it gets an answer (a single lost GET is asked
        // again and does not fail the poll).
        first = proxy.getCount() + 1;
        const auto failFrom = [&](int number) {
            proxy.failGet(number);
            proxy.failGet(number + 1);
        };
        switch (fault) {
        case Fault::FirstGet:
            failFrom(first);
            break;
        case Fault::MiddleGet:
            failFrom(first + perPoll / 2);
            break;
        case Fault::LastGet:
            failFrom(first + perPoll - 1);
            break;
        case Fault::DropOverTwo:
            proxy.dropGetsOver(2);
            break;
        }
        QVERIFY(runTask(snmp.pollVlanMembership()));
        const Status afterPoll = status(client);
        QCOMPARE(afterPoll.switchLine, pollFails ? "SWITCH NOT ANSWERING" : "SWITCH ANSWERING");
        QCOMPARE(afterPoll.displays, before.displays);
        QTRY_COMPARE(webDisplays(phone), afterPoll.displays);

        // A route's read-back reads two objects of one port, whatever the
        // polls did: display 1 changes, and no other.
        const QList<QByteArray> reply = client.command("ROUTE DISPLAY 1 2");
        QVERIFY2(reply.value(0).startsWith("OK ROUTE "), reply.value(0).constData());
        QVERIFY(!client.waitForEvent("EVENT ROUTE " + reply.value(0).split(' ').value(2) + " CONFIRMED").isEmpty());
        QVERIFY(!client.waitForEvent("EVENT DISPLAY 1 SOURCE 2 LINK UP").isEmpty());
        QList<QByteArray> expected = before.displays;
        expected[0] = "DISPLAY 1 SOURCE 2 LINK UP";
        const Status afterRoute = status(client);
        QCOMPARE(afterRoute.displays, expected);
        QTRY_COMPARE(webDisplays(phone), expected);
        // No display was ever told it shows nothing known.
        for (const QByteArray &event : client.events())
            QVERIFY2(!event.contains("UNKNOWN"), event.constData());
        QVERIFY(QTest::qWaitFor([&] { return site.app->routeRequests()->pendingCount() == 0; }, 30000));
    }
};

QTEST_MAIN(TestOneTruth)
#include "tst_one_truth.moc"
