// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "guard/descriptor_budget.h"

#include <algorithm>
#include <cstdlib>

#include <dirent.h>
#include <sys/resource.h>

DescriptorBudget::Plan DescriptorBudget::plan(long long limit, int inUse)
{
    Plan plan;
    plan.limitBefore = limit;
    plan.limit = limit;
    plan.inUse = inUse;
    // An uncountable inUse of -1 counts as 0. Limit 1024 with 20 open leaves 1024 - 20 - 64 - 64 =
    // 876 descriptors.
    const long long left = limit - std::max(inUse, 0) - kReserve - kOtherUse;
    plan.tight = left < kLeastWebConnections;
    // 876 is capped to 256 connections; anything under 8 is raised to 8, which is what tight
    // reports.
    plan.webConnections = int(std::clamp<long long>(left, kLeastWebConnections, kMaxWebConnections));
    // One address gets an eighth, so a handful of phones behind one router
    // still fit while one flooding address cannot take it all.
    plan.webPerAddress = std::clamp(plan.webConnections / 8, 2, kMaxWebPerAddress);
    // With 256 connections one address gets 32; with the least, 8, it gets 8 / 8 = 1, raised to 2.
    return plan;
}

DescriptorBudget::Plan DescriptorBudget::atStart()
{
    rlimit limits{};
    long long before = 1024;
    if (::getrlimit(RLIMIT_NOFILE, &limits) == 0) {
        // An unlimited soft limit is planned as 1 << 20 descriptors.
        before = limits.rlim_cur == RLIM_INFINITY ? (1LL << 20) : (long long)limits.rlim_cur;
        if (limits.rlim_cur != limits.rlim_max) {
            rlimit raised = limits;
            raised.rlim_cur = limits.rlim_max;
            // When raising fails, limits keeps the soft value found, so the plan uses the limit in
            // force.
            if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
                limits = raised;
        }
    }
    const long long now = limits.rlim_cur == RLIM_INFINITY ? (1LL << 20) : (long long)limits.rlim_cur;
    Plan result = plan(now, openDescriptors());
    // plan() set limitBefore to the raised limit; this puts back the one found, so describe can
    // say it was raised.
    result.limitBefore = before;
    return result;
}

QString DescriptorBudget::describe(const Plan &plan)
{
    QString text = QStringLiteral("descriptors: limit %1").arg(plan.limit);
    if (plan.limitBefore != plan.limit)
        text += QStringLiteral(" (raised from %1)").arg(plan.limitBefore);
    text += QStringLiteral(", %1 open; %2 kept for polls, switch sessions and the control protocol; "
                           "web remote at most %3 connections, %4 per address")
                .arg(plan.inUse)
                .arg(kReserve)
                .arg(plan.webConnections)
                .arg(plan.webPerAddress);
    if (plan.tight)
        text += QStringLiteral(" (too few descriptors: raise the limit, the reserve may run short)");
    return text;
}

int DescriptorBudget::openDescriptors()
{
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir)
        return -1;
    // Counts only what was open before the call: . and .. and the listing's descriptor are left
    // out.
    int count = 0;
    // Every entry is a number: the open descriptors, the listing's own among them.
    while (const dirent *entry = ::readdir(dir))
        count += entry->d_name[0] != '.' && std::atoi(entry->d_name) != ::dirfd(dir) ? 1 : 0;
    ::closedir(dir);
    return count;
}
