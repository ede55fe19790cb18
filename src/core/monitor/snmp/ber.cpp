// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "monitor/snmp/ber.h"

#include <algorithm>
#include <array>
#include <cstring>

// Decoding policy, kept strict because everything here comes off the network:
// - one datagram is exactly one message: bytes after the outer SEQUENCE are refused;
// - every constructed element must be filled exactly by its children;
// - definite lengths only, at most four length octets, never past the input;
// - INTEGER at most 8 octets (signed 64 bit); Counter32/Gauge32/TimeTicks at
//   most 4 octets plus one leading zero octet, Counter64 at most 8 plus one;
// - OID sub-identifiers at most 32 bits, no 0x80 padding, at most 128 arcs;
// - NULL and the three exceptions have no content; IpAddress has four octets;
// - unknown value tags and high tag numbers are refused.

namespace snmp {

namespace {

constexpr quint8 kInteger = 0x02;
constexpr quint8 kOctetString = 0x04;
constexpr quint8 kNull = 0x05;
constexpr quint8 kObjectIdentifier = 0x06;
constexpr quint8 kSequence = 0x30;

constexpr qsizetype kMaxDatagram = 65535;

// ---- encoding -------------------------------------------------------------

// Writes a message back to front into one buffer, so that each element's
// length is known (it is what was written since the element began) when its
// header goes in front of it: one allocation per message, no temporaries.
class BackwardWriter
{
public:
    explicit BackwardWriter(qsizetype capacity)
        : m_buffer(capacity, Qt::Uninitialized)
        , m_begin(m_buffer.data())
        , m_pos(capacity)
    { }

    qsizetype written() const { return m_buffer.size() - m_pos; }

    void byte(quint8 value)
    {
        room(1);
        m_begin[--m_pos] = char(value);
    }

    void bytes(const char *data, qsizetype size)
    {
        room(size);
        m_pos -= size;
        if (size > 0)
            std::memcpy(m_begin + m_pos, data, size_t(size));
    }

    // Tag and definite length in front of the `contentSize` bytes just written.
    void header(quint8 tag, qsizetype contentSize)
    {
        if (contentSize < 0x80) {
            byte(quint8(contentSize));
        } else {
            int count = 0;
            for (quint64 rest = quint64(contentSize); rest != 0; rest >>= 8, ++count)
                byte(quint8(rest & 0xFF));
            byte(quint8(0x80 | count));
        }
        byte(tag);
    }

    // Minimal two's complement.
    void signedContent(qint64 value)
    {
        for (;;) {
            const auto low = quint8(quint64(value) & 0xFF);
            byte(low);
            value >>= 8; // arithmetic: the sign is kept
            if ((value == 0 && !(low & 0x80)) || (value == -1 && (low & 0x80)))
                return;
        }
    }

    // Minimal unsigned: a leading zero octet only when the high bit is set.
    void unsignedContent(quint64 value)
    {
        quint8 low = 0;
        do {
            low = quint8(value & 0xFF);
            byte(low);
            value >>= 8;
        } while (value != 0);
        if (low & 0x80)
            byte(0);
    }

    void base128(quint64 value)
    {
        byte(quint8(value & 0x7F));
        for (value >>= 7; value != 0; value >>= 7)
            byte(quint8(0x80 | (value & 0x7F)));
    }

    void oidContent(const Oid &oid)
    {
        // Only meaningful for OIDs that parseOid accepts; anything else still
        // encodes without harm, just not to the same arcs.
        for (qsizetype i = oid.size() - 1; i >= 2; --i)
            base128(oid[i]);
        base128(oid.isEmpty() ? 0 : quint64(oid[0]) * 40 + (oid.size() > 1 ? oid[1] : 0));
    }

