// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// check-switch: the integrator's check of a switch before and after
// commissioning. It reads the switch over SNMP as the poller does and logs
// in over Telnet, sending no configuration command; it changes nothing on
// the switch and nothing in the settings.

#include "site/site_rules.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

class Installation;

struct SwitchCheckOptions
{
    QString address;
    bool json = false;
    // Each SNMP answer of the reachability and model reads, and each wait of
    // the Telnet login; the poll keeps the program's own 5 s.
    std::chrono::milliseconds timeout{5000};
    // The whole check, whatever the switch does: SNMP gets the first half,
    // Telnet what is left. Unset: 30 s, or six waits when they are longer.
    std::optional<std::chrono::milliseconds> deadline;
    // What the profile holds: the displays Save would move are named against it.
    site::StoredCounts stored;
    QList<site::NamedDisplay> displays;
};

inline constexpr std::chrono::milliseconds kCheckDeadline{30000};
// The most the check reads from the Telnet peer: a CLI's login takes a few
// hundred bytes; a peer that sends without end is not a switch's CLI.
inline constexpr qint64 kMaxTelnetBytes = 64 * 1024;

// The text with every control character shown as an escape (\x1b, \r, \n,
// \t, \u202e…) and the backslash doubled: a switch's texts or a name typed
// by an administrator cannot move the cursor, colour the terminal or forge a
// line.
QString printable(const QString &text);

// Prints one line per check on standard output (or one JSON object) and
// yields 0 when the program can control this switch, 1 otherwise.
QCoro::Task<int> checkSwitch(const Installation &installation, SwitchCheckOptions options);
