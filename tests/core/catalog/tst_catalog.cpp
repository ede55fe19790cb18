// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "catalog/catalog_models.h"
#include "stdio_capture.h"
#include "store/settings_store.h"
#include "test_support.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// An unreadable or missing file yields an empty array, so two reads of a missing file compare
// equal.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Raw strings stay out of macro arguments, and hold no \" (moc misreads both).
QString fromUtf8(const char *text)
{
    return QString::fromUtf8(text);
}

// The keys under which the settings store keeps each list; Catalog dispatches on them and the
// stored JSON files use them as member names.
const QString kZones = QStringLiteral("zoneInfo");
const QString kDisplays = QStringLiteral("displayInfo");
const QString kSources = QStringLiteral("sourceInfo");

// The three catalog models on one settings file.
struct Catalog
{
    // Members are built in declaration order, and settings is declared first, so the store exists
    // before each model is handed its address; moving the settings member below the models would
    // give them a store that is not yet constructed.
    explicit Catalog(const QString &file)
        : settings(file)
        , zones(&settings)
        , displays(&settings)
        , sources(&settings)
    { }

    // Any key other than the zone and display keys selects the sources model, so a misspelt key
    // quietly means sources.
    QObject *model(const QString &key)
    {
        if (key == kZones)
            return &zones;
        if (key == kDisplays)
            return &displays;
        return &sources;
    }

    // Reads the record list rather than the model's row count, so the check covers what the model
    // holds, not only what it shows.
    qsizetype count(const QString &key) const
    {
        if (key == kZones)
            return zones.zones().size();
        if (key == kDisplays)
            return displays.displays().size();
        return sources.sources().size();
    }

    // The tests below expect true even for an unreadable stored list, so the result says that the
    // load ran, not what it found.
    bool load(const QString &key)
    {
        if (key == kZones)
            return runTask(zones.loadZoneInfo());
        if (key == kDisplays)
            return runTask(displays.loadDisplayInfo());
        return runTask(sources.loadSourceInfo());
    }

    // Gives every list one record, so a test can see a load empty it.
    void fillInMemory()
    {
        zones.appendZone(QStringLiteral("stale"));
        displays.appendDisplay(1, QStringLiteral("stale"), QStringLiteral("stale"));
        sources.appendSource(QStringLiteral("stale"));
    }

    // Writes the text straight through the store without passing through any model, which is how
    // the tests plant malformed or hand-made lists; a task without a result counts as a failed
    // write.
    bool writeStored(const QString &key, const QString &text)
    {
        return runTask(settings.writeText(key, text)).value_or(false);
    }

    SettingsStore settings;
    ZoneNamesModel zones;
    DisplayInfoModel displays;
    SourceNamesModel sources;
};

// Keeps list order, so the comparisons check both which rxIDs remain and where they stand.
QList<int> rxIDs(const DisplayInfoModel &model)
{
    QList<int> ids;
    for (const DisplayInfo &d : model.displays())
        ids.append(d.rxID);
    return ids;
}

// Every display is placed in zone 1 under zone name Z and is named D plus its rxID; {5, 2} gives
// two objects named D5 and D2, which lets storedDuplicateRxIDs tell the two rxID-5 records apart
// by position.
QString displaysJson(const QList<int> &rxIDs)
{
    QStringList objects;
    for (int rx : rxIDs)
        objects.append(fromUtf8(R"({"zoneID":1,"rxID":%1,"zoneName":"Z","displayName":"D%1"})").arg(rx));
    return u'[' + objects.join(u',') + u']';
}

// Names an operator might type, and some nobody would, that must all come
// back exactly as they were entered.
QStringList awkwardNames()
{
    // Each pass adds 8 units and 10000 is 1250 times 8, so the loop stops at exactly 10000 units,
    // the length roundTripThroughTheFileKeepsEveryName checks. The list also repeats "Lobby" and
    // puts a NUL inside a name, so duplicates and embedded NULs must survive too.
    QString big;
    while (big.size() < 10000)
        big += QStringLiteral("ab\"\\é📺 "); // 8 UTF-16 units
    // Blank names are not storable (blankNamesAreNeverWritten).
    return {
        QStringLiteral(" leading"),
        QStringLiteral("trailing "),
        QStringLiteral("Lobby"),
        QStringLiteral("Lobby"),
        QStringLiteral("say \"hi\" \\ back\\slash \\\" /"),
        QStringLiteral("Bühne 📺🎬 👨‍👩‍👧 中文"),
        QStringLiteral("line\nbreak\ttab\r\x01\x1f\x7f"),
        QString::fromUtf16(u"nul\0inside", 10),
        big,
    };
}

// The list model signals of one model as short texts ("inserted 2-2",
// "removed 0-0", "data 0-1 zoneID", "reset"), the count ("count 3", which
// the model itself hears first) and the announcements ("changed").
class SignalLog
{
public:
    // Each connection uses the model as its context object, so it is dropped when the model is
    // destroyed. Entries are appended in the order the signals arrive, and step compares that
    // order exactly.
    explicit SignalLog(CatalogListModel *model)
        : m_model(model)
    {
        // Builds one handler per label; rowsInserted and rowsRemoved both carry first and last
        // rows, so inserting row 2 logs "inserted 2-2".
        const auto rows = [this](const char *what) {
            return [this, what](const QModelIndex &, int first, int last) {
                m_entries.append(QStringLiteral("%1 %2-%3").arg(QLatin1String(what)).arg(first).arg(last));
            };
        };
        QObject::connect(model, &QAbstractItemModel::rowsInserted, model, rows("inserted"));
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, model, rows("removed"));
        QObject::connect(model, &QAbstractItemModel::rowsMoved, model,
                         [this] { m_entries.append(QStringLiteral("moved")); });
        QObject::connect(model, &QAbstractItemModel::layoutChanged, model,
                         [this] { m_entries.append(QStringLiteral("layout")); });
        QObject::connect(model, &QAbstractItemModel::modelReset, model,
                         [this] { m_entries.append(QStringLiteral("reset")); });
        // Roles are logged by their role names, so expectations read "zoneID" rather than numbers;
        // the names are joined with commas in the order the signal lists them.
        QObject::connect(model, &QAbstractItemModel::dataChanged, model,
                         [this, model](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                             QStringList names;
                             for (int role : roles)
                                 names.append(QString::fromLatin1(model->roleNames().value(role)));
                             m_entries.append(
                                 QStringLiteral("data %1-%2 %3").arg(from.row()).arg(to.row()).arg(names.join(u',')));
                         });
        // The count is read when the signal arrives, which is why a reload logs "count 0" and then
        // "count 2".
        QObject::connect(model, &CatalogListModel::countChanged, model,
                         [this, model] { m_entries.append(QStringLiteral("count %1").arg(model->count())); });
        QObject::connect(model, &CatalogListModel::changed, model,
                         [this] { m_entries.append(QStringLiteral("changed")); });
    }

    QStringList entries() const { return m_entries; }
    void clear() { m_entries.clear(); }
    CatalogListModel *model() const { return m_model; }

private:
    // Not owned; the log must not outlive the model it watches.
    CatalogListModel *m_model;
    QStringList m_entries;
};

} // namespace

