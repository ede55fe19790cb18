// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The logging category of this area: lumeno.guard. Debug lines are off unless
// asked for (QT_LOGGING_RULES="lumeno.guard.debug=true").

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcGuard)
