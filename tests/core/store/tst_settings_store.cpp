// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/settings_store.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTest>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <unistd.h>

namespace {

// Parses with exceptions turned off, so a file that is not valid JSON gives a discarded value (for
// which is_object() is false) instead of throwing inside a test; ordered_json keeps the keys in
// the file's order.
nlohmann::ordered_json fileJson(const QString &path)
{
    const QByteArray bytes = readAll(path);
    return nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
}

// Collects what the code under test writes to standard error (file
// descriptor 2) until take() is called.
class StderrCapture
{
public:
    // Flushes stderr before redirecting so text already buffered reaches the real stream, keeps a
    // duplicate of descriptor 2 to put back later, then points descriptor 2 at the temporary file.
    StderrCapture()
    {
        m_file.open();
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    // Restoring here puts stderr back even when a failed QVERIFY returns from the test before
    // take() is called.
    ~StderrCapture() { restore(); }
    // Restores first, which flushes stdio into the file before it is read; anything written after
    // take() goes to the real stderr again.
    QByteArray take()
    {
        restore();
        return readAll(m_file.fileName());
    }

private:
    // m_saved doubles as the "redirected" flag, so a second call (take() and then the destructor)
    // does nothing.
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    // Receives fd 2 while capturing; being a QTemporaryFile it is removed when the capture is
    // destroyed.
    QTemporaryFile m_file;
    // -1 while nothing is redirected, otherwise the duplicate of the original stderr.
    int m_saved = -1;
};

// Runs the write to completion; an empty optional from runTask counts as a failed write, just like
// a write that reports false.
bool write(SettingsStore &store, const char *key, const QString &value)
{
    return runTask(store.writeText(QString::fromLatin1(key), value)).value_or(false);
}

// Integer form of the helper; the tests check that these values land in the file as JSON integers,
// not as strings.
bool write(SettingsStore &store, const char *key, qint64 value)
{
    return runTask(store.writeInt(QString::fromLatin1(key), value)).value_or(false);
}

} // namespace

class TestSettingsStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The first store lives in its own scope, so it is destroyed before the file is inspected and
    // before a second store reads it back.
    void valuesSurviveIntoASecondStore()
    {
        TempProfile profile;
        const QString path = profile.settingsFile();
        {
            SettingsStore store(path);
            QVERIFY(runTask(store.obtain()).value_or(false));
            // A key never written reads as no value, not as an empty string.
            QCOMPARE(store.readText(QStringLiteral("ip_mdf")), std::nullopt);
            QVERIFY(write(store, "ip_mdf", QStringLiteral("192.168.1.254")));
            QVERIFY(write(store, "txCount", 8));
            QVERIFY(write(store, "model", QStringLiteral("24"))); // digits, but text
            // Text that itself looks like JSON, with a non-ASCII letter, must come back as the
            // same string rather than as a nested value.
            QVERIFY(write(store, "zoneInfo", QStringLiteral("[{\"zoneID\":1,\"zoneName\":\"H\u00e4lle\"}]")));
            // Visible at once to reads of the same store.
            QCOMPARE(store.readInt(QStringLiteral("txCount")), std::optional<qint64>(8));
        }

        // Checks the value types on disk: the integer stays a JSON number and the digit string
        // stays a JSON string.
        const auto json = fileJson(path);
        QVERIFY(json.is_object());
        QVERIFY(json["txCount"].is_number_integer());
        QVERIFY(json["model"].is_string());

        // A new store on the same path must obtain() before its reads see the saved values.
        SettingsStore second(path);
        QVERIFY(runTask(second.obtain()).value_or(false));
        QCOMPARE(second.readText(QStringLiteral("ip_mdf")), std::optional<QString>(QStringLiteral("192.168.1.254")));
        QCOMPARE(second.readInt(QStringLiteral("txCount")), std::optional<qint64>(8));
        QCOMPARE(second.readText(QStringLiteral("model")), std::optional<QString>(QStringLiteral("24")));
        QCOMPARE(second.readText(QStringLiteral("zoneInfo")),
                 std::optional<QString>(QStringLiteral("[{\"zoneID\":1,\"zoneName\":\"H\u00e4lle\"}]")));
        // An integer is not text and text is not an integer.
        QCOMPARE(second.readText(QStringLiteral("txCount")), std::nullopt);
        // Reads are strict about type: "24" is stored as text, so readInt gives nothing; a missing
        // key also gives nothing.
        QCOMPARE(second.readInt(QStringLiteral("model")), std::nullopt);
        QCOMPARE(second.readInt(QStringLiteral("rxCount")), std::nullopt);
    }

    // 8.0 is a JSON floating-point number, so readInt refuses it rather than truncating it; 16 is
    // a JSON integer and reads as 16.
    void aFractionIsNotAnInteger()
    {
        TempProfile profile;
        QVERIFY(writeAll(profile.settingsFile(), R"({"txCount": 8.0, "rxCount": 16})"));
        SettingsStore store(profile.settingsFile());
        QVERIFY(runTask(store.obtain()).value_or(false));
        QCOMPARE(store.readInt(QStringLiteral("txCount")), std::nullopt);
        QCOMPARE(store.readInt(QStringLiteral("rxCount")), std::optional<qint64>(16));
    }

