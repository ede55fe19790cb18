// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Deleting a zone keeps every display with its own zone: the displays of the
// deleted zone belong to no zone (0), those of later zones follow their
// zone's new number, and the zone name copies stay as they were.

#include "catalog/catalog_models.h"
#include "store/settings_store.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTest>

class TestZoneDelete : public QObject
{
    Q_OBJECT

private:
    struct Site
    {
        explicit Site(const QString &file)
            : settings(file)
            , zones(&settings)
            , displays(&settings)
        { }
        SettingsStore settings;
        ZoneNamesModel zones;
        DisplayInfoModel displays;
    };

    // Zones A, B, C with two displays each, added zone by zone the way the
    // display editor does it.
    static void fill(Site &site)
    {
        for (const QString &name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
            site.zones.appendZone(name);
        for (int zone = 1; zone <= 3; ++zone) {
            const QString zoneName = site.zones.zones().at(zone - 1).zoneName;
            site.displays.appendDisplay(zone, zoneName, zoneName + QStringLiteral("1"));
            site.displays.appendDisplay(zone, zoneName, zoneName + QStringLiteral("2"));
        }
    }

    static QList<int> zoneIDs(const DisplayInfoModel &model)
    {
        QList<int> ids;
        for (const DisplayInfo &d : model.displays())
            ids.append(d.zoneID);
        return ids;
    }

private Q_SLOTS:
    void displaysFollowTheirZone_data()
    {
        QTest::addColumn<int>("deleted");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("first") << 1 << QList<int>{0, 0, 1, 1, 2, 2};
        QTest::newRow("middle") << 2 << QList<int>{1, 1, 0, 0, 2, 2};
        QTest::newRow("last") << 3 << QList<int>{1, 1, 2, 2, 0, 0};
    }

    void displaysFollowTheirZone()
    {
        QFETCH(int, deleted);
        QFETCH(QList<int>, expected);
        TempProfile profile;
        Site site(profile.settingsFile());
        fill(site);
        QSignalSpy announced(&site.displays, &DisplayInfoModel::changed);

        site.displays.zoneDeleted(deleted);
        site.zones.deleteZone(deleted);

        QCOMPARE(zoneIDs(site.displays), expected);
        QCOMPARE(announced.count(), 1);
        // Every display that still has a zone sits in the zone of its own name.
        for (const DisplayInfo &d : site.displays.displays()) {
            QCOMPARE(d.zoneName, d.displayName.left(1));
            QCOMPARE(d.rxID, site.displays.displays().indexOf(d) + 1);
            if (d.zoneID > 0)
                QCOMPARE(site.zones.zones().at(d.zoneID - 1).zoneName, d.zoneName);
        }
    }

    void outOfRangeNumbersChangeNothing()
    {
        TempProfile profile;
        Site site(profile.settingsFile());
        fill(site);
        site.displays.zoneDeleted(0);
        site.displays.zoneDeleted(-3);
        QCOMPARE(zoneIDs(site.displays), (QList<int>{1, 1, 2, 2, 3, 3}));
        // A number above every zone touches no display but still announces.
        QSignalSpy announced(&site.displays, &DisplayInfoModel::changed);
        site.displays.zoneDeleted(9);
        QCOMPARE(zoneIDs(site.displays), (QList<int>{1, 1, 2, 2, 3, 3}));
        QCOMPARE(announced.count(), 1);
    }

    // Zone 0 survives a save and a load: the stored form takes any integer.
    void unassignedDisplaysAreStoredAndLoaded()
    {
        TempProfile profile;
        {
            Site site(profile.settingsFile());
            QVERIFY(runTask(site.settings.obtain()).value_or(false));
            fill(site);
            site.displays.zoneDeleted(1);
            QVERIFY(runTask(site.displays.storeDisplayInfo()));
        }
        Site reopened(profile.settingsFile());
        QVERIFY(runTask(reopened.displays.loadDisplayInfo()));
        QCOMPARE(zoneIDs(reopened.displays), (QList<int>{0, 0, 1, 1, 2, 2}));
        QCOMPARE(reopened.displays.displays().at(0).zoneName, QStringLiteral("A"));
    }
};

QTEST_GUILESS_MAIN(TestZoneDelete)
#include "tst_zone_delete.moc"
