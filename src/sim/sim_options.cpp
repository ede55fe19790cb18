// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sim_options.h"

#include "common/wording.h"
#include "monitor/snmp_model.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Transmitters and receivers attached when --tx/--rx are not given: a
// demo-sized installation that fits the model's copper ports.
struct DefaultAttachment
{
    int ports;
    int tx;
    int rx;
};
// Looked up by the model's port count. For example, a 24-port model (28 ports) gets 4 transmitters
// on ports 1-4 and 16 receivers on ports 5-20.
constexpr DefaultAttachment kDefaults[] = {
    {10, 2, 6},
    {18, 4, 10},
    {28, 4, 16},
    {52, 8, 32},
};

// Parses a base-10 integer and allows surrounding spaces; both bounds are inclusive. " 12 " gives
// 12, while "0x10", "1.5" or an out-of-range value give nothing.
std::optional<qint64> parseInteger(const QString &text, qint64 min, qint64 max)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    if (!ok || value < min || value > max)
        return std::nullopt;
    return value;
}

// The value named by one of the words, or nothing.
template<typename T>
std::optional<T> choice(const QString &word, std::initializer_list<std::pair<const char *, T>> choices)
{
    // Names are compared exactly, case included: "qbridge" is accepted and "QBridge" is not.
    for (const auto &[name, value] : choices) {
        if (word == QString::fromLatin1(name))
            return value;
    }
    return std::nullopt;
}

bool isSingleLine(const QString &text)
{
    // True when the text has no CR, LF or NUL. The CLI ends a line at CR or LF and drops NUL
    // bytes, so a user name or password holding one could never be typed at the login.
    return !text.contains(u'\r') && !text.contains(u'\n') && !text.contains(QChar(0));
}

} // namespace

