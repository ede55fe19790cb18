// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The throttle of tries at a secret, on a clock the test turns by hand.

#include "guard/attempt_throttle.h"

#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

class TestAttemptThrottle : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Five tries a minute from one address, in a sliding window: the sixth
    // waits for the oldest to age out, to the millisecond; other addresses
    // are not held up meanwhile.
    void fiveTriesAMinuteFromOneAddress()
    {
        qint64 now = 1'000'000;
        AttemptThrottle throttle({}, [&now] { return now; });
        QCOMPARE(throttle.limits().maxTries, 5);
        QCOMPARE(throttle.limits().window, std::chrono::milliseconds(1min));

        for (int i = 0; i < 5; ++i) {
            QCOMPARE(throttle.tryAttempt(u"10.0.0.1"_s), 0ms);
            now += 1000;
        }
        // 5 s after the first: 55 s to go, and a refused try changes nothing.
        QCOMPARE(throttle.waitBefore(u"10.0.0.1"_s), 55000ms);
        QCOMPARE(throttle.tryAttempt(u"10.0.0.1"_s), 55000ms);
        QCOMPARE(throttle.waitBefore(u"10.0.0.3"_s), 0ms);
        now += 20'000;
        QCOMPARE(throttle.tryAttempt(u"10.0.0.1"_s), 35000ms);
        QCOMPARE(throttle.tryAttempt(u"10.0.0.2"_s), 0ms);

        now = 1'000'000 + 60'000 - 1;
        QCOMPARE(throttle.tryAttempt(u"10.0.0.1"_s), 1ms);
        now += 1; // the first try has aged out: one more, then the second's turn
        QCOMPARE(throttle.waitBefore(u"10.0.0.1"_s), 0ms);
        QCOMPARE(throttle.tryAttempt(u"10.0.0.1"_s), 0ms);
        QCOMPARE(throttle.tryAttempt(u"10.0.0.1"_s), 1000ms);
    }

    // A right try is given back; tries counted before it stay counted.
    void rightTriesDoNotCount()
    {
        qint64 now = 0;
        AttemptThrottle throttle({3, 10s}, [&now] { return now; });
        QCOMPARE(throttle.tryAttempt(u"a"_s), 0ms);
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(throttle.tryAttempt(u"a"_s), 0ms);
            throttle.succeeded(u"a"_s);
        }
        QCOMPARE(throttle.tryAttempt(u"a"_s), 0ms);
        QCOMPARE(throttle.tryAttempt(u"a"_s), 0ms);
        QCOMPARE(throttle.tryAttempt(u"a"_s), 10000ms);
        throttle.succeeded(u"nobody"_s); // nothing to give back: no harm
    }

    void peersAreCountedByAddressOrIPv6Prefix_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("key");
        QTest::newRow("IPv4") << u"192.0.2.7"_s << u"192.0.2.7"_s;
        QTest::newRow("IPv4 mapped into IPv6") << u"::ffff:192.0.2.7"_s << u"192.0.2.7"_s;
        QTest::newRow("IPv6: its /64") << u"2001:db8:1:2:aaaa:bbbb:cccc:dddd"_s << u"2001:db8:1:2::/64"_s;
        QTest::newRow("IPv6 loopback") << u"::1"_s << u"::/64"_s;
    }
    void peersAreCountedByAddressOrIPv6Prefix()
    {
        QFETCH(QString, address);
        QFETCH(QString, key);
        QCOMPARE(AttemptThrottle::peerKey(QHostAddress(address)), key);
    }

    void waitIsToldInWholeSecondsRoundedUp_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("1 ms") << qint64(1) << qint64(1);
        QTest::newRow("1 s") << qint64(1000) << qint64(1);
        QTest::newRow("1.001 s") << qint64(1001) << qint64(2);
        QTest::newRow("60 s") << qint64(60000) << qint64(60);
    }
    void waitIsToldInWholeSecondsRoundedUp()
    {
        QFETCH(qint64, ms);
        QFETCH(qint64, seconds);
        QCOMPARE(AttemptThrottle::waitSeconds(std::chrono::milliseconds(ms)), seconds);
    }
};

QTEST_GUILESS_MAIN(TestAttemptThrottle)
#include "tst_attempt_throttle.moc"
