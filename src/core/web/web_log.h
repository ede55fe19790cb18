// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The logging category of this area: lumeno.web. Its lines on standard error
// go through it (diag::err), so QT_LOGGING_RULES="lumeno.web.warning=false"
// silences them; debug lines are off unless asked for
// (QT_LOGGING_RULES="lumeno.web.debug=true").

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcWeb)
