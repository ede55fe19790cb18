// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// lumeno-avmesh-setup: sets the installation settings that no screen of the
// controller edits. Secrets are read from standard input, never taken from
// the command line, where every user of the machine could see them.

#include "autostart.h"
#include "catalog/stored_catalog.h"
#include "common/version.h"
#include "secret_input.h"
#include "setting_rules.h"
#include "site_archive.h"
#include "store/installation.h"
#include "store/profile_lock.h"
#include "store/settings_store.h"
#include "switch/route_log.h"
#include "switch_check.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// run returns 0 on success, kExitFailure when a file or lock could not be read or written, and
// kExitUsage when the arguments or a secret read from standard input were refused.
constexpr int kExitFailure = 1; // the file could not be read or written
constexpr int kExitUsage = 2; // the command line or the input was refused

// The longest line readSecretLine may return for one secret, in bytes.
constexpr qsizetype kMaxSecretBytes = 1024;

// Printed by show in place of a secret that is set, so the value never reaches the terminal.
const char *const kMasked = "********";

void out(const QString &text)
{
    std::fprintf(stdout, "%s\n", qPrintable(text));
}

// Every error and note goes to standard error under the tool's name, so standard output carries
// only results, such as show's listing or show-routes' lines.
void err(const QString &text)
{
    std::fprintf(stderr, "lumeno-avmesh-setup: %s\n", qPrintable(text));
}

// %1 to %4 are filled from the default paths, so the help names the real file names and the
// current user's own paths.
QString usage()
{
    return QStringLiteral("Usage: lumeno-avmesh-setup [--file PATH] COMMAND\n"
                          "\n"
                          "Sets the installation settings of the Lumeno AVMESH Controller.\n"
                          "\n"
                          "Commands:\n"
                          "  set admin-password         read the admin password from standard input\n"
                          "  set switch-password        read the switch login password from standard input\n"
                          "  set switch-user NAME       the switch login user name\n"
                          "  set snmp-community [TEXT]  the SNMP read community (default \"public\");\n"
                          "                             read from standard input when TEXT is left out\n"
                          "  set telnet-port N          the switch's Telnet port, 1-65535 (default 23)\n"
                          "  set snmp-port N            the switch's SNMP port, 1-65535 (default 161)\n"
                          "  set snmp-objects-per-get N objects asked in one SNMP GET, 1-32 (default 13);\n"
                          "                             1 for a switch that mishandles GETs of several\n"
                          "  set control-port N         serve the control protocol on TCP port N, 1-65535;\n"
                          "                             0 turns it off (the default)\n"
                          "  set control-bind ADDRESS   the address it listens on (default 127.0.0.1);\n"
                          "                             any other than loopback needs a control token\n"
                          "  set control-token          read the control protocol's token from standard input;\n"
                          "                             at least 12 characters\n"
                          "  set web-port N             serve the web remote on TCP port N, 1-65535;\n"
                          "                             0 turns it off (the default)\n"
                          "  set web-bind ADDRESS       the address it listens on (default 127.0.0.1);\n"
                          "                             any other than loopback needs a web PIN\n"
                          "  set web-names \"A,B\"        host names the web remote answers to besides IP\n"
                          "                             addresses and localhost; \"\" for none (the default)\n"
                          "  set web-pin                read the web remote's operator PIN from standard\n"
                          "                             input: 6 to 12 digits\n"
                          "  set kiosk on|off           start the window full screen, with no way to close it\n"
                          "                             by accident (default off)\n"
                          "  set on-screen-keyboard on|off  a keyboard on the screen for a touch-only PC\n"
                          "                             (always on in kiosk mode; default off)\n"
                          "  set autostart on|off       start the controller when this user logs in (an XDG\n"
                          "                             autostart entry in ~/.config/autostart)\n"
                          "  show                       print the settings, secrets masked\n"
                          "  show-routes [N]            print the last N routes of the route log (default 20)\n"
                          "  check-switch [ADDRESS]     check that the controller can monitor and control\n"
                          "                             the switch (default: the stored switch address);\n"
                          "                             changes nothing; exit code 0 when it can\n"
                          "  export FILE                write the site (settings and installation settings) into\n"
                          "                             one file, mode 0600; the admin password and the control\n"
                          "                             token stay hashes, the switch password does not\n"
                          "  import FILE                replace the site with an export; a file that cannot be\n"
                          "                             read changes nothing\n"
                          "\n"
                          "Options:\n"
                          "  --file PATH   work on another profile than the user's own: a folder\n"
                          "                holding %1 and %2 (a PATH ending in /\n"
                          "                is a folder even before it exists); every command takes\n"
                          "                both files from it, show-routes the route log beside them.\n"
                          "                A PATH that is no folder is the installation file alone:\n"
                          "                set, show and check-switch take it (check-switch then\n"
                          "                reads the switch address from the user's own settings);\n"
                          "                export, import and show-routes refuse it, so that they\n"
                          "                never mix two profiles.\n"
                          "                The user's own: %3\n"
                          "                and %4\n"
                          "  --json        check-switch: print the facts as one JSON object;\n"
                          "                show-routes: print the log's JSON lines as they are\n"
                          "  --timeout-ms N  check-switch: wait N ms for each SNMP answer (one resend)\n"
                          "                and each step of the Telnet login (default 5000); the whole\n"
                          "                check ends within 30 s, or six such waits when longer\n"
                          "  -h, --help    print this help\n"
                          "  -v, --version print the version\n"
                          "\n"
                          "A secret read from standard input is one line; on a terminal it is not echoed.\n"
                          "Example: printf '%s\\n' \"$PASSWORD\" | lumeno-avmesh-setup set switch-password")
        .arg(QFileInfo(Installation::defaultFilePath()).fileName(),
             QFileInfo(SettingsStore::defaultFilePath()).fileName(), Installation::defaultFilePath(),
             SettingsStore::defaultFilePath());
}

