// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/diagnostics.h"

#include <cstdio>

namespace diag {

namespace {

// Each write is flushed at once, so output is seen immediately even when the stream is buffered.
void write(std::FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

void out(const QByteArray &bytes)
{
    write(stdout, bytes);
}

void outLine(const QString &text)
{
    // Adds a bare line feed after the UTF-8 text; no carriage return is added.
    write(stdout, text.toUtf8() + '\n');
}

void err(const QString &text)
{
    write(stderr, text.toUtf8() + '\n');
}

void err(const QLoggingCategory &category, const QString &text)
{
    // When the category's warnings are disabled, the text is dropped without any output.
    if (category.isWarningEnabled())
        err(text);
}

} // namespace diag
