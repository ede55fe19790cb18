// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The program's own lines. Standard output carries only the diagnostic
// lines the operator's log is made of ("switch normal", "model is …", the
// zone session's command lines); everything else goes to standard error.
// Each write is flushed at once, so a line is seen when it happens.

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

namespace diag {

// Bytes as they are (a CLI line keeps its own carriage return).
void out(const QByteArray &bytes);
// One line: the text in UTF-8 and a line feed.
void outLine(const QString &text);
// One line on standard error.
void err(const QString &text);

// One line on standard error from an area, said unless its category's
// warnings are turned off (QT_LOGGING_RULES="lumeno.control.warning=false").
void err(const QLoggingCategory &category, const QString &text);

} // namespace diag
