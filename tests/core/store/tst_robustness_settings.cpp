// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The settings file when the disk misbehaves, through the whole program's
// models (MyApp) rather than the store alone: a damaged file, or a folder
// that stops taking writes after the program started. Nothing crashes,
// standard error says what happened and names the file, the file on disk
// stays byte for byte as it was, and no half-written file is left beside it.
// (Names with quotes, backslashes, emoji and 10,000 characters surviving a
// save and a load are covered by tst_catalog.)

#include "catalog/catalog_models.h"
#include "monitor/snmp_model.h"
#include "my_app.h"
#include "state/state_models.h"
#include "stdio_capture.h"
#include "store/installation.h"
#include "store/settings_store.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString kRenamedDisplay = QString::fromUtf8("Left \"big\" \xf0\x9f\x93\xba");

QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// A site as the administrator left it: switch, counts, two zones, three
// displays, two sources. Returns the file's bytes.
QByteArray commissionedSite(const TempProfile &profile)
{
    MyApp app(profile.settingsFile(), profile.installationFile());
    runTask(app.settingsStore()->writeText(u"ip_mdf"_s, u"127.0.0.1"_s));
    runTask(app.settingsStore()->writeText(u"model"_s, u"CBS350-24P-4G"_s));
    runTask(app.settingsStore()->writeInt(u"rxCount"_s, 8));
    runTask(app.settingsStore()->writeInt(u"txCount"_s, 4));
    app.zoneNamesModel()->appendZone(u"Bar"_s);
    app.zoneNamesModel()->appendZone(u"Terrace"_s);
    app.displayInfoModel()->appendDisplay(1, u"Bar"_s, u"Left"_s);
    app.displayInfoModel()->appendDisplay(1, u"Bar"_s, u"Right"_s);
    app.displayInfoModel()->appendDisplay(2, u"Terrace"_s, u"Wall"_s);
    app.sourceNamesModel()->appendSource(u"Sky"_s);
    app.sourceNamesModel()->appendSource(u"Jukebox"_s);
    runTask(app.zoneNamesModel()->storeZoneNames());
    runTask(app.displayInfoModel()->storeDisplayInfo());
    runTask(app.sourceNamesModel()->storeSourceNames());
    return readAll(profile.settingsFile());
}

// Every read the program makes at start and on its screens.
void loadEverything(MyApp &app)
{
    runTask(app.zoneNamesModel()->loadZoneInfo());
    runTask(app.displayInfoModel()->loadDisplayInfo());
    runTask(app.sourceNamesModel()->loadSourceInfo());
    runTask(app.switchingModel()->getIPAddressMDFSwitch());
}

// Every write the program makes, each run to its end. The zone rename makes
// the new file far larger than the old one.
void changeAndSaveEverything(MyApp &app)
{
    app.zoneNamesModel()->editZoneName(1, QString(10000, u'Z'));
    runTask(app.zoneNamesModel()->storeZoneNames());
    app.displayInfoModel()->editDisplayName(1, kRenamedDisplay);
    runTask(app.displayInfoModel()->storeDisplayInfo());
    app.sourceNamesModel()->appendSource(u"Camera"_s);
    runTask(app.sourceNamesModel()->storeSourceNames());
    runTask(app.snmpModel()->getModel(u"not an address"_s)); // a failed detection stores its text
    runTask(app.snmpModel()->saveTxRxCount());
}

// Makes a folder refuse writes for as long as it lives, each in its own way.
class Breakage
{
public:
    enum Kind { Permissions, FileSizeLimit, FolderReplaced };