ParsedOptions parseSimOptions(const QStringList &arguments)
{
    ParsedOptions result;
    // o refers into result, so every value set below is already part of what fail and the final
    // return hand back.
    SimOptions &o = result.options;

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A simulated Cisco CBS switch for the Lumeno AVMESH Controller: a Telnet-style CLI that\n"
                       "sets port access VLANs and an SNMP v2c agent that reports the model, the port VLANs\n"
                       "and the link states. Prints \"port N -> vlan V\" for every VLAN the CLI applies."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();

    // This option, like cli-port, snmp-port, user, password and community, takes its default text
    // from SimOptions' initial values, so parser.value returns that text when the option is
    // absent.
    const QCommandLineOption model(
        QStringLiteral("model"),
        QStringLiteral("Model text the switch reports (default CBS350-24P-4G). Its size decides the "
                       "port count: 8 -> 10 ports, 16 -> 18, 24 -> 28, 48 -> 52; it must start with "
                       "CBS250, CBS350 or C1200."),
        QStringLiteral("TEXT"), o.model);
    // tx and rx have no default text. When they are unset, their values come from kDefaults
    // further down.
    const QCommandLineOption tx(QStringLiteral("tx"),
                                QStringLiteral("Transmitters attached, on ports 1..N (default by size: 2, 4, 4, 8)."),
                                QStringLiteral("N"));
    const QCommandLineOption rx(
        QStringLiteral("rx"),
        QStringLiteral("Receivers attached, on the ports after the transmitters (default by size: 6, 10, 16, 32)."),
        QStringLiteral("N"));
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Address to listen on for both services (default 127.0.0.1)."),
                                    QStringLiteral("ADDR"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption cliPort(
        QStringLiteral("cli-port"),
        QStringLiteral("TCP port of the CLI (default 2323; 0 picks a free port, printed at start)."),
        QStringLiteral("N"), QString::number(o.cliPort));
    const QCommandLineOption snmpPort(
        QStringLiteral("snmp-port"),
        QStringLiteral("UDP port of the SNMP agent (default 16161; 0 picks a free port, printed at start)."),
        QStringLiteral("N"), QString::number(o.snmpPort));
    const QCommandLineOption user(QStringLiteral("user"),
                                  QStringLiteral("CLI login user name it accepts (default cisco)."),
                                  QStringLiteral("TEXT"), o.user);
    const QCommandLineOption password(QStringLiteral("password"),
                                      QStringLiteral("CLI login password it accepts (default cisco)."),
                                      QStringLiteral("TEXT"), o.password);
    const QCommandLineOption community(
        QStringLiteral("community"),
        QStringLiteral("SNMP community it answers (default public); other communities get no answer."),
        QStringLiteral("TEXT"), QString::fromLatin1(o.community));
    const QCommandLineOption delay(QStringLiteral("delay-ms"),
                                   QStringLiteral("Delay every SNMP answer by N milliseconds (0..60000, default 0)."),
                                   QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption loss(QStringLiteral("loss"),
                                  QStringLiteral("Drop this share of SNMP answers, in percent (0..100, default 0)."),
                                  QStringLiteral("PERCENT"), QStringLiteral("0"));
    const QCommandLineOption vlanObject(
        QStringLiteral("vlan-object"),
        QStringLiteral("VLAN object the agent answers: lldp (lldpXdot1LocPortVlanId, the default), "
                       "qbridge (dot1qPvid of Q-BRIDGE-MIB) or both."),
        QStringLiteral("KIND"), QStringLiteral("lldp"));
    const QCommandLineOption existingPorts(
        QStringLiteral("existing-ports"),
        QStringLiteral("Ports the unit really has, 1 to the model's count (default all); the others "
                       "answer noSuchInstance, as ports 9 and 10 of a C1200-8T-D do."),
        QStringLiteral("N"));
    const QCommandLineOption uplinksAt49(
        QStringLiteral("uplinks-at-49"),
        QStringLiteral("24-port models only: the uplinks (ports 25-28) answer at interface indexes "
                       "49-52 and indexes 25-48 read notPresent, as on the -4X units."));
    const QCommandLineOption entityName(
        QStringLiteral("entity-name"),
        QStringLiteral("What entPhysicalName answers: model (the default), empty (an empty text) or "
                       "absent (noSuchObject); sysDescr.0 always begins with the model."),
        QStringLiteral("KIND"), QStringLiteral("model"));
    const QCommandLineOption noIfMib(
        QStringLiteral("no-if-mib"),
        QStringLiteral("Leave IF-MIB out of the community's view: every link state (ifOperStatus) "
                       "answers noSuchObject, while the VLAN objects answer as usual."));
    const QCommandLineOption maxMessageSize(
        QStringLiteral("max-message-size"),
        QStringLiteral("Largest SNMP answer it sends, in bytes (484..65507, default 65507); a GET whose "
                       "answer would be larger is answered tooBig."),
        QStringLiteral("BYTES"), QStringLiteral("65507"));
    const QCommandLineOption singleObjectGets(
        QStringLiteral("single-object-gets"),
        QStringLiteral("Answer every GET of several objects with genErr on the whole request, as some "
                       "agents do; a GET of one object is answered as usual."));
    const QCommandLineOption dropGetsOver(
        QStringLiteral("drop-gets-over"),
        QStringLiteral("Give no answer at all (no tooBig, nothing) to a GET of more than N objects, as some "
                       "agents do (1..1000; default: answer every GET)."),
        QStringLiteral("N"));
    // parser.value returns the default text of any option left unset, so every option with a
    // default is parsed and checked on every run.
    parser.addOptions({model, tx, rx, listen, cliPort, snmpPort, user, password, community, delay, loss, vlanObject,
                       existingPorts, uplinksAt49, entityName, noIfMib, maxMessageSize, singleObjectGets,
                       dropGetsOver});

    // Marks the result as an error and returns a copy of it. main reads only the text of an error,
    // never its options.
    auto fail = [&](const QString &message) {
        result.outcome = ParsedOptions::Outcome::Error;
        result.text = message;
        return result;
    };

    // parse fails only on unknown options or on options missing their value; the values themselves
    // are checked below.
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    // Help and version come before every value check, so "--help --tx abc" still prints the help.
    if (parser.isSet(help)) {
        result.outcome = ParsedOptions::Outcome::Help;
        result.text = parser.helpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.outcome = ParsedOptions::Outcome::Version;
        result.text = QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion();
        return result;
    }
    // Positional arguments are refused: "lumeno-switch-sim 8" fails instead of the 8 being
    // ignored.
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().constFirst()));

    // The controller's own rule decides the size, so the simulator always
    // has exactly the ports the controller will poll.
    o.model = parser.value(model);
    // The limit counts UTF-8 bytes, not characters: 200 letters such as "é" take 400 bytes and are
    // refused.
    if (!isSingleLine(o.model) || o.model.toUtf8().size() > 255)
        return fail(QStringLiteral("--model: the model text must be one line of at most 255 bytes"));
    // Every later bound depends on the port count, so the model is checked first. A count of 1 or
    // less means the size is not one the rule knows.
    o.portCount = SnmpModel::portCountForModel(o.model);
    if (o.portCount <= 1)
        return fail(QStringLiteral("--model \"%1\": not a model of a known size (it must start with "
                                   "CBS250, CBS350 or C1200 and name an 8-, 16-, 24- or 48-port size)")
                        .arg(o.model));

    // By default every port of the model exists. --existing-ports can only lower that, for example
    // to 8 on a 10-port model.
    o.existingPorts = o.portCount;
    if (parser.isSet(existingPorts)) {
        const auto v = parseInteger(parser.value(existingPorts), 1, o.portCount);
        if (!v)
            return fail(QStringLiteral("--existing-ports \"%1\": expected a whole number from 1 to %2")
                            .arg(parser.value(existingPorts))
                            .arg(o.portCount));
        o.existingPorts = int(*v);
    }
    o.variant.uplinksAt49 = parser.isSet(uplinksAt49);
    // IF-MIB stays in the view unless --no-if-mib is given.
    o.variant.ifMib = !parser.isSet(noIfMib);
    o.variant.singleObjectGets = parser.isSet(singleObjectGets);
    // Always parsed, since its default text "65507" is returned when the option is absent.
    const auto messageSize = parseInteger(parser.value(maxMessageSize), 484, 65507);
    if (!messageSize)
        return fail(QStringLiteral("--max-message-size \"%1\": expected a whole number from 484 to 65507")
                        .arg(parser.value(maxMessageSize)));
    o.variant.maxMessageSize = int(*messageSize);
    // Applied only when given; otherwise dropGetsOver keeps whatever value SnmpVariant starts
    // with.
    if (parser.isSet(dropGetsOver)) {
        const auto v = parseInteger(parser.value(dropGetsOver), 1, 1000);
        if (!v)
            return fail(QStringLiteral("--drop-gets-over \"%1\": expected a whole number from 1 to 1000")
                            .arg(parser.value(dropGetsOver)));
        o.variant.dropGetsOver = int(*v);
    }
    // A port count of 28 is the 24-port size: 24 ports plus the uplinks on ports 25-28.
    if (o.variant.uplinksAt49 && o.portCount != 28)
        return fail(QStringLiteral("--uplinks-at-49 needs a 24-port model"));
    using Vlan = SnmpVariant::VlanObjects;
    using Name = SnmpVariant::EntityName;
    // Both texts default to their first choice ("lldp" and "model"), so a miss can only come from
    // a value that was given.
    const auto vlanKind = choice<Vlan>(parser.value(vlanObject),
                                       {{"lldp", Vlan::Lldp}, {"qbridge", Vlan::QBridge}, {"both", Vlan::Both}});
    if (!vlanKind)
        return fail(
            QStringLiteral("--vlan-object \"%1\": expected lldp, qbridge or both").arg(parser.value(vlanObject)));
    o.variant.vlanObjects = *vlanKind;
    const auto nameKind = choice<Name>(parser.value(entityName),
                                       {{"model", Name::Model}, {"empty", Name::Empty}, {"absent", Name::Absent}});
    if (!nameKind)
        return fail(
            QStringLiteral("--entity-name \"%1\": expected model, empty or absent").arg(parser.value(entityName)));
    o.variant.entityName = *nameKind;

    // Defaults are clamped to the existing ports, transmitters first. A 10-port model with
    // --existing-ports 5 gets 2 transmitters and min(6, 3) = 3 receivers; with all 10 ports
    // present it gets 2 and 6.
    for (const DefaultAttachment &d : kDefaults) {
        if (d.ports == o.portCount) {
            o.tx = std::min(d.tx, o.existingPorts);
            o.rx = std::min(d.rx, o.existingPorts - o.tx);
        }
    }
    // An explicit --tx or --rx replaces its default. Each is bounded on its own by the existing
    // ports, and their sum is checked only after both are known.
    if (parser.isSet(tx)) {
        const auto v = parseInteger(parser.value(tx), 0, o.existingPorts);
        if (!v)
            return fail(QStringLiteral("--tx \"%1\": expected a whole number from 0 to %2")
                            .arg(parser.value(tx))
                            .arg(o.existingPorts));
        o.tx = int(*v);
    }
    if (parser.isSet(rx)) {
        const auto v = parseInteger(parser.value(rx), 0, o.existingPorts);
        if (!v)
            return fail(QStringLiteral("--rx \"%1\": expected a whole number from 0 to %2")
                            .arg(parser.value(rx))
                            .arg(o.existingPorts));
        o.rx = int(*v);
    }
    // For example, --tx 4 --rx 6 with 8 existing ports passes each bound but fails here, since it
    // needs 10 ports.
    if (o.tx + o.rx > o.existingPorts)
        return fail(QStringLiteral("%1 and %2 need %3 ports, but %4 has only %5")
                        .arg(wording::count(o.tx, QStringLiteral("transmitter"), QStringLiteral("transmitters")),
                             wording::count(o.rx, QStringLiteral("receiver"), QStringLiteral("receivers")))
                        .arg(o.tx + o.rx)
                        .arg(o.model)
                        .arg(o.existingPorts));

    // setAddress takes only a literal IPv4 or IPv6 address, so a host name fails.
    if (!o.listen.setAddress(parser.value(listen)))
        return fail(QStringLiteral("--listen \"%1\": not an IP address").arg(parser.value(listen)));

    // A port of 0 is allowed; the system then picks a free port, which main prints once the
    // service is listening.
    const auto cli = parseInteger(parser.value(cliPort), 0, 65535);
    if (!cli)
        return fail(
            QStringLiteral("--cli-port \"%1\": expected a port number from 0 to 65535").arg(parser.value(cliPort)));
    o.cliPort = quint16(*cli);
    const auto snmp = parseInteger(parser.value(snmpPort), 0, 65535);
    if (!snmp)
        return fail(
            QStringLiteral("--snmp-port \"%1\": expected a port number from 0 to 65535").arg(parser.value(snmpPort)));
    o.snmpPort = quint16(*snmp);

    // These texts are not trimmed, so " cisco" is a different user name from "cisco".
    o.user = parser.value(user);
    o.password = parser.value(password);
    if (!isSingleLine(o.user) || !isSingleLine(o.password))
        return fail(QStringLiteral("--user and --password must be single lines"));
    // Stored as UTF-8 bytes. main compares it with "public" to decide whether to print it.
    o.community = parser.value(community).toUtf8();

    const auto delayValue = parseInteger(parser.value(delay), 0, 60000);
    if (!delayValue)
        return fail(
            QStringLiteral("--delay-ms \"%1\": expected a whole number from 0 to 60000").arg(parser.value(delay)));
    o.delayMs = int(*delayValue);

    bool ok = false;
    const double lossValue = parser.value(loss).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(lossValue) || lossValue < 0.0 || lossValue > 100.0)
        return fail(QStringLiteral("--loss \"%1\": not a percentage from 0 to 100").arg(parser.value(loss)));
    o.lossPercent = lossValue;

    // Reached only when every value has passed; main then builds the state and both services from
    // result.options.
    result.outcome = ParsedOptions::Outcome::Run;
    return result;
}