    QByteArray take()
    {
        // Dropping the unused front is O(1) for a QByteArray.
        m_buffer.remove(0, m_pos);
        return std::move(m_buffer);
    }

private:
    void room(qsizetype size)
    {
        if (size <= m_pos)
            return;
        const qsizetype used = written();
        QByteArray bigger(std::max(2 * m_buffer.size(), used + size + 64), Qt::Uninitialized);
        std::memcpy(bigger.data() + bigger.size() - used, m_begin + m_pos, size_t(used));
        m_pos = bigger.size() - used;
        m_buffer = std::move(bigger);
        m_begin = m_buffer.data();
    }

    QByteArray m_buffer;
    char *m_begin;
    qsizetype m_pos;
};

void writeValue(BackwardWriter &out, const Value &value)
{
    const qsizetype end = out.written();
    switch (value.type) {
    case ValueType::Integer:
        out.signedContent(value.integer);
        break;
    case ValueType::OctetString:
    case ValueType::IpAddress:
    case ValueType::Opaque:
        out.bytes(value.bytes.constData(), value.bytes.size());
        break;
    case ValueType::ObjectIdentifier:
        out.oidContent(value.oid);
        break;
    case ValueType::Counter32:
    case ValueType::Gauge32:
    case ValueType::TimeTicks:
        out.unsignedContent(value.unsignedValue & 0xFFFFFFFFu);
        break;
    case ValueType::Counter64:
        out.unsignedContent(value.unsignedValue);
        break;
    case ValueType::Null:
    case ValueType::NoSuchObject:
    case ValueType::NoSuchInstance:
    case ValueType::EndOfMibView:
        break;
    }
    out.header(quint8(value.type), out.written() - end);
}

// ---- decoding -------------------------------------------------------------

struct Tlv
{
    quint8 tag = 0;
    const uchar *data = nullptr;
    qsizetype size = 0;
};

// Reads the elements of one constructed element (or of the whole datagram)
// one after another; never looks outside [pos, end).
class Reader
{
public:
    Reader(const uchar *begin, const uchar *end)
        : m_pos(begin)
        , m_end(end)
    { }
    explicit Reader(const Tlv &tlv)
        : m_pos(tlv.data)
        , m_end(tlv.data + tlv.size)
    { }

    bool atEnd() const { return m_pos == m_end; }

    std::optional<Tlv> next()
    {
        if (m_end - m_pos < 2)
            return std::nullopt;
        Tlv tlv;
        tlv.tag = *m_pos++;
        if ((tlv.tag & 0x1F) == 0x1F)
            return std::nullopt; // high tag number form: nothing in SNMP uses it
        const quint8 first = *m_pos++;
        quint64 length = first;
        if (first & 0x80) {
            const int count = first & 0x7F;
            if (count == 0 || count > 4) // indefinite or absurd
                return std::nullopt;
            if (m_end - m_pos < count)
                return std::nullopt;
            length = 0;
            for (int i = 0; i < count; ++i)
                length = length << 8 | *m_pos++;
        }
        if (length > quint64(m_end - m_pos))
            return std::nullopt;
        tlv.data = m_pos;
        tlv.size = qsizetype(length);
        m_pos += length;
        return tlv;
    }

