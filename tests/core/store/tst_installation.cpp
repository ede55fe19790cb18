// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/installation.h"
#include "test_support.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <memory>

#include <sys/stat.h>

namespace {

// PBKDF2-HMAC-SHA256 of "lumeno" with the salt "0123456789abcdef" and 1000
// iterations, computed with Python's hashlib: a hash that another tool made
// must verify, and the low count keeps the table of cases quick.
const QByteArray kKnownHashFile = R"({
  "adminPassword": {
    "algorithm": "pbkdf2-sha256",
    "iterations": 1000,
    "salt": "MDEyMzQ1Njc4OWFiY2RlZg==",
    "hash": "Mtx4d7HItQdipBjjzkjhSBhgUa7IfbS75EdqjY5fl2Q="
  }
}
)";

// Returns the permission bits, with the 07777 mask dropping the file-type bits (an owner-only file
// gives 0600), or -1 if stat fails.
int modeOf(const QString &path)
{
    struct stat st
    { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

} // namespace

class TestInstallation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Loading a missing file succeeds with defaults and creates nothing on disk.
    void absentFileGivesDefaultsAndIsNotCreated()
    {
        TempProfile profile;
        Installation inst(profile.installationFile());
        QString error;
        QVERIFY(inst.load(&error));
        QCOMPARE(error, QString());
        QVERIFY(!inst.hasAdminPassword());
        QCOMPARE(inst.switchUser(), QString());
        QCOMPARE(inst.switchPassword(), QString());
        QCOMPARE(inst.snmpCommunity(), QStringLiteral("public"));
        // The defaults are the standard telnet (23) and SNMP (161) ports, with 13 objects per GET.
        QCOMPARE(inst.telnetPort(), quint16(23));
        QCOMPARE(inst.snmpPort(), quint16(161));
        QCOMPARE(inst.snmpObjectsPerGet(), 13);
        QVERIFY(!QFileInfo::exists(profile.installationFile()));
    }

    void noAdminPasswordAcceptsNothing_data()
    {
        QTest::addColumn<QString>("entered");
        QTest::newRow("empty") << QString();
        QTest::newRow("blank") << QStringLiteral(" ");
        QTest::newRow("word") << QStringLiteral("admin");
        QTest::newRow("community default") << QStringLiteral("public");
    }
    // With no stored hash, no entry matches, the empty one included.
    void noAdminPasswordAcceptsNothing()
    {
        QFETCH(QString, entered);
        TempProfile profile;
        Installation inst(profile.installationFile());
        QVERIFY(inst.load());
        QVERIFY(!inst.checkAdminPassword(entered));
    }

    void exactMatchOnly_data()
    {
        QTest::addColumn<QString>("entered");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("exact") << QStringLiteral("lumeno") << true;
        QTest::newRow("first letter upper") << QStringLiteral("Lumeno") << false;
        QTest::newRow("all upper") << QStringLiteral("LUMENO") << false;
        QTest::newRow("leading blank") << QStringLiteral(" lumeno") << false;
        QTest::newRow("trailing blank") << QStringLiteral("lumeno ") << false;
        QTest::newRow("trailing newline") << QStringLiteral("lumeno\n") << false;
        QTest::newRow("prefix") << QStringLiteral("lumen") << false;
        QTest::newRow("longer") << QStringLiteral("lumenoo") << false;
        QTest::newRow("empty") << QString() << false;
    }
    // The hash compares exact text: any change of case, whitespace or length is refused.
    void exactMatchOnly()
    {
        QFETCH(QString, entered);
        QFETCH(bool, accepted);
        TempProfile profile;
        // The file is written by the test rather than by setAdminPassword, so a hash made outside
        // the program must verify.
        QVERIFY(writeAll(profile.installationFile(), kKnownHashFile));
        Installation inst(profile.installationFile());
        QString error;
        // qPrintable(error) puts load's own message into the failure report.
        QVERIFY2(inst.load(&error), qPrintable(error));
        QVERIFY(inst.hasAdminPassword());
        QCOMPARE(inst.checkAdminPassword(entered), accepted);
        // The gate's check, run on a worker thread, gives the same answer.
        QCOMPARE(QCoro::waitFor(inst.checkAdminPasswordInBackground(entered)), accepted);
    }

    // Closing the program while a check runs: the check holds its own copy
    // of the hash and still answers (AddressSanitizer would see a stale read).
    void backgroundCheckOutlivesItsInstallation()
    {
        TempProfile profile;
        QVERIFY(writeAll(profile.installationFile(), kKnownHashFile));
        auto inst = std::make_unique<Installation>(profile.installationFile());
        QVERIFY(inst->load());
        // The task is made while the object still lives, then awaited only after the object has
        // been destroyed.
        QCoro::Task<bool> background = inst->checkAdminPasswordInBackground(QStringLiteral("lumeno"));
        inst.reset();
        QVERIFY(QCoro::waitFor(background));
    }

    // Only the hash is swapped; the salt and iteration count stay, so the new hash matches the
    // UTF-8 bytes of the accented word.
    void nonAsciiPasswordIsHashedAsUtf8()
    {
        TempProfile profile;
        QByteArray file = kKnownHashFile;
        file.replace("Mtx4d7HItQdipBjjzkjhSBhgUa7IfbS75EdqjY5fl2Q=", "Kfxd4gVEVJAUWyEM9/KuB1B0aQFq+qVyrFi44QnyZ4k=");
        QVERIFY(writeAll(profile.installationFile(), file));
        Installation inst(profile.installationFile());
        QVERIFY(inst.load());
        QVERIFY(inst.checkAdminPassword(QStringLiteral("p\u00e4ssw\u00f6rd")));
        // A transliteration into plain ASCII is a different byte sequence and is refused.
        QVERIFY(!inst.checkAdminPassword(QStringLiteral("passwoerd")));
    }

    // One real set with the full iteration count: saved, reloaded by a
    // second object, and the file holds nothing that gives the password away.
    void setPasswordRoundTripKeepsNoTraceOfIt()
    {
        TempProfile profile;
        const QString password = QStringLiteral("lumeno");
        {
            Installation inst(profile.installationFile());
            QVERIFY(inst.load());
            // An empty password is refused, and it leaves no password set.
            QVERIFY(!inst.setAdminPassword(QString()));
            QVERIFY(!inst.hasAdminPassword());
            QVERIFY(inst.setAdminPassword(password));
            QVERIFY(inst.checkAdminPassword(password));
            QString error;
            QVERIFY2(inst.save(&error), qPrintable(error));
        }
        Installation reloaded(profile.installationFile());
        QVERIFY(reloaded.load());
        QVERIFY(reloaded.checkAdminPassword(password));
        QVERIFY(!reloaded.checkAdminPassword(QStringLiteral("Lumeno")));
        // An empty password is refused and the old one stays.
        QVERIFY(!reloaded.setAdminPassword(QString()));
        QVERIFY(reloaded.checkAdminPassword(password));

        const QByteArray bytes = readAll(profile.installationFile());
        QVERIFY(bytes.contains("pbkdf2-sha256"));
        // The file is searched for the password as raw UTF-8, in upper case, as Base64, as hex in
        // either case, and as QString's UTF-16 bytes (six characters, twelve bytes).
        const QByteArray utf8 = password.toUtf8();
        for (const QByteArray &form :
             {utf8, utf8.toUpper(), utf8.toBase64(), utf8.toHex(), utf8.toHex().toUpper(),
              QByteArray::fromRawData(reinterpret_cast<const char *>(password.utf16()), password.size() * 2)})
            QVERIFY2(!bytes.contains(form), form.constData());

        // A fresh salt each time: the same password never gives the same file.
        Installation again(profile.dir.filePath(QStringLiteral("other.json")));
        // A second file in the same folder, given the same password, is compared with the first
        // one.
        QVERIFY(again.load());
        QVERIFY(again.setAdminPassword(password));
        QVERIFY(again.save());
        const QByteArray otherBytes = readAll(again.filePath());
        QVERIFY(otherBytes != bytes);
    }

    void fileIsOwnerOnlyAndFolderIsCreated()
    {
        TempProfile profile;
        const QString path = profile.installationFile();
        // The folder does not exist yet, so save must create it.
        QVERIFY(!QFileInfo::exists(QFileInfo(path).absolutePath()));
        Installation inst(path);
        QVERIFY(inst.load());
        inst.setSwitchPassword(QStringLiteral("s3cret-switch"));
        QVERIFY(inst.save());
        // The owner-only mode holds even on a first save, before any password is stored.
        QCOMPARE(modeOf(path), 0600);

        // A file someone opened up is closed again by the next save.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        // A fresh object that loads and saves restores 0600 on a file left at 0644.
        Installation second(path);
        QVERIFY(second.load());
        QVERIFY(second.save());
        QCOMPARE(modeOf(path), 0600);
    }

    void otherSettingsRoundTripAndUnknownMembersSurvive()
    {
        TempProfile profile;
        // The unknown member must pass through load and save untouched.
        QVERIFY(
            writeAll(profile.installationFile(), R"({"telnetPort": 2323, "laterVersionMember": {"keep": [1, 2]}})"));
        {
            Installation inst(profile.installationFile());
            QString error;
            QVERIFY2(inst.load(&error), qPrintable(error));
            QCOMPARE(inst.telnetPort(), quint16(2323));
            QCOMPARE(inst.snmpCommunity(), QStringLiteral("public"));
            inst.setSwitchUser(QStringLiteral("cisco1"));
            inst.setSwitchPassword(QStringLiteral("abcdefghijkl"));
            inst.setSnmpCommunity(QStringLiteral("lumeno-ro"));
            inst.setSnmpPort(16161);
            // 33 is refused because the accepted range is 1 to 32 (33 and 0 both fail the load
            // below); 1, the lowest value, is accepted.
            QVERIFY(!inst.setSnmpObjectsPerGet(33));
            QVERIFY(inst.setSnmpObjectsPerGet(1));
            QVERIFY(inst.save());
        }
        Installation reloaded(profile.installationFile());
        QVERIFY(reloaded.load());
        QCOMPARE(reloaded.switchUser(), QStringLiteral("cisco1"));
        QCOMPARE(reloaded.switchPassword(), QStringLiteral("abcdefghijkl"));
        QCOMPARE(reloaded.snmpCommunity(), QStringLiteral("lumeno-ro"));
        QCOMPARE(reloaded.telnetPort(), quint16(2323));
        QCOMPARE(reloaded.snmpPort(), quint16(16161));
        QCOMPARE(reloaded.snmpObjectsPerGet(), 1);
        QVERIFY(!reloaded.hasAdminPassword());
        const QByteArray bytes = readAll(profile.installationFile());
        QVERIFY(bytes.contains("\"laterVersionMember\""));
        // The text matches the indented output ("key": value), so the port is written as a JSON
        // number.
        QVERIFY(bytes.contains("\"snmpPort\": 16161")); // a number, not text
        QVERIFY(bytes.contains("\"snmpObjectsPerGet\": 1"));

        // Back at the default, the member goes: files stay as they were.
        QVERIFY(reloaded.setSnmpObjectsPerGet(13));
        QVERIFY(reloaded.save());
        QVERIFY(!readAll(profile.installationFile()).contains("snmpObjectsPerGet"));
    }

    void badFileIsNeverOverwritten_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not json") << QByteArray("{ \"switchUser\": \"cisco1\", ");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("list") << QByteArray("[]");
        // Each row must fail the load: a wrong JSON type, an out-of-range number or an unknown
        // hash form.
        QTest::newRow("port as text") << QByteArray(R"({"telnetPort": "23"})");
        QTest::newRow("port out of range") << QByteArray(R"({"snmpPort": 70000})");
        QTest::newRow("port zero") << QByteArray(R"({"telnetPort": 0})");
        QTest::newRow("objects per GET above 32") << QByteArray(R"({"snmpObjectsPerGet": 33})");
        QTest::newRow("objects per GET zero") << QByteArray(R"({"snmpObjectsPerGet": 0})");
        QTest::newRow("user as number") << QByteArray(R"({"switchUser": 5})");
        QTest::newRow("community as list") << QByteArray(R"({"snmpCommunity": ["public"]})");
        // A password stored as a bare string instead of a hash object is refused.
        QTest::newRow("admin password in clear") << QByteArray(R"({"adminPassword": "lumeno"})");
        QTest::newRow("hash not base64") << QByteArray(
            R"({"adminPassword": {"algorithm": "pbkdf2-sha256", "iterations": 1000, "salt": "MDEy", "hash": "%%%"}})");
        QTest::newRow("unknown algorithm") << QByteArray(
            R"({"adminPassword": {"algorithm": "md5", "iterations": 1, "salt": "MDEy", "hash": "Mtx4d7HItQdipBjjzkjhSBhgUa7IfbS75EdqjY5fl2Q="}})");
        // Only the iteration count changes, to 10,000,000, which is past the range load accepts.
        QTest::newRow("ten million iterations") << QByteArray(kKnownHashFile).replace("1000,", "10000000,");
        QTest::newRow("zero iterations") << QByteArray(
            R"({"adminPassword": {"algorithm": "pbkdf2-sha256", "iterations": 0, "salt": "MDEy", "hash": "Mtx4d7HItQdipBjjzkjhSBhgUa7IfbS75EdqjY5fl2Q="}})");
    }
    // After a failed load, the object has no password and refuses to save, so the bad bytes stay
    // exactly as written.
    void badFileIsNeverOverwritten()
    {
        QFETCH(QByteArray, content);
        TempProfile profile;
        const QString path = profile.installationFile();
        QVERIFY(writeAll(path, content));

        Installation inst(path);
        QString error;
        QVERIFY(!inst.load(&error));
        // Both error messages name the file's path.
        QVERIFY2(error.contains(path), qPrintable(error));
        QVERIFY(!inst.hasAdminPassword());
        QVERIFY(!inst.checkAdminPassword(QStringLiteral("lumeno")));

        inst.setSwitchUser(QStringLiteral("cisco1"));
        error.clear();
        QVERIFY(!inst.save(&error));
        QVERIFY2(error.contains(path), qPrintable(error));
        QCOMPARE(readAll(path), content);
    }

    // Saving without loading first refuses to overwrite the existing file, whatever was set in
    // memory.
    void saveWithoutLoadLeavesAnExistingFileAlone()
    {
        TempProfile profile;
        QVERIFY(writeAll(profile.installationFile(), kKnownHashFile));
        Installation inst(profile.installationFile());
        inst.setSwitchUser(QStringLiteral("cisco1"));
        QVERIFY(!inst.save());
        QCOMPARE(readAll(profile.installationFile()), kKnownHashFile);
    }
};

// Runs the slots under a QCoreApplication, with no GUI needed.
QTEST_GUILESS_MAIN(TestInstallation)
#include "tst_installation.moc"
