// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The descriptor budget: the web remote's caps for a limit, and the soft
// limit raised to the hard one at start.

#include "guard/descriptor_budget.h"

#include <QTest>

#include <sys/resource.h>
#include <unistd.h>

class TestDescriptorBudget : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // What is left after the open descriptors, the reserve and the rest of
    // the program goes to the web remote, within its least and most.
    void webCapsFollowTheLimit_data()
    {
        QTest::addColumn<long long>("limit");
        QTest::addColumn<int>("inUse");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("perAddress");
        QTest::addColumn<bool>("tight");
        QTest::newRow("plenty: the most") << 524288LL << 40 << 256 << 32 << false;
        QTest::newRow("Debian's 1024") << 1024LL << 40 << 256 << 32 << false;
        QTest::newRow("256") << 256LL << 30 << 98 << 12 << false;
        QTest::newRow("just the least") << 256LL << 120 << 8 << 2 << false;
        QTest::newRow("too few: the least, said") << 128LL << 30 << 8 << 2 << true;
        QTest::newRow("uncountable open ones") << 256LL << -1 << 128 << 16 << false;
    }
    void webCapsFollowTheLimit()
    {
        QFETCH(long long, limit);
        QFETCH(int, inUse);
        QFETCH(int, total);
        QFETCH(int, perAddress);
        QFETCH(bool, tight);
        const DescriptorBudget::Plan plan = DescriptorBudget::plan(limit, inUse);
        QCOMPARE(plan.webConnections, total);
        QCOMPARE(plan.webPerAddress, perAddress);
        QCOMPARE(plan.tight, tight);
        QCOMPARE(DescriptorBudget::describe(plan).contains(u"too few descriptors"), tight);
    }

    // At start the soft limit goes up to the hard one, and the line says from what.
    void softLimitIsRaisedToTheHardOne()
    {
        rlimit limits{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limits), 0);
        if (limits.rlim_max != RLIM_INFINITY && limits.rlim_max <= 200)
            QSKIP("the hard limit leaves no room to lower the soft one");
        const rlimit lowered{200, limits.rlim_max};
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &lowered), 0);

        const DescriptorBudget::Plan plan = DescriptorBudget::atStart();
        rlimit now{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &now), 0);
        QCOMPARE(now.rlim_cur, limits.rlim_max);
        QCOMPARE(plan.limitBefore, 200LL);
        QVERIFY(plan.limit > 200);
        QVERIFY(plan.inUse > 2);
        const QString said = DescriptorBudget::describe(plan);
        QVERIFY2(said.contains(u"(raised from 200)"), qPrintable(said));
        QVERIFY2(said.contains(u"64 kept for polls, switch sessions and the control protocol"), qPrintable(said));
    }

    // Each descriptor opened is counted, and none is left open by counting.
    void openDescriptorsAreCounted()
    {
        const int before = DescriptorBudget::openDescriptors();
        QVERIFY(before >= 3);
        int ends[2];
        QCOMPARE(::pipe(ends), 0);
        QCOMPARE(DescriptorBudget::openDescriptors(), before + 2);
        ::close(ends[0]);
        ::close(ends[1]);
        QCOMPARE(DescriptorBudget::openDescriptors(), before);
    }
};

QTEST_GUILESS_MAIN(TestDescriptorBudget)
#include "tst_descriptor_budget.moc"
