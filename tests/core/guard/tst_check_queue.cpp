// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The queue secret checks wait in: who goes first, its bound, and the rate
// all suspect addresses share. The checks are promises the test keeps, so
// the order is seen check by check, without a thread or a hash.

#include "guard/check_queue.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using Verdict = CheckQueue::Answer::Verdict;

namespace {

struct FakeChecks
{
    QStringList started; // "peer:tag" in the order the queue started them
    QList<std::shared_ptr<QPromise<bool>>> running;

    CheckQueue::Work work(const QString &name)
    {
        return [this, name] {
            auto promise = std::make_shared<QPromise<bool>>();
            promise->start();
            started.append(name);
            running.append(promise);
            return promise->future();
        };
    }
    // Answers the latest check started and waits until the queue took the answer.
    bool finish(CheckQueue &queue, bool right)
    {
        const qsizetype before = started.size();
        running.last()->addResult(right);
        running.last()->finish();
        return QTest::qWaitFor([&] { return started.size() > before || !queue.isChecking(); }, 5000);
    }
};

// Makes each peer a suspect: one wrong answer each.
bool makeSuspects(CheckQueue &queue, FakeChecks &checks, const QStringList &peers)
{
    for (const QString &peer : peers) {
        const QFuture<CheckQueue::Answer> answer = queue.check(peer, checks.work(peer + u":first"_s));
        if (!checks.finish(queue, false) || !QTest::qWaitFor([&] { return answer.isFinished(); }, 5000)
            || answer.result().verdict != Verdict::Wrong || !queue.isSuspect(peer))
            return false;
    }
    return true;
}

} // namespace

