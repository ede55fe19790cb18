// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli_interpreter.h"

#include "sim_state.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// CR or LF alone ends a line. takeByte swallows the LF or NUL that Telnet sends after a CR, so CR
// LF counts as one line end, not two.
constexpr quint8 kCr = 13;
constexpr quint8 kLf = 10;
constexpr quint8 kNul = 0;
// Telnet command bytes (RFC 854).
constexpr quint8 kIac = 255;
// SB opens a subnegotiation that lasts until IAC SE. WILL, WONT, DO and DONT (251 to 254) are each
// followed by one option byte.
constexpr quint8 kSb = 250;
constexpr quint8 kSe = 240;
constexpr quint8 kWill = 251;
constexpr quint8 kDont = 254;

constexpr char kNewline[] = "\r\n";

// Cisco-style abbreviations: "conf", "config" and "configure" all mean configure.
bool abbreviates(const QString &word, QStringView keyword, qsizetype minLength)
{
    // The word must be at least minLength long, no longer than the keyword, and a case-insensitive
    // prefix of it. With "configure" and 4, "conf" and "CONFIG" match, while "con" and
    // "configures" do not.
    return word.size() >= minLength && word.size() <= keyword.size() && keyword.startsWith(word, Qt::CaseInsensitive);
}

// At most nine digits, so the number always fits an int.
constexpr QStringView kPortPattern = u"gi(?:gabitethernet)?\\s*(?:1/0/)?(\\d{1,9})";

