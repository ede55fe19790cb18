// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The web remote's sessions: idle expiry, the bound on their number, and
// the file that carries them over a restart (hashes only).

#include "stdio_capture.h"
#include "test_support.h"
#include "web/web_sessions.h"

#include <QFile>
#include <QTest>

using namespace std::chrono;
using namespace Qt::StringLiterals;

namespace {

qint64 ms(milliseconds d)
{
    return d.count();
}

} // namespace

class TestWebSessions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sessionEndsAfterTwelveHoursIdle()
    {
        qint64 now = 1'000'000;
        WebSessions sessions({}, "pin-a");
        sessions.setClockForTesting([&now] { return now; });
        const auto opened = sessions.open();
        QVERIFY(opened.key.size() >= 40);
        QCOMPARE(opened.csrf, WebSessions::csrfFor(opened.key));
        QVERIFY(opened.csrf != WebSessions::csrfFor(sessions.open().key));

        // Each use restarts the idle time.
        now += ms(hours(11));
        QVERIFY(sessions.use(opened.key));
        now += ms(hours(11));
        QVERIFY(sessions.use(opened.key));
        now += ms(WebSessions::kIdleLimit);
        QVERIFY(!sessions.use(opened.key));
        QVERIFY(!sessions.use("not a key"));
        QVERIFY(!sessions.use({}));
    }

    void theSessionIdleLongestMakesRoom()
    {
        qint64 now = 0;
        WebSessions sessions({}, "pin-a");
        sessions.setClockForTesting([&now] { return now; });
        QList<QByteArray> keys;
        for (int i = 0; i < WebSessions::kMaxSessions; ++i) {
            ++now;
            keys.append(sessions.open().key);
        }
        ++now;
        QVERIFY(sessions.use(keys.first())); // the first is now the most recent
        sessions.open();
        QCOMPARE(sessions.count(), WebSessions::kMaxSessions);
        QVERIFY(sessions.use(keys.first()));
        QVERIFY(!sessions.use(keys.at(1)));
        QVERIFY(sessions.use(keys.at(2)));

        sessions.end(keys.at(2));
        QVERIFY(!sessions.use(keys.at(2)));
    }

    // One address signing in again and again ends its own sessions, never
    // another's; a newcomer takes the place of the address holding most.
    // Peers survive a restart with the sessions.
    void aFloodingAddressGivesUpItsOwnSessionsFirst()
    {
        TempProfile profile;
        const QString path = WebSessions::pathBeside(profile.settingsFile());
        qint64 now = 0;
        WebSessions sessions(path, "pin-a");
        sessions.setClockForTesting([&now] { return now; });
        ++now;
        const QByteArray phone = sessions.open(u"10.0.0.5"_s).key; // idle longest of all
        QList<QByteArray> flood;
        for (int i = 1; i < WebSessions::kMaxSessions + 10; ++i) {
            ++now;
            flood.append(sessions.open(u"10.0.0.66"_s).key);
        }
        QCOMPARE(sessions.count(), WebSessions::kMaxSessions);
        QVERIFY(sessions.use(phone));
        QVERIFY(!sessions.use(flood.first()));
        QVERIFY(sessions.use(flood.last()));

        WebSessions restarted(path, "pin-a");
        restarted.setClockForTesting([&now] { return now; });
        ++now;
        const QByteArray tablet = restarted.open(u"10.0.0.7"_s).key;
        QCOMPARE(restarted.count(), WebSessions::kMaxSessions);
        QVERIFY(restarted.use(phone));
        QVERIFY(restarted.use(tablet));
        QVERIFY(restarted.use(flood.last()));
    }

    // A restart keeps the sessions; the file holds no key, and a new PIN
    // ends every session of the old one.
    void sessionsOutliveARestartButNotANewPin()
    {
        TempProfile profile;
        const QString path = WebSessions::pathBeside(profile.settingsFile());
        QByteArray key;
        {
            WebSessions sessions(path, "pin-a");
            key = sessions.open().key;
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        QVERIFY(!stored.contains(key));
        QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        file.close();

        QVERIFY(WebSessions(path, "pin-a").use(key));
        QVERIFY(!WebSessions(path, "pin-b").use(key));
        // The new PIN's sessions replaced the file: the old PIN's are gone for good.
        WebSessions(path, "pin-b").open();
        QVERIFY(!WebSessions(path, "pin-a").use(key));
    }

    void anUnreadableFileIsLeftAlone()
    {
        TempProfile profile;
        const QString path = WebSessions::pathBeside(profile.settingsFile());
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"pin\": ");
        file.close();

        StdioCapture err(2);
        WebSessions sessions(path, "pin-a");
        const auto opened = sessions.open();
        QVERIFY(sessions.use(opened.key)); // in memory it works on
        QVERIFY(err.finish().contains("is not a sessions file"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("{\"pin\": "));
    }
};

QTEST_GUILESS_MAIN(TestWebSessions)
#include "tst_web_sessions.moc"
