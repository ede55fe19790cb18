// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reads one line from standard input: the text up to the first line feed,
// without that line feed and without one carriage return before it. On a
// terminal the prompt goes to standard error and nothing typed is echoed.
// Returns no value at end of input before any byte, or when the line is
// longer than maxBytes (with the reason in *error).
std::optional<QByteArray> readSecretLine(const QString &prompt, qsizetype maxBytes, QString *error);

// True when standard input is a terminal.
bool stdinIsTerminal();
