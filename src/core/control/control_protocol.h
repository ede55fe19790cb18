// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The control protocol's text, without sockets: splitting the byte stream
// into lines and reading one line as a command. Room control systems (touch
// panels, automation processors) send these lines; the server
// (control_server.h) answers them. Nothing here trusts its input: any bytes
// give a command or an error text, and a quoted name is only ever data.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace control {

// A line may hold this many bytes, its end (CR, LF or CR LF) not counted.
constexpr qsizetype kMaxLineBytes = 1024;

// Cuts a byte stream into lines ended by CR, LF or CR LF. Empty lines are
// dropped (so CR LF is one end, not two). Once a line grows past
// kMaxLineBytes without an end, the splitter is over the limit for good.
class LineSplitter
{
public:
    // Takes the bytes; the complete lines are fetched with next().
    void feed(QByteArrayView bytes);
    // The next complete line, oldest first.
    std::optional<QByteArray> next();
    bool overLimit() const { return m_overLimit; }

private:
    QByteArray m_buffer;
    qsizetype m_start = 0; // where the next line begins
    qsizetype m_scanned = 0; // searched for an end up to here
    bool m_overLimit = false;
};

// A display, zone or source: by its number, or by its name as stored.
struct Reference
{
    std::optional<int> number;
    QString name; // when number is empty

    bool operator==(const Reference &) const = default;
};

struct Command
{
    enum class Verb {
        Auth,
        ListZones,
        ListDisplays,
        ListSources,
        ListScenes,
        RouteDisplay,
        RouteZone,
        RouteAll,
        RecallScene,
        Status,
        Quit
    };
    Verb verb = Verb::Status;
    QString token; // Auth: the rest of the line, as sent
    Reference target; // RouteDisplay, RouteZone, RecallScene
    Reference source; // every Route

    bool operator==(const Command &) const = default;
};

struct Parsed
{
    std::optional<Command> command;
    QString error; // when there is no command: the reason, for an ERR line
};

// One line, without its end. Keywords are matched without regard to case;
// words are separated by blanks (space or tab). Numbers are decimal, 1 to
// 999999999. A name is written in double quotes; inside them \" stands for
// a quote and \\ for a backslash, and nothing else is special.
Parsed parse(QByteArrayView line);

// A name as the replies write it: in double quotes, with \" and \\.
// Control characters (a line break in a stored name) come out as blanks,
// so a reply line always stays one line.
QString quoted(const QString &name);

} // namespace control