    // No obtain() is called here; each awaited write is already on disk when it returns, and the
    // file holds exactly the keys written so far.
    void awaitedWritesLandInOrder()
    {
        TempProfile profile;
        const QString path = profile.settingsFile();
        SettingsStore store(path);

        QVERIFY(write(store, "rxCount", 16));
        auto json = fileJson(path);
        QCOMPARE(json.size(), size_t(1));
        QCOMPARE(json["rxCount"].get<qint64>(), 16);

        QVERIFY(write(store, "txCount", 8));
        json = fileJson(path);
        QCOMPARE(json.size(), size_t(2));
        QCOMPARE(json["rxCount"].get<qint64>(), 16);
        QCOMPARE(json["txCount"].get<qint64>(), 8);

        // A rewrite replaces the value and keeps the other.
        QVERIFY(write(store, "rxCount", 24));
        json = fileJson(path);
        QCOMPARE(json["rxCount"].get<qint64>(), 24);
        QCOMPARE(json["txCount"].get<qint64>(), 8);
    }

    // A cut-off file fails to load and the message on stderr names the path; the failure is not
    // remembered, so the same store loads once the file is valid.
    void failedLoadIsTriedAgain()
    {
        TempProfile profile;
        const QString path = profile.settingsFile();
        QVERIFY(writeAll(path, "{\"ip_mdf\": \"10.0.0."));
        SettingsStore store(path);
        {
            StderrCapture capture;
            // Comparing with optional<bool>(false) requires a task that finished and reported
            // failure, not one that gave no value.
            QCOMPARE(runTask(store.obtain()), std::optional<bool>(false));
            QVERIFY(capture.take().contains(path.toUtf8()));
        }
        QVERIFY(!store.isReady());

        QVERIFY(writeAll(path, "{\"ip_mdf\": \"10.0.0.2\"}"));
        QCOMPARE(runTask(store.obtain()), std::optional<bool>(true));
        QCOMPARE(store.readText(QStringLiteral("ip_mdf")), std::optional<QString>(QStringLiteral("10.0.0.2")));
        QVERIFY(write(store, "txCount", 4));
        // The write of txCount keeps the loaded ip_mdf in the file, so a write adds to what was
        // loaded rather than replacing the whole file.
        QCOMPARE(fileJson(path)["ip_mdf"].get<std::string>(), "10.0.0.2");
    }

    // Every row is something other than a JSON object; the binary row passes its length because
    // the literal starts with a NUL byte, which would otherwise end it at once.
    void unparsableFileIsNeverTouched_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("cut off") << QByteArray("{\"ip_mdf\": \"10.0.0.2\", \"txCount\": ");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("list") << QByteArray("[1, 2]");
        QTest::newRow("bare text") << QByteArray("\"10.0.0.2\"");
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe{", 4);
    }
    // After a failed load, every write is refused and reported as "<key> not saved", the file
    // keeps its exact bytes, and the directory holds only the settings file.
    void unparsableFileIsNeverTouched()
    {
        QFETCH(QByteArray, content);
        TempProfile profile;
        const QString path = profile.settingsFile();
        QVERIFY(writeAll(path, content));
        SettingsStore store(path);

        StderrCapture capture;
        QCOMPARE(runTask(store.obtain()), std::optional<bool>(false));
        QCOMPARE(runTask(store.writeText(QStringLiteral("ip_mdf"), QStringLiteral("10.0.0.3"))),
                 std::optional<bool>(false));
        QCOMPARE(runTask(store.writeInt(QStringLiteral("txCount"), 8)), std::optional<bool>(false));
        const QByteArray messages = capture.take();
        QVERIFY2(messages.contains("ip_mdf not saved"), messages.constData());
        QVERIFY2(messages.contains("txCount not saved"), messages.constData());
        QCOMPARE(readAll(path), content);
        // Nothing was left behind next to it either.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    // Runs as root in CI, so permissions cannot make a write fail: a regular
    // file where the folder should be does.
    void failedWriteKeepsTheValueInMemory()
    {
        // The settings path runs through a regular file, so the folder for it cannot be created
        // and every write must fail.
        TempProfile profile;
        const QString blocker = profile.dir.filePath(QStringLiteral("blocker"));
        QVERIFY(writeAll(blocker, "not a folder"));
        const QString path = blocker + QStringLiteral("/settings.json");
        SettingsStore store(path);
        QVERIFY(!store.registerBackend().isEmpty());
        QVERIFY(runTask(store.obtain()).value_or(false)); // absent file: an empty store

        StderrCapture capture;
        QCOMPARE(runTask(store.writeText(QStringLiteral("ip_mdf"), QStringLiteral("10.0.0.2"))),
                 std::optional<bool>(false));
        QCOMPARE(runTask(store.writeInt(QStringLiteral("rxCount"), 16)), std::optional<bool>(false));
        const QByteArray messages = capture.take();
        // The message about the failed write names the settings path.
        QVERIFY2(messages.contains(path.toUtf8()), messages.constData());

        // Values stay readable in memory after failed writes.
        QCOMPARE(store.readText(QStringLiteral("ip_mdf")), std::optional<QString>(QStringLiteral("10.0.0.2")));
        QCOMPARE(store.readInt(QStringLiteral("rxCount")), std::optional<qint64>(16));
        // The file in the folder's place is left as it was.
        QCOMPARE(readAll(blocker), QByteArray("not a folder"));
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settings_store.moc"
