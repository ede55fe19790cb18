// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The control protocol's text: lines cut from a byte stream, and one line
// read as a command or refused with a reason.

#include "control/control_protocol.h"

#include <QTest>

using namespace Qt::StringLiterals;
using control::Command;
using control::Reference;
using Verb = control::Command::Verb;

// Lets QTest data columns and QFETCH carry a control::Command, so each row of commands_data can
// hold the exact command parse must produce.
Q_DECLARE_METATYPE(control::Command)

namespace {

// Builds the command a ROUTE line should give, with every other field left at its default, so the
// == check in commands() also requires parse to leave the token empty. ROUTE ALL rows pass {} as
// the target because that verb takes only a source.
Command route(Verb verb, Reference target, Reference source)
{
    Command command;
    command.verb = verb;
    command.target = std::move(target);
    command.source = std::move(source);
    return command;
}

// A command with only its verb set; the AUTH row sets its token afterwards.
Command verb(Verb v)
{
    Command command;
    command.verb = v;
    return command;
}

// A reference by number, with an empty name.
Reference number(int n)
{
    return Reference{n, {}};
}

// A reference by quoted name, with no number; name({}) is the empty quoted name "", which parse
// accepts.
Reference name(const QString &text)
{
    return Reference{std::nullopt, text};
}

} // namespace