// Matches a whole argument naming one port, such as "gi1/0/5", "GigabitEthernet 1/0/5" or "gi5",
// and captures 5. It is built once, on first use.
const QRegularExpression &interfacePattern()
{
    static const QRegularExpression re(QStringLiteral("^%1$").arg(kPortPattern),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Matches "range gi1/0/1 - 8" or "range gi1/0/1-1/0/8" and captures 1 and 8. The end port may
// carry "1/0/" but not a "gi" prefix.
const QRegularExpression &rangePattern()
{
    static const QRegularExpression re(QStringLiteral("^range\\s+%1\\s*-\\s*(?:1/0/)?(\\d{1,9})$").arg(kPortPattern),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Both spellings reach the switch: "vlan3" from a single-display or range
// request, "vlan 3" from a zone request.
const QRegularExpression &switchportPattern()
{
    static const QRegularExpression re(QStringLiteral("^switchport\\s+access\\s+vlan\\s*(\\d{1,9})$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// One reply line: the text in UTF-8 followed by CR LF.
QByteArray message(const QString &text)
{
    return text.toUtf8() + kNewline;
}

} // namespace

// state is not owned. The server passes the same SimState to every session, so VLANs set in one
// session show in all of them.
CliInterpreter::CliInterpreter(SimState *state, QByteArray user, QByteArray password)
    : m_state(state)
    , m_user(std::move(user))
    , m_password(std::move(password))
{ }

QByteArray CliInterpreter::greeting() const
{
    // A CR LF, then the user-name prompt, since every session starts in Mode::UserName.
    return kNewline + prompt();
}

QByteArray CliInterpreter::feed(QByteArrayView bytes)
{
    // Bytes are handled one at a time, so a line split over several reads, or several lines in one
    // read, gives the same replies. Once the session finishes, the rest of the buffer is dropped:
    // "exit\r\nconf\r\n" fed in Exec mode is answered only up to the exit.
    QByteArray reply;
    for (const char c : bytes) {
        if (m_mode == Mode::Finished)
            break;
        takeByte(quint8(c), reply);
    }
    return reply;
}

void CliInterpreter::takeByte(quint8 byte, QByteArray &reply)
{
    // Telnet commands are stripped before any line handling. IAC starts a command, WILL to DONT
    // swallow one option byte, and SB swallows everything up to IAC SE.
    switch (m_telnet) {
    case Telnet::Data:
        if (byte == kIac) {
            m_telnet = Telnet::Iac;
            return;
        }
        break;
    case Telnet::Iac:
        if (byte == kIac) {
            m_telnet = Telnet::Data; // an escaped 255 is a data byte
            break;
        }
        // Any other byte after IAC makes a two-byte command, which is dropped here.
        m_telnet = byte == kSb ? Telnet::Sub : (byte >= kWill && byte <= kDont ? Telnet::Option : Telnet::Data);
        return;
    case Telnet::Option:
        m_telnet = Telnet::Data;
        return;
    case Telnet::Sub:
        if (byte == kIac)
            m_telnet = Telnet::SubIac;
        return;
    case Telnet::SubIac:
        // Inside a subnegotiation, IAC followed by anything but SE goes back to Sub, so a doubled
        // IAC does not end it.
        m_telnet = byte == kSe ? Telnet::Data : Telnet::Sub;
        return;
    }

    // Only data bytes get this far. m_afterCr tells whether the previous data byte was CR.
    // "a\r\nb\r" ends two lines, while "a\n\nb\n" ends three, because the second LF ends an empty
    // line.
    const bool afterCr = m_afterCr;
    m_afterCr = byte == kCr;
    if (byte == kCr || (byte == kLf && !afterCr)) {
        endOfLine(reply);
        return;
    }
    if (byte == kLf || byte == kNul)
        return; // the second half of CR LF or CR NUL; a stray NUL
    // After an overflow, the rest of the line is thrown away up to its end. m_line was cleared
    // when the limit was hit, so no part of the line ever reaches a command.
    if (m_lineTooLong)
        return;
    // A line keeps at most kMaxLineLength bytes: 4096 are kept, and the 4097th marks the whole
    // line as too long.
    if (m_line.size() >= kMaxLineLength) {
        m_lineTooLong = true;
        m_line.clear();
        return;
    }
    m_line.append(char(byte));
}

void CliInterpreter::endOfLine(QByteArray &reply)
{
    // The line and its flag are taken and reset before handling, so the next line always starts
    // from an empty buffer.
    const QByteArray line = m_line;
    const bool tooLong = m_lineTooLong;
    m_line.clear();
    m_lineTooLong = false;
    // Outside the login, an overlong line gets an error and the current prompt, and the mode does
    // not change.
    if (tooLong && m_mode != Mode::UserName && m_mode != Mode::Password) {
        reply += message(QStringLiteral("% Line too long")) + prompt();
        return;
    }
    // An overlong user name or password can only be wrong: never let a
    // truncated text pass for the right one.
    handleLine(tooLong ? QByteArray(1, '\0') : line, reply);
}

void CliInterpreter::handleLine(const QByteArray &line, QByteArray &reply)
{
    switch (m_mode) {
    case Mode::UserName:
        // Any line, even an empty one, is taken as the user name. It is checked only together with
        // the password, so a wrong name and a wrong password get the same answer.
        m_enteredUser = line;
        m_mode = Mode::Password;
        reply += prompt();
        return;
    case Mode::Password:
        // Both must match byte for byte. parseSimOptions refuses NUL in the configured user and
        // password, so the single NUL that endOfLine puts in place of an overlong entry can never
        // match.
        if (m_enteredUser == m_user && line == m_password) {
            m_enteredUser.clear();
            m_mode = Mode::Exec;
            reply += kNewline + prompt();
        } else {
            // As the real switch does: the login is asked again, a few
            // times, then the connection is closed. The controller's blind
            // lines after a wrong login are taken as user names and
            // passwords, so none of them is ever applied.
            m_loginRefused = true;
            m_enteredUser.clear();
            reply += message(QStringLiteral("% Authentication failed"));
            // With kMaxLoginAttempts at 3, the third refusal finishes the session with no further
            // prompt, and earlier ones go back to the user-name prompt. m_failedLogins is only
            // ever incremented, so refusals count over the whole session.
            if (++m_failedLogins >= kMaxLoginAttempts) {
                m_mode = Mode::Finished;
            } else {
                m_mode = Mode::UserName;
                reply += kNewline + prompt();
            }
        }
        return;
    case Mode::Finished:
        return;
    case Mode::Exec:
    case Mode::Config:
    case Mode::Interface:
        // simplified() trims the text and collapses each run of whitespace to one space, so the
        // split in handleCommand never yields an empty word.
        handleCommand(QString::fromUtf8(line).simplified(), reply);
        return;
    }
}

void CliInterpreter::handleCommand(const QString &command, QByteArray &reply)
{
    // An empty or blank line only repeats the prompt.
    if (command.isEmpty()) {
        reply += prompt();
        return;
    }
    const QStringList words = command.split(u' ');
    const QString &first = words.constFirst();
    // rest is everything after the first word, for example "gi1/0/5" for "int gi1/0/5".
    const QString rest = command.mid(first.size()).trimmed();
    auto unknown = [&] { reply += message(QStringLiteral("% Unrecognized command")); };

    // The branches are tried in order and only the first that matches applies. Every path ends by
    // appending the prompt of the resulting mode, which is empty once the session has finished.
    if (words.size() == 1 && abbreviates(first, u"end", 3)) {
        m_mode = Mode::Exec;
    } else if (words.size() == 1 && abbreviates(first, u"exit", 3)) {
        // exit climbs one level: Interface to Config, Config to Exec, Exec to Finished. end jumps
        // straight to Exec from any level.
        m_mode = m_mode == Mode::Interface ? Mode::Config : m_mode == Mode::Config ? Mode::Exec : Mode::Finished;
    } else if (words.size() == 1 && m_mode == Mode::Exec
               && (abbreviates(first, u"logout", 4) || abbreviates(first, u"quit", 4))) {
        m_mode = Mode::Finished;
    } else if (m_mode == Mode::Exec && abbreviates(first, u"configure", 4)
               && (words.size() == 1 || (words.size() == 2 && abbreviates(words.at(1), u"terminal", 1)))) {
        m_mode = Mode::Config;
    } else if (m_mode != Mode::Exec && abbreviates(first, u"interface", 3)) {
        int firstPort = 0;
        int lastPort = 0;
        if (const auto single = interfacePattern().match(rest); single.hasMatch()) {
            firstPort = lastPort = single.captured(1).toInt();
        } else if (const auto range = rangePattern().match(rest); range.hasMatch()) {
            firstPort = range.captured(1).toInt();
            lastPort = range.captured(2).toInt();
        } else {
            unknown();
            reply += prompt();
            return;
        }
        // Both ends must pass hasPort and be in order, so "int range gi1/0/8 - 3" is refused
        // because 8 > 3. On refusal, the mode and any ports chosen earlier stay as they were.
        if (!m_state->hasPort(firstPort) || !m_state->hasPort(lastPort) || firstPort > lastPort) {
            reply += message(QStringLiteral("% Interface does not exist (ports 1 to %1)").arg(m_state->portCount()));
        } else {
            m_firstPort = firstPort;
            m_lastPort = lastPort;
            m_mode = Mode::Interface;
        }
    } else if (const auto vlan = switchportPattern().match(command); vlan.hasMatch()) {
        // The pattern allows at most nine digits, so toInt always fits. It must match the whole
        // command: "switchport access vlan 3" and "switchport access vlan3" both give 3, and an
        // extra word falls through to unrecognized.
        const int id = vlan.captured(1).toInt();
        // The VLAN is set only in Interface mode, on every port of the chosen span, for example
        // ports 1 to 8 after "int range gi1/0/1 - 8". In any other mode the command is
        // unrecognized.
        if (m_mode != Mode::Interface)
            unknown();
        else if (id < SimState::kMinVlan || id > SimState::kMaxVlan)
            reply += message(
                QStringLiteral("% VLAN ID must be from %1 to %2").arg(SimState::kMinVlan).arg(SimState::kMaxVlan));
        else
            for (int port = m_firstPort; port <= m_lastPort; ++port)
                m_state->setAccessVlan(port, id);
    } else {
        unknown();
    }
    reply += prompt();
}

QByteArray CliInterpreter::prompt() const
{
    switch (m_mode) {
    case Mode::UserName:
        return QByteArrayLiteral("User Name:");
    case Mode::Password:
        return QByteArrayLiteral("Password:");
    case Mode::Exec:
        return QByteArrayLiteral("switch#");
    case Mode::Config:
        return QByteArrayLiteral("switch(config)#");
    case Mode::Interface:
        // One port gives the config-if prompt, and a span of two or more gives the config-if-range
        // prompt.
        return m_firstPort == m_lastPort ? QByteArrayLiteral("switch(config-if)#")
                                         : QByteArrayLiteral("switch(config-if-range)#");
    case Mode::Finished:
        break;
    }
    // Finished has no prompt, so nothing follows the last reply line.
    return {};
}
