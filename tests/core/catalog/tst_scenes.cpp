// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Scenes: the stored form, taking a scene from a poll, the entries that go
// with deleted displays and sources, planning a recall, and the list as it
// is loaded and saved beside the other catalog lists.

#include "catalog/catalog_models.h"
#include "catalog/scene_models.h"
#include "stdio_capture.h"
#include "store/settings_store.h"
#include "test_support.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString fromUtf8(const char *text)
{
    return QString::fromUtf8(text);
}

// Displays 1-4 (1 and 2 in zone 1, 3 and 4 in zone 2), sources 1-3.
QList<DisplayInfo> fourDisplays()
{
    return {{1, u"A"_s, u"D1"_s, 1}, {1, u"A"_s, u"D2"_s, 2}, {2, u"B"_s, u"D3"_s, 3}, {2, u"B"_s, u"D4"_s, 4}};
}

QList<SourceInfo> threeSources()
{
    return {{1, u"S1"_s}, {2, u"S2"_s}, {3, u"S3"_s}};
}

site::StoredCounts counts(std::optional<qint64> tx)
{
    return site::StoredCounts{tx, 4};
}

using Routes = QList<SceneRoute>;

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The catalog lists and the scenes on one settings file.
struct Site
{
    // Members are built in declaration order, so settings exists before the models that take its
    // address, and displays and sources exist before scenes receives pointers to them; reordering
    // the fields would hand out pointers to objects not yet constructed.
    explicit Site(const QString &file)
        : settings(file)
        , displays(&settings)
        , sources(&settings)
        , scenes(&settings, &displays, &sources)
    { }

    bool write(const QString &key, const QString &text)
    {
        // Runs the asynchronous write to completion; a task that yields no value counts as a
        // failed write, the same as false.
        return runTask(settings.writeText(key, text)).value_or(false);
    }

    SettingsStore settings;
    DisplayInfoModel displays;
    SourceNamesModel sources;
    SceneNamesModel scenes;
};

// Scene numbers 1 and 4 leave 2 and 3 free, which numbersStayPut relies on; display 3 and source 1
// each occur in exactly one entry, which the catalog delete rows rely on.
const char *kTwoScenes
    = R"([{"sceneID":1,"sceneName":"Game night","routes":[{"rxID":1,"sourceID":1},{"rxID":3,"sourceID":2}]},)"
      R"({"sceneID":4,"sceneName":"Lunch","routes":[{"rxID":2,"sourceID":3}]}])";
// Same displays as fourDisplays(), in stored form, so the loaded catalog and the in-memory list
// agree on rxIDs 1-4.
const char *kFourDisplays = R"([{"zoneID":1,"rxID":1,"zoneName":"A","displayName":"D1"},)"
                            R"({"zoneID":1,"rxID":2,"zoneName":"A","displayName":"D2"},)"
                            R"({"zoneID":2,"rxID":3,"zoneName":"B","displayName":"D3"},)"
                            R"({"zoneID":2,"rxID":4,"zoneName":"B","displayName":"D4"}])";
const char *kThreeSources = R"([{"sourceID":1,"sourceName":"S1"},{"sourceID":2,"sourceName":"S2"},)"
                            R"({"sourceID":3,"sourceName":"S3"}])";

// n scenes without entries, as stored.
QString scenesText(int n)
{
    // Builds scenes numbered 1 to n named S1, S2 and so on, with keys in the compact order the
    // encoder writes, so storedForm can compare the round trip byte for byte; the 32 and 33 rows
    // use it to probe the list size limit.
    QStringList scenes;
    for (int id = 1; id <= n; ++id)
        scenes.append(QStringLiteral(R"({"sceneID":%1,"sceneName":"S%1","routes":[]})").arg(id));
    return u'[' + scenes.join(u',') + u']';
}

} // namespace