// The files a command works on. --file names a profile folder (both files
// inside, under the names they have in the user's own profile), or the
// installation file alone, as it always has for set and show.
struct Profile
{
    QString installation;
    QString settings; // empty: --file named the installation file alone
    QString folder; // the folder --file named, if it did
};

// Three cases. No --file gives the user's own profile. "/tmp/inst.json", which is not a folder,
// gives the installation file alone with empty settings. "/tmp/p/" gives both files inside that
// folder, with folder set; the trailing slash makes it a folder even before it exists.
Profile profileOf(const QString &fileOption)
{
    if (fileOption.isEmpty())
        return {Installation::defaultFilePath(), SettingsStore::defaultFilePath(), {}};
    if (!fileOption.endsWith(u'/') && !QFileInfo(fileOption).isDir())
        return {fileOption, {}, {}};
    const QDir dir(fileOption);
    return {dir.filePath(QFileInfo(Installation::defaultFilePath()).fileName()),
            dir.filePath(QFileInfo(SettingsStore::defaultFilePath()).fileName()), fileOption};
}

// Why a command that needs both files of one profile cannot have them, or "".
QString needsWholeProfile(const QString &command, const Profile &profile)
{
    // settings is empty only when --file named a single file, so both the default profile and a
    // folder pass.
    if (!profile.settings.isEmpty())
        return {};
    return QStringLiteral("%1 needs a whole profile, not the installation file alone: give --file a folder holding "
                          "%2 and %3, not the file %4")
        .arg(command, QFileInfo(Installation::defaultFilePath()).fileName(),
             QFileInfo(SettingsStore::defaultFilePath()).fileName(), profile.installation);
}

// Decimal digits only: no sign, no blanks, no hexadecimal.
std::optional<quint16> parsePort(const QString &text)
{
    // More than five characters is refused before converting, so "000080" is out. "65536" passes
    // the digit loop but fails the range check. "0" is refused here; the port keys that allow 0
    // handle it before calling this.
    if (text.isEmpty() || text.size() > 5)
        return std::nullopt;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    const uint value = text.toUInt();
    if (value < 1 || value > 65535)
        return std::nullopt;
    return quint16(value);
}

enum class Key {
    AdminPassword,
    SwitchPassword,
    SwitchUser,
    SnmpCommunity,
    TelnetPort,
    SnmpPort,
    SnmpObjectsPerGet,
    ControlPort,
    ControlBind,
    ControlToken,
    WebPort,
    WebBind,
    WebNames,
    WebPin,
    Kiosk,
    OnScreenKeyboard,
    Autostart
};

// parseArguments sets at most one of show, check, showRoutes, exportSite and importSite. When none
// is set, the command is "set key". port also carries the objects-per-GET count, and value holds
// the argument of check-switch, export and import.
struct Command
{
    bool show = false;
    bool check = false;
    bool showRoutes = false;
    bool exportSite = false;
    bool importSite = false;
    bool on = false; // kiosk, autostart
    int routeCount = 20;
    Key key = Key::AdminPassword;
    std::optional<QString> value; // given on the command line
    quint16 port = 0;
};

// parseArguments leaves command empty only when error is set or help or version was asked for; run
// checks those three before using *command.
struct Parsed
{
    QString filePath;
    bool help = false;
    bool version = false;
    bool json = false;
    std::optional<int> timeoutMs;
    std::optional<int> deadlineMs;
    std::optional<Command> command;
    QString error;
};

// A number of milliseconds from 1 to max given to an option, or nothing.
std::optional<int> milliseconds(const QString &text, int max)
{
    bool ok = false;
    const int ms = text.toInt(&ok);
    // toInt fails on anything that is not a whole number, and the range check then refuses 0,
    // negative values and values above max. For example, "0" or "70000" with max 60000 gives
    // nothing.
    return ok && ms >= 1 && ms <= max ? std::optional(ms) : std::nullopt;
}

