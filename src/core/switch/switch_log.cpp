// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "switch/switch_log.h"

Q_LOGGING_CATEGORY(lcSwitch, "lumeno.switch", QtWarningMsg)
