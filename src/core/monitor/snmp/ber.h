// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A small BER codec for SNMPv2c messages (community wrapper and one PDU).
// Decoding never throws and never reads past its input: anything malformed
// yields std::nullopt. The decoder is strict (see ber.cpp): one datagram is
// exactly one message, trailing bytes included in "malformed".

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace snmp {

using Oid = QList<quint32>;

// Longest OID the codec and parseOid accept, in arcs.
inline constexpr qsizetype kMaxOidArcs = 128;

enum class ValueType : quint8 {
    Integer = 0x02,
    OctetString = 0x04,
    Null = 0x05,
    ObjectIdentifier = 0x06,
    IpAddress = 0x40,
    Counter32 = 0x41,
    Gauge32 = 0x42,
    TimeTicks = 0x43,
    Opaque = 0x44,
    Counter64 = 0x46,
    NoSuchObject = 0x80,
    NoSuchInstance = 0x81,
    EndOfMibView = 0x82,
};

// The three answers that stand for "no value here" (RFC 3416).
constexpr bool isException(ValueType type)
{
    return type == ValueType::NoSuchObject || type == ValueType::NoSuchInstance || type == ValueType::EndOfMibView;
}

struct Value
{
    ValueType type = ValueType::Null;
    qint64 integer = 0; // Integer (signed)
    quint64 unsignedValue = 0; // Counter32, Gauge32, TimeTicks, Counter64
    QByteArray bytes; // OctetString, IpAddress, Opaque
    Oid oid; // ObjectIdentifier

    static Value null() { return {}; }
    static Value fromInteger(qint64 v);
    static Value fromOctets(const QByteArray &b);
    static Value fromUnsigned(ValueType type, quint64 v);
    static Value exception(ValueType type); // NoSuchObject, NoSuchInstance, EndOfMibView
    static Value fromOid(const Oid &oid);
    static Value fromIpAddress(quint32 ipv4); // host order, as QHostAddress::toIPv4Address()

    friend bool operator==(const Value &, const Value &) = default;
};

struct VarBind
{
    Oid oid;
    Value value;

    friend bool operator==(const VarBind &, const VarBind &) = default;
};

enum class PduType : quint8 {
    GetRequest = 0xA0,
    GetNextRequest = 0xA1,
    Response = 0xA2,
    SetRequest = 0xA3,
    GetBulkRequest = 0xA5,
    InformRequest = 0xA6,
    Trap = 0xA7,
    Report = 0xA8,
};

struct Message
{
    qint64 version = 1; // 1 = SNMPv2c
    QByteArray community;
    PduType pdu = PduType::GetRequest;
    qint64 requestId = 0;
    qint64 errorStatus = 0;
    qint64 errorIndex = 0;
    QList<VarBind> bindings;

    friend bool operator==(const Message &, const Message &) = default;
};

QByteArray encodeMessage(const Message &message);
std::optional<Message> decodeMessage(const QByteArray &datagram);

// "1.3.6.1.2.1.2.2.1.8.5" <-> arcs. parseOid refuses empty arcs, non-digits,
// arcs above 2^32-1, fewer than two or more than 128 arcs, and first arcs
// that cannot be encoded (x > 2, or y >= 40 under x = 0 or 1).
std::optional<Oid> parseOid(QStringView dotted);
QString oidToString(const Oid &oid);

// The text the program keeps of a value: integers and counters in decimal,
// an octet string as its characters (or Base64 when a byte is above 127),
// any other type a text that is never a plain decimal number and never starts
// with a digit: "NULL", "OID: 1.3.6.1", "IpAddress: 10.0.0.1",
// "Timeticks: (123) 0:00:01.23", "Opaque: 9F 78", "noSuchObject",
// "noSuchInstance", "endOfMibView".
QString valueText(const Value &value);

} // namespace snmp
