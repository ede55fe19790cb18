// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "switch/order.h"

#include "common/wording.h"

// Uses the number whenever one is set, zero included; otherwise the quoted name.
QString OrderRef::described() const
{
    return number ? QString::number(*number) : wording::quoted(name);
}
