// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "control/control_log.h"

Q_LOGGING_CATEGORY(lcControl, "lumeno.control", QtWarningMsg)
