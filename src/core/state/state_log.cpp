// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "state/state_log.h"

Q_LOGGING_CATEGORY(lcState, "lumeno.state", QtWarningMsg)
