// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The site's numbering rules, as tables.

#include "catalog/class_models.h"
#include "common/wording.h"
#include "site/site_rules.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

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
        QTest::addColumn<int>("txCount"); // below 0: absent
        QTest::addColumn<int>("rxCount");
        QTest::addColumn<int>("rxID");
        QTest::addColumn<int>("port"); // 0: none
        QTest::addColumn<QString>("range"); // "": none

        QTest::newRow("8 + 8") << 8 << 8 << 3 << 11 << u"9-16"_s;
        QTest::newRow("4 + 16") << 4 << 16 << 16 << 20 << u"5-20"_s;
        QTest::newRow("one receiver") << 1 << 1 << 1 << 2 << u"2-2"_s;
        QTest::newRow("no counts") << -1 << -1 << 3 << 0 << QString();
        QTest::newRow("no txCount") << -1 << 8 << 3 << 0 << QString();
        QTest::newRow("no rxCount: displays still work") << 8 << -1 << 3 << 11 << QString();
        QTest::newRow("rxCount 0: empty range") << 8 << 0 << 3 << 11 << QString();
        QTest::newRow("txCount 0") << 0 << 4 << 2 << 2 << u"1-4"_s;
    }

    void receiverPorts()
    {
        QFETCH(int, txCount);
        QFETCH(int, rxCount);
        QFETCH(int, rxID);
        QFETCH(int, port);
        QFETCH(QString, range);

        const site::StoredCounts counts{count(txCount), count(rxCount)};
        QCOMPARE(site::displayPort(counts, rxID).value_or(0), port);
        QCOMPARE(site::allDisplaysRange(counts).value_or(QString()), range);
    }

    void storedNonsenseGivesNoPorts()
    {
        // Values an earlier Save (rxCount -1 with no port in VLAN 2) or a
        // hand-edited file may hold.
        QVERIFY(!site::displayPort({-3, 8}, 1));
        QVERIFY(!site::allDisplaysRange({8, -1}));
        QVERIFY(!site::allDisplaysRange({8, qint64(1) << 40}));
        QVERIFY(!site::displayPort({qint64(1) << 40, 8}, 1));
        QVERIFY(!site::displayPort({8, 8}, 0));
    }

    void sourceVlans()
    {
        QCOMPARE(site::vlanOfSource(2), 3);
        QCOMPARE(site::sourceOfVlan(3), 2);
    }

    void models_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("panel");
        QTest::addColumn<int>("ports");

        const int none = int(site::FrontPanel::None);
        QTest::newRow("48") << u"CBS350-48P-4G"_s << int(site::FrontPanel::Ports48) << 52;
        QTest::newRow("24") << u"CBS350-24P-4G"_s << int(site::FrontPanel::Ports24) << 28;
        QTest::newRow("stack unit") << u"CBS350-24P-4X Stack Unit 1"_s << int(site::FrontPanel::Ports24) << 28;
        QTest::newRow("16") << u"CBS250-16T-2G"_s << int(site::FrontPanel::Ports16) << 18;
        QTest::newRow("C1200-8") << u"C1200-8T-D"_s << int(site::FrontPanel::Ports8) << 10;
        QTest::newRow("comma in the class") << u"CBS,50-8T"_s << int(site::FrontPanel::Ports8) << 10;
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
        QTest::addColumn<QString>("address"); // "": refused

        QTest::newRow("plain") << u"192.168.1.254"_s << u"192.168.1.254"_s;
        QTest::newRow("ten") << u"10.0.0.1"_s << u"10.0.0.1"_s;
        QTest::newRow("all 255") << u"255.255.255.255"_s << u"255.255.255.255"_s;
        QTest::newRow("two digits, leading zero: decimal") << u"192.168.01.1"_s << u"192.168.1.1"_s;
        QTest::newRow("08 is eight") << u"127.0.0.08"_s << u"127.0.0.8"_s;
        QTest::newRow("begins with 0") << u"0.1.2.3"_s << QString();
        QTest::newRow("dot at the end") << u"192.168.1."_s << QString();
        QTest::newRow("256") << u"192.168.1.256"_s << QString();
        QTest::newRow("three digits, leading zero") << u"192.168.001.1"_s << QString();
        QTest::newRow("three parts") << u"1.2.3"_s << QString();
        QTest::newRow("five parts") << u"1.2.3.4.5"_s << QString();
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
        const QStringList base{u"2"_s, u"3"_s, u"4"_s, u"2"_s, u"2"_s, u"2"_s, u"1"_s, u"1"_s, u"1"_s, u"1"_s};
        QTest::newRow("base layout") << model << true << model << base << QString();

        QStringList noReceiver = base;
        noReceiver[3] = noReceiver[4] = noReceiver[5] = u"1"_s;
        QTest::newRow("only port 1 in VLAN 2") << model << true << model << noReceiver << u"receiver"_s;
        QStringList noVlan2 = noReceiver;
        noVlan2[0] = u"5"_s;
        QTest::newRow("no port in VLAN 2") << model << true << model << noVlan2 << u"receiver"_s;

        QStringList exception = base;
        exception[4] = u"noSuchInstance"_s;
        QTest::newRow("exception text") << model << true << model << exception << u"Port 5"_s;
        QStringList padded = base;
        padded[1] = u" 3"_s;
        QTest::newRow("not a plain number") << model << true << model << padded << u"Port 2"_s;

        QTest::newRow("no poll yet") << model << false << model << base << u"not been read"_s;
        QTest::newRow("poll of another model") << model << true << u"CBS350-24P-4G"_s << base << u"not been read"_s;
        QTest::newRow("poll shorter than the model") << model << true << model << base.mid(0, 8) << u"not been read"_s;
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
        QVERIFY(!said.contains(u'\n'));
    }

    void moreCountedThanThePanelHas()
    {
        const QString model = u"CBS350-8T-E-2G"_s;
        const QStringList vlans(10, u"2"_s);
        QVERIFY(site::countsProblem(model, site::PollResult{model, vlans, 9, 4, {}})
                    .contains(u"more than the switch has"_s));
    }
};

QTEST_GUILESS_MAIN(TestSiteRules)
#include "tst_site_rules.moc"