class TestScenes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void storedForm_data()
    {
        // Each row pairs a stored text with whether decoding must succeed; readable rows must also
        // survive re-encoding unchanged.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readable");

        QTest::newRow("the issue's example") << fromUtf8(R"([{"sceneID":1,"sceneName":"Game night","routes":)"
                                                         R"([{"rxID":1,"sourceID":1},{"rxID":3,"sourceID":2}]}])")
                                             << true;
        QTest::newRow("empty list") << u"[]"_s << true;
        QTest::newRow("scene without entries")
            << fromUtf8(R"([{"sceneID":2,"sceneName":"Empty","routes":[]}])") << true;
        QTest::newRow("empty name") << fromUtf8(R"([{"sceneID":2,"sceneName":"","routes":[]}])") << false;
        QTest::newRow("blank name") << fromUtf8(R"([{"sceneID":2,"sceneName":"   ","routes":[]}])") << false;
        // Scene and display numbers must be positive and source numbers not negative; rxID
        // 2147483647 is refused too, so the accepted display range ends below the int maximum.
        QTest::newRow("scene 0") << fromUtf8(R"([{"sceneID":0,"sceneName":"X","routes":[]}])") << false;
        QTest::newRow("display 0 in a scene")
            << fromUtf8(R"([{"sceneID":1,"sceneName":"X","routes":[{"rxID":0,"sourceID":1}]}])") << false;
        QTest::newRow("display 2147483647 in a scene")
            << fromUtf8(R"([{"sceneID":1,"sceneName":"X","routes":[{"rxID":2147483647,"sourceID":1}]}])") << false;
        QTest::newRow("source -1 in a scene")
            << fromUtf8(R"([{"sceneID":1,"sceneName":"X","routes":[{"rxID":1,"sourceID":-1}]}])") << false;
        // 32 scenes decode and 33 do not, so the stored list holds at most 32 scenes.
        QTest::newRow("32 scenes") << scenesText(32) << true;
        QTest::newRow("33 scenes") << scenesText(33) << false;
        // One scene may hold only one entry per display, even when the two entries name different
        // sources.
        QTest::newRow("display twice in a scene")
            << fromUtf8(R"([{"sceneID":1,"sceneName":"X","routes":[{"rxID":1,"sourceID":1},{"rxID":1,"sourceID":2}]}])")
            << false;
        // 1.0 is refused although its value is whole: numbers must be written as JSON integers.
        QTest::newRow("number written as float")
            << fromUtf8(R"([{"sceneID":1,"sceneName":"X","routes":[{"rxID":1.0,"sourceID":1}]}])") << false;
        QTest::newRow("routes missing") << fromUtf8(R"([{"sceneID":1,"sceneName":"X"}])") << false;
        QTest::newRow("entry not an object") << fromUtf8(R"([{"sceneID":1,"sceneName":"X","routes":[3]}])") << false;
        QTest::newRow("not JSON") << u"[{"_s << false;
    }

    // Read all or nothing, and written back byte for byte as read.
    void storedForm()
    {
        QFETCH(QString, text);
        QFETCH(bool, readable);
        // An empty optional means the whole list was refused; one bad scene or entry rejects every
        // scene, so no partial list ever reaches the round trip.
        const auto list = decodeRecordList<SceneInfo>(text);
        QCOMPARE(list.has_value(), readable);
        if (!readable)
            return;
        // ordered_json keeps keys in insertion order and dump() without indent writes no spaces,
        // which together reproduce the compact stored text exactly.
        nlohmann::ordered_json array = nlohmann::ordered_json::array();
        for (const SceneInfo &scene : *list)
            array.push_back(scene.toJson());
        QCOMPARE(QString::fromStdString(array.dump()), text);
    }

    // Every display (zone 0) or one zone's, in catalog order; displays
    // showing no known source are left out.
    void capture()
    {
        // Display 2 shows nothing known; the others their rxID's source.
        const auto shown = [](int rxID) { return rxID == 2 ? 0 : rxID % 3 + 1; };
        QCOMPARE(scenes::captureRouting(fourDisplays(), 0, shown), (Routes{{1, 2}, {3, 1}, {4, 2}}));
        // Zone 2 keeps displays 3 and 4 in catalog order; zone 9 has no displays, so the result is
        // empty rather than everything.
        QCOMPARE(scenes::captureRouting(fourDisplays(), 2, shown), (Routes{{3, 1}, {4, 2}}));
        QCOMPARE(scenes::captureRouting(fourDisplays(), 9, shown), Routes{});
    }

    void recallPlan_data()
    {
        QTest::addColumn<Routes>("routes");
        QTest::addColumn<std::optional<qint64>>("tx");
        QTest::addColumn<QList<scenes::RecallPlan::Target>>("targets");
        QTest::addColumn<QList<int>>("skipped");

        using Targets = QList<scenes::RecallPlan::Target>;
        // Targets follow the scene's entry order, display 3 before display 1, not the catalog
        // order of the displays.
        QTest::newRow("every entry") << Routes{{3, 2}, {1, 1}} << std::optional<qint64>(4)
                                     << Targets{{3, 7, 3}, {1, 5, 2}} << QList<int>{};
        // Display 9 is not in the catalog and source 7 is not among sources 1-3, so both entries
        // are skipped; skipped lists their rxIDs in entry order, while display 4 with source 3
        // still gets a target.
        QTest::newRow("display gone, source gone")
            << Routes{{9, 1}, {2, 7}, {4, 3}} << std::optional<qint64>(4) << Targets{{4, 8, 4}} << QList<int>{9, 2};
        // With no stored count every entry is skipped, even though both displays and sources
        // exist.
        QTest::newRow("no port without counts")
            << Routes{{1, 1}, {2, 2}} << std::optional<qint64>() << Targets{} << QList<int>{1, 2};
    }

    void recallPlan()
    {
        QFETCH(Routes, routes);
        QFETCH(std::optional<qint64>, tx);
        QFETCH(QList<scenes::RecallPlan::Target>, targets);
        QFETCH(QList<int>, skipped);
        // Scene number and name play no part in the plan; only its routes and the catalog lists
        // do.
        const SceneInfo scene{1, u"S"_s, routes};
        const scenes::RecallPlan plan = scenes::planRecall(scene, fourDisplays(), threeSources(), counts(tx));
        QCOMPARE(plan.targets, targets);
        QCOMPARE(plan.skipped, skipped);
    }

    // New scenes take the smallest free number, in number order; a delete
    // leaves the other numbers alone.
    void numbersStayPut()
    {
        // Traced: stored numbers are 1 and 4, so "New" takes 2; deleting 1 frees it, so "Again"
        // takes 1. The list then reads 1, 2, 4 in number order even though "Again" was added last.
        TempProfile profile;
        Site site(profile.settingsFile());
        QVERIFY(site.write(u"sceneInfo"_s, fromUtf8(kTwoScenes)));
        QVERIFY(runTask(site.scenes.loadSceneInfo()));
        QCOMPARE(site.scenes.count(), 2);
        QCOMPARE(site.scenes.appendScene(u"New"_s, {{1, 1}}), 2);
        site.scenes.deleteScene(1);
        QCOMPARE(site.scenes.appendScene(u"Again"_s, {}), 1);
        QList<int> ids;
        for (const SceneInfo &scene : site.scenes.scenes())
            ids.append(scene.sceneID);
        QCOMPARE(ids, (QList<int>{1, 2, 4}));
        // The entry list passed to appendScene is kept with the scene, so scene 2 reports one
        // route.
        QCOMPARE(site.scenes.get(2).value(u"routeCount"_s).toInt(), 1);
    }

    // Deleting a display or a source takes its entries out of every scene on
    // the Save of that list, in the same rewrite; the count is said before.
    void catalogDeletesReachTheScenes_data()
    {
        QTest::addColumn<bool>("displays");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("stored");

        // Display 3 occurs only in "Game night", so that entry goes and "Lunch" is written back
        // unchanged.
        QTest::newRow("display 3 deleted")
            << true << 1
            << fromUtf8(R"([{"sceneID":1,"sceneName":"Game night","routes":[{"rxID":1,"sourceID":1}]},)"
                        R"({"sceneID":4,"sceneName":"Lunch","routes":[{"rxID":2,"sourceID":3}]}])");
        // Source 1 feeds only display 1 in "Game night"; removing that entry leaves the display 3
        // entry.
        QTest::newRow("source 1 deleted")
            << false << 1
            << fromUtf8(R"([{"sceneID":1,"sceneName":"Game night","routes":[{"rxID":3,"sourceID":2}]},)"
                        R"({"sceneID":4,"sceneName":"Lunch","routes":[{"rxID":2,"sourceID":3}]}])");
    }

    void catalogDeletesReachTheScenes()
    {
        QFETCH(bool, displays);
        QFETCH(int, removed);
        QFETCH(QString, stored);

        TempProfile profile;
        Site site(profile.settingsFile());
        QVERIFY(site.write(u"displayInfo"_s, fromUtf8(kFourDisplays)));
        QVERIFY(site.write(u"sourceInfo"_s, fromUtf8(kThreeSources)));
        QVERIFY(site.write(u"sceneInfo"_s, fromUtf8(kTwoScenes)));
        QVERIFY(runTask(site.displays.loadDisplayInfo()));
        QVERIFY(runTask(site.sources.loadSourceInfo()));
        QVERIFY(runTask(site.scenes.loadSceneInfo()));
        // Before any delete, every scene entry names a catalog display, so the count starts at 0.
        QCOMPARE(site.scenes.entriesWithoutDisplay(), 0);

        std::optional<CatalogSaveOutcome> outcome;
        if (displays) {
            site.displays.deleteDisplay(3);
            // The count reflects the unsaved delete at once, before any Save writes anything.
            QCOMPARE(site.scenes.entriesWithoutDisplay(), removed);
            // The catalog list and the pruned scenes are written by one call, whose outcome
            // reports how many scene entries it removed.
            outcome = runTask(storeDisplaysAndScenes(&site.displays, &site.scenes));
        } else {
            site.sources.deleteSource(1);
            QCOMPARE(site.scenes.entriesWithoutSource(), removed);
            outcome = runTask(storeSourcesAndScenes(&site.sources, &site.scenes));
        }
        QVERIFY(outcome && outcome->written);
        QCOMPARE(outcome->sceneEntriesRemoved, removed);
        QCOMPARE(site.settings.readText(u"sceneInfo"_s).value_or(QString()), stored);

        // What a new program reads from the file.
        SettingsStore again(profile.settingsFile());
        QVERIFY(runTask(again.obtain()).value_or(false));
        QCOMPARE(again.readText(u"sceneInfo"_s).value_or(QString()), stored);
    }

    // An unreadable scene list is never written: not by the scene editor's
    // Save, not by a display Save that would take entries out of it. A site
    // without scenes gets no scene key from a display Save.
    void unreadableListIsLeftAlone()
    {
        TempProfile profile;
        Site site(profile.settingsFile());
        // Truncated JSON, so decoding the scene list fails.
        const QString damaged = u"[{\"sceneID\":1"_s;
        QVERIFY(site.write(u"displayInfo"_s, fromUtf8(kFourDisplays)));
        QVERIFY(site.write(u"sceneInfo"_s, damaged));
        QVERIFY(runTask(site.displays.loadDisplayInfo()));
        // Captures the standard error stream so the load's message can be checked; the load itself
        // still reports success while the model marks the list unreadable.
        StdioCapture err(2);
        QVERIFY(runTask(site.scenes.loadSceneInfo()));
        QVERIFY(err.finish().contains("sceneInfo cannot be read"));
        QVERIFY(!site.scenes.isReadable());
        QCOMPARE(site.scenes.count(), 0);

        // Edits are still accepted in memory, but storing an unreadable list returns false and
        // writes nothing.
        site.scenes.appendScene(u"X"_s, {{1, 1}});
        QCOMPARE(runTask(site.scenes.storeSceneInfo()), std::optional<bool>(false));
        site.displays.deleteDisplay(1);
        const auto outcome = runTask(storeDisplaysAndScenes(&site.displays, &site.scenes));
        // The display list is still saved; no scene entries are counted as removed and the damaged
        // text stays as it was.
        QVERIFY(outcome && outcome->written);
        QCOMPARE(outcome->sceneEntriesRemoved, 0);
        QCOMPARE(site.settings.readText(u"sceneInfo"_s).value_or(QString()), damaged);
        // In the file the damaged text appears with its inner quotes backslash-escaped, which is
        // the form searched for here.
        QVERIFY(readFile(profile.settingsFile()).contains("[{\\\"sceneID\\\":1\""));

        TempProfile fresh;
        Site plain(fresh.settingsFile());
        QVERIFY(plain.write(u"displayInfo"_s, fromUtf8(kFourDisplays)));
        QVERIFY(runTask(plain.displays.loadDisplayInfo()));
        plain.displays.deleteDisplay(2);
        QVERIFY(runTask(storeDisplaysAndScenes(&plain.displays, &plain.scenes)).value_or(CatalogSaveOutcome{}).written);
        // A site that never stored scenes gains no sceneInfo key from a display Save.
        QVERIFY(!plain.settings.contains(u"sceneInfo"_s));
    }

    // The overview's list is the stored one: the editor's unsaved edits do
    // not reach it, a Save does at once, a write of another key leaves its
    // rows alone, a store's first load brings them, and a list that cannot
    // be read shows no scenes.
    void storedScenesFollowTheStore()
    {
        TempProfile profile;
        Site site(profile.settingsFile());
        QVERIFY(site.write(u"sceneInfo"_s, fromUtf8(kTwoScenes)));
        // Reads rows straight from the settings store, independent of the editing model in
        // site.scenes.
        StoredScenesModel stored(&site.settings);
        // Renders each row as "number name routeCount" so whole lists compare in one step.
        const auto rows = [&stored] {
            QStringList texts;
            for (int row = 0; row < stored.rowCount(); ++row) {
                const QModelIndex at = stored.index(row);
                texts.append(u"%1 %2 %3"_s.arg(at.data(StoredScenesModel::SceneIDRole).toInt())
                                 .arg(at.data(StoredScenesModel::SceneNameRole).toString())
                                 .arg(at.data(StoredScenesModel::RouteCountRole).toInt()));
            }
            return texts;
        };
        QCOMPARE(rows(), (QStringList{u"1 Game night 2"_s, u"4 Lunch 1"_s}));

        QVERIFY(runTask(site.scenes.loadSceneInfo()));
        site.scenes.deleteScene(1);
        site.scenes.editSceneName(4, u"Renamed"_s);
        // Number 1 is free in the editor after the unsaved delete, so the new scene takes it.
        QCOMPARE(site.scenes.appendScene(u"Unsaved"_s, {{2, 2}}), 1);
        QCOMPARE(rows(), (QStringList{u"1 Game night 2"_s, u"4 Lunch 1"_s}));

        QSignalSpy resets(&stored, &QAbstractItemModel::modelReset);
        QVERIFY(site.write(u"ip_mdf"_s, u"127.0.0.1"_s));
        // Writing an unrelated key causes no reset; only changes to the scene key reach this
        // model.
        QCOMPARE(resets.count(), 0);

        QSignalSpy counts(&stored, &StoredScenesModel::countChanged);
        QVERIFY(runTask(site.scenes.storeSceneInfo()).value_or(false));
        QCOMPARE(rows(), (QStringList{u"1 Unsaved 1"_s, u"4 Renamed 1"_s}));
        // The row count stays 2 after the Save, so countChanged is not emitted even though the
        // rows changed.
        QCOMPARE(counts.count(), 0);

        // On a store not loaded yet the rows come with its load.
        SettingsStore fresh(profile.settingsFile());
        StoredScenesModel later(&fresh);
        // A store that has not loaded yet gives no rows until load() runs.
        QCOMPARE(later.count(), 0);
        later.load();
        QCOMPARE(later.count(), 2);

        QVERIFY(site.write(u"sceneInfo"_s, u"[{"_s));
        QCOMPARE(stored.count(), 0);
        // Unreadable stored text empties the rows; the count drops from 2 to 0 and countChanged
        // fires once.
        QCOMPARE(counts.count(), 1);
    }

    // The editor's entries with the names of the catalog lists.
    void routeRowsCarryTheNames()
    {
        TempProfile profile;
        Site site(profile.settingsFile());
        QVERIFY(site.write(u"displayInfo"_s, fromUtf8(kFourDisplays)));
        QVERIFY(site.write(u"sourceInfo"_s, fromUtf8(kThreeSources)));
        QVERIFY(site.write(u"sceneInfo"_s, fromUtf8(kTwoScenes)));
        QVERIFY(runTask(site.displays.loadDisplayInfo()));
        QVERIFY(runTask(site.sources.loadSourceInfo()));
        QVERIFY(runTask(site.scenes.loadSceneInfo()));

        QAbstractItemModel *rows = site.scenes.routesOf(1);
        // Repeated calls for one scene return the same model object, so a held pointer keeps
        // seeing later edits.
        QCOMPARE(site.scenes.routesOf(1), rows);
        // Looks up a role's number by its name in the model's roleNames.
        const auto role = [rows](const char *name) { return rows->roleNames().key(name); };
        QCOMPARE(rows->rowCount(), 2);
        // Row 1 is scene 1's second entry, display 3 with source 2, hence D3 and S2.
        QCOMPARE(rows->index(1, 0).data(role("displayName")).toString(), u"D3"_s);
        QCOMPARE(rows->index(1, 0).data(role("sourceName")).toString(), u"S2"_s);

        // The entry for display 3 in scene 1 is given source 3, and the same row now names S3.
        site.scenes.setSceneSource(1, 3, 3);
        QCOMPARE(rows->index(1, 0).data(role("sourceName")).toString(), u"S3"_s);
        site.sources.editSourceName(3, u"Renamed"_s);
        // A rename in the sources model reaches the existing row without reloading the scene.
        QCOMPARE(rows->index(1, 0).data(role("sourceName")).toString(), u"Renamed"_s);
        site.displays.deleteDisplay(3);
        // Deleting display 3 from the catalog keeps its entry in the scene but marks it unknown.
        QCOMPARE(rows->index(1, 0).data(role("known")).toBool(), false);
        site.scenes.removeSceneDisplay(1, 1);
        QCOMPARE(rows->rowCount(), 1);
        // Removing display 1's entry leaves a single row, the one for display 3, even though that
        // display is no longer in the catalog.
        QCOMPARE(rows->index(0, 0).data(role("rxID")).toInt(), 3);
    }
};

// Runs the tests without a GUI application object; the moc include that follows is needed because
// this Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestScenes)
#include "tst_scenes.moc"
