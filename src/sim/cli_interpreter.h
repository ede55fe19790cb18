// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// One CLI session of the simulated switch, without the socket: bytes in,
// reply bytes out. Lines end in CR, LF or CR LF (Telnet's CR NUL too);
// Telnet negotiation bytes are dropped, never answered. The controller
// writes without waiting for prompts, so input is taken line by line as it
// arrives, whatever the prompt on screen.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class SimState;

class CliInterpreter
{
public:
    static constexpr qsizetype kMaxLineLength = 4096;
    static constexpr int kMaxLoginAttempts = 3;

    CliInterpreter(SimState *state, QByteArray user, QByteArray password);

    // The first prompt, sent when the connection opens.
    QByteArray greeting() const;
    // Handles every complete line in the bytes; returns what to send back.
    // Bytes after the session has finished are ignored.
    QByteArray feed(QByteArrayView bytes);

    // The session is over: logged out, or the login was refused.
    bool finished() const { return m_mode == Mode::Finished; }
    bool loginRefused() const { return m_loginRefused; }

private:
    enum class Mode { UserName, Password, Exec, Config, Interface, Finished };
    enum class Telnet { Data, Iac, Option, Sub, SubIac };

    void takeByte(quint8 byte, QByteArray &reply);
    void endOfLine(QByteArray &reply);
    void handleLine(const QByteArray &line, QByteArray &reply);
    void handleCommand(const QString &command, QByteArray &reply);
    QByteArray prompt() const;

    SimState *m_state;
    QByteArray m_user;
    QByteArray m_password;

    Mode m_mode = Mode::UserName;
    Telnet m_telnet = Telnet::Data;
    QByteArray m_line;
    bool m_lineTooLong = false;
    bool m_afterCr = false;
    QByteArray m_enteredUser;
    bool m_loginRefused = false;
    int m_failedLogins = 0;
    int m_firstPort = 0; // interface(s) being configured
    int m_lastPort = 0;
};
