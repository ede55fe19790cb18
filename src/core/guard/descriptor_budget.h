// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// How the program shares its file descriptors between the faces that
// anyone on the venue network can open connections to and the work that
// must go on whatever they do: the polls, the switch sessions.
//
// At start the soft RLIMIT_NOFILE is raised to the hard limit. Of that, a
// reserve is kept for the switch sessions, the polls and the control
// protocol (whose own ceiling, kControlShare, leaves the rest of the
// reserve to the first two); another part is left for what the program
// opens besides (the window, settings, logs); the web remote's connection
// caps come from what remains.

#include <QString>

class DescriptorBudget
{
public:
    // Kept for the switch sessions, the polls and the control protocol.
    static constexpr int kReserve = 64;
    // The most the control server may hold of the reserve.
    static constexpr int kControlShare = 40;
    // For what the program opens after start besides its network faces.
    static constexpr int kOtherUse = 64;
    // The web remote's caps: never more than these, never fewer than the
    // least (with too few descriptors the reserve goes short first).
    static constexpr int kMaxWebConnections = 256;
    static constexpr int kMaxWebPerAddress = 32;
    static constexpr int kLeastWebConnections = 8;

    struct Plan
    {
        long long limitBefore = 0; // the soft limit found at start
        long long limit = 0; // the soft limit in force
        int inUse = 0; // descriptors open when the plan was made
        int webConnections = kMaxWebConnections;
        int webPerAddress = kMaxWebPerAddress;
        bool tight = false; // the web remote's least eats into the reserve
    };

    // The shares for a soft limit of `limit` with `inUse` descriptors open.
    static Plan plan(long long limit, int inUse);
    // Raises the soft limit to the hard one, counts the descriptors open,
    // and plans with that.
    static Plan atStart();
    // The line said on standard error at start.
    static QString describe(const Plan &plan);

    // Descriptors this process has open now (-1 when they cannot be counted).
    static int openDescriptors();
};
