// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "monitor/snmp/ber.h"

#include <array>

// Value constructors and the text forms of OIDs and values.

namespace snmp {

namespace {

// Each byte as two upper-case hex digits, separated by spaces: bytes 0x0a 0xff give "0A FF".
QString hexText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QString timeTicksText(quint64 ticks)
{
    // Ticks are hundredths of a second. For example, 8640123 ticks give 86401 seconds and 1 day,
    // and the text is "Timeticks: (8640123) 1 day, 0:00:01.23". The hours are not zero-padded.
    const quint64 seconds = ticks / 100;
    const quint64 days = seconds / 86400;
    QString text = QStringLiteral("Timeticks: (%1) ").arg(ticks);
    if (days == 1)
        text += QStringLiteral("1 day, ");
    else if (days > 1)
        text += QStringLiteral("%1 days, ").arg(days);
    text += QStringLiteral("%1:%2:%3.%4")
                .arg(seconds / 3600 % 24)
                .arg(seconds / 60 % 60, 2, 10, QChar(u'0'))
                .arg(seconds % 60, 2, 10, QChar(u'0'))
                .arg(ticks % 100, 2, 10, QChar(u'0'));
    return text;
}

} // namespace

Value Value::fromInteger(qint64 v)
{
    Value value;
    value.type = ValueType::Integer;
    value.integer = v;
    return value;
}

Value Value::fromOctets(const QByteArray &b)
{
    Value value;
    value.type = ValueType::OctetString;
    value.bytes = b;
    return value;
}

Value Value::fromUnsigned(ValueType type, quint64 v)
{
    Value value;
    value.type = type;
    value.unsignedValue = v;
    return value;
}

// Carries only the type and no payload; valueText names the three exception types.
Value Value::exception(ValueType type)
{
    Value value;
    value.type = type;
    return value;
}

Value Value::fromOid(const Oid &oid)
{
    Value value;
    value.type = ValueType::ObjectIdentifier;
    value.oid = oid;
    return value;
}

Value Value::fromIpAddress(quint32 ipv4)
{
    Value value;
    value.type = ValueType::IpAddress;
    value.bytes = QByteArray(4, Qt::Uninitialized);
    // Most significant byte first: 0xC0A80001 gives the bytes C0 A8 00 01.
    for (int i = 0; i < 4; ++i)
        value.bytes[i] = char(ipv4 >> (24 - 8 * i) & 0xFF);
    return value;
}

// Rejects empty arcs (a leading, trailing or doubled dot), any character that is not a digit, an
// arc above 32 bits, more than kMaxOidArcs arcs, and fewer than two. "1.3.6" gives {1, 3, 6},
// while "1..3" gives nullopt.
std::optional<Oid> parseOid(QStringView dotted)
{
    // One pass over the text; arcs gathered on the stack, then one
    // allocation for the list.
    std::array<quint32, kMaxOidArcs> arcs;
    qsizetype count = 0;
    quint64 arc = 0;
    bool inArc = false;
    // Runs one step past the end so that the last arc is closed the same way as one ended by a
    // dot.
    for (qsizetype i = 0; i <= dotted.size(); ++i) {
        if (i == dotted.size() || dotted[i] == u'.') {
            if (!inArc || count == kMaxOidArcs)
                return std::nullopt; // empty arc, or too many
            arcs[count++] = quint32(arc);
            arc = 0;
            inArc = false;
            continue;
        }
        const char16_t c = dotted[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        arc = arc * 10 + (c - u'0');
        // Checked after every digit, so the quint64 never overflows: at most 0xFFFFFFFF * 10 + 9
        // before the check.
        if (arc > 0xFFFFFFFFu)
            return std::nullopt;
        inArc = true;
    }
    // The checks below keep 40 * x + y within 32 bits. For example, "2.4294967215" gives 80 +
    // 4294967215 = 4294967295, the largest that passes.
    if (count < 2)
        return std::nullopt;
    // The first two arcs share one sub-identifier on the wire (40 * x + y).
    if (arcs[0] > 2 || (arcs[0] < 2 && arcs[1] >= 40) || (arcs[0] == 2 && arcs[1] > 0xFFFFFFFFu - 80))
        return std::nullopt;
    return Oid(arcs.begin(), arcs.begin() + count);
}

QString oidToString(const Oid &oid)
{
    QString text;
    for (qsizetype i = 0; i < oid.size(); ++i) {
        if (i > 0)
            text += u'.';
        // An empty OID gives an empty string.
        text += QString::number(oid[i]);
    }
    return text;
}

QString valueText(const Value &value)
{
    switch (value.type) {
    case ValueType::Integer:
        return QString::number(value.integer);
    case ValueType::Counter32:
    case ValueType::Gauge32:
    case ValueType::Counter64:
        return QString::number(value.unsignedValue);
    case ValueType::OctetString: {
        // A single byte above 127 turns the whole string into Base64: "ab\xff" gives "YWL/".
        // Otherwise the bytes are taken as Latin-1, control characters included.
        for (const char c : value.bytes) {
            if (quint8(c) > 127)
                return QString::fromLatin1(value.bytes.toBase64());
        }
        return QString::fromLatin1(value.bytes);
    }
    case ValueType::Null:
        return QStringLiteral("NULL");
    case ValueType::ObjectIdentifier:
        return QStringLiteral("OID: ") + oidToString(value.oid);
    case ValueType::IpAddress:
        if (value.bytes.size() == 4) {
            return QStringLiteral("IpAddress: %1.%2.%3.%4")
                .arg(quint8(value.bytes[0]))
                .arg(quint8(value.bytes[1]))
                .arg(quint8(value.bytes[2]))
                .arg(quint8(value.bytes[3]));
        }
        // An address that is not exactly 4 bytes long is shown in hex instead.
        return QStringLiteral("IpAddress: ") + hexText(value.bytes);
    case ValueType::TimeTicks:
        return timeTicksText(value.unsignedValue);
    case ValueType::Opaque:
        return QStringLiteral("Opaque: ") + hexText(value.bytes);
    case ValueType::NoSuchObject:
        return QStringLiteral("noSuchObject");
    case ValueType::NoSuchInstance:
        return QStringLiteral("noSuchInstance");
    case ValueType::EndOfMibView:
        return QStringLiteral("endOfMibView");
    }
    // Reached only for a type value outside the cases above.
    return QStringLiteral("unknown");
}

} // namespace snmp