    Breakage(Kind kind, QString dir)
        : m_kind(kind)
        , m_dir(std::move(dir))
    {
        switch (m_kind) {
        case Permissions:
            QFile::setPermissions(m_dir, QFile::ReadOwner | QFile::ExeOwner);
            break;
        case FileSizeLimit:
            // A full disk as the program meets it: writes past the limit fail
            // (EFBIG) instead of killing the process.
            m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
            getrlimit(RLIMIT_FSIZE, &m_oldLimit);
            {
                rlimit limit = m_oldLimit;
                limit.rlim_cur = 8192;
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            break;
        case FolderReplaced:
            // The folder is gone (an unmounted share) and a plain file sits
            // at its name; the original lives on elsewhere.
            QDir().rename(m_dir, m_dir + u".away"_s);
            writeAll(m_dir, "not a folder");
            break;
        }
    }
    ~Breakage() { repair(); }

    void repair()
    {
        if (m_repaired)
            return;
        m_repaired = true;
        switch (m_kind) {
        case Permissions:
            QFile::setPermissions(m_dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            break;
        case FileSizeLimit:
            setrlimit(RLIMIT_FSIZE, &m_oldLimit);
            std::signal(SIGXFSZ, m_oldSignal);
            break;
        case FolderReplaced:
            QFile::remove(m_dir);
            QDir().rename(m_dir + u".away"_s, m_dir);
            break;
        }
    }

    // Where the original folder is while the breakage lasts.
    QString originalDir() const { return m_kind == FolderReplaced && !m_repaired ? m_dir + u".away"_s : m_dir; }

private:
    Kind m_kind;
    QString m_dir;
    bool m_repaired = false;
    rlimit m_oldLimit{};
    void (*m_oldSignal)(int) = SIG_DFL;
};

} // namespace

Q_DECLARE_METATYPE(Breakage::Kind)

class TestRobustnessSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void damagedFileIsNeverTouched_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("truncated") << u"truncated"_s;
        QTest::newRow("one byte flipped") << u"flipped"_s;
        QTest::newRow("emptied") << u"emptied"_s;
        QTest::newRow("zeros after a power cut") << u"zeros"_s;
    }

    void damagedFileIsNeverTouched()
    {
        QFETCH(QString, damage);
        TempProfile profile;
        const QByteArray good = commissionedSite(profile);
        QVERIFY(good.size() > 100);
        QByteArray bad = good;
        if (damage == u"truncated"_s)
            bad.truncate(good.size() / 2);
        else if (damage == u"flipped"_s)
            bad[good.indexOf("Terrace")] = '\xff';
        else if (damage == u"emptied"_s)
            bad.clear();
        else
            bad.fill('\0');
        QVERIFY(writeAll(profile.settingsFile(), bad));

        MyApp app(profile.settingsFile(), profile.installationFile());
        StdioCapture out(1);
        StdioCapture err(2);
        loadEverything(app);
        changeAndSaveEverything(app);
        out.finish();
        const QString errors = QString::fromUtf8(err.finish());

        QCOMPARE(readAll(profile.settingsFile()), bad);
        QCOMPARE(filesIn(QFileInfo(profile.settingsFile()).absolutePath()), QStringList{u"settings.json"_s});
        QVERIFY2(errors.contains(profile.settingsFile() + u" is not a valid settings file"_s), qPrintable(errors));
        // The catalog lists count as unreadable (their saves then write
        // nothing); the model's write is refused by the store. (The counts
        // are not among them: without a complete poll their Save writes
        // nothing.)
        for (const char *key : {"zoneInfo", "displayInfo", "sourceInfo"})
            QVERIFY2(errors.contains(u"the list stored under "_s + QLatin1String(key) + u" cannot be read"_s), key);
        for (const char *key : {"model"})
            QVERIFY2(errors.contains(QLatin1String(key) + u" not saved"_s), key);
        // Nothing of a damaged file is half-shown: the lists stay empty
        // (but for the source added in memory) and there is no address.
        QVERIFY(app.zoneNamesModel()->zones().isEmpty());
        QVERIFY(app.displayInfoModel()->displays().isEmpty());
        QCOMPARE(app.sourceNamesModel()->sources().size(), 1);
        QCOMPARE(app.switchingModel()->switchAddress(), QString());
    }

    void folderStopsTakingWrites_data()
    {
        QTest::addColumn<Breakage::Kind>("kind");
        QTest::newRow("no write permission") << Breakage::Permissions;
        QTest::newRow("disk full (file size limit)") << Breakage::FileSizeLimit;
        QTest::newRow("folder replaced by a file") << Breakage::FolderReplaced;
    }

    void folderStopsTakingWrites()
    {
        QFETCH(Breakage::Kind, kind);
        if (kind == Breakage::Permissions && ::geteuid() == 0)
            QSKIP("running as root, whom folder permissions do not stop; the other rows cover a folder that "
                  "refuses writes");

        TempProfile profile;
        const QByteArray good = commissionedSite(profile);
        const QString dir = QFileInfo(profile.settingsFile()).absolutePath();
        MyApp app(profile.settingsFile(), profile.installationFile());
        loadEverything(app);
        QCOMPARE(app.zoneNamesModel()->zones().size(), 2);

        QString errors;
        {
            Breakage broken(kind, dir);
            StdioCapture out(1);
            StdioCapture err(2);
            changeAndSaveEverything(app);
            out.finish();
            errors = QString::fromUtf8(err.finish());
            QCOMPARE(readAll(broken.originalDir() + u"/settings.json"_s), good);
            QCOMPARE(filesIn(broken.originalDir()), QStringList{u"settings.json"_s});
        }
        QVERIFY2(errors.contains(u"settings: cannot write "_s + profile.settingsFile()), qPrintable(errors));
        QCOMPARE(readAll(profile.settingsFile()), good);

        // The edits were kept in memory: the first save once the folder
        // works again writes all of them.
        runTask(app.zoneNamesModel()->storeZoneNames());
        MyApp reopened(profile.settingsFile(), profile.installationFile());
        loadEverything(reopened);
        QCOMPARE(reopened.zoneNamesModel()->zones().value(0).zoneName, QString(10000, u'Z'));
        QCOMPARE(reopened.displayInfoModel()->displays().value(0).displayName, kRenamedDisplay);
        QCOMPARE(reopened.sourceNamesModel()->sources().size(), 3);
        QCOMPARE(reopened.settingsStore()->readText(u"model"_s), std::optional<QString>(SnmpModel::failureText));
        QCOMPARE(reopened.switchingModel()->switchAddress(), u"127.0.0.1"_s);
    }

    // The installation file on a full disk: the save fails and says why; the
    // file keeps the login it had and nothing is left beside it.
    void installationFileSurvivesAFullDisk()
    {
        TempProfile profile;
        Installation installation(profile.installationFile());
        installation.setSwitchUser(u"lumeno"_s);
        installation.setSwitchPassword(u"Vlan-Key-042"_s);
        QVERIFY(installation.save());
        const QByteArray good = readAll(profile.installationFile());
        const QString dir = QFileInfo(profile.installationFile()).absolutePath();

        Installation again(profile.installationFile());
        QVERIFY(again.load());
        again.setSwitchUser(QString(10000, u'u'));
        QString error;
        bool saved = true;
        {
            Breakage full(Breakage::FileSizeLimit, dir);
            saved = again.save(&error);
        }
        QVERIFY(!saved);
        QVERIFY2(error.contains(u"cannot write"_s), qPrintable(error));
        QCOMPARE(readAll(profile.installationFile()), good);
        QCOMPARE(filesIn(dir), QStringList{u"installation.json"_s});
    }
};

QTEST_GUILESS_MAIN(TestRobustnessSettings)
#include "tst_robustness_settings.moc"
