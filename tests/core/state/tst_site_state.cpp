// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "state/site_state.h"
#include "store/settings_store.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Two transmitters; displays 1-3 on ports 3-5; sources 1 "A" and 3 "C"
// (VLANs 2 and 4; number 2 was freed).
struct Site
{
    // The profile is declared first because members are built in declaration order: the store
    // needs profile's settings file path, and the state needs the store.
    TempProfile profile;
    SettingsStore store{profile.settingsFile()};
    SiteState state{&store};

    Site()
    {
        // Each store call is handed to runTask before the next one, so the catalog is fully
        // written before any test reads the state.
        runTask(store.obtain());
        // With two transmitters, display rxID n sits on port txCount + n, so display 1 is on port
        // 2 + 1 = 3.
        runTask(store.writeInt(u"txCount"_s, 2));
        runTask(store.writeInt(u"rxCount"_s, 3));
        // VLAN text is source ID plus one, so these sources answer to VLANs 2 and 4. VLAN 3 would
        // be source 2, which is missing from the list.
        runTask(store.writeText(u"sourceInfo"_s,
                                uR"([{"sourceID":1,"sourceName":"A"},{"sourceID":3,"sourceName":"C"}])"_s));
        runTask(store.writeText(
            u"displayInfo"_s,
            uR"([{"zoneID":1,"zoneName":"Z","displayName":"D1","rxID":1},{"zoneID":1,"zoneName":"Z","displayName":"D2","rxID":2},{"zoneID":1,"zoneName":"Z","displayName":"D3","rxID":3}])"_s));
    }
};

// Seen holds only the three fields that check compares, one by one.
struct Seen
{
    int sourceID;
    SiteState::Link link;
    bool read;
};

} // namespace

