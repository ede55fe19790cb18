// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// libFuzzer target: the SNMP message decoder and everything done with its
// result. Besides crashes it checks that what decodes also survives a
// re-encode unchanged, and that decoded OIDs survive their text form.

#include "monitor/snmp/ber.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // No copy: the sanitizer sees any read past the fuzzer's own buffer.
    const QByteArray datagram = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto message = snmp::decodeMessage(datagram);
    if (message) {
        for (const snmp::VarBind &binding : message->bindings) {
            (void)snmp::valueText(binding.value);
            const auto reparsed = snmp::parseOid(snmp::oidToString(binding.oid));
            if (!reparsed || *reparsed != binding.oid)
                __builtin_trap();
        }
        const auto again = snmp::decodeMessage(snmp::encodeMessage(*message));
        if (!again || !(*again == *message))
            __builtin_trap();
    }
    (void)snmp::parseOid(QString::fromLatin1(datagram));
    return 0;
}
