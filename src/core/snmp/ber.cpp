/*
 * Encodes and decodes SNMP messages in BER. encodeMessage builds the nested elements from the
 * inside out: each variable binding, then the PDU fields, then version, community and PDU, then
 * the outer SEQUENCE, so every content is complete before appendTlv writes its length.
 * decodeMessage works the other way, with one Reader per constructed element, each confined to its
 * parent's content, and typed decoders for integers, OIDs and values. A failure at any depth makes
 * the whole result nullopt, so a partly decoded message is never returned.
 */
#include "ber.h"

#include <array>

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

// decodeMessage refuses any datagram longer than this before it parses anything.
constexpr qsizetype kMaxDatagram = 65535;

// ---- encoding -------------------------------------------------------------

void appendLength(QByteArray &out, qsizetype length)
{
    // Short form for lengths up to 127. Longer lengths use long form: 300 (0x012C) fills digits
    // with 0x2C, 0x01, so count is 2, and the output is 0x82 0x01 0x2C.
    if (length < 0x80) {
        out.append(char(length));
        return;
    }
    // Eight slots hold every octet of a 64-bit length, and the loop writes no leading zero octets.
    std::array<char, 8> digits{};
    int count = 0;
    for (quint64 rest = quint64(length); rest != 0; rest >>= 8)
        digits[count++] = char(rest & 0xFF);
    out.append(char(0x80 | count));
    while (count > 0)
        out.append(digits[--count]);
}

// Writes only single-octet tags. The content must be complete because its size is written first.
void appendTlv(QByteArray &out, quint8 tag, const QByteArray &content)
{
    out.append(char(tag));
    appendLength(out, content.size());
    out.append(content);
}

// Writes all eight octets big-endian, then drops the leading octets that only repeat the sign. For
// example, 127 gives 7F, 128 gives 00 80 (a lone 80 would be negative), -1 gives FF, and -129
// gives FF 7F.
QByteArray signedContent(qint64 value)
{
    QByteArray bytes(8, Qt::Uninitialized);
    for (int i = 0; i < 8; ++i)
        bytes[7 - i] = char(quint64(value) >> (8 * i) & 0xFF);
    // Minimal two's complement: drop octets that only repeat the sign.
    qsizetype skip = 0;
    // Stops at index 7, so at least one octet always remains; zero encodes as a single 00.
    while (skip < 7) {
        const auto first = quint8(bytes[skip]);
        const auto next = quint8(bytes[skip + 1]);
        if ((first == 0x00 && !(next & 0x80)) || (first == 0xFF && (next & 0x80)))
            ++skip;
        else
            break;
    }
    return bytes.mid(skip);
}

// Nine octets with a zero in front, so a value whose top bit is set keeps a zero octet and still
// reads as non-negative. For example, 0x80000000 gives 00 80 00 00 00, and 5 gives 05.
QByteArray unsignedContent(quint64 value)
{
    QByteArray bytes(9, Qt::Uninitialized);
    bytes[0] = 0;
    for (int i = 0; i < 8; ++i)
        bytes[8 - i] = char(value >> (8 * i) & 0xFF);
    qsizetype skip = 0;
    while (skip < 8 && bytes[skip] == 0 && !(quint8(bytes[skip + 1]) & 0x80))
        ++skip;
    return bytes.mid(skip);
}