    std::optional<Tlv> next(quint8 expectedTag)
    {
        const auto tlv = next();
        if (!tlv || tlv->tag != expectedTag)
            return std::nullopt;
        return tlv;
    }

private:
    const uchar *m_pos;
    const uchar *m_end;
};

std::optional<qint64> decodeSigned(const Tlv &tlv)
{
    if (tlv.size < 1 || tlv.size > 8)
        return std::nullopt;
    quint64 value = (tlv.data[0] & 0x80) ? ~quint64(0) : 0;
    for (qsizetype i = 0; i < tlv.size; ++i)
        value = value << 8 | tlv.data[i];
    return qint64(value);
}

std::optional<quint64> decodeUnsigned(const Tlv &tlv, int maxOctets)
{
    if (tlv.size < 1 || tlv.size > maxOctets + 1)
        return std::nullopt;
    if (tlv.size == maxOctets + 1 && tlv.data[0] != 0)
        return std::nullopt;
    // A first octet with the high bit set would make it negative in strict
    // BER; old agents send counters that way, so read it as unsigned.
    quint64 value = 0;
    for (qsizetype i = 0; i < tlv.size; ++i)
        value = value << 8 | tlv.data[i];
    return value;
}

std::optional<qint64> readInteger(Reader &reader)
{
    const auto tlv = reader.next(kInteger);
    if (!tlv)
        return std::nullopt;
    return decodeSigned(*tlv);
}

std::optional<Oid> decodeOid(const Tlv &tlv)
{
    if (tlv.size < 1)
        return std::nullopt;
    // Arcs gathered on the stack, then one allocation for the list.
    std::array<quint32, kMaxOidArcs + 1> arcs;
    qsizetype count = 0;
    quint64 sub = 0;
    bool inSub = false;
    for (qsizetype i = 0; i < tlv.size; ++i) {
        const quint8 byte = tlv.data[i];
        if (!inSub && byte == 0x80)
            return std::nullopt; // padded sub-identifier
        sub = sub << 7 | (byte & 0x7F);
        if (sub > 0xFFFFFFFFu)
            return std::nullopt;
        inSub = true;
        if (byte & 0x80)
            continue;
        if (count == 0) {
            const quint32 x = sub < 40 ? 0 : sub < 80 ? 1 : 2;
            arcs[count++] = x;
            arcs[count++] = quint32(sub - 40 * x);
        } else {
            arcs[count++] = quint32(sub);
        }
        if (count > kMaxOidArcs)
            return std::nullopt;
        sub = 0;
        inSub = false;
    }
    if (inSub)
        return std::nullopt; // last sub-identifier cut off
    return Oid(arcs.begin(), arcs.begin() + count);
}

std::optional<Value> decodeValue(const Tlv &tlv)
{
    Value value;
    switch (tlv.tag) {
    case quint8(ValueType::Integer): {
        const auto v = decodeSigned(tlv);
        if (!v)
            return std::nullopt;
        return Value::fromInteger(*v);
    }
    case quint8(ValueType::OctetString):
        return Value::fromOctets(QByteArray(reinterpret_cast<const char *>(tlv.data), tlv.size));
    case quint8(ValueType::Opaque):
        value.type = ValueType::Opaque;
        value.bytes = QByteArray(reinterpret_cast<const char *>(tlv.data), tlv.size);
        return value;
    case quint8(ValueType::IpAddress):
        if (tlv.size != 4)
            return std::nullopt;
        value.type = ValueType::IpAddress;
        value.bytes = QByteArray(reinterpret_cast<const char *>(tlv.data), tlv.size);
        return value;
    case quint8(ValueType::ObjectIdentifier): {
        auto oid = decodeOid(tlv);
        if (!oid)
            return std::nullopt;
        return Value::fromOid(*oid);
    }
    case quint8(ValueType::Counter32):
    case quint8(ValueType::Gauge32):
    case quint8(ValueType::TimeTicks): {
        const auto v = decodeUnsigned(tlv, 4);
        if (!v)
            return std::nullopt;
        return Value::fromUnsigned(ValueType(tlv.tag), *v);
    }
    case quint8(ValueType::Counter64): {
        const auto v = decodeUnsigned(tlv, 8);
        if (!v)
            return std::nullopt;
        return Value::fromUnsigned(ValueType::Counter64, *v);
    }
    case quint8(ValueType::Null):
    case quint8(ValueType::NoSuchObject):
    case quint8(ValueType::NoSuchInstance):
    case quint8(ValueType::EndOfMibView):
        if (tlv.size != 0)
            return std::nullopt;
        value.type = ValueType(tlv.tag);
        return value;
    default:
        return std::nullopt;
    }
}

bool isPduTag(quint8 tag)
{
    switch (tag) {
    case quint8(PduType::GetRequest):
    case quint8(PduType::GetNextRequest):
    case quint8(PduType::Response):
    case quint8(PduType::SetRequest):
    case quint8(PduType::GetBulkRequest):
    case quint8(PduType::InformRequest):
    case quint8(PduType::Trap):
    case quint8(PduType::Report):
        return true;
    default:
        return false; // 0xA4 is the SNMPv1 trap, whose layout differs
    }
}

} // namespace

QByteArray encodeMessage(const Message &message)
{
    // Enough for the message in one go unless it carries big values.
    qsizetype estimate = 64 + message.community.size();
    for (const VarBind &binding : message.bindings)
        estimate += 24 + 5 * binding.oid.size() + binding.value.bytes.size() + 5 * binding.value.oid.size();
    BackwardWriter out(estimate);

    const qsizetype bindingsEnd = out.written();
    for (qsizetype i = message.bindings.size() - 1; i >= 0; --i) {
        const VarBind &binding = message.bindings[i];
        const qsizetype pairEnd = out.written();
        writeValue(out, binding.value);
        const qsizetype oidEnd = out.written();
        out.oidContent(binding.oid);
        out.header(kObjectIdentifier, out.written() - oidEnd);
        out.header(kSequence, out.written() - pairEnd);
    }
    out.header(kSequence, out.written() - bindingsEnd);

    const qsizetype pduEnd = bindingsEnd;
    for (const qint64 field : {message.errorIndex, message.errorStatus, message.requestId}) {
        const qsizetype fieldEnd = out.written();
        out.signedContent(field);
        out.header(kInteger, out.written() - fieldEnd);
    }
    out.header(quint8(message.pdu), out.written() - pduEnd);

    const qsizetype communityEnd = out.written();
    out.bytes(message.community.constData(), message.community.size());
    out.header(kOctetString, out.written() - communityEnd);
    const qsizetype versionEnd = out.written();
    out.signedContent(message.version);
    out.header(kInteger, out.written() - versionEnd);

    out.header(kSequence, out.written());
    return out.take();
}

std::optional<Message> decodeMessage(const QByteArray &datagram)
{
    if (datagram.isEmpty() || datagram.size() > kMaxDatagram)
        return std::nullopt;
    const auto *begin = reinterpret_cast<const uchar *>(datagram.constData());
    Reader outer(begin, begin + datagram.size());
    const auto top = outer.next(kSequence);
    if (!top || !outer.atEnd())
        return std::nullopt;

    Message message;
    Reader body(*top);
    const auto version = readInteger(body);
    const auto community = body.next(kOctetString);
    const auto pdu = body.next();
    if (!version || !community || !pdu || !body.atEnd() || !isPduTag(pdu->tag))
        return std::nullopt;
    message.version = *version;
    message.community = QByteArray(reinterpret_cast<const char *>(community->data), community->size);
    message.pdu = PduType(pdu->tag);

    Reader fields(*pdu);
    const auto requestId = readInteger(fields);
    const auto errorStatus = readInteger(fields);
    const auto errorIndex = readInteger(fields);
    const auto list = fields.next(kSequence);
    if (!requestId || !errorStatus || !errorIndex || !list || !fields.atEnd())
        return std::nullopt;
    message.requestId = *requestId;
    message.errorStatus = *errorStatus;
    message.errorIndex = *errorIndex;

    Reader bindings(*list);
    while (!bindings.atEnd()) {
        const auto pair = bindings.next(kSequence);
        if (!pair)
            return std::nullopt;
        Reader inner(*pair);
        const auto oidTlv = inner.next(kObjectIdentifier);
        const auto valueTlv = inner.next();
        if (!oidTlv || !valueTlv || !inner.atEnd())
            return std::nullopt;
        auto oid = decodeOid(*oidTlv);
        auto value = decodeValue(*valueTlv);
        if (!oid || !value)
            return std::nullopt;
        message.bindings.append(VarBind{std::move(*oid), std::move(*value)});
    }
    return message;
}

} // namespace snmp
