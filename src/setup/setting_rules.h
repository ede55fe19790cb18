// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What the setup tool accepts for an installation setting, whether typed
// after `set` or read from an imported site: one rule for both, so an import
// cannot bring in what `set` would refuse.

#include <QString>

namespace setting_rules {

// An address to listen on: an IP address, without a scope ("%eth0"), which
// the controller could not bind.
bool isBindAddress(const QString &text);

// A switch user name or SNMP community, sent to the switch as it is: "" when
// it may be stored, else why not ("must not be empty", "must be one line of
// text"; a line break would start a new command).
QString switchTextProblem(const QString &text);

} // namespace setting_rules