// Writes base 128, most significant group first, with the high bit set on every octet except the
// last. For example, 300 gives 0x82 0x2C. Ten groups cover 64 bits.
void appendBase128(QByteArray &out, quint64 value)
{
    std::array<char, 10> digits{};
    int count = 0;
    do {
        digits[count++] = char(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count > 1)
        out.append(char(digits[--count] | 0x80));
    out.append(digits[0]);
}

QByteArray oidContent(const Oid &oid)
{
    // Only meaningful for OIDs that parseOid accepts; anything else still
    // encodes without harm, just not to the same arcs.
    QByteArray out;
    // The first two arcs share one sub-identifier, arc0 * 40 + arc1, so 1.3 becomes 43 (0x2B). An
    // empty OID writes a single 0, and a one-arc OID writes arc0 * 40.
    const quint64 first = oid.isEmpty() ? 0 : quint64(oid[0]) * 40 + (oid.size() > 1 ? oid[1] : 0);
    appendBase128(out, first);
    for (qsizetype i = 2; i < oid.size(); ++i)
        appendBase128(out, oid[i]);
    return out;
}

QByteArray valueTlv(const Value &value)
{
    QByteArray out;
    // The ValueType enumerator is used directly as the wire tag; decodeValue matches on the same
    // values.
    const auto tag = quint8(value.type);
    switch (value.type) {
    case ValueType::Integer:
        appendTlv(out, tag, signedContent(value.integer));
        break;
    case ValueType::OctetString:
    case ValueType::IpAddress:
    case ValueType::Opaque:
        appendTlv(out, tag, value.bytes);
        break;
    case ValueType::ObjectIdentifier:
        appendTlv(out, tag, oidContent(value.oid));
        break;
    case ValueType::Counter32:
    case ValueType::Gauge32:
    case ValueType::TimeTicks:
        // Masked to 32 bits, so the content is at most four octets plus a zero octet, which is
        // what decodeUnsigned accepts for these types.
        appendTlv(out, tag, unsignedContent(value.unsignedValue & 0xFFFFFFFFu));
        break;
    case ValueType::Counter64:
        appendTlv(out, tag, unsignedContent(value.unsignedValue));
        break;
    case ValueType::Null:
    case ValueType::NoSuchObject:
    case ValueType::NoSuchInstance:
    case ValueType::EndOfMibView:
        appendTlv(out, tag, {});
        break;
    }
    return out;
}

// ---- decoding -------------------------------------------------------------

struct Tlv
{
    quint8 tag = 0;
    // Points into the caller's datagram buffer without a copy, so a Tlv is valid only while that
    // QByteArray lives and is unchanged.
    const uchar *data = nullptr;
    qsizetype size = 0;
};

// Reads the elements of one constructed element (or of the whole datagram)
// one after another; never looks outside [pos, end).
class Reader
{
public:
    Reader(const uchar *begin, const uchar *end) : m_pos(begin), m_end(end) {}
    explicit Reader(const Tlv &tlv) : m_pos(tlv.data), m_end(tlv.data + tlv.size) {}

    bool atEnd() const { return m_pos == m_end; }

    // Needs at least a tag and one length octet. On success it moves past the whole content, so
    // the next call reads the following sibling. On failure the position is left part way, and
    // every caller abandons the reader at that point.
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
        // The comparison is done in 64 bits against the bytes left, so even a four-octet length of
        // 0xFFFFFFFF is refused before any pointer is moved by it.
        if (length > quint64(m_end - m_pos))
            return std::nullopt;
        tlv.data = m_pos;
        tlv.size = qsizetype(length);
        m_pos += length;
        return tlv;
    }

    // An element with the wrong tag is still consumed; callers then give up on the whole message.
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
    // Sign extension: a negative first octet starts from all ones, and each octet is then shifted
    // in. For example, FF 7F gives -129, and 00 80 gives 128.
    quint64 value = (tlv.data[0] & 0x80) ? ~quint64(0) : 0;
    for (qsizetype i = 0; i < tlv.size; ++i)
        value = value << 8 | tlv.data[i];
    return qint64(value);
}

