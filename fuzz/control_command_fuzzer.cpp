// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// libFuzzer target: the control protocol's line splitter and command parser,
// which take bytes from any client on the network. Besides crashes it checks
// that every line handed out is within the limit and holds no line end, that
// a refused line always says why, and that a name read from a line comes back
// unchanged through the form the replies write it in.

#include "control/control_protocol.h"

#include <cstddef>
#include <cstdint>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void parseLine(const QByteArray &line)
{
    check(!line.isEmpty() && line.size() <= control::kMaxLineBytes);
    check(!line.contains('\r') && !line.contains('\n'));
    const control::Parsed parsed = control::parse(line);
    check(parsed.command.has_value() != !parsed.error.isEmpty());
    if (!parsed.command)
        return;
    for (const control::Reference *ref : {&parsed.command->target, &parsed.command->source}) {
        if (ref->number) {
            check(*ref->number >= 1 && *ref->number <= 999999999);
            continue;
        }
        const QString written = control::quoted(ref->name);
        check(!written.contains(QLatin1Char('\r')) && !written.contains(QLatin1Char('\n')));
        // Names without control characters survive the round trip.
        bool plain = true;
        for (const QChar c : ref->name)
            plain = plain && c.unicode() >= 0x20 && c.unicode() != 0x7f;
        if (!plain)
            continue;
        const control::Parsed again = control::parse("ROUTE DISPLAY " + written.toUtf8() + " 1");
        check(again.command && again.command->target.name == ref->name);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte picks the chunk size, so lines arrive split anywhere.
    if (size == 0)
        return 0;
    const qsizetype chunk = 1 + data[0] % 64;
    const QByteArray stream = QByteArray::fromRawData(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    control::LineSplitter splitter;
    for (qsizetype at = 0; at < stream.size() && !splitter.overLimit(); at += chunk) {
        splitter.feed(QByteArrayView(stream).sliced(at, std::min(chunk, stream.size() - at)));
        while (const auto line = splitter.next())
            parseLine(*line);
    }
    // The stream as one line too: the parser alone, whatever the bytes.
    (void)control::parse(stream.left(control::kMaxLineBytes));
    return 0;
}
