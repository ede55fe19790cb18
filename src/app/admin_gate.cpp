// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "admin_gate.h"

#include "store/installation.h"

#include <QPointer>

AdminGate::AdminGate(Installation *installation, QObject *parent)
    : QObject(parent)
    , m_installation(installation)
{
    // Forwards the installation's signal so the QML passwordSet property reads hasAdminPassword
    // again whenever the stored password changes, as after setFirstPassword stores one.
    connect(installation, &Installation::adminPasswordChanged, this, &AdminGate::passwordSetChanged);
}

QCoro::QmlTask AdminGate::check(const QString &entered) const
{
    return m_installation->checkAdminPasswordInBackground(entered);
}

bool AdminGate::isPasswordSet() const
{
    return m_installation->hasAdminPassword();
}

QString AdminGate::firstPasswordProblem(const QString &first, const QString &second) const
{
    // Length is tested before equality, so a pair that is both too short and different gets the
    // length sentence.
    if (Installation::characterCount(first) < kMinimumLength)
        return QStringLiteral("The password needs at least %1 characters.").arg(kMinimumLength);
    if (first != second)
        return QStringLiteral("The two entries differ: type the same password twice.");
    return {};
}

QCoro::QmlTask AdminGate::setFirstPassword(const QString &first, const QString &second)
{
    return storeFirstPassword(first, second);
}

// Parameters are taken by value because the coroutine outlives setFirstPassword's call, and
// references to QML's strings would dangle across the co_await; second is only compared, never
// stored.
QCoro::Task<QString> AdminGate::storeFirstPassword(QString first, QString second)
{
    if (const QString problem = firstPasswordProblem(first, second); !problem.isEmpty())
        co_return problem;
    if (m_installation->hasAdminPassword())
        co_return QStringLiteral("An admin password is set already: enter it to open the settings.");
    // A second press while the first is hashed would store twice.
    if (m_storing)
        co_return QStringLiteral("The password is being stored.");
    m_storing = true;
    // If the gate is destroyed while the hash runs, self turns null and the coroutine returns
    // without touching m_storing or the installation's error.
    const QPointer<AdminGate> self(this);
    const QString error = co_await m_installation->storeAdminPassword(std::move(first));
    if (!self)
        co_return QString();
    // Cleared only after the await, so every press during the store got the "being stored"
    // sentence.
    m_storing = false;
    if (!error.isEmpty())
        co_return QStringLiteral("The password was not stored: %1.").arg(error);
    co_return QString();
}