std::optional<quint64> decodeUnsigned(const Tlv &tlv, int maxOctets)
{
    // Accepts up to maxOctets octets, or one more only when that extra first octet is zero. For
    // Counter32, 00 FF FF FF FF gives 4294967295, while 01 00 00 00 00 is refused.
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
    Oid oid;
    // Each octet adds seven bits, and a set high bit means more octets follow for this
    // sub-identifier. inSub tracks whether a sub-identifier is open, so that 0x80 is refused only
    // as its first octet.
    quint64 sub = 0;
    bool inSub = false;
    for (qsizetype i = 0; i < tlv.size; ++i) {
        const quint8 byte = tlv.data[i];
        if (!inSub && byte == 0x80)
            return std::nullopt; // padded sub-identifier
        sub = sub << 7 | (byte & 0x7F);
        // Checked after every octet, so sub stays below 2^32 before the next 7-bit shift and the
        // quint64 cannot overflow.
        if (sub > 0xFFFFFFFFu)
            return std::nullopt;
        inSub = true;
        if (byte & 0x80)
            continue;
        if (oid.isEmpty()) {
            // Splits the first sub-identifier back into two arcs. For example, 43 gives 1.3, 0x81
            // 0x00 (128) gives 2.48, and anything from 80 up has its first arc as 2.
            const quint32 x = sub < 40 ? 0 : sub < 80 ? 1 : 2;
            oid.append(x);
            oid.append(quint32(sub - 40 * x));
        } else {
            oid.append(quint32(sub));
        }
        // The arc limit is counted after the split, so the first sub-identifier already uses two
        // arcs.
        if (oid.size() > kMaxOidArcs)
            return std::nullopt;
        sub = 0;
        inSub = false;
    }
    if (inSub)
        return std::nullopt; // last sub-identifier cut off
    return oid;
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
        // OctetString and Opaque take their content as is, of any length including zero.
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
        // Casting the tag back keeps which of the three 32-bit types arrived.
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

// Every VarBind becomes a SEQUENCE of its OID and value, and all of them are wrapped in one
// SEQUENCE. requestId, errorStatus and errorIndex use the same minimal signed form as version.
QByteArray encodeMessage(const Message &message)
{
    QByteArray bindings;
    for (const VarBind &binding : message.bindings) {
        QByteArray pair;
        appendTlv(pair, kObjectIdentifier, oidContent(binding.oid));
        pair.append(valueTlv(binding.value));
        appendTlv(bindings, kSequence, pair);
    }

    QByteArray pdu;
    appendTlv(pdu, kInteger, signedContent(message.requestId));
    appendTlv(pdu, kInteger, signedContent(message.errorStatus));
    appendTlv(pdu, kInteger, signedContent(message.errorIndex));
    appendTlv(pdu, kSequence, bindings);

    QByteArray body;
    appendTlv(body, kInteger, signedContent(message.version));
    appendTlv(body, kOctetString, message.community);
    // The PDU type is the context tag that wraps requestId, errorStatus, errorIndex and the
    // bindings.
    appendTlv(body, quint8(message.pdu), pdu);

    QByteArray out;
    appendTlv(out, kSequence, body);
    return out;
}

std::optional<Message> decodeMessage(const QByteArray &datagram)
{
    if (datagram.isEmpty() || datagram.size() > kMaxDatagram)
        return std::nullopt;
    const auto *begin = reinterpret_cast<const uchar *>(datagram.constData());
    // The first Reader covers the whole datagram, so atEnd() afterwards means that nothing follows
    // the outer SEQUENCE.
    Reader outer(begin, begin + datagram.size());
    const auto top = outer.next(kSequence);
    if (!top || !outer.atEnd())
        return std::nullopt;

    Message message;
    Reader body(*top);
    const auto version = readInteger(body);
    const auto community = body.next(kOctetString);
    const auto pdu = body.next();
    // Any INTEGER is accepted as the version. The PDU must be the last element of the body and one
    // of the tags that isPduTag allows.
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
    // An empty bindings list is accepted and yields a message with no bindings.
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
        // One malformed OID or value in any binding discards the whole message. Bindings are
        // appended in the order they arrive.
        auto value = decodeValue(*valueTlv);
        if (!oid || !value)
            return std::nullopt;
        message.bindings.append(VarBind{std::move(*oid), std::move(*value)});
    }
    return message;
}

} // namespace snmp
