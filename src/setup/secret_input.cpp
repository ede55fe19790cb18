// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "secret_input.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

// The terminal settings to put back if a signal ends the program while echo
// is off; otherwise the user's shell would stay blind.
termios g_saved{};
volatile sig_atomic_t g_echoOff = 0;

extern "C" void restoreAndReraise(int sig)
{
    if (g_echoOff)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

class EchoOff
{
public:
    EchoOff()
    {
        if (::tcgetattr(STDIN_FILENO, &g_saved) != 0)
            return;
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP})
            m_old[m_count++] = {sig, ::signal(sig, restoreAndReraise)};
        termios quiet = g_saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0)
            g_echoOff = 1;
    }
    ~EchoOff()
    {
        if (g_echoOff)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
        g_echoOff = 0;
        for (int i = 0; i < m_count; ++i)
            ::signal(m_old[i].first, m_old[i].second);
    }
    EchoOff(const EchoOff &) = delete;
    EchoOff &operator=(const EchoOff &) = delete;

private:
    std::pair<int, void (*)(int)> m_old[5]{};
    int m_count = 0;
};

} // namespace

bool stdinIsTerminal()
{
    return ::isatty(STDIN_FILENO) == 1;
}

std::optional<QByteArray> readSecretLine(const QString &prompt, qsizetype maxBytes, QString *error)
{
    std::optional<EchoOff> echoOff;
    if (stdinIsTerminal()) {
        std::fprintf(stderr, "%s", qPrintable(prompt));
        std::fflush(stderr);
        echoOff.emplace();
    }

    // Byte by byte with read(): nothing past the line is taken from the
    // input, and no stdio buffer keeps a copy of the secret.
    QByteArray line;
    bool sawNewline = false;
    bool tooLong = false;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (c == '\n') {
            sawNewline = true;
            break;
        }
        if (line.size() >= maxBytes) {
            tooLong = true; // keep reading to the end of the line, discard it
            continue;
        }
        line.append(c);
    }
    if (tooLong) {
        line.fill('\0');
        *error = QStringLiteral("the line is longer than %1 bytes").arg(maxBytes);
        return std::nullopt;
    }
    if (!sawNewline && line.isEmpty()) {
        *error = QStringLiteral("nothing was read from standard input");
        return std::nullopt;
    }
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}
