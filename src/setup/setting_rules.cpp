// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "setting_rules.h"

#include "store/installation.h"

#include <QHostAddress>

namespace setting_rules {

bool isBindAddress(const QString &text)
{
    QHostAddress address;
    // The parse must succeed and the text must hold no '%', so an IPv6 address with a scope such
    // as "fe80::1%eth0" is refused.
    return address.setAddress(text) && !text.contains(u'%');
}

QString switchTextProblem(const QString &text)
{
    // Emptiness is checked first, so "" reports only "must not be empty"; an empty return means
    // the text may be stored.
    if (text.isEmpty())
        return QStringLiteral("must not be empty");
    if (!Installation::isSingleLine(text))
        return QStringLiteral("must be one line of text");
    return {};
}

} // namespace setting_rules