Parsed parseArguments(const QStringList &args)
{
    Parsed p;
    QCommandLineParser parser;
    // The help is usage(), which lists the commands; Qt's would not.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    const QCommandLineOption file(QStringLiteral("file"), QString(), QStringLiteral("PATH"));
    const QCommandLineOption json(QStringLiteral("json"), QString());
    const QCommandLineOption timeout(QStringLiteral("timeout-ms"), QString(), QStringLiteral("N"));
    // Not in --help: the tests shorten the check's whole time with it (the
    // program's is 30 s, README).
    const QCommandLineOption deadline(QStringLiteral("deadline-ms"), QString(), QStringLiteral("N"));
    parser.addOptions({help, version, file, json, timeout, deadline});

    // parse(), unlike process(), neither prints nor exits, so every error below is worded and
    // returned by this tool.
    const bool parsed = parser.parse(args);
    p.help = parser.isSet(help);
    p.version = parser.isSet(version);
    const QString timeoutNeeds = QStringLiteral("--timeout-ms needs a number of milliseconds from 1 to 60000");
    const QString deadlineNeeds = QStringLiteral("--deadline-ms needs a number of milliseconds from 1 to 3600000");
    const QString fileNeeds = QStringLiteral("--file needs a path");
    if (!parsed) {
        // In the tool's own words, as before Qt parsed them: an option that
        // ends the line without its value, else the first unknown option.
        const QString last = args.size() > 1 ? args.last() : QString();
        if (last == u"--file"_s)
            p.error = fileNeeds;
        else if (last == u"--timeout-ms"_s)
            p.error = timeoutNeeds;
        else if (last == u"--deadline-ms"_s)
            p.error = deadlineNeeds;
        else if (const QStringList unknown = parser.unknownOptionNames(); !unknown.isEmpty())
            p.error = QStringLiteral("unknown option \"%1%2\"")
                          .arg(unknown.first().size() == 1 ? u"-"_s : u"--"_s, unknown.first());
        else
            p.error = parser.errorText();
        return p;
    }
    if (parser.isSet(file)) {
        p.filePath = parser.value(file);
        // "--file ''" gives an empty value, which would otherwise mean the default profile.
        if (p.filePath.isEmpty()) {
            p.error = fileNeeds;
            return p;
        }
    }
    p.json = parser.isSet(json);
    if (parser.isSet(timeout)) {
        p.timeoutMs = milliseconds(parser.value(timeout), 60000);
        if (!p.timeoutMs) {
            p.error = timeoutNeeds;
            return p;
        }
    }
    if (parser.isSet(deadline)) {
        p.deadlineMs = milliseconds(parser.value(deadline), 3600000);
        if (!p.deadlineMs) {
            p.error = deadlineNeeds;
            return p;
        }
    }
    QStringList words = parser.positionalArguments();
    // help and version skip the command checks; run also checks them before error, so "--help"
    // still prints the help after a bad option value.
    if (p.help || p.version)
        return p;

    if (words.isEmpty()) {
        p.error = QStringLiteral("no command given (try --help)");
        return p;
    }
    Command c;
    const QString verb = words.takeFirst();
    // The timeout options and --json are refused with other commands, so they are never silently
    // ignored.
    if ((p.timeoutMs || p.deadlineMs) && verb != u"check-switch"_s) {
        p.error = QStringLiteral("%1 goes with check-switch only")
                      .arg(p.timeoutMs ? QStringLiteral("--timeout-ms") : QStringLiteral("--deadline-ms"));
        return p;
    }
    if (p.json && verb != u"check-switch"_s && verb != u"show-routes"_s) {
        p.error = QStringLiteral("--json goes with check-switch and show-routes only");
        return p;
    }
    if (verb == u"show-routes"_s) {
        if (words.size() > 1) {
            p.error = QStringLiteral("show-routes takes at most one number");
            return p;
        }
        if (!words.isEmpty()) {
            bool ok = false;
            c.routeCount = words.first().toInt(&ok);
            // toInt accepts a leading sign, so "+5" would count as 5; it is refused so that only
            // plain digits pass, like the ports.
            if (!ok || c.routeCount < 1 || c.routeCount > 100000 || words.first().startsWith(u'+')) {
                p.error = QStringLiteral("show-routes needs a number of routes from 1 to 100000, not \"%1\"")
                              .arg(words.first());
                return p;
            }
        }
        c.showRoutes = true;
        p.command = c;
        return p;
    }
    if (verb == u"check-switch"_s) {
        if (words.size() > 1) {
            p.error = QStringLiteral("check-switch takes at most one address");
            return p;
        }
        c.check = true;
        if (!words.isEmpty())
            c.value = words.first();
        p.command = c;
        return p;
    }
    if (verb == u"export"_s || verb == u"import"_s) {
        // Exactly one non-empty word: "export" alone, "export a b" and "export ''" are all
        // refused.
        if (words.size() != 1 || words.first().isEmpty()) {
            p.error = QStringLiteral("%1 needs one file name").arg(verb);
            return p;
        }
        c.exportSite = verb == u"export"_s;
        c.importSite = !c.exportSite;
        c.value = words.first();
        p.command = c;
        return p;
    }
    if (verb == u"show"_s) {
        if (!words.isEmpty()) {
            p.error = QStringLiteral("show takes no argument");
            return p;
        }
        c.show = true;
        p.command = c;
        return p;
    }
    if (verb != u"set"_s) {
        p.error = QStringLiteral("unknown command \"%1\" (try --help)").arg(verb);
        return p;
    }
    if (words.isEmpty()) {
        p.error = QStringLiteral("set needs a setting name (try --help)");
        return p;
    }
    const QString key = words.takeFirst();
    // minValues and maxValues bound the number of words after the setting name. 0 and 0 marks a
    // secret that is read only from standard input. snmp-community allows 0 or 1: the text is
    // given, or read from standard input.
    struct KeyInfo
    {
        const char *name;
        Key key;
        int minValues, maxValues;
    };
    static const KeyInfo keys[] = {
        {"admin-password", Key::AdminPassword, 0, 0},
        {"switch-password", Key::SwitchPassword, 0, 0},
        {"switch-user", Key::SwitchUser, 1, 1},
        {"snmp-community", Key::SnmpCommunity, 0, 1},
        {"telnet-port", Key::TelnetPort, 1, 1},
        {"snmp-port", Key::SnmpPort, 1, 1},
        {"control-port", Key::ControlPort, 1, 1},
        {"control-bind", Key::ControlBind, 1, 1},
        {"control-token", Key::ControlToken, 0, 0},
        {"snmp-objects-per-get", Key::SnmpObjectsPerGet, 1, 1},
        {"web-port", Key::WebPort, 1, 1},
        {"web-bind", Key::WebBind, 1, 1},
        {"web-names", Key::WebNames, 1, 1},
        {"web-pin", Key::WebPin, 0, 0},
        {"kiosk", Key::Kiosk, 1, 1},
        {"on-screen-keyboard", Key::OnScreenKeyboard, 1, 1},
        {"autostart", Key::Autostart, 1, 1},
    };
    const KeyInfo *info = nullptr;
    // Setting names are unique, so at most one entry matches.
    for (const KeyInfo &k : keys) {
        if (key == QString::fromLatin1(k.name))
            info = &k;
    }
    if (!info) {
        p.error = QStringLiteral("unknown setting \"%1\" (try --help)").arg(key);
        return p;
    }
    if (words.size() < info->minValues) {
        p.error = QStringLiteral("set %1 needs a value").arg(key);
        return p;
    }
    if (words.size() > info->maxValues) {
        // A setting that takes no value at all is a secret, so the error says where that secret is
        // read from.
        p.error = info->maxValues == 0
            ? QStringLiteral("set %1 reads the secret from standard input, not from the command line").arg(key)
            : QStringLiteral("set %1 takes one value").arg(key);
        return p;
    }
    c.key = info->key;
    if (!words.isEmpty())
        c.value = words.first();

    // Each key with minValues 1 reaches its case with value set, so *c.value is present in every
    // case that dereferences it.
    switch (c.key) {
    case Key::ControlPort:
    case Key::WebPort:
        // Only the control and web ports accept 0, meaning off; c.port stays 0. Any other value
        // falls through to the 1-65535 check.
        if (*c.value == u"0"_s)
            break; // off
        [[fallthrough]];
    case Key::TelnetPort:
    case Key::SnmpPort: {
        const auto port = parsePort(*c.value);
        if (!port) {
            p.error = QStringLiteral("%1 must be a decimal number from 1 to 65535, not \"%2\"").arg(key, *c.value);
            return p;
        }
        c.port = *port;
        break;
    }
    case Key::SnmpObjectsPerGet: {
        // Digits only, as for the ports.
        const auto count = parsePort(*c.value);
        if (!count || *count > Installation::kMaxSnmpObjectsPerGet) {
            p.error = QStringLiteral("%1 must be a decimal number from 1 to %2, not \"%3\"")
                          .arg(key)
                          .arg(Installation::kMaxSnmpObjectsPerGet)
                          .arg(*c.value);
            return p;
        }
        c.port = *count;
        break;
    }
    case Key::SwitchUser:
    case Key::SnmpCommunity:
        // snmp-community may come without a value and be read from standard input later; only a
        // text given on the command line is checked here.
        if (const QString problem = c.value ? setting_rules::switchTextProblem(*c.value) : QString();
            !problem.isEmpty()) {
            p.error = QStringLiteral("%1 %2").arg(key, problem);
            return p;
        }
        break;
    case Key::Kiosk:
    case Key::OnScreenKeyboard:
    case Key::Autostart:
        if (*c.value != u"on"_s && *c.value != u"off"_s) {
            p.error = QStringLiteral("set %1 takes on or off, not \"%2\"").arg(key, *c.value);
            return p;
        }
        // Only the exact words "on" and "off" pass; "ON" or "1" are refused above.
        c.on = *c.value == u"on"_s;
        break;
    case Key::ControlBind:
    case Key::WebBind:
        if (!setting_rules::isBindAddress(*c.value)) {
            p.error = QStringLiteral("%1 must be an IP address such as 127.0.0.1, not \"%2\"").arg(key, *c.value);
            return p;
        }
        break;
    case Key::WebNames:
        for (const QString &name : Installation::parseWebNames(*c.value)) {
            static const QRegularExpression hostName(QStringLiteral("^[a-z0-9]([a-z0-9.-]{0,251}[a-z0-9])?$"));
            // Each name must be lowercase letters, digits, dots and hyphens, starting and ending
            // with a letter or digit, and at most 253 characters (1 + 251 + 1). "-lan" and "a_b"
            // are refused.
            if (!hostName.match(name).hasMatch()) {
                p.error = QStringLiteral("web-names takes host names separated by commas, such as "
                                         "\"remote.venue.lan,avmesh\"; \"%1\" is not one")
                              .arg(name);
                return p;
            }
        }
        break;
    default:
        break;
    }
    p.command = c;
    return p;
}