// Drives control::parse, control::quoted and control::LineSplitter directly, with no server or
// socket.
class TestControlProtocol : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Rows show that verbs and their second words match in any letter case, that blanks around and
    // between words are dropped, and that numbers with leading zeros are read as their value.
    void commands_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<Command>("command");

        Command auth = verb(Verb::Auth);
        // Unlike the trimmed STATUS row, the token keeps its inner double blank and its two
        // trailing blanks: everything after "AUTH " is taken as sent.
        auth.token = u"two words  "_s;
        QTest::newRow("auth keeps the token as sent") << QByteArray("AUTH two words  ") << auth;
        QTest::newRow("status") << QByteArray("STATUS") << verb(Verb::Status);
        QTest::newRow("blanks around") << QByteArray(" \tstatus \t") << verb(Verb::Status);
        QTest::newRow("list zones") << QByteArray("LIST ZONES") << verb(Verb::ListZones);
        QTest::newRow("list displays") << QByteArray("list  displays") << verb(Verb::ListDisplays);
        QTest::newRow("list sources") << QByteArray("List Sources") << verb(Verb::ListSources);
        QTest::newRow("quit") << QByteArray("QUIT") << verb(Verb::Quit);
        QTest::newRow("display by numbers")
            << QByteArray("ROUTE DISPLAY 3 2") << route(Verb::RouteDisplay, number(3), number(2));
        QTest::newRow("leading zeros") << QByteArray("ROUTE DISPLAY 003 000000002")
                                       << route(Verb::RouteDisplay, number(3), number(2));
        QTest::newRow("display by names") << QByteArray(R"(ROUTE DISPLAY "Lounge" "Media Player")")
                                          << route(Verb::RouteDisplay, name(u"Lounge"_s), name(u"Media Player"_s));
        QTest::newRow("escapes") << QByteArray("ROUTE DISPLAY \"Side \\\"B\\\" \\\\ 2\" 1")
                                 << route(Verb::RouteDisplay, name(QString::fromUtf8("Side \"B\" \\ 2")), number(1));
        // Text inside quotes is only a name, so the semicolon and the word STATUS start no second
        // command.
        QTest::newRow("a name is data") << QByteArray(R"(ROUTE ZONE "1; ROUTE ALL 2" "STATUS")")
                                        << route(Verb::RouteZone, name(u"1; ROUTE ALL 2"_s), name(u"STATUS"_s));
        QTest::newRow("empty name") << QByteArray(R"(ROUTE ZONE "" 1)") << route(Verb::RouteZone, name({}), number(1));
        QTest::newRow("utf-8 name") << QByteArray("ROUTE DISPLAY \"Caf\xc3\xa9\" 1")
                                    << route(Verb::RouteDisplay, name(u"Café"_s), number(1));
        QTest::newRow("all") << QByteArray("route all 4") << route(Verb::RouteAll, {}, number(4));
        // 999999999 is the highest number accepted; the "too large" refusal shows 1000000000 is
        // rejected.
        QTest::newRow("largest number") << QByteArray("ROUTE ALL 999999999")
                                        << route(Verb::RouteAll, {}, number(999999999));
    }

    // parse returns a Parsed whose command is set on success; when it is empty, its error text
    // becomes the failure message.
    void commands()
    {
        QFETCH(QByteArray, line);
        QFETCH(Command, command);
        const control::Parsed parsed = control::parse(line);
        QVERIFY2(parsed.command, qPrintable(parsed.error));
        QVERIFY(*parsed.command == command);
    }

    // Each row pairs a refused line with the exact error text. Argument errors end with the usage
    // of the verb that was recognised, and the argument's role, zone or source, is named in them.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("error");

        QTest::newRow("unknown")
            << QByteArray("HELLO there")
            << QString::fromUtf8(
                   R"(unknown command "HELLO"; the commands are AUTH, LIST, ROUTE, RECALL, STATUS or QUIT)");
        // AUTH followed only by blanks counts as having no token.
        QTest::newRow("auth without token") << QByteArray("AUTH  ") << u"AUTH needs the token: AUTH <token>"_s;
        QTest::newRow("list what") << QByteArray("LIST PORTS")
                                   << u"usage: LIST ZONES, LIST DISPLAYS, LIST SOURCES or LIST SCENES"_s;
        QTest::newRow("trailing word") << QByteArray("STATUS now")
                                       << u"unexpected text after the command; usage: STATUS"_s;
        QTest::newRow("route what")
            << QByteArray("ROUTE PORT 1 2")
            << u"usage: ROUTE DISPLAY <display> <source>, ROUTE ZONE <zone> <source> or ROUTE ALL <source>"_s;
        QTest::newRow("source missing")
            << QByteArray("ROUTE DISPLAY 1")
            << QString::fromUtf8(
                   R"(source missing: give its number or its "name"; usage: ROUTE DISPLAY <display> <source>)");
        // Zero, a tenth digit and a minus sign all get the same range message, so a number must be
        // 1 to 999999999 with no sign.
        QTest::newRow("zero")
            << QByteArray("ROUTE ALL 0")
            << QString::fromUtf8(
                   R"(source must be a number from 1 to 999999999 or a "quoted name"; usage: ROUTE ALL <source>)");
        QTest::newRow("too large")
            << QByteArray("ROUTE ALL 1000000000")
            << QString::fromUtf8(
                   R"(source must be a number from 1 to 999999999 or a "quoted name"; usage: ROUTE ALL <source>)");
        QTest::newRow("sign")
            << QByteArray("ROUTE ALL -1")
            << QString::fromUtf8(
                   R"(source must be a number from 1 to 999999999 or a "quoted name"; usage: ROUTE ALL <source>)");
        // The name's role comes first in the message, here "zone:".
        QTest::newRow("open quote") << QByteArray("ROUTE ZONE \"Lobby 1")
                                    << u"zone: the name has no closing quote; usage: ROUTE ZONE <zone> <source>"_s;
        QTest::newRow("bad escape")
            << QByteArray("ROUTE ZONE \"a\\n\" 1")
            << QString::fromUtf8(
                   "zone: only \\\" and \\\\ may follow a backslash in a name; usage: ROUTE ZONE <zone> <source>");
        // A closing quote glued to the next character is refused instead of being split into two
        // arguments.
        QTest::newRow("glued quote")
            << QByteArray(R"(ROUTE ZONE "a"1 1)")
            << u"zone: a blank must follow the closing quote; usage: ROUTE ZONE <zone> <source>"_s;
        QTest::newRow("extra argument") << QByteArray(
            "ROUTE DISPLAY 1 2 3") << u"unexpected text after the command; usage: ROUTE DISPLAY <display> <source>"_s;
        // The invalid byte sits inside a quoted name, yet the error is about the whole line.
        QTest::newRow("not utf-8") << QByteArray("ROUTE DISPLAY \"\xff\" 1") << u"the line is not UTF-8 text"_s;
        // The explicit length keeps the NUL byte; built from the literal alone, the QByteArray
        // would stop before it.
        QTest::newRow("nul byte") << QByteArray("STATUS\0", 7) << u"the line holds a control character"_s;
        // An ESC byte at the front gives the control-character error rather than "unknown
        // command", so that check runs before the verb is looked up.
        QTest::newRow("escape sequence") << QByteArray("\x1b[2JSTATUS") << u"the line holds a control character"_s;
    }

    void refusals()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, error);
        const control::Parsed parsed = control::parse(line);
        QVERIFY(!parsed.command);
        QCOMPARE(parsed.error, error);
    }

    // quoted() must write any name so that parse reads back the same text, including quotes,
    // backslashes, the empty name and a lone backslash-quote pair.
    void quotedNamesComeBackAsSent()
    {
        for (const QString &text : {u"Lounge"_s, QString::fromUtf8("Side \"B\" \\ 2"), QString(), u"\\\""_s}) {
            const QByteArray line = "ROUTE DISPLAY " + control::quoted(text).toUtf8() + " 1";
            const control::Parsed parsed = control::parse(line);
            QVERIFY2(parsed.command, qPrintable(parsed.error));
            QCOMPARE(parsed.command->target.name, text);
        }
        // A stored name with a line break stays on one reply line.
        QCOMPARE(control::quoted(u"a\r\nb"_s), u"\"a  b\""_s);
    }

    // Lines end in CR, LF or CR LF, in whatever chunks they arrive.
    void lineSplitting_data()
    {
        // chunks are fed in order; lines are every complete line expected across all of them.
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("lines");

        QTest::newRow("three endings") << QList<QByteArray>{"A\rB\nC\r\n"} << QList<QByteArray>{"A", "B", "C"};
        // The CR ends one chunk and its LF starts the next; the result is still just STATUS and
        // LIST ZONES.
        QTest::newRow("split CR LF") << QList<QByteArray>{"STAT", "US\r", "\nLIST", " ZONES\n"}
                                     << QList<QByteArray>{"STATUS", "LIST ZONES"};
        // Empty lines between endings are never returned.
        QTest::newRow("blank lines dropped") << QList<QByteArray>{"\r\n\r\n\nA\n\n"} << QList<QByteArray>{"A"};
        // B has no ending yet, so it stays in the splitter and next() gives nothing for it.
        QTest::newRow("unfinished line waits") << QList<QByteArray>{"A\nB"} << QList<QByteArray>{"A"};
        // 1024 bytes before the ending is still a valid line; the 1025-byte rows below are over
        // the limit.
        QTest::newRow("longest line") << QList<QByteArray>{QByteArray(1024, 'x') + "\r\n"}
                                      << QList<QByteArray>{QByteArray(1024, 'x')};
    }

    // After each chunk, next() is called until it returns empty, so lines are taken as soon as
    // their ending arrives.
    void lineSplitting()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QByteArray>, lines);
        control::LineSplitter splitter;
        QList<QByteArray> got;
        for (const QByteArray &chunk : chunks) {
            splitter.feed(chunk);
            while (const auto line = splitter.next())
                got.append(*line);
        }
        QCOMPARE(got, lines);
        QVERIFY(!splitter.overLimit());
    }

    // Every row goes past 1024 bytes: once with an ending, once as 600 + 425 = 1025 bytes with no
    // ending yet, and once after a good line.
    void lineOverTheLimit_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::newRow("ended") << QList<QByteArray>{QByteArray(1025, 'x') + "\n"};
        QTest::newRow("not yet ended") << QList<QByteArray>{QByteArray(600, 'x'), QByteArray(425, 'x')};
        QTest::newRow("after good lines") << QList<QByteArray>{"STATUS\n" + QByteArray(2000, 'x')};
    }

    // A client over the limit is cut off for good: at most the STATUS line before the overflow
    // comes out, and later good input yields nothing.
    void lineOverTheLimit()
    {
        QFETCH(QList<QByteArray>, chunks);
        control::LineSplitter splitter;
        int lines = 0;
        for (const QByteArray &chunk : chunks) {
            splitter.feed(chunk);
            while (splitter.next())
                ++lines;
        }
        QVERIFY(splitter.overLimit());
        QVERIFY(lines <= 1);
        splitter.feed("STATUS\n");
        QVERIFY(!splitter.next()); // nothing more is taken from that client
    }
};

QTEST_GUILESS_MAIN(TestControlProtocol)
#include "tst_control_protocol.moc"
