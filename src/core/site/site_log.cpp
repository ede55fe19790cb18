// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "site/site_log.h"

Q_LOGGING_CATEGORY(lcSite, "lumeno.site", QtWarningMsg)