class TestCatalog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Appended records are numbered 1, 2 in append order; quotes and backslashes are escaped in
    // the stored text and the newline in TV\n1 is written as the escape \n. Display rxIDs also
    // follow append order, whatever the zone.
    void storedFormIsCompactAndInMemberOrder()
    {
        TempProfile profile;
        Catalog c(profile.settingsFile());

        // Saving an empty list writes "[]" rather than leaving the key absent.
        QVERIFY(runTask(c.zones.storeZoneNames()));
        QCOMPARE(c.settings.readText(kZones), std::optional<QString>(QStringLiteral("[]")));

        c.zones.appendZone(QStringLiteral("Lobby"));
        c.zones.appendZone(QStringLiteral("Bar \"A\" \\ 1"));
        QVERIFY(runTask(c.zones.storeZoneNames()));
        const QString zones = fromUtf8("[{\"zoneID\":1,\"zoneName\":\"Lobby\"},"
                                       "{\"zoneID\":2,\"zoneName\":\"Bar \\\"A\\\" \\\\ 1\"}]");
        QCOMPARE(*c.settings.readText(kZones), zones);

        c.displays.appendDisplay(2, QStringLiteral("Bar"), QStringLiteral("TV\n1"));
        c.displays.appendDisplay(1, QStringLiteral("Lobby"), QStringLiteral("Wall é"));
        QVERIFY(runTask(c.displays.storeDisplayInfo()));
        const QString displays = fromUtf8(R"([{"zoneID":2,"rxID":1,"zoneName":"Bar","displayName":"TV\n1"},)"
                                          R"({"zoneID":1,"rxID":2,"zoneName":"Lobby","displayName":"Wall é"}])");
        QCOMPARE(*c.settings.readText(kDisplays), displays);

        c.sources.appendSource(QStringLiteral("PC"));
        c.sources.appendSource(QStringLiteral("Sat"));
        QVERIFY(runTask(c.sources.storeSourceNames()));
        const QString sources = fromUtf8(R"([{"sourceID":1,"sourceName":"PC"},{"sourceID":2,"sourceName":"Sat"}])");
        QCOMPARE(*c.settings.readText(kSources), sources);

        // Each list is one text value in the file, not a nested JSON structure.
        QFile file(profile.settingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // at() throws when the member is absent, which makes the test fail instead of reading a
        // default.
        const auto stored = nlohmann::ordered_json::parse(file.readAll().toStdString());
        QVERIFY(stored.at("sourceInfo").is_string());
    }

    void saveAnnouncesAfterTheWriteWhateverItsOutcome_data()
    {
        QTest::addColumn<bool>("fileReadable");
        QTest::newRow("write succeeds") << true;
        QTest::newRow("write fails") << false;
    }

    // The handler opens a new store on the file at the moment of the announcement, so it sees what
    // is on disk then, not the in-memory copy.
    void saveAnnouncesAfterTheWriteWhateverItsOutcome()
    {
        QFETCH(bool, fileReadable);
        TempProfile profile;
        // A file holding text that is not JSON: a fresh store cannot obtain it either, so
        // onDiskWhenAnnounced stays empty in that case.
        if (!fileReadable) {
            // The store never overwrites a file it cannot read, so every write fails.
            QVERIFY(QDir().mkpath(QFileInfo(profile.settingsFile()).absolutePath()));
            QFile file(profile.settingsFile());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not json");
        }
        Catalog c(profile.settingsFile());
        c.sources.appendSource(QStringLiteral("PC"));

        std::optional<QString> onDiskWhenAnnounced;
        int announced = 0;
        connect(&c.sources, &SourceNamesModel::changed, this, [&] {
            ++announced;
            SettingsStore fresh(profile.settingsFile());
            if (runTask(fresh.obtain()).value_or(false))
                onDiskWhenAnnounced = fresh.readText(kSources);
        });
        // The task ends with a result in both cases; only the value, which is not checked here,
        // differs.
        QVERIFY(runTask(c.sources.storeSourceNames()).has_value());
        // Waits in the event loop, so an announcement delivered after the task finished still
        // counts.
        QTRY_COMPARE(announced, 1);
        const std::optional<QString> written = fromUtf8(R"([{"sourceID":1,"sourceName":"PC"}])");
        if (fileReadable)
            QCOMPARE(onDiskWhenAnnounced, written);
        else
            QVERIFY(!onDiskWhenAnnounced);
        QCOMPARE(c.sources.sources().size(), 1); // the list is untouched either way
    }

    // A card renamed to blanks: the list would not load again, so it is not
    // written, and the editor is told which record lacks a name.
    void blankNamesAreNeverWritten()
    {
        TempProfile profile;
        Catalog c(profile.settingsFile());
        c.zones.appendZone(u"Bar"_s);
        c.displays.appendDisplay(1, u"Bar"_s, u"TV"_s);
        c.sources.appendSource(u"PC"_s);
        QVERIFY(runTask(c.zones.storeZoneNames()).value_or(false));
        QVERIFY(runTask(c.displays.storeDisplayInfo()).value_or(false));
        QVERIFY(runTask(c.sources.storeSourceNames()).value_or(false));
        // The stored zone text before the names go blank, compared with the file afterwards.
        const auto before = c.settings.readText(kZones);

        // A name of only a space and a tab counts as blank just as an empty one does.
        c.zones.editZoneName(1, u" \t"_s);
        c.displays.editDisplayName(1, QString());
        c.sources.editSourceName(1, u"   "_s);
        // The messages name the record by its number: the zone number, the display's rxID and the
        // sourceID, each 1 here.
        QCOMPARE(catalog::missingName(c.zones.zones()), u"zone 1 has no name"_s);
        QCOMPARE(catalog::missingName(c.displays.displays()), u"display 1 has no name"_s);
        QCOMPARE(catalog::missingName(c.sources.sources()), u"video source 1 has no name"_s);
        // value_or(true) makes a task without a result fail the check as well, so only an explicit
        // false passes.
        QVERIFY(!runTask(c.zones.storeZoneNames()).value_or(true));
        QVERIFY(!runTask(c.displays.storeDisplayInfo()).value_or(true));
        QVERIFY(!runTask(c.sources.storeSourceNames()).value_or(true));
        QVERIFY(!runTask(storeZonesAndDisplays(&c.zones, &c.displays)).value_or(true));

        // A second store reads the file from disk, so the check does not rely on c.settings'
        // memory.
        SettingsStore fresh(profile.settingsFile());
        QVERIFY(runTask(fresh.obtain()).value_or(false));
        QCOMPARE(fresh.readText(kZones), before);
        QCOMPARE(fresh.readText(kDisplays),
                 std::optional(fromUtf8(R"([{"zoneID":1,"rxID":1,"zoneName":"Bar","displayName":"TV"}])")));
        QCOMPARE(fresh.readText(kSources), std::optional(fromUtf8(R"([{"sourceID":1,"sourceName":"PC"}])")));
    }

    void roundTripThroughTheFileKeepsEveryName()
    {
        TempProfile profile;
        const QStringList names = awkwardNames();
        QList<ZoneInfo> zones;
        QList<DisplayInfo> displays;
        QList<SourceInfo> sources;
        QString storedZones, storedDisplays, storedSources;
        {
            Catalog c(profile.settingsFile());
            for (const QString &name : names) {
                c.zones.appendZone(name);
                // Every display goes to zone 3 with a display name one character longer than its
                // zone name, so the two fields cannot be swapped unnoticed.
                c.displays.appendDisplay(3, name, name + u'!');
                c.sources.appendSource(name);
            }
            c.displays.deleteDisplay(2); // a gap in the rxIDs must survive too
            QVERIFY(runTask(c.zones.storeZoneNames()));
            QVERIFY(runTask(c.displays.storeDisplayInfo()));
            QVERIFY(runTask(c.sources.storeSourceNames()));
            // Snapshots taken after the save, to compare with what a fresh load yields.
            zones = c.zones.zones();
            displays = c.displays.displays();
            sources = c.sources.sources();
            storedZones = *c.settings.readText(kZones);
            storedDisplays = *c.settings.readText(kDisplays);
            storedSources = *c.settings.readText(kSources);
        }

        Catalog again(profile.settingsFile());
        QVERIFY(again.load(kZones));
        QVERIFY(again.load(kDisplays));
        QVERIFY(again.load(kSources));
        QCOMPARE(again.zones.zones(), zones);
        QCOMPARE(again.displays.displays(), displays);
        QCOMPARE(again.sources.sources(), sources);
        // The last zone carries the 10000-unit name built by awkwardNames.
        QCOMPARE(again.zones.zones().constLast().zoneName.size(), 10000);

        // Saving what was loaded writes the very same text.
        QVERIFY(runTask(again.zones.storeZoneNames()));
        QVERIFY(runTask(again.displays.storeDisplayInfo()));
        QVERIFY(runTask(again.sources.storeSourceNames()));
        QCOMPARE(*again.settings.readText(kZones), storedZones);
        QCOMPARE(*again.settings.readText(kDisplays), storedDisplays);
        QCOMPARE(*again.settings.readText(kSources), storedSources);
    }

    void nothingStoredLeavesTheListsEmptyAndSilent_data()
    {
        QTest::addColumn<QByteArray>("fileContent"); // empty: no file at all
        // Whether the lists count as read: nothing stored is an empty list,
        // a list that is there but cannot be seen is not.
        QTest::addColumn<bool>("readable");
        // An empty fileContent means no file is created at all.
        QTest::newRow("first start, no file") << QByteArray() << true;
        // Other settings in the file do not matter: missing catalog keys read as empty lists.
        QTest::newRow("file without the catalog keys") << QByteArray(R"({"ip_mdf":"10.0.0.2","txCount":4})") << true;
        QTest::newRow("unreadable settings file") << QByteArray("{broken") << false;
        // The keys exist but hold the wrong JSON type, which counts as unreadable rather than
        // absent.
        QTest::newRow("catalog keys hold integers")
            << QByteArray(R"({"zoneInfo":1,"displayInfo":2,"sourceInfo":3})") << false;
    }

    void nothingStoredLeavesTheListsEmptyAndSilent()
    {
        QFETCH(QByteArray, fileContent);
        QFETCH(bool, readable);
        TempProfile profile;
        if (!fileContent.isEmpty()) {
            QVERIFY(QDir().mkpath(QFileInfo(profile.settingsFile()).absolutePath()));
            QFile file(profile.settingsFile());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(fileContent);
        }
        Catalog c(profile.settingsFile());
        // Each list starts with one stale record, so a count of 0 afterwards shows that the load
        // emptied it.
        c.fillInMemory();
        for (const QString &key : {kZones, kDisplays, kSources}) {
            // model() returns a plain QObject, so the spy and the readable property go through the
            // string-based meta-object interface.
            QSignalSpy spy(c.model(key), SIGNAL(changed()));
            QVERIFY(c.load(key));
            QCOMPARE(c.count(key), 0);
            // No list of any row is announced, whether it was readable or not.
            QCOMPARE(spy.count(), 0);
            QCOMPARE(c.model(key)->property("readable").toBool(), readable);
        }
    }

    // One bad element, or no JSON at all: the list is shown empty, the
    // editors say why, standard error names the key, and no save replaces
    // the stored text until a load reads a good one again.
    void unreadableListIsNeverOverwritten_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("sentence");
        const QString zones = QStringLiteral("The stored zone list cannot be read, so it will not be overwritten.");
        const QString displays
            = QStringLiteral("The stored display list cannot be read, so it will not be overwritten.");
        const QString sources
            = QStringLiteral("The stored video source list cannot be read, so it will not be overwritten.");
        // zoneID 2.0 is a float and is rejected, spoiling the whole list although the first
        // element is good.
        QTest::newRow("zones, one bad element")
            << kZones << fromUtf8(R"([{"zoneID":1,"zoneName":"A"},{"zoneID":2.0,"zoneName":"B"}])") << zones;
        QTest::newRow("zones, not JSON") << kZones << QStringLiteral("[{\"zoneID\":1,") << zones;
        // A display without displayName is one bad element.
        QTest::newRow("displays, one bad element")
            << kDisplays << fromUtf8(R"([{"zoneID":1,"rxID":1,"zoneName":"A"}])") << displays;
        // Valid JSON of the wrong shape: an object where an array belongs.
        QTest::newRow("displays, not an array") << kDisplays << QStringLiteral("{}") << displays;
        QTest::newRow("sources, one bad element")
            << kSources << fromUtf8(R"([{"sourceID":1,"sourceName":"PC"},{"sourceID":2,"sourceName":7}])") << sources;
        QTest::newRow("sources, not JSON") << kSources << QStringLiteral("PC, Sat") << sources;
    }

    void unreadableListIsNeverOverwritten()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, sentence);
        TempProfile profile;
        Catalog c(profile.settingsFile());
        // The bad text is planted directly, past the models.
        QVERIFY(c.writeStored(key, stored));
        QObject *model = c.model(key);
        // Created before either load, so it counts every readable change across both.
        QSignalSpy readableSpy(model, SIGNAL(readableChanged()));

        // Captures file descriptor 2, standard error, until finish() returns what was written.
        StdioCapture err(2);
        QVERIFY(c.load(key));
        QVERIFY(c.load(key)); // said once, not at every load
        const QString errors = QString::fromUtf8(err.finish());
        QCOMPARE(errors,
                 QStringLiteral("catalog: the list stored under %1 cannot be read; it is left as it is and "
                                "will not be overwritten\n")
                     .arg(key));
        QCOMPARE(model->property("readable").toBool(), false);
        QCOMPARE(model->property("readError").toString(), sentence);
        // Two failed loads, one change of readable: the property moves only when its value
        // changes.
        QCOMPARE(readableSpy.count(), 1);

        // What the screens hold now is not the site's list: saving it fails
        // and leaves the file as it was, byte for byte.
        c.fillInMemory();
        const QByteArray before = readFile(profile.settingsFile());
        QSignalSpy changedSpy(model, SIGNAL(changed()));
        bool written = true;
        // value_or(true) makes a task without a result fail the check too.
        if (key == kZones)
            written = runTask(c.zones.storeZoneNames()).value_or(true);
        else if (key == kDisplays)
            written = runTask(c.displays.storeDisplayInfo()).value_or(true);
        else
            written = runTask(c.sources.storeSourceNames()).value_or(true);
        QVERIFY(!written);
        QCOMPARE(changedSpy.count(), 1); // announced all the same
        // The whole file is compared, so not even other keys may have been rewritten.
        QCOMPARE(readFile(profile.settingsFile()), before);

        // The zone editor's Save: zones written only when they were read, the
        // display list only when it was.
        const bool zonesAndDisplays = runTask(storeZonesAndDisplays(&c.zones, &c.displays)).value_or(false);
        // With unreadable zones the combined save reports false; with unreadable displays it
        // reports true although the display list is left alone, as the next line checks.
        QCOMPARE(zonesAndDisplays, key != kZones);
        QCOMPARE(c.settings.readText(key), std::optional<QString>(stored));
        // With displays unreadable the zone list is still written, holding the stale record
        // fillInMemory appended.
        if (key == kDisplays)
            QCOMPARE(c.settings.readText(kZones),
                     std::optional<QString>(fromUtf8(R"([{"zoneID":1,"zoneName":"stale"}])")));

        // A good list stored again (by hand) is read, and saved, as usual.
        QVERIFY(c.writeStored(key, QStringLiteral("[]")));
        QVERIFY(c.load(key));
        QCOMPARE(model->property("readable").toBool(), true);
        QCOMPARE(model->property("readError").toString(), QString());
        // One change to unreadable and one back.
        QCOMPARE(readableSpy.count(), 2);
    }

    // Deleting a zone renumbers displays, so the zone editor writes both
    // lists, and both models announce afterwards.
    void zoneEditorSaveWritesBothLists()
    {
        // The display appended here gets rxID 1 in zone 1 named D1 under zone name Z, which is the
        // very text displaysJson({1}) produces.
        TempProfile profile;
        Catalog c(profile.settingsFile());
        c.zones.appendZone(QStringLiteral("A"));
        c.displays.appendDisplay(1, QStringLiteral("Z"), QStringLiteral("D1"));
        QSignalSpy zonesAnnounced(&c.zones, &ZoneNamesModel::changed);
        QSignalSpy displaysAnnounced(&c.displays, &DisplayInfoModel::changed);
        QVERIFY(runTask(storeZonesAndDisplays(&c.zones, &c.displays)).value_or(false));
        QCOMPARE(zonesAnnounced.count(), 1);
        QCOMPARE(displaysAnnounced.count(), 1);

        SettingsStore fresh(profile.settingsFile());
        QVERIFY(runTask(fresh.obtain()).value_or(false));
        QCOMPARE(fresh.readText(kZones), std::optional<QString>(fromUtf8(R"([{"zoneID":1,"zoneName":"A"}])")));
        QCOMPARE(fresh.readText(kDisplays), std::optional<QString>(displaysJson({1})));
    }

    // Each row plants one stored text, loads it over stale records and states how many records
    // remain and whether changed was emitted. Every row that is rejected keeps zero records, and
    // the empty array still counts as a successful, announced load.
    void loadReadsStrictly_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("expectedCount");
        QTest::addColumn<bool>("announced");

        auto row = [](const char *name, const QString &key, const char *stored, int count, bool announced) {
            QTest::newRow(name) << key << QString::fromUtf8(stored) << count << announced;
        };
        row("empty array", kZones, "[]", 0, true);
        row("valid zones", kZones, R"([{"zoneID":1,"zoneName":"A"},{"zoneID":2,"zoneName":"B"}])", 2, true);
        // Member order is free and unknown members of any type are skipped.
        row("members in any order, others ignored", kZones, R"([{"note":[1,2],"zoneName":"A","zoneID":1,"x":1.5}])", 1,
            true);
        row("missing name", kZones, R"([{"zoneID":1}])", 0, false);
        row("missing number", kZones, R"([{"zoneName":"A"}])", 0, false);
        // Integral values must be written as integers: both 1.0 and 1e0 are rejected.
        row("number 1.0", kZones, R"([{"zoneID":1.0,"zoneName":"A"}])", 0, false);
        row("number 1e0", kZones, R"([{"zoneID":1e0,"zoneName":"A"}])", 0, false);
        row("number as text", kZones, R"([{"zoneID":"1","zoneName":"A"}])", 0, false);
        // 2147483648 is one above the largest 32-bit int and -2147483649 one below the smallest,
        // so neither fits an int.
        row("number beyond int", kZones, R"([{"zoneID":2147483648,"zoneName":"A"}])", 0, false);
        row("number below int", kZones, R"([{"zoneID":-2147483649,"zoneName":"A"}])", 0, false);
        row("name as number", kZones, R"([{"zoneID":1,"zoneName":5}])", 0, false);
        row("name null", kZones, R"([{"zoneID":1,"zoneName":null}])", 0, false);
        row("one bad element spoils all", kZones, R"([{"zoneID":1,"zoneName":"A"},{"zoneID":2}])", 0, false);
        row("element not an object", kZones, R"([[1,"A"]])", 0, false);
        row("element null", kZones, R"([null])", 0, false);
        row("not an array", kZones, R"({"zoneID":1,"zoneName":"A"})", 0, false);
        row("broken JSON", kZones, R"([{"zoneID":1,)", 0, false);
        row("trailing garbage", kZones, R"([] x)", 0, false);
        row("empty text", kZones, "", 0, false);
        // A display may have zone 0 with an empty zone name; the second record shows that display
        // rxIDs may repeat in a stored list.
        row("valid displays", kDisplays,
            R"([{"zoneID":1,"rxID":4,"zoneName":"A","displayName":"TV"},{"zoneID":0,"rxID":4,"zoneName":"","displayName":"x"}])",
            2, true);
        // Numbers from 1 to 100000 (a display's zone 0 is "no zone"), names
        // someone can read.
        row("zone 0", kZones, R"([{"zoneID":0,"zoneName":"A"}])", 0, false);
        row("zone -1", kZones, R"([{"zoneID":-1,"zoneName":"A"}])", 0, false);
        // 100000 is the top of the accepted range and 100001 the first value past it.
        row("zone 100000", kZones, R"([{"zoneID":100000,"zoneName":"A"}])", 1, true);
        row("zone 100001", kZones, R"([{"zoneID":100001,"zoneName":"A"}])", 0, false);
        row("blank zone name", kZones, R"([{"zoneID":1,"zoneName":" \t "}])", 0, false);
        row("empty zone name", kZones, R"([{"zoneID":1,"zoneName":""}])", 0, false);
        row("display rxID 0", kDisplays, R"([{"zoneID":1,"rxID":0,"zoneName":"A","displayName":"TV"}])", 0, false);
        row("display rxID -1", kDisplays, R"([{"zoneID":1,"rxID":-1,"zoneName":"A","displayName":"TV"}])", 0, false);
        // The 1 to 100000 range also bounds rxIDs: this value fits an int and is still rejected.
        row("display rxID 2147483647", kDisplays,
            R"([{"zoneID":1,"rxID":2147483647,"zoneName":"A","displayName":"TV"}])", 0, false);
        row("display zone -3", kDisplays, R"([{"zoneID":-3,"rxID":1,"zoneName":"A","displayName":"TV"}])", 0, false);
        row("blank display name", kDisplays, R"([{"zoneID":1,"rxID":1,"zoneName":"A","displayName":"  "}])", 0, false);
        row("source 0", kSources, R"([{"sourceID":0,"sourceName":"PC"}])", 0, false);
        // The JSON escape stands for a non-breaking space, which counts as blank like an ordinary
        // one.
        row("blank source name", kSources, R"([{"sourceID":1,"sourceName":"\u00a0"}])", 0, false);
        row("display without rxID", kDisplays, R"([{"zoneID":1,"zoneName":"A","displayName":"TV"}])", 0, false);
        row("display rxID 3.5", kDisplays, R"([{"zoneID":1,"rxID":3.5,"zoneName":"A","displayName":"TV"}])", 0, false);
        row("display zoneName as number", kDisplays, R"([{"zoneID":1,"rxID":1,"zoneName":1,"displayName":"TV"}])", 0,
            false);
        row("display without displayName", kDisplays, R"([{"zoneID":1,"rxID":1,"zoneName":"A"}])", 0, false);
        row("valid sources", kSources, R"([{"sourceID":1,"sourceName":"PC"}])", 1, true);
        row("source name as number", kSources, R"([{"sourceID":1,"sourceName":7}])", 0, false);
        row("source number 2.0", kSources, R"([{"sourceID":2.0,"sourceName":"PC"}])", 0, false);
        row("source name true", kSources, R"([{"sourceID":1,"sourceName":true}])", 0, false);
    }

    // Stale records are added after the text is planted, so a row expecting 0 sees the load empty
    // the list even when it rejects the stored text.
    void loadReadsStrictly()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(int, expectedCount);
        QFETCH(bool, announced);

        TempProfile profile;
        Catalog c(profile.settingsFile());
        QVERIFY(c.writeStored(key, stored));
        c.fillInMemory();
        QSignalSpy spy(c.model(key), SIGNAL(changed()));
        QVERIFY(c.load(key));
        QCOMPARE(c.count(key), expectedCount);
        QCOMPARE(spy.count(), announced ? 1 : 0);
    }

    // The stored members come in another order and an unknown object member is skipped;
    // DisplayInfo lists zoneID, zoneName, displayName and rxID in that order.
    void loadedRecordsCarryTheStoredValues()
    {
        TempProfile profile;
        Catalog c(profile.settingsFile());
        const QString stored = fromUtf8(R"([{"displayName":"TV","zoneName":"Bar","rxID":7,"zoneID":3,"extra":{}}])");
        QVERIFY(c.writeStored(kDisplays, stored));
        QVERIFY(c.load(kDisplays));
        QCOMPARE(c.displays.displays(), (QList<DisplayInfo>{{3, QStringLiteral("Bar"), QStringLiteral("TV"), 7}}));
    }

    // The store answers from memory, so a load never suspends: it has
    // finished when the call returns and two loads cannot interleave. The
    // rule that matters then is that a load empties the list first (seen in
    // the tables above, where stale records vanish) and the latest load's
    // content stands. Should the store ever wait for real, this test points
    // at the overlap case that would then need its own test.
    void loadsFinishBeforeTheCallReturns()
    {
        TempProfile profile;
        Catalog c(profile.settingsFile());
        const QString first = fromUtf8(R"([{"zoneID":1,"zoneName":"first"}])");
        const QString second = fromUtf8(R"([{"zoneID":1,"zoneName":"second"}])");
        QVERIFY(c.writeStored(kZones, first));
        auto firstLoad = c.zones.loadZoneInfo();
        // isReady right after the call shows the task finished synchronously.
        QVERIFY(firstLoad.isReady());
        QVERIFY(c.writeStored(kZones, second));
        auto secondLoad = c.zones.loadZoneInfo();
        QVERIFY(secondLoad.isReady());
        QCOMPARE(c.zones.zones(), (QList<ZoneInfo>{{1, QStringLiteral("second")}}));
    }

    void deleteRenumbersZones()
    {
        TempProfile profile;
        Catalog c(profile.settingsFile());
        for (const char *name : {"A", "B", "C"})
            c.zones.appendZone(QString::fromLatin1(name));
        QSignalSpy zoneSpy(&c.zones, &ZoneNamesModel::changed);

        // Deleting zone 2 of three moves C down to number 2: zone numbers stay contiguous from 1.
        c.zones.deleteZone(2);
        QCOMPARE(c.zones.zones(), (QList<ZoneInfo>{{1, QStringLiteral("A")}, {2, QStringLiteral("C")}}));
        QCOMPARE(zoneSpy.count(), 1);

        // Numbers that address nothing change nothing and announce nothing.
        for (int number : {0, -1, 3, 99}) {
            c.zones.deleteZone(number);
            c.zones.editZoneName(number, QStringLiteral("x"));
        }
        QCOMPARE(c.zones.zones().size(), 2);
        QCOMPARE(zoneSpy.count(), 1);

        // The second delete hits the zone that was number 2 until the first delete renumbered it,
        // so both go and the two deletes announce twice.
        c.zones.deleteZone(1);
        c.zones.deleteZone(1);
        QVERIFY(c.zones.zones().isEmpty());
        // An empty list numbers the next append 1 again.
        c.zones.appendZone(QStringLiteral("new"));
        QCOMPARE(c.zones.zones(), (QList<ZoneInfo>{{1, QStringLiteral("new")}}));
        QCOMPARE(zoneSpy.count(), 3); // the append announced nothing
    }

    // A sourceID is the source's VLAN (sourceID + 1): deletes leave the other
    // sources' numbers alone and an added source takes the smallest free
    // number, in its place in the list, so deleting and adding again mends a
    // name without re-pointing anything.
    void sourcesKeepTheirNumbers_data()
    {
        QTest::addColumn<QList<int>>("stored");
        QTest::addColumn<QList<int>>("deleted");
        QTest::addColumn<QList<int>>("afterDelete");
        QTest::addColumn<QList<int>>("afterTwoAdds");

        QTest::newRow("middle of three") << QList<int>{1, 2, 3} << QList<int>{2} << QList<int>{1, 3}
                                         << QList<int>{1, 2, 3, 4};
        QTest::newRow("first of three") << QList<int>{1, 2, 3} << QList<int>{1} << QList<int>{2, 3}
                                        << QList<int>{1, 2, 3, 4};
        QTest::newRow("last of three") << QList<int>{1, 2, 3} << QList<int>{3} << QList<int>{1, 2}
                                       << QList<int>{1, 2, 3, 4};
        // Deleting 4 then 2 leaves {1, 3, 5}; the two adds take 2 and then 4.
        QTest::newRow("two gaps, smallest first")
            << QList<int>{1, 2, 3, 4, 5} << QList<int>{4, 2} << QList<int>{1, 3, 5} << QList<int>{1, 2, 3, 4, 5};
        // With 2 and 5 stored, the adds take 1 and then 3.
        QTest::newRow("stored with gaps")
            << QList<int>{2, 5} << QList<int>{} << QList<int>{2, 5} << QList<int>{1, 2, 3, 5};
        // Deletes of numbers nobody holds change nothing; the adds take 3 and 4, past the end.
        QTest::newRow("number nobody holds")
            << QList<int>{1, 2} << QList<int>{7, 0, -1} << QList<int>{1, 2} << QList<int>{1, 2, 3, 4};
    }

    void sourcesKeepTheirNumbers()
    {
        QFETCH(QList<int>, stored);
        QFETCH(QList<int>, deleted);
        QFETCH(QList<int>, afterDelete);
        QFETCH(QList<int>, afterTwoAdds);
        const auto ids = [](const SourceNamesModel &m) {
            QList<int> list;
            for (const SourceInfo &s : m.sources())
                list.append(s.sourceID);
            return list;
        };

        TempProfile profile;
        Catalog c(profile.settingsFile());
        QStringList objects;
        for (int id : stored)
            objects.append(fromUtf8(R"({"sourceID":%1,"sourceName":"S%1"})").arg(id));
        QVERIFY(c.writeStored(kSources, u'[' + objects.join(u',') + u']'));
        QVERIFY(c.load(kSources));
        QSignalSpy spy(&c.sources, &SourceNamesModel::changed);

        for (int id : deleted)
            c.sources.deleteSource(id);
        QCOMPARE(ids(c.sources), afterDelete);
        // Each delete that removed a source announced once; misses announced nothing.
        QCOMPARE(spy.count(), int(stored.size() - afterDelete.size()));
        for (const SourceInfo &s : c.sources.sources()) // each kept its own name
            QCOMPARE(s.sourceName, QStringLiteral("S%1").arg(s.sourceID));

        c.sources.appendSource(QStringLiteral("new"));
        c.sources.appendSource(QStringLiteral("new"));
        QCOMPARE(ids(c.sources), afterTwoAdds);
        QCOMPARE(spy.count(), int(stored.size() - afterDelete.size())); // adds announce nothing

        // Saved and loaded again, the numbers stay.
        QVERIFY(runTask(c.sources.storeSourceNames()).value_or(false));
        QVERIFY(c.load(kSources));
        QCOMPARE(ids(c.sources), afterTwoAdds);
    }

    void sourcesAreRenamedByNumber()
    {
        TempProfile profile;
        Catalog c(profile.settingsFile());
        for (const char *name : {"A", "B", "C"})
            c.sources.appendSource(QString::fromLatin1(name));
        // After this the sources are 2 and 3, so number 1 addresses nothing.
        c.sources.deleteSource(1);
        QSignalSpy spy(&c.sources, &SourceNamesModel::changed);
        c.sources.editSourceName(3, QStringLiteral("PC"));
        c.sources.editSourceName(1, QStringLiteral("gone")); // nobody holds 1 now
        QCOMPARE(c.sources.sources(), (QList<SourceInfo>{{2, QStringLiteral("B")}, {3, QStringLiteral("PC")}}));
        // Only the edit of source 3 announced.
        QCOMPARE(spy.count(), 1);
    }

    void editAddressesZonesByPositionAndSourcesByNumber()
    {
        TempProfile profile;
        Catalog c(profile.settingsFile());
        c.zones.appendZone(QStringLiteral("A"));
        c.zones.appendZone(QStringLiteral("B"));
        c.sources.appendSource(QStringLiteral("A"));
        c.sources.appendSource(QStringLiteral("B"));
        QSignalSpy zoneSpy(&c.zones, &ZoneNamesModel::changed);
        QSignalSpy sourceSpy(&c.sources, &SourceNamesModel::changed);

        // Zone edits take the name as given, spaces included; zone numbers and positions coincide
        // because zones stay numbered 1 to n.
        c.zones.editZoneName(2, QStringLiteral(" Bar "));
        c.sources.editSourceName(1, QStringLiteral("PC"));
        // Each edit announces, even one that leaves the name as it was, which is why the source
        // spy counts two.
        c.sources.editSourceName(1, QStringLiteral("PC")); // same value: still announced
        QCOMPARE(c.zones.zones(), (QList<ZoneInfo>{{1, QStringLiteral("A")}, {2, QStringLiteral(" Bar ")}}));
        QCOMPARE(c.sources.sources(), (QList<SourceInfo>{{1, QStringLiteral("PC")}, {2, QStringLiteral("B")}}));
        QCOMPARE(zoneSpy.count(), 1);
        QCOMPARE(sourceSpy.count(), 2);
    }

    void displaysAreAddressedByRxIDAndNeverRenumbered()
    {
        TempProfile profile;
        Catalog c(profile.settingsFile());
        for (int i = 1; i <= 3; ++i)
            c.displays.appendDisplay(1, QStringLiteral("Z"), QStringLiteral("D%1").arg(i));
        QSignalSpy spy(&c.displays, &DisplayInfoModel::changed);

        // Display D3 keeps rxID 3 and moves up to row 1; nothing is renumbered.
        c.displays.deleteDisplay(2);
        QCOMPARE(rxIDs(c.displays), (QList<int>{1, 3}));
        QCOMPARE(c.displays.displays().at(1).displayName, QStringLiteral("D3"));
        QCOMPARE(spy.count(), 1);

        // Addressed by rxID 3, the edit lands on row 1.
        c.displays.editDisplayName(3, QStringLiteral("Wall"));
        QCOMPARE(c.displays.displays().at(1).displayName, QStringLiteral("Wall"));
        QCOMPARE(spy.count(), 2);

        // rxID 2 is gone, so neither call changes or announces anything.
        c.displays.editDisplayName(2, QStringLiteral("gone"));
        c.displays.deleteDisplay(2);
        QCOMPARE(rxIDs(c.displays), (QList<int>{1, 3}));
        QCOMPARE(spy.count(), 2);
    }

    void storedDuplicateRxIDs()
    {
        // Older lists may hold one rxID twice: an edit takes the first, a delete all.
        TempProfile profile;
        Catalog c(profile.settingsFile());
        QVERIFY(c.writeStored(kDisplays, displaysJson({5, 2, 5, 1})));
        QVERIFY(c.load(kDisplays));
        // The first record with rxID 5 is renamed; the third keeps its D5.
        c.displays.editDisplayName(5, QStringLiteral("first"));
        QCOMPARE(c.displays.displays().at(0).displayName, QStringLiteral("first"));
        QCOMPARE(c.displays.displays().at(2).displayName, QStringLiteral("D5"));
        c.displays.deleteDisplay(5);
        // Both records with rxID 5 go, leaving {2, 1} in their order.
        QCOMPARE(rxIDs(c.displays), (QList<int>{2, 1}));
    }

    void appendedDisplayGetsAnUnusedRxID_data()
    {
        QTest::addColumn<QList<int>>("stored");
        QTest::addColumn<int>("deleted"); // 0: none
        QTest::addColumn<int>("expected");

        // The rule behind the rows: count + 1 when no record holds it, otherwise the smallest free
        // number. {1, 5}: count 2, 3 free, so 3 even though 2 is lower. {2, 3, 4}: count 3, 4
        // taken, so the smallest free, 1. {1, 3} after deleting 2: 3 taken, so 2.
        QTest::newRow("first display") << QList<int>{} << 0 << 1;
        QTest::newRow("next in line") << QList<int>{1, 2} << 0 << 3;
        QTest::newRow("last deleted: count + 1 is free") << QList<int>{1, 2, 3} << 3 << 3;
        QTest::newRow("middle deleted: count + 1 taken") << QList<int>{1, 2, 3} << 2 << 2;
        QTest::newRow("first deleted: count + 1 taken") << QList<int>{1, 2, 3} << 1 << 1;
        QTest::newRow("count + 1 free despite lower gaps") << QList<int>{1, 5} << 0 << 3;
        QTest::newRow("smallest free number") << QList<int>{2, 4, 3, 6} << 0 << 5;
        QTest::newRow("smallest free is 1") << QList<int>{2, 3, 4} << 0 << 1;
    }

    void appendedDisplayGetsAnUnusedRxID()
    {
        QFETCH(QList<int>, stored);
        QFETCH(int, deleted);
        QFETCH(int, expected);

        TempProfile profile;
        Catalog c(profile.settingsFile());
        QVERIFY(c.writeStored(kDisplays, displaysJson(stored)));
        QVERIFY(c.load(kDisplays));
        // Zero stands for no delete.
        if (deleted)
            c.displays.deleteDisplay(deleted);
        QSignalSpy spy(&c.displays, &DisplayInfoModel::changed);
        c.displays.appendDisplay(4, QStringLiteral("Stage"), QStringLiteral("New"));
        // An append does not announce; the new record keeps zone 4 and the names it was given.
        QCOMPARE(spy.count(), 0);
        QCOMPARE(c.displays.displays().constLast(),
                 (DisplayInfo{4, QStringLiteral("Stage"), QStringLiteral("New"), expected}));
    }

    // Views see each record's fields as roles of the same names.
    void rolesAreTheRecordFields()
    {
        TempProfile profile;
        Catalog c(profile.settingsFile());
        c.zones.appendZone(QStringLiteral("Lobby"));
        c.displays.appendDisplay(2, QStringLiteral("Bar"), QStringLiteral("TV"));
        c.sources.appendSource(QStringLiteral("PC"));

        const auto rolesOf = [](const QAbstractItemModel &model) {
            QStringList names;
            for (const QByteArray &name : model.roleNames())
                names.append(QString::fromLatin1(name));
            names.sort();
            return names;
        };
        // The lists are exact, so adding a role to a record changes these expectations; "display"
        // is the name of Qt::DisplayRole.
        QCOMPARE(rolesOf(c.zones), (QStringList{"display", "zoneID", "zoneName"}));
        QCOMPARE(rolesOf(c.displays), (QStringList{"display", "displayName", "rxID", "zoneID", "zoneName"}));
        QCOMPARE(rolesOf(c.sources), (QStringList{"display", "sourceID", "sourceName"}));

        const QModelIndex tv = c.displays.index(0);
        const auto role = [&](const char *name) { return c.displays.roleNames().key(name); };
        QCOMPARE(tv.data(role("zoneID")), QVariant(2));
        QCOMPARE(tv.data(role("zoneName")), QVariant(QStringLiteral("Bar")));
        QCOMPARE(tv.data(role("displayName")), QVariant(QStringLiteral("TV")));
        // rxID 1 is the first free number, whatever the zone.
        QCOMPARE(tv.data(role("rxID")), QVariant(1));
        // The display role shows each record's name.
        QCOMPARE(tv.data(Qt::DisplayRole), QVariant(QStringLiteral("TV")));
        QCOMPARE(c.zones.index(0).data(Qt::DisplayRole), QVariant(QStringLiteral("Lobby")));
        QCOMPARE(c.sources.index(0).data(Qt::DisplayRole), QVariant(QStringLiteral("PC")));

        // get() is the row as a map, as scripts read it.
        QCOMPARE(c.displays.get(0),
                 (QVariantMap{{"zoneID", 2}, {"zoneName", "Bar"}, {"displayName", "TV"}, {"rxID", 1}}));
        QCOMPARE(c.sources.get(0), (QVariantMap{{"sourceID", 1}, {"sourceName", "PC"}}));
        // Rows outside the list give an empty map.
        QCOMPARE(c.zones.get(1), QVariantMap());
        QCOMPARE(c.zones.get(-1), QVariantMap());
        QCOMPARE(c.zones.property("count").toInt(), 1);
    }

    // Every operation changes only the rows it touches, with the list
    // model's own signals, so views keep the other rows (and a card being
    // typed into keeps its field); only a load replaces the list. The
    // models are watched by QAbstractItemModelTester all along.
    void rowsChangeWithTheirOwnSignals()
    {
        TempProfile profile;
        Catalog c(profile.settingsFile());
        QAbstractItemModelTester zoneTester(&c.zones, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester displayTester(&c.displays, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester sourceTester(&c.sources, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Watches zone 2's view throughout the display steps below, so every change it relays is
        // checked as well.
        QAbstractItemModelTester zoneViewTester(c.displays.displaysOfZone(2),
                                                QAbstractItemModelTester::FailureReportingMode::QtTest);
        SignalLog zones(&c.zones);
        SignalLog displays(&c.displays);
        SignalLog sources(&c.sources);

        // Each step's signals; a step that touched rows also moved the
        // revision, which lookups in bindings follow.
        const auto step = [](SignalLog &log, const char *what, auto operation, const QStringList &expected) {
            log.clear();
            const int revision = log.model()->revision();
            operation();
            QVERIFY2(log.entries() == expected,
                     qPrintable(
                         QStringLiteral("%1: %2").arg(QLatin1String(what), log.entries().join(QStringLiteral(" | ")))));
            const bool rowsTouched = std::any_of(expected.cbegin(), expected.cend(), [](const QString &entry) {
                return entry != QLatin1String("changed") && !entry.startsWith(QLatin1String("count"));
            });
            QVERIFY2((log.model()->revision() > revision) == rowsTouched, what);
        };

        QVERIFY(c.writeStored(kZones, fromUtf8(R"([{"zoneID":1,"zoneName":"A"},{"zoneID":2,"zoneName":"B"}])")));
        // The count signal comes before the reset.
        step(zones, "load", [&] { c.load(kZones); }, {"count 2", "reset", "changed"});
        // A reload first empties the list, then fills it, each with its own count and reset.
        step(zones, "load again", [&] { c.load(kZones); }, {"count 0", "reset", "count 2", "reset", "changed"});
        // An append logs a count and the inserted row but no "changed".
        step(zones, "append", [&] { c.zones.appendZone(QStringLiteral("C")); }, {"count 3", "inserted 2-2"});
        step(zones, "rename", [&] { c.zones.editZoneName(2, QStringLiteral("Bx")); }, {"data 1-1 zoneName", "changed"});
        // Removing zone 1 of three removes row 0 and renumbers the two that move up in one range.
        step(zones, "delete renumbers the rest", [&] { c.zones.deleteZone(1); },
             {"count 2", "removed 0-0", "data 0-1 zoneID", "changed"});
        step(zones, "delete the last", [&] { c.zones.deleteZone(2); }, {"count 1", "removed 1-1", "changed"});
        // Numbers that address no zone log nothing and leave the revision as it was.
        step(zones, "number of no zone",
             [&] {
                 c.zones.deleteZone(5);
                 c.zones.editZoneName(0, {});
             },
             {});
        // A save touches no rows; it only announces.
        step(zones, "save", [&] { runTask(c.zones.storeZoneNames()); }, {"changed"});

        // Four displays with rxIDs 1 to 4 in zones 1, 2, 2 and 3.
        for (int zone : {1, 2, 2, 3})
            c.displays.appendDisplay(zone, QStringLiteral("Z"), QStringLiteral("D"));
        step(displays, "rename by rxID", [&] { c.displays.editDisplayName(3, QStringLiteral("Wall")); },
             {"data 2-2 displayName", "changed"});
        // The move changes both zone fields of rxID 4's row and keeps its rxID.
        step(displays, "move by rxID", [&] { c.displays.moveDisplay(4, 2, QStringLiteral("Y")); },
             {"data 3-3 zoneID,zoneName", "changed"});
        step(displays, "move of no display", [&] { c.displays.moveDisplay(9, 1, QStringLiteral("Y")); }, {});
        // Deleting zone 1 renumbers every display's zone in one range covering rows 0 to 3.
        step(displays, "zone 1 deleted", [&] { c.displays.zoneDeleted(1); }, {"data 0-3 zoneID", "changed"});
        // A zone past all displays changes no row but is still announced.
        step(displays, "zone beyond all", [&] { c.displays.zoneDeleted(9); }, {"changed"});
        step(displays, "delete by rxID", [&] { c.displays.deleteDisplay(2); }, {"count 3", "removed 1-1", "changed"});
        step(displays, "append", [&] { c.displays.appendDisplay(1, QStringLiteral("Z"), QStringLiteral("New")); },
             {"count 4", "inserted 3-3"});

        c.sources.appendSource(QStringLiteral("A"));
        c.sources.appendSource(QStringLiteral("B"));
        c.sources.appendSource(QStringLiteral("C"));
        // Sources 1 and 3 remain.
        step(sources, "delete keeps the numbers", [&] { c.sources.deleteSource(2); },
             {"count 2", "removed 1-1", "changed"});
        // The new source takes number 2 and is inserted at row 1 rather than at the end.
        step(sources, "an add takes the freed number, in its place",
             [&] { c.sources.appendSource(QStringLiteral("Bee")); }, {"count 3", "inserted 1-1"});
        step(sources, "rename by number", [&] { c.sources.editSourceName(3, QStringLiteral("Cx")); },
             {"data 2-2 sourceName", "changed"});
        QVERIFY(c.writeStored(kSources, QStringLiteral("not json")));
        // An unreadable load empties the list without announcing.
        step(sources, "unreadable load", [&] { c.load(kSources); }, {"count 0", "reset"});
        // When the list is already empty and the text still unreadable, nothing is logged at all.
        step(sources, "unreadable load of an empty list", [&] { c.load(kSources); }, {});
    }

    // The zone view's list: the displays of one zone, following the whole
    // list as it changes.
    void zoneDisplaysInCatalogOrder()
    {
        const QList<DisplayInfo> displays{{1, QStringLiteral("A"), QStringLiteral("a"), 1},
                                          {2, QStringLiteral("B"), QStringLiteral("b"), 6},
                                          {2, QStringLiteral("B"), QStringLiteral("c"), 4},
                                          {0, QStringLiteral("A"), QStringLiteral("d"), 7}};
        // rxIDs come in list order, 6 before 4, not sorted.
        QCOMPARE(catalog::zoneRxIDs(displays, 2), (QList<int>{6, 4}));
        QCOMPARE(catalog::zoneRxIDs(displays, 3), QList<int>{});
    }

    void displaysOfZoneFollowTheList()
    {
        TempProfile profile;
        Catalog c(profile.settingsFile());
        QVERIFY(c.writeStored(kDisplays,
                              fromUtf8(R"([{"zoneID":2,"rxID":1,"zoneName":"B","displayName":"b1"},)"
                                       R"({"zoneID":1,"rxID":2,"zoneName":"A","displayName":"a1"},)"
                                       R"({"zoneID":3,"rxID":3,"zoneName":"C","displayName":"c1"},)"
                                       R"({"zoneID":2,"rxID":4,"zoneName":"B","displayName":"b2"}])")));
        // Asked for before the load, so the view must follow the load as well.
        QAbstractItemModel *zone2 = c.displays.displaysOfZone(2);
        QCOMPARE(c.displays.displaysOfZone(2), zone2); // one view per zone
        QAbstractItemModelTester tester(zone2, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const int nameRole = zone2->roleNames().key("displayName");
        const auto names = [&] {
            QStringList list;
            for (int row = 0; row < zone2->rowCount(); ++row)
                list.append(zone2->index(row, 0).data(nameRole).toString());
            return list;
        };
        QVERIFY(c.load(kDisplays));
        QCOMPARE(names(), (QStringList{"b1", "b2"}));

        // A rename in the whole list reaches the zone view.
        c.displays.editDisplayName(4, QStringLiteral("Wall"));
        QCOMPARE(names(), (QStringList{"b1", "Wall"}));
        // Zone 1 deleted: zone 2's displays move on to zone 1, zone 3's come in.
        c.displays.zoneDeleted(1);
        QCOMPARE(names(), (QStringList{"c1"}));
        QAbstractItemModel *zone1 = c.displays.displaysOfZone(1);
        QAbstractItemModelTester zone1Tester(zone1, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Zone 1 now holds b1 and Wall, both formerly in zone 2.
        QCOMPARE(zone1->rowCount(), 2);
        c.displays.deleteDisplay(1);
        // After b1 goes, the new display joins zone 1 at the end of the list, so the view holds
        // Wall then new.
        c.displays.appendDisplay(1, QStringLiteral("A"), QStringLiteral("new"));
        QCOMPARE(zone1->rowCount(), 2);
        QCOMPARE(zone1->index(0, 0).data(nameRole), QVariant(QStringLiteral("Wall")));
        QCOMPARE(zone1->index(1, 0).data(nameRole), QVariant(QStringLiteral("new")));
        // A display moved to another zone leaves its old zone's view and
        // joins the new one's in list order, its rxID kept.
        c.displays.moveDisplay(2, 2, QStringLiteral("C"));
        // a1 stands before c1 in the whole list, so it comes first in the view.
        QCOMPARE(names(), (QStringList{"a1", "c1"}));
        QCOMPARE(zone1->rowCount(), 2);
        c.displays.moveDisplay(2, 1, QStringLiteral("A"));
        QCOMPARE(names(), (QStringList{"c1"}));
        QCOMPARE(zone1->index(0, 0).data(nameRole), QVariant(QStringLiteral("a1")));
        // a1 is still first in the whole list with rxID 2: moving changes the zone, not the
        // position or the number.
        QCOMPARE(c.displays.displays().at(0).rxID, 2);
        c.displays.zoneDeleted(2);
        // Deleting zone 2 moves c1 on to zone 1, leaving zone 2's view empty.
        QCOMPARE(names(), QStringList());
        // The stored text was never changed, so reloading brings back the original zone 2
        // displays.
        c.displays.getDisplayInfo(); // a load: the stored list again
        QCOMPARE(names(), (QStringList{"b1", "b2"}));
    }

    void invokableOperationsReachTheStore()
    {
        // QML calls the fire-and-forget forms by name.
        TempProfile profile;
        Catalog c(profile.settingsFile());
        c.zones.appendZone(QStringLiteral("Lobby"));
        QVERIFY(runTask(c.zones.storeZoneNames()).value_or(false));
        QSignalSpy spy(&c.zones, &ZoneNamesModel::changed);
        // The names are looked up through the meta-object, as QML would reach them.
        QVERIFY(QMetaObject::invokeMethod(&c.zones, "deleteZone", Q_ARG(int, 1)));
        QVERIFY(QMetaObject::invokeMethod(&c.zones, "getZoneInfo"));
        // Two announcements, the delete and the load, possibly delivered later through the event
        // loop.
        QTRY_COMPARE(spy.count(), 2);
        // The reload restores the stored zone, undoing the unsaved delete.
        QCOMPARE(c.zones.zones(), (QList<ZoneInfo>{{1, QStringLiteral("Lobby")}}));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestCatalog)
#include "tst_catalog.moc"
