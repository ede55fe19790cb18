// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/wording.h"

namespace wording {

QString count(qint64 n, const QString &singular, const QString &plural)
{
    // Only exactly 1 takes the singular; 0 and negative counts take the plural.
    return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? singular : plural);
}

QString andList(const QStringList &items)
{
    // value(0) gives an empty string for an empty list and the sole item for a one-item list.
    if (items.size() <= 1)
        return items.value(0);
    // For 5, 6, 7: the first two join as "5, 6", then " and 7" is added, with no comma before
    // "and".
    return items.first(items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + items.last();
}

QString andList(const QList<int> &numbers)
{
    QStringList texts;
    texts.reserve(numbers.size());
    for (int n : numbers)
        texts.append(QString::number(n));
    return andList(texts);
}

QString quoted(const QString &name)
{
    QString text;
    text.reserve(name.size() + 2);
    text.append(u'"');
    for (const QChar c : name) {
        if (c == u'"' || c == u'\\')
            text.append(u'\\');
        // A tab or line feed becomes a single space, so the quoted name always stays on one line.
        text.append(c.unicode() < 0x20 || c.unicode() == 0x7f ? QChar(u' ') : c);
    }
    text.append(u'"');
    return text;
}

} // namespace wording
