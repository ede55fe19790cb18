// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The BER codec: exact bytes of what we send, every value type both ways,
// OID arcs, value texts, and a table of malformed datagrams.

#include "monitor/snmp/ber.h"

#include <QtTest>

using namespace snmp;

// Value is registered as a metatype so it can serve as a QTest data column.
Q_DECLARE_METATYPE(snmp::Value)

namespace {

QByteArray hex(const char *text)
{
    // Spaces in the literal are for readability only and are removed before the hex is parsed.
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Builds a definite-length TLV: a short-form length below 128, 0x81 plus one octet below 256, else
// 0x82 plus two octets. For example, 300 content bytes give 82 01 2c.
QByteArray tlv(quint8 tag, const QByteArray &content)
{
    QByteArray out(1, char(tag));
    if (content.size() < 0x80) {
        out.append(char(content.size()));
    } else if (content.size() < 0x100) {
        out.append(char(0x81)).append(char(content.size()));
    } else {
        out.append(char(0x82)).append(char(content.size() >> 8)).append(char(content.size() & 0xFF));
    }
    return out + content;
}

QByteArray integer(int v)
{
    // Uses a single content octet, which is enough for the values 0, 1 and 7 that the builders
    // pass.
    return tlv(0x02, QByteArray(1, char(v)));
}

QByteArray binding(const QByteArray &oidContent, const QByteArray &valueTlv)
{
    return tlv(0x30, tlv(0x06, oidContent) + valueTlv);
}

QByteArray pdu(const QByteArray &bindings, quint8 tag = 0xA2)
{
    // Wraps the bindings as request id 7 with error-status 0 and error-index 0; the default tag
    // 0xA2 makes it a Response.
    return tlv(tag, integer(7) + integer(0) + integer(0) + tlv(0x30, bindings));
}

QByteArray message(const QByteArray &pduTlv)
{
    // Version integer 1 and the community "public" form a v2c message header around the PDU.
    return tlv(0x30, integer(1) + tlv(0x04, "public") + pduTlv);
}

// This is the raw OID content that the builders use as the binding name; the malformed rows reuse
// it so that only the broken part differs.
const QByteArray kIfOperStatus5 = hex("2b 06 01 02 01 02 02 01 08 05");

QByteArray validAnswer()
{
    // This is the valid baseline that refusesMalformed checks first; most malformed rows are built
    // from it or from the same helpers.
    return message(pdu(binding(kIfOperStatus5, integer(1))));
}

// A Response carrying one binding of `value` under 1.3.6.1.4.1.9999.1.0.
Message answerWith(const Value &value)
{
    Message m;
    m.community = "public";
    m.pdu = PduType::Response;
    // The fixed request id only has to survive the round trip; any value would do.
    m.requestId = 12345678;
    m.bindings.append({*parseOid(QStringLiteral("1.3.6.1.4.1.9999.1.0")), value});
    return m;
}

} // namespace

class TestSnmpBer : public QObject
{
    Q_OBJECT

private slots:
    void encodesGetRequestByteForByte_data();
    void encodesGetRequestByteForByte();
    void valuesBothWays_data();
    void valuesBothWays();
    void decodesLenientButUnambiguousForms_data();
    void decodesLenientButUnambiguousForms();
    void refusesMalformed_data();
    void refusesMalformed();
    void refusesEveryTruncation();
    void parsesOids_data();
    void parsesOids();
    void valueTexts_data();
    void valueTexts();
};

void TestSnmpBer::encodesGetRequestByteForByte_data()
{
    // Captured from Net-SNMP 5.9 snmpget -v2c -c public.
    QTest::addColumn<QString>("oid");
    QTest::addColumn<qint64>("requestId");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("entPhysicalName.67109120")
        << "1.3.6.1.2.1.47.1.1.1.1.7.67109120" << qint64(0x064a538f)
        << hex("3030 020101 0406 7075626c6963 a023 0204 064a538f 020100 020100 3015 3013"
               "060f 2b060102012f0101010107 a0808200 0500");
    QTest::newRow("lldpXdot1LocPortVlanId.5")
        << "1.0.8802.1.1.2.1.5.32962.1.2.1.1.1.5" << qint64(0x718e5599)
        << hex("3032 020101 0406 7075626c6963 a025 0204 718e5599 020100 020100 3017 3015"
               "0611 28 c462 0101020105 828142 0102010101 05 0500");
}

// Tests the encoder byte for byte against captured snmpget output, then the decoder on those same
// bytes.
void TestSnmpBer::encodesGetRequestByteForByte()
{
    QFETCH(QString, oid);
    QFETCH(qint64, requestId);
    QFETCH(QByteArray, bytes);

    Message m;
    m.community = "public";
    m.pdu = PduType::GetRequest;
    m.requestId = requestId;
    m.bindings.append({*parseOid(oid), Value::null()});
    // Comparing spaced hex makes a mismatch readable octet by octet in the failure output.
    QCOMPARE(encodeMessage(m).toHex(' '), bytes.toHex(' '));

    const auto decoded = decodeMessage(bytes);
    QVERIFY(decoded);
    QVERIFY(*decoded == m);
    // Confirms that the decoded OID prints back as the exact dotted text it came from.
    QCOMPARE(oidToString(decoded->bindings[0].oid), oid);
}

void TestSnmpBer::valuesBothWays_data()
{
    QTest::addColumn<Value>("value");
    QTest::addColumn<QByteArray>("valueTlv");

    const auto oidValue = [](const char *dotted) { return Value::fromOid(*parseOid(QString::fromLatin1(dotted))); };
    // These integer rows test the minimal two's-complement form: 128 needs a leading 00 because 80
    // alone would read as negative, and -129 is ff 7f.
    QTest::newRow("integer 0") << Value::fromInteger(0) << hex("02 01 00");
    QTest::newRow("integer 127") << Value::fromInteger(127) << hex("02 01 7f");
    QTest::newRow("integer 128") << Value::fromInteger(128) << hex("02 02 00 80");
    QTest::newRow("integer -1") << Value::fromInteger(-1) << hex("02 01 ff");
    QTest::newRow("integer -129") << Value::fromInteger(-129) << hex("02 02 ff 7f");
    // 32962 is 0x80C2; its high bit is set, so a leading zero octet gives three content octets.
    QTest::newRow("integer 32962") << Value::fromInteger(32962) << hex("02 03 00 80 c2");
    QTest::newRow("integer max") << Value::fromInteger(std::numeric_limits<qint64>::max())
                                 << hex("02 08 7f ff ff ff ff ff ff ff");
    QTest::newRow("integer min") << Value::fromInteger(std::numeric_limits<qint64>::min())
                                 << hex("02 08 80 00 00 00 00 00 00 00");
    QTest::newRow("octet string") << Value::fromOctets("CBS250-8T-D") << tlv(0x04, "CBS250-8T-D");
    QTest::newRow("empty octet string") << Value::fromOctets({}) << hex("04 00");
    QTest::newRow("long octet string") << Value::fromOctets(QByteArray(300, 'x'))
                                       << hex("04 82 01 2c") + QByteArray(300, 'x');
    QTest::newRow("null") << Value::null() << hex("05 00");
    QTest::newRow("oid") << oidValue("1.3.6.1.4.1.9") << hex("06 06 2b 06 01 04 01 09");
    // The arcs 2 and 999 merge into 1079 = 8*128+55, which gives the two octets 88 37.
    QTest::newRow("oid 2.999.3") << oidValue("2.999.3") << hex("06 03 88 37 03");
    QTest::newRow("oid max arc") << oidValue("1.3.4294967295") << hex("06 06 2b 8f ff ff ff 7f");
    QTest::newRow("ip address") << Value::fromIpAddress(0x0A000001) << hex("40 04 0a 00 00 01");
    // Application integers are signed in BER, so the top Counter32 value needs a fifth, leading
    // zero octet.
    QTest::newRow("counter32 max") << Value::fromUnsigned(ValueType::Counter32, 0xFFFFFFFFu)
                                   << hex("41 05 00 ff ff ff ff");
    QTest::newRow("gauge32 1000") << Value::fromUnsigned(ValueType::Gauge32, 1000) << hex("42 02 03 e8");
    QTest::newRow("timeticks") << Value::fromUnsigned(ValueType::TimeTicks, 12345) << hex("43 02 30 39");
    // Opaque has no factory function, so its type and raw bytes are set directly; the bytes must
    // pass through unchanged.
    Value opaque;
    opaque.type = ValueType::Opaque;
    opaque.bytes = hex("9f 78 04 3f 80 00 00");
    QTest::newRow("opaque") << opaque << hex("44 07 9f 78 04 3f 80 00 00");
    QTest::newRow("counter64 max") << Value::fromUnsigned(ValueType::Counter64, ~quint64(0))
                                   << hex("46 09 00 ff ff ff ff ff ff ff ff");
    // The three exception values are tags with empty content; refusesMalformed rejects them when
    // they carry content.
    QTest::newRow("noSuchObject") << Value::exception(ValueType::NoSuchObject) << hex("80 00");
    QTest::newRow("noSuchInstance") << Value::exception(ValueType::NoSuchInstance) << hex("81 00");
    QTest::newRow("endOfMibView") << Value::exception(ValueType::EndOfMibView) << hex("82 00");
}

void TestSnmpBer::valuesBothWays()
{
    QFETCH(Value, value);
    QFETCH(QByteArray, valueTlv);

    const Message m = answerWith(value);
    const QByteArray bytes = encodeMessage(m);
    // The value is the last element of the message, so checking the suffix tests its encoding
    // without rebuilding the whole datagram.
    QVERIFY2(bytes.endsWith(valueTlv), bytes.toHex(' ').constData());
    const auto decoded = decodeMessage(bytes);
    QVERIFY(decoded);
    QVERIFY(*decoded == m);
}

void TestSnmpBer::decodesLenientButUnambiguousForms_data()
{
    QTest::addColumn<QByteArray>("valueTlv");
    QTest::addColumn<QString>("text");
    // Forms other encoders produce: padded integers, a counter whose high
    // bit is set without the leading zero, non-minimal long-form lengths.
    QTest::newRow("padded integer") << hex("02 04 00 00 00 05") << "5";
    // These are accepted because each form still has exactly one meaning.
    QTest::newRow("counter32 without leading zero") << hex("41 04 ff ff ff ff") << "4294967295";
    QTest::newRow("long-form length") << hex("04 81 03 61 62 63") << "abc";
    QTest::newRow("four length octets") << hex("04 84 00 00 00 02 68 69") << "hi";
    // The octets 81 34 decode to 1*128+52 = 180 = 2*40+100, which prints as 2.100.
    QTest::newRow("oid first arc 2") << hex("06 02 81 34") << "OID: 2.100";
}

void TestSnmpBer::decodesLenientButUnambiguousForms()
{
    QFETCH(QByteArray, valueTlv);
    QFETCH(QString, text);
    const auto decoded = decodeMessage(message(pdu(binding(kIfOperStatus5, valueTlv))));
    QVERIFY(decoded);
    QCOMPARE(valueText(decoded->bindings[0].value), text);
}

void TestSnmpBer::refusesMalformed_data()
{
    QTest::addColumn<QByteArray>("datagram");

    // Each row below breaks one part of an otherwise valid message, so the rejection can be traced
    // to that part alone.
    const QByteArray one = integer(1);
    const QByteArray community = tlv(0x04, "public");
    const auto withValue = [](const QByteArray &valueTlv) { return message(pdu(binding(kIfOperStatus5, valueTlv))); };
    const auto withOid = [&](const QByteArray &oidContent) { return message(pdu(binding(oidContent, one))); };

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("trailing garbage") << validAnswer() + '\0';
    QTest::newRow("second message") << validAnswer() + validAnswer();
    QTest::newRow("not a sequence") << tlv(0x31, one + community + pdu({}));
    QTest::newRow("indefinite length") << hex("30 80") + one + community + pdu({}) + hex("00 00");
    // Four length octets are accepted (see the lenient rows), so five is the first count that must
    // be refused.
    QTest::newRow("five length octets") << hex("30 85 00 00 00 00 10") + one + community + pdu({});
    QTest::newRow("length beyond input") << hex("30 84 7f ff ff ff") + one + community + pdu({});
    {
        QByteArray lie = validAnswer();
        // The outer length is a single short-form octet at index 1, so adding one makes it claim a
        // byte that the datagram lacks.
        lie[1] = char(lie[1] + 1);
        QTest::newRow("outer length one too long") << lie;
    }
    {
        // The PDU claims more than the message holds, though the datagram has it.
        const QByteArray inner = integer(7) + integer(0) + integer(0) + tlv(0x30, {});
        // The PDU claims two bytes more than it has; the two zero bytes appended after the outer
        // sequence supply them, so only the message boundary is crossed.
        const QByteArray lyingPdu = QByteArray(1, char(0xA2)) + char(inner.size() + 2) + inner;
        QTest::newRow("inner longer than outer") << tlv(0x30, one + community + lyingPdu) + hex("00 00");
    }
    {
        // A binding that claims more than its list.
        const QByteArray pair = tlv(0x06, kIfOperStatus5) + one;
        // The binding claims three bytes beyond the list's end; the trailing 02 01 00 inside the
        // PDU supplies exactly three, so only the list boundary is violated.
        const QByteArray lyingBinding = QByteArray(1, char(0x30)) + char(pair.size() + 3) + pair;
        const QByteArray list = QByteArray(1, char(0x30)) + char(lyingBinding.size()) + lyingBinding;
        QTest::newRow("binding longer than list")
            << message(tlv(0xA2, integer(7) + integer(0) + integer(0) + list + hex("02 01 00")));
    }
    QTest::newRow("version missing") << tlv(0x30, community + pdu({}));
    QTest::newRow("community not octets") << tlv(0x30, one + tlv(0x02, "x") + pdu({}));
    QTest::newRow("element after pdu") << tlv(0x30, one + community + pdu({}) + one);
    QTest::newRow("element after bindings")
        << message(tlv(0xA2, integer(7) + integer(0) + integer(0) + tlv(0x30, {}) + one));
    QTest::newRow("error-index missing") << message(tlv(0xA2, integer(7) + integer(0) + tlv(0x30, {})));
    QTest::newRow("v1 trap pdu") << message(pdu({}, 0xA4));
    QTest::newRow("unknown pdu") << message(pdu({}, 0xA9));
    // A tag octet whose low five bits are all set starts the multi-octet tag form, which the
    // decoder must refuse.
    QTest::newRow("high tag number") << message(hex("bf 22 00"));
    QTest::newRow("empty integer") << message(tlv(0xA2, hex("02 00") + integer(0) + integer(0) + tlv(0x30, {})));
    // Nine content octets exceed the 64 bits of the widest integer the codec holds.
    QTest::newRow("integer of nine octets")
        << message(tlv(0xA2, hex("02 09 00 01 02 03 04 05 06 07 08") + integer(0) + integer(0) + tlv(0x30, {})));
    QTest::newRow("binding not a sequence") << message(pdu(tlv(0x31, tlv(0x06, kIfOperStatus5) + one)));
    QTest::newRow("binding without value") << message(pdu(tlv(0x30, tlv(0x06, kIfOperStatus5))));
    QTest::newRow("binding with three elements") << message(pdu(tlv(0x30, tlv(0x06, kIfOperStatus5) + one + one)));
    QTest::newRow("binding name not an oid") << message(pdu(tlv(0x30, tlv(0x04, kIfOperStatus5) + one)));
    QTest::newRow("value integer of nine octets") << withValue(hex("02 09 ff ff ff ff ff ff ff ff ff"));
    QTest::newRow("null with content") << withValue(hex("05 01 00"));
    QTest::newRow("noSuchInstance with content") << withValue(hex("81 01 00"));
    QTest::newRow("endOfMibView with content") << withValue(hex("82 01 00"));
    QTest::newRow("ip address of three octets") << withValue(hex("40 03 0a 00 01"));
    QTest::newRow("ip address of five octets") << withValue(hex("40 05 0a 00 00 01 01"));
    QTest::newRow("counter32 of six octets") << withValue(hex("41 06 00 00 00 00 00 01"));
    // This is exactly 2^32, one above the Counter32 range, even though its five-octet form is
    // valid BER.
    QTest::newRow("counter32 above 32 bits") << withValue(hex("41 05 01 00 00 00 00"));
    QTest::newRow("empty gauge32") << withValue(hex("42 00"));
    QTest::newRow("counter64 above 64 bits") << withValue(hex("46 09 01 00 00 00 00 00 00 00 00"));
    QTest::newRow("unknown value tag") << withValue(hex("47 01 00"));
    // The tag 24 is the constructed form of an octet string; only the primitive form 04 is
    // accepted.
    QTest::newRow("constructed octet string") << withValue(hex("24 03 04 01 61"));
    QTest::newRow("empty oid") << withOid({});
    // A leading 0x80 in an arc is a non-minimal padding octet, and the decoder treats it as
    // malformed rather than reading it as zero.
    QTest::newRow("oid arc padded with 0x80") << withOid(hex("2b 80 01"));
    QTest::newRow("oid cut inside an arc") << withOid(hex("2b 06 81"));
    QTest::newRow("oid arc of 33 bits") << withOid(hex("2b 90 80 80 80 00"));
    QTest::newRow("oid first arcs beyond 32 bits") << withOid(hex("90 80 80 80 00"));
    // The first octet yields two arcs and each of the other 127 yields one, so the OID has 129
    // arcs, one past the 128 that parsesOids allows.
    QTest::newRow("oid of 129 arcs") << withOid(QByteArray(128, '\x01'));
    QTest::newRow("oid value cut inside an arc") << withValue(hex("06 02 2b 81"));
}

void TestSnmpBer::refusesMalformed()
{
    QFETCH(QByteArray, datagram);
    // The builders themselves make valid messages; each row breaks one thing.
    QVERIFY(decodeMessage(validAnswer()));
    QVERIFY(decodeMessage(message(pdu({}))));
    QVERIFY(decodeMessage(message(pdu(binding(hex("2b 06 01"), hex("05 00"))))));
    QVERIFY(!decodeMessage(datagram));
}

void TestSnmpBer::refusesEveryTruncation()
{
    // A message with every value type, cut after every byte.
    Message m = answerWith(Value::fromOctets(QByteArray(200, 'a')));
    m.bindings.append({*parseOid(QStringLiteral("1.0.8802.1.1.2.1.5.32962.1.2.1.1.1.52")), Value::fromInteger(-70000)});
    m.bindings.append({*parseOid(QStringLiteral("2.999.1")), Value::fromUnsigned(ValueType::Counter64, 1ull << 40)});
    m.bindings.append({*parseOid(QStringLiteral("1.3.6.1")), Value::fromIpAddress(0x7F000001)});
    m.bindings.append({*parseOid(QStringLiteral("1.3.6.2")), Value::exception(ValueType::EndOfMibView)});
    m.bindings.append({*parseOid(QStringLiteral("1.3.6.3")), Value::fromOid(*parseOid(QStringLiteral("0.0")))});
    m.bindings.append({*parseOid(QStringLiteral("1.3.6.4")), Value::fromUnsigned(ValueType::TimeTicks, 99)});
    const QByteArray whole = encodeMessage(m);
    QVERIFY(decodeMessage(whole));
    // Each prefix, including the empty one, must be refused: any cut leaves some length claiming
    // more than remains.
    for (qsizetype n = 0; n < whole.size(); ++n)
        QVERIFY2(!decodeMessage(whole.left(n)), qPrintable(QString::number(n)));
}

void TestSnmpBer::parsesOids_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    QTest::newRow("entPhysicalName") << "1.3.6.1.2.1.47.1.1.1.1.7.67109120" << true;
    QTest::newRow("lldp") << "1.0.8802.1.1.2.1.5.32962.1.2.1.1.1.52" << true;
    QTest::newRow("two arcs") << "0.39" << true;
    QTest::newRow("largest arc") << "1.3.4294967295" << true;
    QTest::newRow("first arc 2, large second") << "2.999.1" << true;
    // The two leading arcs plus 126 repeats make 128 arcs, the most allowed; the 129-arc row is
    // refused.
    QTest::newRow("128 arcs") << "1.3" + QString(".1").repeated(126) << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("one arc") << "1" << false;
    QTest::newRow("leading dot") << ".1.3.6" << false;
    QTest::newRow("trailing dot") << "1.3.6." << false;
    QTest::newRow("empty arc") << "1..3" << false;
    QTest::newRow("letter") << "1.3.6a" << false;
    QTest::newRow("sign") << "1.-3" << false;
    QTest::newRow("blank") << "1.3 " << false;
    // A non-ASCII decimal digit must be refused even though Unicode counts it as a digit.
    QTest::newRow("other digits") << QString::fromUtf8("1.\u0663") << false;
    QTest::newRow("arc above 32 bits") << "1.3.4294967296" << false;
    QTest::newRow("huge arc") << "1.3.99999999999999999999999" << false;
    QTest::newRow("first arc 3") << "3.1" << false;
    // Under a first arc of 0 or 1 the second arc must stay below 40, because both share one
    // subidentifier.
    QTest::newRow("second arc 40 under 1") << "1.40" << false;
    QTest::newRow("129 arcs") << "1.3" + QString(".1").repeated(127) << false;
}

