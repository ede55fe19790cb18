// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "guard/guard_log.h"

Q_LOGGING_CATEGORY(lcGuard, "lumeno.guard", QtWarningMsg)
