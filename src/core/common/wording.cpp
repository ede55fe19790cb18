#include "common/wording.h"

namespace wording {

QString count(qint64 n, const QString &singular, const QString &plural)
{
    return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? singular : plural);
}

QString andList(const QStringList &items)
{
    if (items.size() <= 1)
        return items.value(0);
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

} // namespace wording
