// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// libFuzzer target: what the web remote reads itself from any device on the
// venue network: route bodies, the PIN body, socket messages and the Cookie
// header. Besides crashes it checks that every reading gives a value or a
// reason, never both, and that a route read is within its bounds.

#include "web/web_messages.h"

#include <cstddef>
#include <cstdint>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

template<typename T>
void checkRead(const web::Read<T> &read)
{
    check(read.value.has_value() == read.error.isEmpty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    // The first byte picks the reader, so each gets inputs shaped for it.
    switch (data[0] % 4) {
    case 0: {
        const web::Read<web::RouteAsk> read = web::readRoute(bytes);
        checkRead(read);
        if (read.value) {
            check(read.value->source >= 1 && read.value->source <= 999999999);
            const bool all = read.value->target == web::RouteAsk::Target::AllDisplays;
            check(all ? read.value->number == 0 : read.value->number >= 1 && read.value->number <= 999999999);
        }
        break;
    }
    case 1:
        checkRead(web::readPin(bytes));
        break;
    case 2:
        checkRead(web::readSocketMessage(bytes));
        break;
    case 3: {
        const QByteArray value = web::cookieValue(bytes, web::kSessionCookie);
        check(value.size() <= bytes.size() && !value.contains(';'));
        break;
    }
    }
    return 0;
}