class TestCheckQueue : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A clean address goes ahead of every suspect; suspects take turns, so
    // one with many checks waiting does not hold the others up.
    void cleanFirstThenSuspectsInTurn()
    {
        qint64 now = 0;
        CheckQueue queue({}, [&now] { return now; });
        FakeChecks checks;
        QVERIFY(makeSuspects(queue, checks, {u"a"_s, u"b"_s}));
        checks.started.clear();

        QList<QFuture<CheckQueue::Answer>> answers;
        for (const auto &[peer, tag] :
             {std::pair{"a", "1"}, {"a", "2"}, {"a", "3"}, {"b", "1"}, {"b", "2"}, {"c", "1"}})
            answers.append(queue.check(QString::fromLatin1(peer), checks.work(u"%1:%2"_s.arg(peer, tag))));
        QCOMPARE(queue.waiting(), 5); // a:1 runs
        QVERIFY(checks.finish(queue, false)); // a:1
        QVERIFY(checks.finish(queue, true)); // c:1, the clean one, next
        for (int i = 0; i < 4; ++i)
            QVERIFY(checks.finish(queue, false));
        QCOMPARE(checks.started, (QStringList{u"a:1"_s, u"c:1"_s, u"a:2"_s, u"b:1"_s, u"a:3"_s, u"b:2"_s}));
        QVERIFY(QTest::qWaitFor([&] { return answers.last().isFinished(); }, 5000));
        QCOMPARE(answers.last().result().verdict, Verdict::Right);
        QCOMPARE(answers.first().result().verdict, Verdict::Wrong);
        // A right answer clears the address.
        QVERIFY(!queue.isSuspect(u"c"_s));
        now += std::chrono::milliseconds(CheckQueue::Limits{}.suspicion).count();
        QVERIFY(!queue.isSuspect(u"a"_s));
    }

    // Never more than maxWaiting wait. Past it a suspect is refused at once,
    // while a clean newcomer takes the place of the newest check of the
    // suspect holding most; among clean ones the newcomer is refused.
    void theQueueIsBounded()
    {
        qint64 now = 0;
        CheckQueue::Limits limits;
        limits.maxWaiting = 3;
        CheckQueue queue(limits, [&now] { return now; });
        FakeChecks checks;
        QVERIFY(makeSuspects(queue, checks, {u"s"_s, u"t"_s}));

        QList<QFuture<CheckQueue::Answer>> s;
        for (int i = 0; i < 3; ++i)
            s.append(queue.check(u"s"_s, checks.work(u"s"_s))); // one runs, two wait
        const auto t = queue.check(u"t"_s, checks.work(u"t"_s));
        QCOMPARE(queue.waiting(), 3);
        const auto refused = queue.check(u"t"_s, checks.work(u"t"_s));
        QVERIFY(refused.isFinished());
        QCOMPARE(refused.result().verdict, Verdict::Busy);

        const auto clean1 = queue.check(u"c1"_s, checks.work(u"c1"_s));
        QCOMPARE(queue.waiting(), 3);
        QVERIFY(s.at(2).isFinished()); // s held most: its newest made room
        QCOMPARE(s.at(2).result().verdict, Verdict::Busy);
        const auto clean2 = queue.check(u"c2"_s, checks.work(u"c2"_s));
        QVERIFY(s.at(1).isFinished() || t.isFinished());
        const auto clean3 = queue.check(u"c3"_s, checks.work(u"c3"_s));
        QCOMPARE(queue.waiting(), 3);
        const auto clean4 = queue.check(u"c4"_s, checks.work(u"c4"_s));
        QVERIFY(clean4.isFinished());
        QCOMPARE(clean4.result().verdict, Verdict::Busy);
        QCOMPARE(queue.mostWaiting(), 3);

        // The clean ones run next, in order.
        checks.started.clear();
        for (int i = 0; i < 3; ++i)
            QVERIFY(checks.finish(queue, true));
        QCOMPARE(checks.started, (QStringList{u"c1"_s, u"c2"_s, u"c3"_s}));
        QVERIFY(QTest::qWaitFor([&] { return clean2.isFinished(); }, 5000));
        QCOMPARE(clean1.result().verdict, Verdict::Right);
        QCOMPARE(clean2.result().verdict, Verdict::Right);
    }

    // Suspects share one rate; clean addresses do not count against it, and
    // a right answer gives its place back.
    void suspectsShareARate()
    {
        qint64 now = 0;
        CheckQueue::Limits limits;
        limits.suspects = {2, std::chrono::minutes(1)};
        CheckQueue queue(limits, [&now] { return now; });
        FakeChecks checks;
        QVERIFY(makeSuspects(queue, checks, {u"a"_s, u"b"_s, u"c"_s}));

        const auto a = queue.check(u"a"_s, checks.work(u"a"_s));
        QVERIFY(checks.finish(queue, true)); // a was right: its place is given back
        QVERIFY(QTest::qWaitFor([&] { return a.isFinished(); }, 5000));
        QCOMPARE(a.result().verdict, Verdict::Right);
        const auto b = queue.check(u"b"_s, checks.work(u"b"_s));
        QVERIFY(checks.finish(queue, false));
        now += 10'000;
        const auto c = queue.check(u"c"_s, checks.work(u"c"_s));
        QVERIFY(checks.finish(queue, false));
        const auto throttled = queue.check(u"b"_s, checks.work(u"b"_s));
        QVERIFY(throttled.isFinished());
        QCOMPARE(throttled.result().verdict, Verdict::Throttled);
        QCOMPARE(throttled.result().wait.count(), 50'000); // until b's counted check of 0 s ages out
        // A clean address is not held back by the suspects.
        const auto clean = queue.check(u"d"_s, checks.work(u"d"_s));
        QVERIFY(!clean.isFinished());
        QVERIFY(checks.finish(queue, true));
        QVERIFY(QTest::qWaitFor([&] { return clean.isFinished(); }, 5000));
        QCOMPARE(clean.result().verdict, Verdict::Right);

        now += 50'000;
        const auto again = queue.check(u"b"_s, checks.work(u"b"_s));
        QVERIFY(!again.isFinished());
        QVERIFY(checks.finish(queue, false));
    }

    // Checks still waiting when the queue ends are answered, not left hanging.
    void theEndAnswersEveryWaiter()
    {
        FakeChecks checks;
        QList<QFuture<CheckQueue::Answer>> answers;
        {
            CheckQueue queue;
            for (int i = 0; i < 3; ++i)
                answers.append(queue.check(u"p%1"_s.arg(i), checks.work(u"p"_s)));
        }
        for (const auto &answer : answers) {
            QVERIFY(answer.isFinished());
            QCOMPARE(answer.result().verdict, Verdict::Busy);
        }
        checks.running.first()->addResult(true);
        checks.running.first()->finish();
    }
};

QTEST_GUILESS_MAIN(TestCheckQueue)
#include "tst_check_queue.moc"
