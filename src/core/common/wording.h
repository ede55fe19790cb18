// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Counts and lists in messages, as English reads them: "1 transmitter",
// "ports 5 and 6".

#include <QList>
#include <QString>
#include <QStringList>

namespace wording {

// "1 transmitter", "2 transmitters", "0 transmitters".
QString count(qint64 n, const QString &singular, const QString &plural);
// "5", "5 and 6", "5, 6 and 7"; "" for none.
QString andList(const QStringList &items);
QString andList(const QList<int> &numbers);
// A name in double quotes, a quote or backslash in it escaped with a
// backslash and control characters as spaces: "Bar \"North\"".
QString quoted(const QString &name);

} // namespace wording
