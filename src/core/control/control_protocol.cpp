// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "control/control_protocol.h"

#include "common/wording.h"

#include <QStringDecoder>

namespace control {

// Once the splitter is over the limit, bytes are ignored for good.
void LineSplitter::feed(QByteArrayView bytes)
{
    if (m_overLimit)
        return;
    // Drop what has been handed out before the buffer grows.
    if (m_start > 0) {
        // m_scanned moves with m_start so that the search resumes where it stopped. For example, a
        // buffer of "AB\nCD" with start 3 and scanned 5 becomes "CD" with start 0 and scanned 2.
        m_buffer.remove(0, m_start);
        m_scanned -= m_start;
        m_start = 0;
    }
    m_buffer.append(bytes.data(), bytes.size());
}

// The search starts at m_scanned, not m_start, so bytes already searched while a line was
// incomplete are not searched again. The loop passes over empty lines: with CR LF, the empty
// stretch between CR and LF is skipped instead of returned.
std::optional<QByteArray> LineSplitter::next()
{
    while (!m_overLimit) {
        qsizetype end = -1;
        for (qsizetype i = m_scanned; i < m_buffer.size(); ++i) {
            const char c = m_buffer.at(i);
            if (c == '\r' || c == '\n') {
                end = i;
                break;
            }
        }
        if (end < 0) {
            m_scanned = m_buffer.size();
            // A partial line longer than the limit trips it before its end arrives. For example,
            // 1025 bytes with no CR or LF trip it, while 1024 bytes still wait. The buffer is
            // freed, and from then on next only returns nothing.
            if (m_buffer.size() - m_start > kMaxLineBytes) {
                m_overLimit = true;
                m_buffer.clear();
                m_start = m_scanned = 0;
            }
            return std::nullopt;
        }
        const qsizetype length = end - m_start;
        // A complete line can also be too long when its end arrived in the same feed as the rest
        // of it.
        if (length > kMaxLineBytes) {
            m_overLimit = true;
            m_buffer.clear();
            m_start = m_scanned = 0;
            return std::nullopt;
        }
        QByteArray line = m_buffer.mid(m_start, length);
        // Both positions move past the CR or LF, so the next search starts after this line's end.
        m_start = m_scanned = end + 1;
        if (!line.isEmpty())
            return line;
    }
    return std::nullopt;
}

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Reads words and quoted names off the front of a line.
class Reader
{
public:
    explicit Reader(QString text)
        : m_text(std::move(text))
    { }

    void skipBlanks()
    {
        while (m_pos < m_text.size() && isBlank(m_text.at(m_pos)))
            ++m_pos;
    }
    bool atEnd()
    {
        skipBlanks();
        return m_pos >= m_text.size();
    }
    // The next blank-separated word; empty at the end.
    QString word()
    {
        skipBlanks();
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && !isBlank(m_text.at(m_pos)))
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }
    // Because word takes a whole blank-separated word, "STATUSX" does not match "STATUS". On a
    // mismatch the position is restored, so the next keyword test sees the same word.
    bool keyword(const char *expected)
    {
        const qsizetype saved = m_pos;
        if (word().compare(QString::fromLatin1(expected), Qt::CaseInsensitive) == 0)
            return true;
        m_pos = saved;
        return false;
    }
    // Everything after the blanks that follow the current word.
    QString rest()
    {
        skipBlanks();
        const QString text = m_text.mid(m_pos);
        m_pos = m_text.size();
        return text;
    }
    // A number or a quoted name; `what` names it in the error.
    std::optional<Reference> reference(const QString &what, QString *error)
    {
        skipBlanks();
        if (m_pos >= m_text.size()) {
            *error = QStringLiteral("%1 missing: give its number or its \"name\"").arg(what);
            return std::nullopt;
        }
        if (m_text.at(m_pos) == u'"')
            return quotedName(what, error);
        const QString text = word();
        // At most nine digits keeps toInt within int. Zero and "000" fail the number < 1 test.
        // Signs, hex and exponents fail the digit test. For example, "007" gives 7.
        bool digits = !text.isEmpty() && text.size() <= 9;
        for (const QChar c : text)
            digits = digits && c >= u'0' && c <= u'9';
        const int number = digits ? text.toInt() : 0;
        if (!digits || number < 1) {
            *error = QStringLiteral("%1 must be a number from 1 to 999999999 or a \"quoted name\"").arg(what);
            return std::nullopt;
        }
        return Reference{number, {}};
    }

private:
    std::optional<Reference> quotedName(const QString &what, QString *error)
    {
        ++m_pos; // the opening quote
        QString name;
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos++);
            if (c == u'"') {
                // The closing quote must be followed by a blank or the end of the line, so
                // "\"a\"b" is refused instead of being read as name a followed by the word b.
                if (m_pos < m_text.size() && !isBlank(m_text.at(m_pos))) {
                    *error = QStringLiteral("%1: a blank must follow the closing quote").arg(what);
                    return std::nullopt;
                }
                return Reference{std::nullopt, name};
            }
            if (c == u'\\') {
                // A backslash at the end of the line yields a null QChar, which fails the check
                // below and reports a bad escape rather than a missing quote.
                const QChar escaped = m_pos < m_text.size() ? m_text.at(m_pos++) : QChar();
                if (escaped != u'"' && escaped != u'\\') {
                    *error = QStringLiteral("%1: only \\\" and \\\\ may follow a backslash in a name").arg(what);
                    return std::nullopt;
                }
                name.append(escaped);
                continue;
            }
            name.append(c);
        }
        *error = QStringLiteral("%1: the name has no closing quote").arg(what);
        return std::nullopt;
    }

    QString m_text;
    qsizetype m_pos = 0;
};