// A secret from standard input: one line of valid UTF-8, not empty.
std::optional<QString> readSecret(const QString &what)
{
    QString error;
    std::optional<QByteArray> line;
    // On a terminal the secret is asked for twice and both entries must match. From a pipe one
    // line is read, with no prompt and no repeat.
    if (stdinIsTerminal()) {
        line = readSecretLine(QStringLiteral("%1: ").arg(what), kMaxSecretBytes, &error);
        // An empty first entry skips the repeat and is refused below as empty.
        if (line && !line->isEmpty()) {
            const auto again = readSecretLine(QStringLiteral("Repeat the %1: ").arg(what), kMaxSecretBytes, &error);
            if (!again) {
                line.reset();
            } else if (*again != *line) {
                error = QStringLiteral("the two entries differ");
                line.reset();
            }
        }
    } else {
        line = readSecretLine(QString(), kMaxSecretBytes, &error);
    }
    if (!line) {
        err(QStringLiteral("%1 not set: %2").arg(what, error));
        return std::nullopt;
    }
    if (line->isEmpty()) {
        err(QStringLiteral("%1 not set: it must not be empty").arg(what));
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(*line);
    // The raw bytes are overwritten right after decoding, before any of the refusals below can
    // return.
    line->fill('\0');
    if (decoder.hasError()) {
        err(QStringLiteral("%1 not set: it is not valid UTF-8 text").arg(what));
        return std::nullopt;
    }
    // One line was read, but the decoded text is checked again with the installation's own rule
    // before it is stored.
    if (!Installation::isSingleLine(text)) {
        err(QStringLiteral("%1 not set: it must be one line of text").arg(what));
        return std::nullopt;
    }
    return text;
}

void show(const Installation &inst)
{
    // A secret shows only as "not set" or the mask. The admin password, control token and web PIN
    // show only "set" or "not set".
    const auto secret
        = [](const QString &s) { return s.isEmpty() ? QStringLiteral("not set") : QString::fromLatin1(kMasked); };
    out(QStringLiteral("file:            %1").arg(inst.filePath()));
    out(QStringLiteral("admin password:  %1")
            .arg(inst.hasAdminPassword() ? QStringLiteral("set") : QStringLiteral("not set")));
    out(QStringLiteral("switch user:     %1")
            .arg(inst.switchUser().isEmpty() ? QStringLiteral("not set") : inst.switchUser()));
    out(QStringLiteral("switch password: %1").arg(secret(inst.switchPassword())));
    out(QStringLiteral("snmp community:  %1%2")
            .arg(secret(inst.snmpCommunity()),
                 inst.snmpCommunity() == Installation::kDefaultCommunity ? QStringLiteral(" (the default)")
                                                                         : QString()));
    out(QStringLiteral("telnet port:     %1").arg(inst.telnetPort()));
    out(QStringLiteral("snmp port:       %1").arg(inst.snmpPort()));
    out(QStringLiteral("objects per GET: %1%2")
            .arg(inst.snmpObjectsPerGet())
            .arg(inst.snmpObjectsPerGet() == Installation::kDefaultSnmpObjectsPerGet ? QStringLiteral(" (the default)")
                                                                                     : QString()));
    out(QStringLiteral("control port:    %1")
            .arg(inst.controlPort() == 0 ? QStringLiteral("off") : QString::number(inst.controlPort())));
    out(QStringLiteral("control bind:    %1").arg(inst.controlBind()));
    out(QStringLiteral("control token:   %1")
            .arg(inst.hasControlToken() ? QStringLiteral("set") : QStringLiteral("not set")));
    out(QStringLiteral("web port:        %1")
            .arg(inst.webPort() == 0 ? QStringLiteral("off") : QString::number(inst.webPort())));
    out(QStringLiteral("web bind:        %1").arg(inst.webBind()));
    out(QStringLiteral("web names:       %1")
            .arg(inst.webNames().isEmpty() ? QStringLiteral("none") : inst.webNames().join(u", ")));
    out(QStringLiteral("web pin:         %1")
            .arg(inst.hasWebPin() ? QStringLiteral("set") : QStringLiteral("not set")));
    // The hint goes to standard error, so the listing on standard output stays one line per
    // setting.
    if (const QString hint = inst.shortWebPinHint(); !hint.isEmpty())
        err(QStringLiteral("note: ") + hint);
    out(QStringLiteral("kiosk:           %1").arg(inst.kiosk() ? QStringLiteral("on") : QStringLiteral("off")));
    // With the keyboard off but kiosk on, the line says that kiosk mode turns it on anyway.
    out(QStringLiteral("screen keyboard: %1")
            .arg(inst.onScreenKeyboard() ? QStringLiteral("on")
                     : inst.kiosk()      ? QStringLiteral("off (on in kiosk mode)")
                                         : QStringLiteral("off")));
    out(QStringLiteral("autostart:       %1")
            .arg(QFileInfo::exists(autostartEntryPath()) ? QStringLiteral("on") : QStringLiteral("off")));
}

// One route of the log as a line for people; the JSON line when it is not
// one the log writes.
QString routeLine(const QByteArray &jsonLine)
{
    // With exceptions off, a line that is not JSON parses to a discarded value. That value is no
    // object, so the line is printed as it is.
    const auto json = nlohmann::json::parse(jsonLine.constBegin(), jsonLine.constEnd(), nullptr, false);
    const auto text = [&json](const char *key) {
        const auto it = json.find(key);
        return it != json.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
    };
    const auto number = [&json](const char *key) {
        const auto it = json.find(key);
        // "?" stands for a missing or non-integer number; it is also the sign below that
        // supersededBy is absent.
        return it != json.end() && it->is_number_integer() ? QString::number(it->get<qint64>()) : QStringLiteral("?");
    };
    if (!json.is_object() || !json.contains("route"))
        return QString::fromUtf8(jsonLine);
    const auto numbers = [&json](const char *key) {
        QStringList texts;
        if (const auto it = json.find(key); it != json.end() && it->is_array()) {
            for (const auto &d : *it)
                texts.append(d.is_number_integer() ? QString::number(d.get<qint64>()) : QStringLiteral("?"));
        }
        return texts.isEmpty() ? QStringLiteral("none") : texts.join(u',');
    };
    // A scene recall sets each display to its own source.
    const bool scene = json.contains("sceneName");
    // A scene line names the scene and lists several sources; a plain route has one source.
    // Example: "12:00  route 7  panel  displays 1,2  source 3  done".
    QString line = scene
        ? QStringLiteral("%1  route %2  %3  scene %4  displays %5  sources %6  %7")
              .arg(text("time"), number("route"), text("origin"),
                   QStringLiteral("\"%1\"").arg(printable(text("sceneName"))), numbers("displays"), numbers("sources"),
                   text("state"))
        : QStringLiteral("%1  route %2  %3  displays %4  source %5  %6")
              .arg(text("time"), number("route"), text("origin"), numbers("displays"), number("source"), text("state"));
    if (const QString reason = text("reason"); !reason.isEmpty())
        line += QStringLiteral(": ") + reason;
    // Appended only when supersededBy is an integer, giving e.g. "... superseded by route 9".
    if (const QString by = number("supersededBy"); by != u"?"_s)
        line += QStringLiteral(" by route ") + by;
    return line;
}

int showRoutes(const QString &settingsFile, int count, bool json)
{
    // The log lives beside the settings file, which is why show-routes needs a whole profile.
    const QString path = RouteLog::pathBeside(settingsFile);
    int damaged = 0;
    const QList<QByteArray> lines = RouteLog::lastLines(path, count, &damaged);
    // An empty log is no error: the message goes to standard error and the exit code is 0. A log
    // holding only damaged lines still reaches the count below.
    if (lines.isEmpty() && damaged == 0) {
        std::fprintf(stderr, "lumeno-avmesh-setup: no route logged yet in %s\n", qPrintable(path));
        return 0;
    }
    for (const QByteArray &line : lines)
        out(json ? QString::fromUtf8(line) : routeLine(line));
    // Flushed so that the damage note on standard error cannot appear above the routes on a shared
    // terminal.
    std::fflush(stdout);
    // Said after the routes, so it is not lost above them.
    if (damaged > 0)
        err(QStringLiteral("%1 damaged %2 of the route log skipped (%3)")
                .arg(damaged)
                .arg(damaged == 1 ? QStringLiteral("line") : QStringLiteral("lines"), path));
    return 0;
}

int setAutostart(bool on)
{
    const QString path = autostartEntryPath();
    // Turning it off touches only the entry file; an absent entry counts as removed.
    if (!on) {
        if (const QString error = removeAutostartEntry(path); !error.isEmpty()) {
            err(error);
            return kExitFailure;
        }
        out(QStringLiteral("autostart turned off: %1 removed").arg(path));
        return 0;
    }
    // The window program installed beside this tool; else the one on the PATH.
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lumeno-avmesh"));
    // The executable beside this tool is preferred, so an entry written from an unpacked install
    // starts that copy; otherwise the bare name is resolved through PATH at login.
    const QString program = QFileInfo(beside).isExecutable() ? beside : QStringLiteral("lumeno-avmesh");
    if (const QString error = writeAutostartEntry(path, program); !error.isEmpty()) {
        err(error);
        return kExitFailure;
    }
    out(QStringLiteral("autostart turned on: %1 starts %2 at login").arg(path, program));
    return 0;
}

// Takes the lock of the files a command changes; says why not.
bool takeForChange(ProfileLock &lock)
{
    QString error;
    const ProfileLock::Outcome locked = lock.take(&error);
    // Any outcome other than Taken refuses the change. InUse adds the advice to close the other
    // user of the files.
    if (locked == ProfileLock::Outcome::Taken)
        return true;
    err(locked == ProfileLock::Outcome::InUse
            ? QStringLiteral("nothing changed: %1; close it first, then run this again").arg(error)
            : QStringLiteral("nothing changed: %1").arg(error));
    return false;
}

// export reads both files beside a running controller; import replaces
// them, so it takes both locks (the controller must be closed).
int moveSite(const Command &cmd, const Profile &profile)
{
    // Moving one profile's settings with another's installation file would
    // make a site neither of them is.
    if (const QString error = needsWholeProfile(cmd.importSite ? u"import"_s : u"export"_s, profile);
        !error.isEmpty()) {
        err(error);
        return kExitUsage;
    }
    // A folder that is not there is a mistyped name, not an empty site.
    if (cmd.exportSite && !profile.folder.isEmpty() && !QFileInfo(profile.folder).isDir()) {
        err(QStringLiteral("nothing exported: the profile folder %1 does not exist").arg(profile.folder));
        return kExitFailure;
    }
    const SiteFiles files{profile.settings, profile.installation};
    // The lock covers both files, but only import takes it; export reads beside a running
    // controller without it.
    ProfileLock lock({files.settings, files.installation});
    if (cmd.importSite) {
        if (!takeForChange(lock))
            return kExitFailure;
    }
    // The two calls take their arguments in opposite order: importSite(source file, profile) and
    // exportSite(profile, destination file).
    const QString error = cmd.importSite ? importSite(*cmd.value, files) : exportSite(files, *cmd.value);
    if (!error.isEmpty()) {
        err(error);
        return kExitFailure;
    }
    out(cmd.importSite
            ? QStringLiteral("site imported from %1 into %2 and %3").arg(*cmd.value, files.settings, files.installation)
            : QStringLiteral("site exported to %1 (keep it private: it holds the switch password)").arg(*cmd.value));
    return 0;
}

int run(const QStringList &args)
{
    const Parsed parsed = parseArguments(args);
    // Help and version are handled before the error, so they answer even when other arguments were
    // refused.
    if (parsed.help) {
        out(usage());
        return 0;
    }
    if (parsed.version) {
        out(QStringLiteral("lumeno-avmesh-setup %1").arg(QStringLiteral(LUMENO_VERSION)));
        return 0;
    }
    if (!parsed.error.isEmpty()) {
        err(parsed.error);
        return kExitUsage;
    }
    const Command &cmd = *parsed.command;
    const Profile profile = profileOf(parsed.filePath);
    if (cmd.showRoutes) {
        // The installation file says nothing of where a profile's log is.
        if (const QString error = needsWholeProfile(u"show-routes"_s, profile); !error.isEmpty()) {
            err(error);
            return kExitUsage;
        }
        return showRoutes(profile.settings, cmd.routeCount, parsed.json);
    }

    // "set autostart" writes only the desktop entry, so it returns before any profile file is
    // opened or locked.
    if (!cmd.show && !cmd.check && !cmd.exportSite && !cmd.importSite && cmd.key == Key::Autostart)
        return setAutostart(cmd.on);

    if (cmd.exportSite || cmd.importSite)
        return moveSite(cmd, profile);
    Installation inst(profile.installation);
    QString error;
    // A write takes the file's lock from its load to its save: a running
    // controller would not see the change, and two writers would drop one.
    // show and check-switch only read (check-switch polls into a scratch
    // store of its own), so they run beside a controller.
    ProfileLock lock({inst.filePath()});
    // Setting commands take the lock before load, and it is held until save at the end, so nothing
    // can change the file between the two.
    if (!cmd.show && !cmd.check) {
        if (!takeForChange(lock))
            return kExitFailure;
    }
    // A missing or unreadable installation file stops every command here, including show and
    // check-switch.
    if (!inst.load(&error)) {
        err(error);
        return kExitFailure;
    }
    if (cmd.check) {
        SwitchCheckOptions options;
        options.json = parsed.json;
        if (parsed.timeoutMs)
            options.timeout = std::chrono::milliseconds(*parsed.timeoutMs);
        if (parsed.deadlineMs)
            options.deadline = std::chrono::milliseconds(*parsed.deadlineMs);
        // Read only: the check never writes the settings. Beside an
        // installation file alone, the user's own settings say where the
        // switch is, as they always have.
        SettingsStore store(profile.settings.isEmpty() ? SettingsStore::defaultFilePath() : profile.settings);
        QCoro::waitFor(store.obtain());
        // An address given on the command line wins over the stored "ip_mdf" value; with neither,
        // the check gets an empty address.
        options.address = cmd.value ? *cmd.value : store.readText(QStringLiteral("ip_mdf")).value_or(QString());
        options.stored = site::StoredCounts::read(store);
        // The check gets each stored display's rxID and name.
        for (const DisplayInfo &display : StoredCatalog::read(store).displays)
            options.displays.append({display.rxID, display.displayName});
        return QCoro::waitFor(checkSwitch(inst, options));
    }
    if (cmd.show) {
        show(inst);
        // The hint goes to standard error after the listing, and the exit code stays 0.
        if (!inst.hasAdminPassword())
            std::fprintf(stderr, "%s\n", qPrintable(Installation::missingAdminPasswordHint()));
        return 0;
    }

    QString done;
    switch (cmd.key) {
    case Key::AdminPassword: {
        const auto secret = readSecret(QStringLiteral("admin password"));
        if (!secret)
            return kExitUsage;
        if (!inst.setAdminPassword(*secret)) {
            err(QStringLiteral("admin password not set: hashing failed"));
            return kExitFailure;
        }
        done = QStringLiteral("admin password set");
        break;
    }
    case Key::SwitchPassword: {
        const auto secret = readSecret(QStringLiteral("switch password"));
        if (!secret)
            return kExitUsage;
        inst.setSwitchPassword(*secret);
        done = QStringLiteral("switch password set");
        break;
    }
    case Key::SnmpCommunity: {
        // A community given on the command line was already checked in parseArguments; otherwise
        // it is read as a secret from standard input.
        const auto community = cmd.value ? cmd.value : readSecret(QStringLiteral("snmp community"));
        if (!community)
            return kExitUsage;
        inst.setSnmpCommunity(*community);
        done = QStringLiteral("snmp community set");
        break;
    }
    case Key::SwitchUser:
        inst.setSwitchUser(*cmd.value);
        done = QStringLiteral("switch user set to %1").arg(*cmd.value);
        break;
    case Key::TelnetPort:
        inst.setTelnetPort(cmd.port);
        done = QStringLiteral("telnet port set to %1").arg(cmd.port);
        break;
    case Key::SnmpPort:
        inst.setSnmpPort(cmd.port);
        done = QStringLiteral("snmp port set to %1").arg(cmd.port);
        break;
    case Key::SnmpObjectsPerGet:
        inst.setSnmpObjectsPerGet(cmd.port);
        done = QStringLiteral("snmp objects per get set to %1").arg(cmd.port);
        break;
    case Key::ControlPort:
        inst.setControlPort(cmd.port);
        done = cmd.port == 0 ? QStringLiteral("control protocol turned off")
                             : QStringLiteral("control port set to %1").arg(cmd.port);
        break;
    case Key::ControlBind:
        // QHostAddress rewrites the address in its canonical form, e.g. "0:0:0:0:0:0:0:1" is
        // stored as "::1", and the message shows the stored form.
        inst.setControlBind(QHostAddress(*cmd.value).toString());
        done = QStringLiteral("control bind set to %1").arg(inst.controlBind());
        break;
    case Key::Kiosk:
        inst.setKiosk(cmd.on);
        done = cmd.on ? QStringLiteral("kiosk mode turned on") : QStringLiteral("kiosk mode turned off");
        break;
    case Key::OnScreenKeyboard:
        inst.setOnScreenKeyboard(cmd.on);
        done
            = cmd.on ? QStringLiteral("on-screen keyboard turned on") : QStringLiteral("on-screen keyboard turned off");
        break;
    case Key::Autostart:
        break; // done before the installation file is touched
    case Key::ControlToken: {
        const auto token = readSecret(QStringLiteral("control token"));
        if (!token)
            return kExitUsage;
        // A token with a leading or trailing blank, such as " abcdefghijkl", is refused rather
        // than trimmed.
        if (token->trimmed() != *token) {
            err(QStringLiteral("control token not set: it must not begin or end with a blank"));
            return kExitUsage;
        }
        // The length is measured with Installation::characterCount and compared with the
        // installation's minimum; the message reports both numbers.
        if (const qsizetype length = Installation::characterCount(*token);
            length < Installation::kMinControlTokenLength) {
            err(QStringLiteral("control token not set: it must be at least %1 characters long, so that it cannot "
                               "be guessed (this one has %2)")
                    .arg(Installation::kMinControlTokenLength)
                    .arg(length));
            return kExitUsage;
        }
        if (!inst.setControlToken(*token)) {
            err(QStringLiteral("control token not set: hashing failed"));
            return kExitFailure;
        }
        done = QStringLiteral("control token set");
        break;
    }
    case Key::WebPort:
        inst.setWebPort(cmd.port);
        done = cmd.port == 0 ? QStringLiteral("web remote turned off")
                             : QStringLiteral("web port set to %1").arg(cmd.port);
        break;
    case Key::WebBind:
        inst.setWebBind(QHostAddress(*cmd.value).toString());
        done = QStringLiteral("web bind set to %1").arg(inst.webBind());
        break;
    case Key::WebNames:
        inst.setWebNames(Installation::parseWebNames(*cmd.value));
        done = inst.webNames().isEmpty() ? QStringLiteral("web names cleared")
                                         : QStringLiteral("web names set to %1").arg(inst.webNames().join(u","));
        break;
    case Key::WebPin: {
        const auto pin = readSecret(QStringLiteral("web PIN"));
        if (!pin)
            return kExitUsage;
        // The shorter PINs the controller still takes are for files from before this rule.
        if (!Installation::isValidWebPin(*pin) || pin->size() < Installation::kMinNewWebPinDigits) {
            err(QStringLiteral("web PIN not set: it must be %1 to %2 digits (0-9), nothing else; fewer than %1 "
                               "digits are too easily guessed")
                    .arg(Installation::kMinNewWebPinDigits)
                    .arg(Installation::kMaxWebPinDigits));
            return kExitUsage;
        }
        if (!inst.setWebPin(*pin)) {
            err(QStringLiteral("web PIN not set: hashing failed"));
            return kExitFailure;
        }
        done = QStringLiteral("web PIN set");
        break;
    }
    }
    // Every set command that reached the switch is saved once here, while the lock taken before
    // load is still held.
    if (!inst.save(&error)) {
        err(error);
        return kExitFailure;
    }
    out(QStringLiteral("%1 in %2").arg(done, inst.filePath()));
    // Only after a change to bind or port: if the address is not loopback, the port is on and no
    // token is set, the note warns that the protocol will not be served. The exit code stays 0.
    if ((cmd.key == Key::ControlBind || cmd.key == Key::ControlPort) && !inst.hasControlToken()
        && !QHostAddress(inst.controlBind()).isLoopback() && inst.controlPort() != 0)
        err(QStringLiteral("note: the controller will not serve the control protocol on %1 until a control token "
                           "is set (lumeno-avmesh-setup set control-token)")
                .arg(inst.controlBind()));
    if ((cmd.key == Key::WebBind || cmd.key == Key::WebPort) && !inst.hasWebPin()
        && !QHostAddress(inst.webBind()).isLoopback() && inst.webPort() != 0)
        err(QStringLiteral("note: the controller will not serve the web remote on %1 until a web PIN is set "
                           "(lumeno-avmesh-setup set web-pin)")
                .arg(inst.webBind()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The QCoreApplication must exist before run, which uses its arguments and applicationDirPath
    // and waits on coroutines with QCoro::waitFor.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumeno-avmesh-setup"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMENO_VERSION));
    return run(QCoreApplication::arguments());
}
