// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The logging category of this area: lumeno.state. Debug lines are off unless
// asked for (QT_LOGGING_RULES="lumeno.state.debug=true").

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcState)