Parsed fail(const QString &why)
{
    return Parsed{std::nullopt, why};
}

QString known()
{
    return QStringLiteral("AUTH, LIST, ROUTE, RECALL, STATUS or QUIT");
}

} // namespace

Parsed parse(QByteArrayView line)
{
    // The decoder is stateless, so an incomplete UTF-8 sequence at the end of the line is an error
    // and is not carried over to the next line.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(line);
    if (decoder.hasError())
        return fail(QStringLiteral("the line is not UTF-8 text"));
    for (const QChar c : text) {
        // Every character below 0x20 except tab is refused, which also catches a stray CR or LF
        // inside a decoded line.
        if (c.unicode() < 0x20 && c != u'\t')
            return fail(QStringLiteral("the line holds a control character"));
    }

    Reader reader(text);
    // Commands other than AUTH must end after their last argument. finish refuses trailing words
    // and names the usage in the error.
    const auto finish = [&reader](Command command, const QString &usage) {
        if (!reader.atEnd())
            return fail(QStringLiteral("unexpected text after the command; usage: %1").arg(usage));
        return Parsed{std::move(command), {}};
    };

    Command command;
    if (reader.keyword("AUTH")) {
        command.verb = Command::Verb::Auth;
        // The token is the rest of the line, blanks included. It skips finish because any trailing
        // text belongs to it.
        command.token = reader.rest();
        if (command.token.isEmpty())
            return fail(QStringLiteral("AUTH needs the token: AUTH <token>"));
        return Parsed{command, {}};
    }
    if (reader.keyword("STATUS")) {
        command.verb = Command::Verb::Status;
        return finish(command, QStringLiteral("STATUS"));
    }
    if (reader.keyword("QUIT")) {
        command.verb = Command::Verb::Quit;
        return finish(command, QStringLiteral("QUIT"));
    }
    if (reader.keyword("LIST")) {
        const QString usage = QStringLiteral("LIST ZONES, LIST DISPLAYS, LIST SOURCES or LIST SCENES");
        if (reader.keyword("ZONES"))
            command.verb = Command::Verb::ListZones;
        else if (reader.keyword("DISPLAYS"))
            command.verb = Command::Verb::ListDisplays;
        else if (reader.keyword("SOURCES"))
            command.verb = Command::Verb::ListSources;
        else if (reader.keyword("SCENES"))
            command.verb = Command::Verb::ListScenes;
        else
            return fail(QStringLiteral("usage: %1").arg(usage));
        return finish(command, usage);
    }
    if (reader.keyword("ROUTE")) {
        QString error;
        QString usage;
        if (reader.keyword("DISPLAY")) {
            command.verb = Command::Verb::RouteDisplay;
            usage = QStringLiteral("ROUTE DISPLAY <display> <source>");
        } else if (reader.keyword("ZONE")) {
            command.verb = Command::Verb::RouteZone;
            usage = QStringLiteral("ROUTE ZONE <zone> <source>");
        } else if (reader.keyword("ALL")) {
            command.verb = Command::Verb::RouteAll;
            usage = QStringLiteral("ROUTE ALL <source>");
        } else {
            return fail(QStringLiteral("usage: ROUTE DISPLAY <display> <source>, ROUTE ZONE <zone> <source> "
                                       "or ROUTE ALL <source>"));
        }
        // ROUTE ALL reads only a source and leaves target as the default Reference, with no number
        // and an empty name.
        if (command.verb != Command::Verb::RouteAll) {
            const auto target = reader.reference(
                command.verb == Command::Verb::RouteZone ? QStringLiteral("zone") : QStringLiteral("display"), &error);
            if (!target)
                return fail(error + QStringLiteral("; usage: ") + usage);
            command.target = *target;
        }
        const auto source = reader.reference(QStringLiteral("source"), &error);
        if (!source)
            return fail(error + QStringLiteral("; usage: ") + usage);
        command.source = *source;
        return finish(command, usage);
    }
    if (reader.keyword("RECALL")) {
        const QString usage = QStringLiteral("RECALL SCENE <scene>");
        if (!reader.keyword("SCENE"))
            return fail(QStringLiteral("usage: %1").arg(usage));
        QString error;
        const auto scene = reader.reference(QStringLiteral("scene"), &error);
        if (!scene)
            return fail(error + QStringLiteral("; usage: ") + usage);
        command.verb = Command::Verb::RecallScene;
        command.target = *scene;
        return finish(command, usage);
    }
    const QString verb = reader.word();
    // The unknown word is cut to 40 characters and quoted, so the error line stays short and a
    // single line.
    return fail(QStringLiteral("unknown command %1; the commands are %2").arg(quoted(verb.left(40)), known()));
}

QString quoted(const QString &name)
{
    return wording::quoted(name);
}

} // namespace control