void TestSnmpBer::parsesOids()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const auto oid = parseOid(text);
    QCOMPARE(bool(oid), valid);
    if (!oid)
        return;
    QCOMPARE(oidToString(*oid), text);
    // Every OID that parses survives the wire.
    const auto decoded = decodeMessage(encodeMessage(answerWith(Value::fromOid(*oid))));
    QVERIFY(decoded);
    QCOMPARE(decoded->bindings[0].value.oid, *oid);
}

void TestSnmpBer::valueTexts_data()
{
    QTest::addColumn<Value>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("numeric");

    QTest::newRow("integer") << Value::fromInteger(13) << "13" << true;
    QTest::newRow("negative integer") << Value::fromInteger(-2) << "-2" << true;
    QTest::newRow("counter32") << Value::fromUnsigned(ValueType::Counter32, 4294967295u) << "4294967295" << true;
    QTest::newRow("gauge32") << Value::fromUnsigned(ValueType::Gauge32, 1000) << "1000" << true;
    QTest::newRow("counter64") << Value::fromUnsigned(ValueType::Counter64, ~quint64(0)) << "18446744073709551615"
                               << true;
    QTest::newRow("ascii text") << Value::fromOctets("CBS350-48P-4X") << "CBS350-48P-4X" << false;
    // An octet string holding digits is numeric, so it is exempt from the non-number check in
    // valueTexts.
    QTest::newRow("digits as text") << Value::fromOctets("2") << "2" << true;
    QTest::newRow("empty text") << Value::fromOctets({}) << "" << false;
    // Byte 127 keeps the text form, while any byte of 128 or above switches the whole value to
    // Base64.
    QTest::newRow("byte 127 stays text") << Value::fromOctets("a\x7f") << QString::fromLatin1("a\x7f") << false;
    QTest::newRow("byte 128 gives Base64") << Value::fromOctets("a\x80") << "YYA=" << false;
    QTest::newRow("null") << Value::null() << "NULL" << false;
    QTest::newRow("oid") << Value::fromOid(*parseOid(QStringLiteral("1.3.6.1.4.1.9"))) << "OID: 1.3.6.1.4.1.9" << false;
    QTest::newRow("ip address") << Value::fromIpAddress(0x0A000001) << "IpAddress: 10.0.0.1" << false;
    QTest::newRow("timeticks") << Value::fromUnsigned(ValueType::TimeTicks, 12345) << "Timeticks: (12345) 0:02:03.45"
                               << false;
    // 8640000 hundredths make a day, so two days plus 100 hundredths print as 2 days and one
    // second.
    QTest::newRow("timeticks of days") << Value::fromUnsigned(ValueType::TimeTicks, 2 * 8640000 + 100)
                                       << "Timeticks: (17280100) 2 days, 0:00:01.00" << false;
    Value opaque;
    opaque.type = ValueType::Opaque;
    opaque.bytes = hex("9f 78");
    QTest::newRow("opaque") << opaque << "Opaque: 9F 78" << false;
    QTest::newRow("noSuchObject") << Value::exception(ValueType::NoSuchObject) << "noSuchObject" << false;
    QTest::newRow("noSuchInstance") << Value::exception(ValueType::NoSuchInstance) << "noSuchInstance" << false;
    QTest::newRow("endOfMibView") << Value::exception(ValueType::EndOfMibView) << "endOfMibView" << false;
}

void TestSnmpBer::valueTexts()
{
    QFETCH(Value, value);
    QFETCH(QString, text);
    QFETCH(bool, numeric);
    QCOMPARE(valueText(value), text);
    bool isNumber = false;
    // toULongLong is tried when toLongLong fails, so the largest Counter64, which exceeds qint64,
    // still counts as numeric.
    text.toLongLong(&isNumber);
    if (!isNumber)
        text.toULongLong(&isNumber);
    QCOMPARE(isNumber, numeric);
    // Texts of the non-number types must not even start like a number.
    const bool nonNumberType = value.type != ValueType::Integer && value.type != ValueType::Counter32
        && value.type != ValueType::Gauge32 && value.type != ValueType::Counter64
        && value.type != ValueType::OctetString;
    if (nonNumberType)
        QVERIFY(!text.front().isDigit() && text.front() != QLatin1Char('-'));
}

QTEST_GUILESS_MAIN(TestSnmpBer)
#include "tst_snmp_ber.moc"
