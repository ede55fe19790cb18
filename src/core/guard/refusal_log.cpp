// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "guard/refusal_log.h"

#include "common/diagnostics.h"

#include <QStringList>

RefusalLog::RefusalLog(QString prefix, const QLoggingCategory &category, QObject *parent)
    : QObject(parent)
    , m_prefix(std::move(prefix))
    , m_category(category)
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &RefusalLog::report);
}

void RefusalLog::note(const QString &kind, const QString &line)
{
    if (!m_timer.isActive()) {
        diag::err(m_category, QStringLiteral("%1: %2").arg(m_prefix, line));
        m_timer.start();
        return;
    }
    for (auto &[counted, count] : m_counts) {
        if (counted == kind) {
            ++count;
            return;
        }
    }
    m_counts.append({kind, 1});
}

// Once a second while refusals come; a second without any ends it, and the
// next one is said as it happens again.
void RefusalLog::report()
{
    if (m_counts.isEmpty()) {
        m_timer.stop();
        return;
    }
    QStringList parts;
    for (const auto &[kind, count] : std::as_const(m_counts))
        parts.append(QStringLiteral("%1 %2").arg(count).arg(kind));
    m_counts.clear();
    diag::err(m_category, QStringLiteral("%1: in the last second %2").arg(m_prefix, parts.join(QStringLiteral(", "))));
}
