// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The site's numbering rules, as tables.

#include "catalog/class_models.h"
#include "common/wording.h"
#include "sim_layout.h"
#include "site/site_rules.h"

#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Table-driven tests of the site's numbering rules: which switch port each display (receiver) sits
// on, the port range of all displays, whether a polled VLAN layout is the base layout that Save
// counts from, which named displays change port when stored counts change, the model-to-panel
// mapping, switch address parsing and English wording. Each _data slot builds rows and its paired
// slot fetches them, builds a site::StoredCounts or site::PollResult and checks the site
// functions. This helper maps the tables' negative integers to an absent count, so a column below
// 0 means "not stored".
std::optional<qint64> count(int value)
{
    return value < 0 ? std::nullopt : std::optional<qint64>(value);
}

} // namespace

class TestSiteRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void receiverPorts_data()
    {
        // Negative values go through count() and become absent counts.
        QTest::addColumn<int>("txCount"); // below 0: absent
        QTest::addColumn<int>("rxCount");
        QTest::addColumn<QString>("model"); // "": none stored
        QTest::addColumn<int>("rxID");
        QTest::addColumn<int>("port"); // 0: none
        QTest::addColumn<QString>("why"); // a part of the reason when there is no port
        QTest::addColumn<QString>("range"); // "": none

        const QString p10 = u"CBS350-8T-E-2G"_s;
        const QString p28 = u"CBS350-24P-4G"_s;
        // Port is txCount + rxID and the range runs from txCount + 1 to txCount + rxCount: 8 + 3
        // gives port 11 and range 9-16.
        QTest::newRow("8 + 8") << 8 << 8 << QString() << 3 << 11 << QString() << u"9-16"_s;
        QTest::newRow("4 + 16, last receiver") << 4 << 16 << p28 << 16 << 20 << QString() << u"5-20"_s;
        QTest::newRow("one receiver") << 1 << 1 << p10 << 1 << 2 << QString() << u"2-2"_s;
        // With no transmitters, display 2 is port 0 + 2 = 2 and the range starts at port 1.
        QTest::newRow("txCount 0") << 0 << 4 << QString() << 2 << 2 << QString() << u"1-4"_s;
        // An rxID one past rxCount gets no port, while the range for the stored counts is still
        // given.
        QTest::newRow("rxCount + 1") << 4 << 6 << p28 << 7 << 0 << u"display 7 is beyond the 6 receivers stored"_s
                                     << u"5-10"_s;
        QTest::newRow("display 8 of 6") << 4 << 6 << p28 << 8 << 0
                                        << u"display 8 is beyond the 6 receivers stored: run Synch Switch or "
                                           "delete it"_s
                                        << u"5-10"_s;
        // rxID 0 and negative rxIDs get no port; the reason names the display as given.
        QTest::newRow("rxID 0") << 4 << 6 << p28 << 0 << 0 << u"display 0"_s << u"5-10"_s;
        QTest::newRow("rxID -1") << 4 << 6 << p28 << -1 << 0 << u"display -1"_s << u"5-10"_s;
        // INT_MAX must be refused as beyond the receivers, not wrapped into a port by txCount +
        // rxID.
        QTest::newRow("rxID INT_MAX") << 4 << 6 << p28 << std::numeric_limits<int>::max() << 0 << u"beyond"_s
                                      << u"5-10"_s;
        // 1 + 10 gives port 11 on a 10-port model, so neither that port nor the range 2-11 exists.
        QTest::newRow("a port the model lacks")
            << 1 << 10 << p10 << 10 << 0 << u"port 11, which the CBS350-8T-E-2G does not have"_s << QString();
        // 1 + 9 = 10 is the model's last port, so both the port and the range 2-10 are allowed.
        QTest::newRow("the model's last port") << 1 << 9 << p10 << 9 << 10 << QString() << u"2-10"_s;
        // A stored model that is not supported yields no port and no range, even with usable
        // counts.
        QTest::newRow("unsupported model stored")
            << 4 << 6 << u"No Compatible Network Switch Found"_s << 1 << 0 << u"not a supported switch"_s << QString();
        QTest::newRow("no counts") << -1 << -1 << QString() << 3 << 0 << u"no transmitter count"_s << QString();
        QTest::newRow("no txCount") << -1 << 8 << QString() << 3 << 0 << u"no transmitter count"_s << QString();
        QTest::newRow("no rxCount") << 8 << -1 << QString() << 3 << 0 << u"no receiver count"_s << QString();
        QTest::newRow("rxCount 0") << 8 << 0 << QString() << 3 << 0 << u"beyond the 0 receivers"_s << QString();
    }

    void receiverPorts()
    {
        QFETCH(int, txCount);
        QFETCH(int, rxCount);
        QFETCH(QString, model);
        QFETCH(int, rxID);
        QFETCH(int, port);
        QFETCH(QString, why);
        QFETCH(QString, range);

        // An empty model column becomes an absent model, not an empty string.
        const site::StoredCounts counts{count(txCount), count(rxCount),
                                        model.isEmpty() ? std::nullopt : std::optional(model)};
        const site::PortOfDisplay rule = site::portOfDisplay(counts, rxID);
        QCOMPARE(rule.port.value_or(0), port);
        // The reason is only checked when no port was found.
        if (port == 0)
            QVERIFY2(rule.why.contains(why), qPrintable(rule.why));
        QCOMPARE(site::allDisplaysRange(counts).value_or(QString()), range);
        if (port != 0) {
            // The port found must count as a receiver port, while port txCount, the last
            // transmitter's port, must not.
            QVERIFY(site::isReceiverPort(counts, port));
            QVERIFY(!site::isReceiverPort(counts, txCount)); // a transmitter's
        }
    }

    void storedNonsenseGivesNoPorts()
    {
        // Values an earlier Save (rxCount -1 with no port in VLAN 2) or a
        // hand-edited file may hold.
        QVERIFY(!site::displayPort({-3, 8}, 1));
        // An absent receiver count or one of 2^40 gives no range, and huge counts give no port
        // rather than an overflowed one.
        QVERIFY(!site::allDisplaysRange({8, -1}));
        QVERIFY(!site::allDisplaysRange({8, qint64(1) << 40}));
        QVERIFY(!site::displayPort({qint64(1) << 40, 8}, 1));
        QVERIFY(!site::displayPort({8, qint64(1) << 40}, 1));
        // Display 0 never has a port, whatever the counts.
        QVERIFY(!site::displayPort({8, 8}, 0));
    }

    // What Save's counting assumes, on a 28-port unit with 4 transmitters
    // and 16 receivers as the simulator starts it.
    void baseLayoutCheck_data()
    {
        // One VLAN text per port, port 1 first.
        QTest::addColumn<QStringList>("vlans");
        // The ports checkBaseLayout reports as not where the base layout puts them.
        QTest::addColumn<QList<int>>("outOfPlace");
        QTest::addColumn<QString>("problem"); // a part of countsProblem's sentence; "" when Save may store

        // In this base layout, ports 1-4 are transmitters (port 1 in VLAN 2, then VLANs 3-5) and
        // ports 5-20 are receivers in VLAN 2.
        const QStringList base = baseLayout(28, 4, 16);
        QTest::newRow("good") << base << QList<int>{} << QString();

        QStringList routed = base;
        // Index 5 is port 6, which is display 2 since the 4 transmitters take ports 1-4.
        routed[5] = u"3"_s; // display 2 shows source 2
        routed[9] = u"5"_s; // display 6 shows source 4
        QTest::newRow("receivers routed")
            << routed << QList<int>{6, 10} << u"port 6 is in VLAN 3 among the receivers in VLAN 2"_s;

        QStringList first = base;
        // Port 5 leaves VLAN 2, so VLAN 2 now holds 16 ports (15 receivers) and the remaining
        // ports give 28 - 8 - 16 + 1 = 5 transmitters.
        first[4] = u"3"_s; // display 1 shows source 2: counts 5 + 15
        QTest::newRow("a transmitter VLAN repeated")
            << first << QList<int>{5} << u"port 5 is in VLAN 3, which port 2 has too"_s;

        QStringList after = base;
        // Port 23 joins VLAN 2 past the receiver block, giving 17 receivers and 4 transmitters.
        after[22] = u"2"_s;
        QTest::newRow("a VLAN-2 port after the receivers")
            << after << QList<int>{23} << u"port 23 is in VLAN 2 after the receivers"_s;

        // With every port in VLAN 1, VLAN 2 is empty: the receiver count is -1 and port 1 is out
        // of place.
        QTest::newRow("flat switch") << QStringList(28, u"1"_s) << QList<int>{1} << u"No receiver"_s;

        QStringList all = base;
        for (int i = 4; i < 20; ++i)
            all[i] = u"4"_s; // every display on source 3
        // Only port 1 stays in VLAN 2, so the counts are 20 transmitters and 0 receivers.
        QTest::newRow("every receiver routed")
            << all << QList<int>{5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20} << u"10 more ports"_s;
    }

    void baseLayoutCheck()
    {
        QFETCH(QStringList, vlans);
        QFETCH(QList<int>, outOfPlace);
        QFETCH(QString, problem);

        const QString model = u"CBS350-24P-4G"_s;
        // The poller's counting: receivers are the VLAN-2 ports other than port 1, and
        // transmitters are the ports in neither VLAN 1 nor VLAN 2, plus port 1.
        const int network = int(vlans.count(u"1"_s));
        const int vlan2 = int(vlans.count(u"2"_s));
        const site::PollResult poll{model, vlans, vlan2 - 1, int(vlans.size()) - network - vlan2 + 1, {}};
        QCOMPARE(site::checkBaseLayout(poll).outOfPlace, outOfPlace);
        const QString said = site::countsProblem(model, poll);
        if (problem.isEmpty())
            QCOMPARE(said, QString());
        else
            QVERIFY2(said.contains(problem), qPrintable(said));
        // The re-power advice is only required when something is out of place and at least one
        // receiver is still in VLAN 2.
        if (!outOfPlace.isEmpty() && vlan2 > 1)
            QVERIFY2(said.contains(u"Re-power the switch"_s), qPrintable(said));
    }

    void portsTheUnitLacksAreSkipped()
    {
        // A 24-port unit without the four uplinks answers them as absent.
        QStringList vlans = baseLayout(28, 4, 16);
        // Indices 24 and 25 are ports 25 and 26.
        vlans[24] = vlans[25] = u"noSuchInstance"_s;
        QList<bool> present(28, true);
        present[24] = present[25] = false;
        // Explicit presence flags let absent ports pass as base; the counts are given directly as
        // 16 receivers and 4 transmitters.
        const site::PollResult poll{u"CBS350-24P-4G"_s, vlans, 16, 4, present};
        QVERIFY(site::checkBaseLayout(poll).isBase());
    }

    void displaysThatMove()
    {
        const QList<site::NamedDisplay> displays{{1, u"Bar TV 1"_s}, {2, u"Bar TV 2"_s}, {16, u"Patio"_s}};
        const site::StoredCounts stored{4, 16, u"CBS350-24P-4G"_s};

        // Unchanged counts move no display.
        QVERIFY(site::displayMoves(stored, stored, displays).isEmpty());
        // No earlier counts means a first Save, which moves nothing.
        QVERIFY(site::displayMoves({}, {5, 15, u"CBS350-24P-4G"_s}, displays).isEmpty()); // a first Save

        // Going from 4 + 16 to 5 + 15 moves display 1 from port 5 to 6 and display 2 from 6 to 7,
        // and leaves display 16 with no port since 16 > 15.
        const QList<site::DisplayMove> moves = site::displayMoves(stored, {5, 15, u"CBS350-24P-4G"_s}, displays);
        QCOMPARE(moves.size(), 3);
        const QString question = site::movesQuestion(moves);
        QVERIFY2(question.contains(u"moves 3 displays"_s), qPrintable(question));
        QVERIFY2(question.contains(u"Bar TV 1 (display 1) from port 5 to port 6"_s), qPrintable(question));
        QVERIFY2(question.contains(u"Patio (display 16) from port 20 to none: it is beyond the 15 receivers"_s),
                 qPrintable(question));

        // More receivers: only the displays that had no port before move.
        const QList<site::DisplayMove> grown
            = site::displayMoves({4, 15, u"CBS350-24P-4G"_s}, {4, 16, u"CBS350-24P-4G"_s}, displays);
        QCOMPARE(grown.size(), 1);
        QCOMPARE(grown.first().described(), u"Patio (display 16) to port 20"_s);
    }

    void sourceVlans()
    {
        // Source s uses VLAN s + 1, so source 1 uses VLAN 2, the receivers' VLAN.
        QCOMPARE(site::vlanOfSource(2), 3);
        QCOMPARE(site::sourceOfVlan(3), 2);
    }

    void models_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("panel");
        QTest::addColumn<int>("ports");

        const int none = int(site::FrontPanel::None);
        // The port count includes the uplinks: 48 front ports give 52 and 24 give 28.
        QTest::newRow("48") << u"CBS350-48P-4G"_s << int(site::FrontPanel::Ports48) << 52;
        QTest::newRow("24") << u"CBS350-24P-4G"_s << int(site::FrontPanel::Ports24) << 28;
        QTest::newRow("stack unit") << u"CBS350-24P-4X Stack Unit 1"_s << int(site::FrontPanel::Ports24) << 28;
        QTest::newRow("16") << u"CBS250-16T-2G"_s << int(site::FrontPanel::Ports16) << 18;
        QTest::newRow("C1200-8") << u"C1200-8T-D"_s << int(site::FrontPanel::Ports8) << 10;
        QTest::newRow("comma in the class") << u"CBS,50-8T"_s << int(site::FrontPanel::Ports8) << 10;
        // The model text must start with the family; a leading space, another vendor, a family
        // with no size or the failure text give no panel and a count of 1.
        QTest::newRow("not at the start") << u" CBS350-24P"_s << none << 1;
        QTest::newRow("other vendor") << u"GS308"_s << none << 1;
        QTest::newRow("family, no size") << u"CBS350"_s << none << 1;
        QTest::newRow("failure text") << u"No Compatible Network Switch Found"_s << none << 1;
    }

    void models()
    {
        QFETCH(QString, model);
        QFETCH(int, panel);
        QFETCH(int, ports);
        QCOMPARE(int(site::frontPanelForModel(model)), panel);
        QCOMPARE(site::portCountForModel(model), ports);
    }

    void switchAddress_data()
    {
        QTest::addColumn<QString>("text");
        // A refused address is compared as an empty string.
        QTest::addColumn<QString>("address"); // "": refused

        QTest::newRow("plain") << u"192.168.1.254"_s << u"192.168.1.254"_s;
        QTest::newRow("ten") << u"10.0.0.1"_s << u"10.0.0.1"_s;
        QTest::newRow("all 255") << u"255.255.255.255"_s << u"255.255.255.255"_s;
        // A two-digit part with a leading zero is read as decimal, while a three-digit one is
        // refused.
        QTest::newRow("two digits, leading zero: decimal") << u"192.168.01.1"_s << u"192.168.1.1"_s;
        QTest::newRow("08 is eight") << u"127.0.0.08"_s << u"127.0.0.8"_s;
        QTest::newRow("begins with 0") << u"0.1.2.3"_s << QString();
        QTest::newRow("dot at the end") << u"192.168.1."_s << QString();
        QTest::newRow("256") << u"192.168.1.256"_s << QString();
        QTest::newRow("three digits, leading zero") << u"192.168.001.1"_s << QString();
        QTest::newRow("three parts") << u"1.2.3"_s << QString();
        QTest::newRow("five parts") << u"1.2.3.4.5"_s << QString();
        // Whitespace, hex and non-ASCII digits are refused.
        QTest::newRow("blank") << u"192.168.1. 1"_s << QString();
        QTest::newRow("line break at the end") << u"192.168.1.1\n"_s << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("hex") << u"0x7f.0.0.1"_s << QString();
        QTest::newRow("other digits") << u"1.2.3.\u0664"_s << QString();
    }

    void switchAddress()
    {
        QFETCH(QString, text);
        QFETCH(QString, address);
        const auto parsed = site::parseSwitchAddress(text);
        // The parsed address is compared in its normalised text, so "01" comes back as "1".
        QCOMPARE(parsed ? parsed->toString() : QString(), address);
    }

    // Messages count and list as English does.
    void wording_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const auto tx
            = [](int n) { return wording::count(n, QStringLiteral("transmitter"), QStringLiteral("transmitters")); };
        QTest::newRow("one") << tx(1) << QStringLiteral("1 transmitter");
        QTest::newRow("none") << tx(0) << QStringLiteral("0 transmitters");
        QTest::newRow("two") << tx(2) << QStringLiteral("2 transmitters");
        QTest::newRow("list of one") << wording::andList(QList<int>{5}) << QStringLiteral("5");
        QTest::newRow("list of two") << wording::andList(QList<int>{5, 6}) << QStringLiteral("5 and 6");
        QTest::newRow("list of three") << wording::andList(QList<int>{5, 6, 7}) << QStringLiteral("5, 6 and 7");
        // An empty list gives an empty string.
        QTest::newRow("empty list") << wording::andList(QList<int>{}) << QString();
    }
    void wording()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    void countsWorthStoring_data()
    {
        QTest::addColumn<QString>("detected");
        QTest::addColumn<bool>("polled"); // a complete poll exists
        QTest::addColumn<QString>("pollModel");
        QTest::addColumn<QStringList>("vlans");
        QTest::addColumn<QString>("problem"); // a word of the sentence; "" when Save may store

        const QString model = u"CBS350-8T-E-2G"_s; // 10 ports
        // Port 1 and ports 4-6 are in VLAN 2 and ports 2-3 in VLANs 3 and 4, so the poller counts
        // 3 transmitters and 3 receivers.
        const QStringList base{u"2"_s, u"3"_s, u"4"_s, u"2"_s, u"2"_s, u"2"_s, u"1"_s, u"1"_s, u"1"_s, u"1"_s};
        QTest::newRow("base layout") << model << true << model << base << QString();

        QStringList noReceiver = base;
        // Only port 1 stays in VLAN 2, leaving 0 receivers.
        noReceiver[3] = noReceiver[4] = noReceiver[5] = u"1"_s;
        QTest::newRow("only port 1 in VLAN 2") << model << true << model << noReceiver << u"receiver"_s;
        QStringList noVlan2 = noReceiver;
        // With port 1 moved too, VLAN 2 is empty and the receiver count becomes -1.
        noVlan2[0] = u"5"_s;
        QTest::newRow("no port in VLAN 2") << model << true << model << noVlan2 << u"receiver"_s;

        QStringList exception = base;
        exception[4] = u"noSuchInstance"_s;
        // A port whose VLAN is an exception text is named in the problem.
        QTest::newRow("exception text") << model << true << model << exception << u"Port 5"_s;
        QStringList padded = base;
        padded[1] = u" 3"_s;
        QTest::newRow("not a plain number") << model << true << model << padded << u"Port 2"_s;

        // A missing poll, one of another model, or one with fewer VLANs than the model's 10 ports
        // all count as not yet read.
        QTest::newRow("no poll yet") << model << false << model << base << u"not been read"_s;
        QTest::newRow("poll of another model") << model << true << u"CBS350-24P-4G"_s << base << u"not been read"_s;
        QTest::newRow("poll shorter than the model") << model << true << model << base.mid(0, 8) << u"not been read"_s;
        // The failure text as model leaves its one-port poll with no receiver.
        QTest::newRow("failure text") << u"No Compatible Network Switch Found"_s << true
                                      << u"No Compatible Network Switch Found"_s << QStringList{u"2"_s}
                                      << u"receiver"_s;
    }

    void countsWorthStoring()
    {
        QFETCH(QString, detected);
        QFETCH(bool, polled);
        QFETCH(QString, pollModel);
        QFETCH(QStringList, vlans);
        QFETCH(QString, problem);

        std::optional<site::PollResult> poll;
        // Without a poll, countsProblem gets an absent PollResult.
        if (polled) {
            // The poller's own counting.
            const int network = int(vlans.count(u"1"_s));
            const int vlan2 = int(vlans.count(u"2"_s));
            poll = site::PollResult{pollModel, vlans, vlan2 - 1, int(vlans.size()) - network - vlan2 + 1, {}};
        }
        const QString said = site::countsProblem(detected, poll);
        if (problem.isEmpty())
            QCOMPARE(said, QString());
        else
            QVERIFY2(said.contains(problem), qPrintable(said));
        // The problem is a single sentence, never spread over lines.
        QVERIFY(!said.contains(u'\n'));
    }

    void moreCountedThanThePanelHas()
    {
        const QString model = u"CBS350-8T-E-2G"_s;
        const QStringList vlans(10, u"2"_s);
        // 9 receivers + 4 transmitters = 13 ports on a 10-port model.
        QVERIFY(site::countsProblem(model, site::PollResult{model, vlans, 9, 4, {}})
                    .contains(u"more than the switch has"_s));
    }
};

QTEST_GUILESS_MAIN(TestSiteRules)
#include "tst_site_rules.moc"
