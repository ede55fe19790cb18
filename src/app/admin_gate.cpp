// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "admin_gate.h"

#include "store/installation.h"

AdminGate::AdminGate(const Installation *installation, QObject *parent)
    : QObject(parent)
    , m_installation(installation)
{ }

QCoro::QmlTask AdminGate::check(const QString &entered) const
{
    return m_installation->checkAdminPasswordInBackground(entered);
}

bool AdminGate::isPasswordSet() const
{
    return m_installation->hasAdminPassword();
}