class TestSiteState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The one rule by which a port's VLAN text names a source.
    void sourceOfVlanText_data()
    {
        QTest::addColumn<QString>("vlanText");
        QTest::addColumn<int>("sourceID");
        QTest::newRow("source 1") << u"2"_s << 1;
        QTest::newRow("source 3") << u"4"_s << 3;
        // VLAN 3 maps to source 2, which the list lacks, so the answer is 0, meaning no source.
        QTest::newRow("freed number") << u"3"_s << 0;
        QTest::newRow("network VLAN") << u"1"_s << 0;
        QTest::newRow("zero") << u"0"_s << 0;
        QTest::newRow("beyond the list") << u"5"_s << 0;
        // Leading zeros are accepted: "04" reads as 4, which is source 3.
        QTest::newRow("leading zero") << u"04"_s << 3;
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("exception text") << u"noSuchInstance"_s << 0;
        // Only plain digits count: a sign, a blank or a decimal point gives 0 even when the number
        // would be 4.
        QTest::newRow("sign") << u"+4"_s << 0;
        QTest::newRow("blank") << u" 4"_s << 0;
        QTest::newRow("fraction") << u"4.0"_s << 0;
        // Ten characters are refused even though their value is 4, so the text's length is capped
        // below ten.
        QTest::newRow("ten digits") << u"0000000004"_s << 0;
        // The value must not wrap: 4294967300 − 4294967296 = 4, which would wrongly give source 3.
        QTest::newRow("beyond int") << u"4294967300"_s << 0;
    }
    void sourceOfVlanText()
    {
        QFETCH(QString, vlanText);
        QFETCH(int, sourceID);
        // The function is static and takes the list directly, with no site or store needed.
        const QList<SourceInfo> sources{{1, u"A"_s}, {3, u"C"_s}};
        QCOMPARE(SiteState::sourceOfVlanText(sources, vlanText), sourceID);
    }

    // A failed poll changes no reading; a read-back changes only the ports
    // it read; the next complete poll replaces them all.
    void readingsFollowPollsAndReadBacks()
    {
        Site site;
        SiteState &state = site.state;
        const auto seen = [&](int rxID) {
            const SiteState::Shows shows = state.display(rxID);
            return Seen{shows.sourceID, shows.link, shows.read};
        };
        // check returns a bool so QVERIFY points at the failing line; it does not compare whole
        // structs.
        const auto check = [&](int rxID, Seen expected) {
            const Seen now = seen(rxID);
            return now.sourceID == expected.sourceID && now.link == expected.link && now.read == expected.read;
        };
        using L = SiteState::Link;
        // answering() is an empty optional before any poll, so it tests as false here.
        QVERIFY(!state.answering());
        QVERIFY(check(1, {0, L::Unknown, false}));

        // The three lists are indexed by port from port 1: VLAN text, link code and read flag.
        // Ports 3, 4 and 5 hold "2", "4" and "9", giving displays 1 to 3 sources 1, 3 and none.
        // Link code 1 reads as Up and 2 as Down.
        state.pollCompleted({u"1"_s, u"2"_s, u"2"_s, u"4"_s, u"9"_s}, {1, 1, 1, 2, 1}, {true, true, true, true, true});
        QCOMPARE(state.answering(), std::optional<bool>(true));
        QVERIFY(check(1, {1, L::Up, true}));
        QVERIFY(check(2, {3, L::Down, true}));
        QVERIFY(check(3, {0, L::Up, true})); // VLAN 9 names no source
        QCOMPARE(state.display(2).sourceName, u"C"_s);

        // A failed poll sets answering to false but leaves every reading in place.
        state.pollFailed();
        QCOMPARE(state.answering(), std::optional<bool>(false));
        QVERIFY(check(1, {1, L::Up, true}));
        QVERIFY(check(2, {3, L::Down, true}));

        // Port 4, which is display 2, now holds VLAN 2, so display 2 shows source 1. Displays 1
        // and 3 keep their poll readings.
        state.portsRead({4}, {u"2"_s}, {1}, {true});
        QVERIFY(check(2, {1, L::Up, true}));
        QVERIFY(check(1, {1, L::Up, true}));
        QVERIFY(check(3, {0, L::Up, true}));
        // Each port records which kind of update last wrote it.
        QCOMPARE(state.port(4)->origin, SiteState::Origin::ReadBack);
        QCOMPARE(state.port(3)->origin, SiteState::Origin::Poll);

        // A port the switch lacks; a poll shorter than the ports.
        state.pollCompleted({u"1"_s, u"2"_s, u"4"_s, u"2"_s}, {1, 1, 6, 1}, {true, true, false, true});
        // Link code 6 reads as Absent: the port counts as read, but its VLAN "4" names no source
        // and its read flag is ignored.
        QVERIFY(check(1, {0, L::Absent, true}));
        QVERIFY(check(2, {1, L::Up, true}));
        // Port 5 lies beyond the shorter poll, so it goes back to Unknown and unread. Neither the
        // earlier reading nor the read-back survives.
        QVERIFY(check(3, {0, L::Unknown, false}));
    }

    // A reading is fresh until it is older than staleAfter (the real value is
    // three five-second polls).
    void readingsGrowStale()
    {
        QCOMPARE(SiteState::defaultStaleAfter, std::chrono::milliseconds(15000));
        Site site;
        // A short limit keeps the test quick; QTRY below waits up to 10 s for it to pass.
        site.state.setStaleAfter(std::chrono::milliseconds(50));
        site.state.pollCompleted({u"1"_s, u"1"_s, u"2"_s}, {1, 1, 1}, {true, true, true});
        QVERIFY(site.state.display(1).fresh);
        QTRY_VERIFY_WITH_TIMEOUT(!site.state.display(1).fresh, 10000);
        // A stale reading stays read and keeps its source; only fresh turns false.
        QVERIFY(site.state.display(1).read);
        QCOMPARE(site.state.display(1).sourceID, 1);
    }

    // Whoever judges routes hears of a reading at once; the faces once per
    // turn of the event loop, after it.
    void changesAreAnnouncedOnceAfterTheJudges()
    {
        Site site;
        // Flushes anything queued by Site's writes so that the list records only what follows.
        QCoreApplication::processEvents(); // the writes' own announcement
        QList<QString> heard;
        connect(&site.state, &SiteState::readingsUpdated, this, [&] { heard.append(u"judge"_s); });
        connect(&site.state, &SiteState::changed, this, [&] { heard.append(u"faces"_s); });
        site.state.pollCompleted({u"1"_s, u"1"_s, u"2"_s}, {1, 1, 1}, {true, true, true});
        site.state.portsRead({3}, {u"4"_s}, {1}, {true});
        // Setting marks adds no judge call: the two judge entries come from the poll and the
        // read-back.
        site.state.setMarks({{1, SiteState::Mark::Routing}});
        // The judges are called during the calls themselves, while changed waits for the event
        // loop.
        QCOMPARE(heard, (QList<QString>{u"judge"_s, u"judge"_s}));
        // QTRY runs the event loop: three changes give exactly one faces call.
        QTRY_COMPARE(heard, (QList<QString>{u"judge"_s, u"judge"_s, u"faces"_s}));
        // Marks are keyed by rxID; a display left out of the map reads None.
        QCOMPARE(site.state.display(1).mark, SiteState::Mark::Routing);
        QCOMPARE(site.state.display(2).mark, SiteState::Mark::None);
    }

    // A Save reaches display() at once: a source renamed, counts changed.
    void followsTheStoredCatalog()
    {
        Site site;
        site.state.pollCompleted({u"1"_s, u"1"_s, u"2"_s, u"4"_s}, {1, 1, 1, 1}, {true, true, true, true});
        QCOMPARE(site.state.display(1).sourceName, u"A"_s);
        // The state rereads the store with no reload. Source 3 is gone, so display 2's VLAN 4 now
        // names nothing.
        runTask(site.store.writeText(u"sourceInfo"_s, uR"([{"sourceID":1,"sourceName":"Bar TV"}])"_s));
        QCOMPARE(site.state.display(1).sourceName, u"Bar TV"_s);
        QCOMPARE(site.state.display(2).sourceID, 0);
        // Three transmitters move display 1 to port 3 + 1 = 4. Port 4's VLAN "4" would be source
        // 3, which no longer exists, so the answer is 0.
        runTask(site.store.writeInt(u"txCount"_s, 3));
        QCOMPARE(site.state.display(1).port, std::optional<int>(4));
        QCOMPARE(site.state.display(1).sourceID, 0);
    }
};

// Runs the slots under a QCoreApplication, with no GUI needed.
QTEST_GUILESS_MAIN(TestSiteState)
#include "tst_site_state.moc"
