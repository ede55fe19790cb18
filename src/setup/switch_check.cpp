// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "switch_check.h"

#include "common/wording.h"
#include "monitor/snmp/snmp_session.h"
#include "monitor/snmp_model.h"
#include "monitor/switch_objects.h"
#include "site/site_rules.h"
#include "store/installation.h"
#include "store/settings_store.h"

#include <QCoro/QCoroSignal>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

// The text with every control character shown as an escape (\x1b, \r, \n,
// \t, \u202e…) and the backslash doubled: a switch's texts cannot move the
// cursor, colour the terminal or forge a line of the check.
QString printable(const QString &text)
{
    // The result is never shorter than the input, because each character is kept or turned into a
    // longer escape. For example, a tab, an ESC and an "A" become \t\x1bA: seven characters from
    // three.
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        // This works per UTF-16 unit. A surrogate half falls through to the last branch and is
        // kept, so a pair is appended whole.
        const char16_t u = c.unicode();
        // Backslashes are doubled first, so a switch text that already contains the four
        // characters \x1b cannot be mistaken for an escaped ESC: it prints as \\x1b.
        if (u == u'\\')
            shown += QStringLiteral("\\\\");
        else if (u == u'\n')
            shown += QStringLiteral("\\n");
        else if (u == u'\r')
            shown += QStringLiteral("\\r");
        else if (u == u'\t')
            shown += QStringLiteral("\\t");
        else if (u < 0x20 || (u >= 0x7f && u < 0xa0))
            shown += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QChar(u'0'));
        else if (c.category() == QChar::Other_Format || c.category() == QChar::Separator_Line
                 || c.category() == QChar::Separator_Paragraph)
            shown += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QChar(u'0'));
        else
            shown += c;
    }
    return shown;
}

namespace {

using SteadyClock = std::chrono::steady_clock;

// Warn: the program works with this switch, but not as well as it could.
enum class Verdict { Ok, Fail, Info, Warn, Skip };

// These labels are used both in the text lines and in the JSON "verdict" field. The text form pads
// them to four columns.
const char *verdictName(Verdict v)
{
    switch (v) {
    case Verdict::Ok:
        return "ok";
    case Verdict::Fail:
        return "FAIL";
    case Verdict::Info:
        return "info";
    case Verdict::Warn:
        return "warn";
    case Verdict::Skip:
        return "skip";
    }
    // This is not reached for any of the five enumerators. It only gives the function a value on
    // every path.
    return "";
}

// The lines of the check, in order, and the facts behind them for --json.
struct Report
{
    // A line is one printed verdict: a short check name such as "snmp" or "ports", its verdict and
    // a free text that may hold texts from the switch.
    struct Line
    {
        QString check;
        Verdict verdict;
        QString text;
    };
    // Lines are printed in the order add was called, so the order of the checks is the order of
    // the output.
    QList<Line> lines;
    // Each check fills this under fixed keys. print copies it and adds "controllable" and
    // "checks", so those two keys are never set here.
    json facts = json::object();

    void add(const QString &check, Verdict verdict, const QString &text) { lines.append({check, verdict, text}); }
    // Only Fail lines count. Warn, Info and Skip leave the result controllable, and this decides
    // both the JSON "controllable" field and the exit code.
    bool failed() const
    {
        return std::any_of(lines.begin(), lines.end(), [](const Line &l) { return l.verdict == Verdict::Fail; });
    }
    void print(bool asJson) const
    {
        // The whole output is built first and written with one fwrite.
        QByteArray out;
        if (asJson) {
            json doc = facts;
            // This is the inverse of failed(), so it agrees with the result line of the text form.
            doc["controllable"] = !failed();
            json checks = json::array();
            for (const Line &l : lines)
                checks.push_back({{"check", l.check.toStdString()},
                                  {"verdict", verdictName(l.verdict)},
                                  {"text", l.text.toStdString()}});
            doc["checks"] = checks;
            // ASCII only: JSON escapes the control characters below 0x20,
            // this the C1 ones (a CSI among them) and the rest too.
            out = QByteArray::fromStdString(doc.dump(2, ' ', true)) + '\n';
        } else {
            // In the text form, each line is "verdict check: text". The verdict is left-justified
            // in four columns, so "ok" becomes "ok  ".
            for (const Line &l : lines)
                out += QStringLiteral("%1 %2: %3\n")
                           .arg(QString::fromLatin1(verdictName(l.verdict)), -4)
                           .arg(l.check, printable(l.text))
                           .toUtf8();
            out += failed() ? "FAIL result: the program cannot control this switch\n"
                            : "ok   result: the program can control this switch\n";
        }
        // The output is written as raw UTF-8 bytes and flushed, so it is complete on stdout before
        // the caller returns the exit code.
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
        std::fflush(stdout);
    }
};

json portList(const QList<int> &ports)
{
    json list = json::array();
    for (int p : ports)
        list.push_back(p);
    return list;
}

// Port numbers are joined with commas, so {3, 7} gives "3, 7". An empty list gives "none" rather
// than an empty string.
QString portText(const QList<int> &ports)
{
    QStringList texts;
    for (int p : ports)
        texts.append(QString::number(p));
    return ports.isEmpty() ? QStringLiteral("none") : texts.join(QStringLiteral(", "));
}

// Shortest decimal seconds: 2500 ms gives "2.5" and 3000 ms gives "3".
QString seconds(std::chrono::milliseconds ms)
{
    return QString::number(double(ms.count()) / 1000.0);
}

// When the check must be done: SNMP by `snmp`, everything by `end`.
struct Deadlines
{
    // SNMP's share ends at start plus half of total. The Telnet check then has the rest, up to
    // end.
    SteadyClock::time_point snmp;
    SteadyClock::time_point end;
    // The full span is kept only for the texts that tell the user how long the check gave.
    std::chrono::milliseconds total;

    // A wait of `wait`, cut short where the check's time ends first.
    QDeadlineTimer within(std::chrono::milliseconds wait) const
    {
        // The remaining time is rounded up, so 0.4 ms left counts as 1 ms, not as already over. It
        // is then clamped to [0, wait]: 1.2 s left with a 3 s wait gives 1200 ms, and a passed end
        // gives 0, an expired timer.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - SteadyClock::now());
        return QDeadlineTimer(std::clamp(left, std::chrono::milliseconds(0), wait));
    }
    bool snmpOver() const { return SteadyClock::now() >= snmp; }
    bool over() const { return SteadyClock::now() >= end; }
    // With a total of 20000 ms this reads "in the 10 s the check gives SNMP".
    QString snmpText() const { return QStringLiteral("in the %1 s the check gives SNMP").arg(seconds(total / 2)); }
    QString endText() const { return QStringLiteral("before the check's %1 s were up").arg(seconds(total)); }
};

// A poll the check's time cut short: says so instead of blaming an object.
bool pollCutShort(const SnmpModel &poll, const QString &model, const Deadlines &deadlines, Report &report)
{
    // A full poll makes two reads per port, one VLAN and one link state, so a 24-port model needs
    // 48.
    const int reads = 2 * SnmpModel::portCountForModel(model);
    const auto done = poll.portVlans().size() + poll.portPresent().size();
    // A poll that is complete, or that stopped before SNMP's time was up, is left to the caller.
    // Its stop then has another cause, which the caller names.
    if (done >= reads || !deadlines.snmpOver())
        return false;
    report.add(QStringLiteral("ports"), Verdict::Fail,
               QStringLiteral("the poll did not end %1: %2 of its %3 reads were done; the switch answers too slowly")
                   .arg(deadlines.snmpText())
                   .arg(done)
                   .arg(reads));
    // The save line is Skip so the report still names every stage. The single Fail above already
    // makes the result uncontrollable.
    report.add(QStringLiteral("save"), Verdict::Skip, QStringLiteral("no complete poll"));
    // True tells checkPoll to stop: the counts and ports of a cut-short poll are not judged.
    return true;
}

// ---- SNMP -------------------------------------------------------------------

// How long a poll of this switch takes, with the objects per GET it takes:
// a poll longer than the period makes every display's status lag.
void reportPollTime(const SnmpModel &poll, qint64 ms, Report &report)
{
    // The default poll interval in milliseconds, compared with the measured poll time below.
    const qint64 period = std::chrono::milliseconds(SnmpModel::defaultPollInterval).count();
    // These facts are set on every path, including the warning ones.
    report.facts["pollMs"] = ms;
    report.facts["pollRequests"] = poll.lastPollRequests();
    report.facts["objectsPerGet"] = poll.objectsPerGet();
    const QString text
        = QStringLiteral("%1 ms, %2 of up to %3")
              .arg(QString::number(ms),
                   wording::count(poll.lastPollRequests(), QStringLiteral("GET"), QStringLiteral("GETs")),
                   wording::count(poll.objectsPerGet(), QStringLiteral("object"), QStringLiteral("objects")));
    // When a GET went unanswered, that wait dominates the time, so the period comparison is
    // skipped and the line is a warning either way.
    if (const int unanswered = poll.objectsAnswered().unanswered; unanswered > 0) {
        // Its time is mostly the wait for that answer: more objects per GET
        // would be no help.
        report.add(QStringLiteral("poll"), Verdict::Warn,
                   text
                       + QStringLiteral(", after waiting in vain for an answer to a GET of %1")
                             .arg(wording::count(unanswered, QStringLiteral("object"), QStringLiteral("objects"))));
        return;
    }
    if (ms <= period) {
        report.add(QStringLiteral("poll"), Verdict::Ok,
                   text + QStringLiteral(", within the %1 s period").arg(period / 1000));
        return;
    }
    // The worst lag is one poll plus one period. For a 5 s period and a 7000 ms poll, the text
    // says "up to 12 s".
    report.add(QStringLiteral("poll"), Verdict::Warn,
               text
                   + QStringLiteral(": longer than the %1 s period, so the displays' status lags the switch by up "
                                    "to %2 s%3")
                         .arg(QString::number(period / 1000), seconds(std::chrono::milliseconds(ms + period)),
                              poll.objectsPerGet() < Installation::kMaxSnmpObjectsPerGet
                                  ? QStringLiteral(" (more objects per GET may help: lumeno-avmesh-setup set "
                                                   "snmp-objects-per-get)")
                                  : QString()));
}

// A switch that gives no answer at all to a GET of too many objects: the
// poll found how many it answers, and the setting spares the program the
// wait for that finding at every start.
void reportObjectsAnswered(const SnmpModel &poll, Report &report)
{
    const SnmpModel::ObjectsAnswered limit = poll.objectsAnswered();
    // The key is set to null rather than left out, so "objectsAnswered" is always present in the
    // JSON.
    if (limit.unanswered == 0) {
        report.facts["objectsAnswered"] = nullptr;
        return;
    }
    // The pair gives the size of GET that went unanswered and the size that the switch answered.
    report.facts["objectsAnswered"] = {{"unanswered", limit.unanswered}, {"answered", limit.answered}};
    report.add(QStringLiteral("objects per GET"), Verdict::Warn,
               QStringLiteral("the switch gives no answer at all to a GET of %1 but answers GETs of %2: set "
                              "snmp-objects-per-get %2 (lumeno-avmesh-setup set snmp-objects-per-get %2), or the "
                              "program waits in vain for that answer each time it starts")
                   .arg(wording::count(limit.unanswered, QStringLiteral("object"), QStringLiteral("objects")))
                   .arg(limit.answered));
}

// The ports Save's count check finds out of their base-layout place. A
// switch with every port in VLAN 1 is not set up at all rather than out of
// place, as the check says.
QList<int> portsOutOfPlace(const site::PollResult &reading)
{
    // An empty VLAN list also counts as flat, since all_of holds for no elements, and so gives no
    // ports.
    const bool flat
        = std::all_of(reading.vlans.cbegin(), reading.vlans.cend(), [](const QString &v) { return v == u"1"_s; });
    // Only a switch that is not flat is measured against the base layout. A flat one yields an
    // empty list, not every port.
    return flat ? QList<int>() : site::checkBaseLayout(reading).outOfPlace;
}

// An absent port becomes JSON null, for a display that has no port before or after the move.
json optionalPort(const std::optional<int> &port)
{
    return port ? json(*port) : json();
}

// What storing `next` would do to the profile's displays, when its counts or
// model differ from the stored ones.
void reportMoves(const SwitchCheckOptions &options, const site::StoredCounts &next, Report &report)
{
    const site::StoredCounts &stored = options.stored;
    // Neither count is stored, so there is nothing to move. If only one count is stored, the
    // comparison below still runs.
    if (!stored.txCount && !stored.rxCount)
        return; // nothing stored yet: nothing to move
    // Same counts and same model means Save would store what is already stored, so no "moves" line
    // is added.
    if (stored.txCount == next.txCount && stored.rxCount == next.rxCount && stored.model == next.model)
        return;
    const QList<site::DisplayMove> moves = site::displayMoves(stored, next, options.displays);
    json facts = json::array();
    QStringList described;
    for (const site::DisplayMove &move : moves) {
        facts.push_back({{"rxID", move.rxID},
                         {"name", move.name.toStdString()},
                         {"from", optionalPort(move.from)},
                         {"to", optionalPort(move.to)}});
        described.append(move.described());
    }
    // This replaces the empty array that checkPoll set, even when the list of moves is empty.
    report.facts["moves"] = facts;
    const QString storedText
        = QStringLiteral("%1 and %2")
              .arg(wording::count(stored.txCount.value_or(0), QStringLiteral("transmitter"),
                                  QStringLiteral("transmitters")),
                   wording::count(stored.rxCount.value_or(0), QStringLiteral("receiver"), QStringLiteral("receivers")));
    // The counts change but no stored display moves, so this is only Info. Any move makes it a
    // Warn that lists each one.
    if (moves.isEmpty()) {
        report.add(QStringLiteral("moves"), Verdict::Info,
                   QStringLiteral("the profile stores %1 (%2); Save would change that and move no stored display")
                       .arg(storedText, stored.model.value_or(QStringLiteral("no model"))));
        return;
    }
    report.add(QStringLiteral("moves"), Verdict::Warn,
               QStringLiteral("the profile stores %1 (%2); Save would move %3: %4")
                   .arg(storedText, stored.model.value_or(QStringLiteral("no model")),
                        wording::count(moves.size(), QStringLiteral("display"), QStringLiteral("displays")),
                        described.join(QStringLiteral("; "))));
}

// Runs one poll, as the program's poller would, on a settings store of its
// own that is thrown away afterwards.
QCoro::Task<> checkPoll(const Installation &installation, const SwitchCheckOptions &options, const QString &address,
                        const QString &model, const Deadlines &deadlines, Report &report)
{
    // The scratch directory, and with it the settings file, is removed when this coroutine ends.
    QTemporaryDir scratch;
    SettingsStore store(scratch.filePath(QStringLiteral("settings.json")));
    // Both writes are awaited before either result is checked, so the second is tried even when
    // the first fails.
    const bool stored = co_await store.writeText(QStringLiteral("ip_mdf"), address);
    const bool storedModel = co_await store.writeText(QStringLiteral("model"), model);
    // Without the scratch file, no ports, poll or save line is added, only this Fail.
    if (!stored || !storedModel) {
        report.add(QStringLiteral("poll"), Verdict::Fail, QStringLiteral("cannot prepare a scratch settings file"));
        co_return;
    }
    // This installation is built from an empty path and given only the three SNMP settings copied
    // from the real one.
    Installation ports(QString{});
    ports.setSnmpPort(installation.snmpPort());
    ports.setSnmpCommunity(installation.snmpCommunity());
    ports.setSnmpObjectsPerGet(installation.snmpObjectsPerGet());
    SnmpModel poll(&store, &ports);
    // The poll shares SNMP's half of the check's time, which pollCutShort later compares against.
    poll.setSessionDeadline(deadlines.snmp);
    QElapsedTimer pollTime;
    pollTime.start();
    co_await poll.pollVlanMembership();
    // This measures the whole poll, all GETs and waits included, and feeds the "poll" line.
    const qint64 pollMs = pollTime.elapsed();
    if (pollCutShort(poll, model, deadlines, report)) {
        // The objects-answered finding is still reported, since it was made before the time ran
        // out.
        reportObjectsAnswered(poll, report);
        co_return;
    }

    // The poll is complete unless the model reports NoSwitch. That case is judged below, after the
    // port lists are built.
    const bool complete = poll.status() != SnmpModel::Status::NoSwitch;
    const int count = SnmpModel::portCountForModel(model);
    // Named from the VLAN reads that answered: a link-state read that failed
    // after them says nothing about the VLAN object.
    const QString vlanObject = poll.lastVlanObjectName();
    // This is true only when every port's VLAN was read. It tells a missing VLAN object apart from
    // a poll that stopped early.
    const bool vlansRead = poll.portVlans().size() == count;
    report.facts["vlanObject"] = vlanObject.isEmpty() ? json() : json(vlanObject.toStdString());
    // With no object name and not all VLANs read, no line is added here, because the "ports" line
    // below explains the stop.
    if (!vlanObject.isEmpty())
        report.add(QStringLiteral("vlan object"), Verdict::Ok, vlanObject + QStringLiteral(" gives the port VLANs"));
    else if (vlansRead)
        report.add(QStringLiteral("vlan object"), Verdict::Fail,
                   QStringLiteral("neither lldpXdot1LocPortVlanId nor dot1qPvid answers for any port"));

    const QList<bool> present = poll.portPresent();
    // Fewer presence results than ports means the poll stopped part way. For a 24-port model with
    // all VLANs and 10 link states read, the text names port 11 and "34 of its 48 reads".
    if (present.size() < count) {
        const QString stage = vlansRead
            ? QStringLiteral("every VLAN was read, then the link state (ifOperStatus) of port %1 failed")
                  .arg(present.size() + 1)
            : QStringLiteral("the VLAN of port %1 could not be read").arg(poll.portVlans().size() + 1);
        report.add(QStringLiteral("ports"), Verdict::Fail,
                   QStringLiteral("the poll stopped after %1 of its %2 reads: %3: %4")
                       .arg(poll.portVlans().size() + present.size())
                       .arg(2 * count)
                       .arg(stage, poll.errorString()));
        reportObjectsAnswered(poll, report);
        report.add(QStringLiteral("save"), Verdict::Skip, QStringLiteral("no complete poll"));
        co_return;
    }
    QList<int> presentPorts;
    QList<int> absentPorts;
    int up = 0;
    // Ports are numbered from 1, while the lists are indexed from 0, hence port - 1.
    for (int port = 1; port <= count; ++port) {
        if (!present.at(port - 1)) {
            absentPorts.append(port);
            continue;
        }
        presentPorts.append(port);
        // Link state 1 is IF-MIB's up. Absent ports count as neither up nor down.
        up += poll.portLinkStates().at(port - 1) == 1;
    }
    report.facts["portsPresent"] = portList(presentPorts);
    report.facts["portsAbsent"] = portList(absentPorts);
    // Every read answered, but no port is present. This is reported with the port lists already
    // filled in the facts.
    if (!complete) {
        report.add(QStringLiteral("ports"), Verdict::Fail,
                   QStringLiteral("none of the %1 ports is present (every link state (IF-MIB ifOperStatus) is "
                                  "missing or notPresent: is IF-MIB in the community's view?)")
                       .arg(count));
        report.add(QStringLiteral("save"), Verdict::Skip, QStringLiteral("no complete poll"));
        co_return;
    }
    report.add(QStringLiteral("ports"), Verdict::Ok,
               QStringLiteral("%1 present, absent: %2").arg(presentPorts.size()).arg(portText(absentPorts)));
    // The poll time is judged only for a complete poll. A stopped one has already returned.
    reportPollTime(poll, pollMs, report);
    reportObjectsAnswered(poll, report);
    // The down count covers present ports only: 20 present with 18 up gives 2 down, whatever the
    // absent count.
    const int down = int(presentPorts.size()) - up;
    report.facts["linksUp"] = up;
    report.facts["linksDown"] = down;
    report.add(QStringLiteral("links"), Verdict::Info, QStringLiteral("%1 up, %2 down").arg(up).arg(down));

    report.facts["counts"]
        = {{"transmitters", poll.txCount()}, {"receivers", poll.rxCount()}, {"network", poll.networkCount()}};
    report.add(QStringLiteral("counts"), Verdict::Info,
               QStringLiteral("transmitters %1, receivers %2, network %3")
                   .arg(poll.txCount())
                   .arg(poll.rxCount())
                   .arg(poll.networkCount()));
    // The synchronisation screen's own rule for its Save button.
    const site::PollResult reading{model, poll.portVlans(), poll.rxCount(), poll.txCount(), poll.portPresent()};
    // An empty problem means Save would accept these counts, which sets "saveAccepted".
    const QString problem = site::countsProblem(model, reading);
    report.facts["saveAccepted"] = problem.isEmpty();
    const QList<int> outOfPlace = portsOutOfPlace(reading);
    report.facts["outOfPlace"] = portList(outOfPlace);
    // The "moves" key defaults to an empty array, which reportMoves may replace, so the key exists
    // on the refusal path too.
    report.facts["moves"] = json::array();
    if (!problem.isEmpty()) {
        // The layout's refusal names a few ports; the line names every one.
        const bool layoutRefused = !outOfPlace.isEmpty() && problem == site::checkBaseLayout(reading).problem();
        const QString all = layoutRefused && outOfPlace.size() > 6
            ? QStringLiteral(" Out of place: ports %1.").arg(portText(outOfPlace))
            : QString();
        report.add(QStringLiteral("save"), Verdict::Fail, QStringLiteral("Save would refuse: ") + problem + all);
        co_return;
    }
    report.add(QStringLiteral("save"), Verdict::Ok,
               QStringLiteral("Save would store %1 and %2")
                   .arg(wording::count(poll.txCount(), QStringLiteral("transmitter"), QStringLiteral("transmitters")),
                        wording::count(poll.rxCount(), QStringLiteral("receiver"), QStringLiteral("receivers"))));
    // The counts and model this poll would store, compared with the profile's stored ones.
    reportMoves(options, site::StoredCounts{poll.txCount(), poll.rxCount(), model}, report);
}

QCoro::Task<bool> checkSnmp(const Installation &installation, const SwitchCheckOptions &options,
                            const QHostAddress &host, const Deadlines &deadlines, Report &report)
{
    const std::chrono::milliseconds timeout = options.timeout;
    const QString where = QStringLiteral("%1:%2").arg(host.toString()).arg(installation.snmpPort());
    QString error;
    // The community is sent as its UTF-8 bytes. On failure, error carries the reason for the Fail
    // line.
    auto session = snmp::Session::open(host, installation.snmpPort(), installation.snmpCommunity().toUtf8(), &error);
    if (!session) {
        report.add(QStringLiteral("snmp"), Verdict::Fail, QStringLiteral("cannot open a UDP socket: ") + error);
        co_return false;
    }
    // Each request waits at most the timeout, and the whole session ends at SNMP's deadline,
    // whichever comes first.
    session->setTimeout(timeout);
    session->setDeadline(deadlines.snmp);
    QElapsedTimer roundTrip;
    roundTrip.start();
    const switch_objects::ModelReading model = co_await switch_objects::readModel(session.get());
    // One GET, or two when the model comes from sysDescr.0.
    const double roundTripMs = double(roundTrip.nsecsElapsed()) / 1e6 / (model.source == u"sysDescr"_s ? 2.0 : 1.0);
    // This session is closed before checkPoll opens its own.
    session.reset();

    report.facts["snmpAnswers"] = model.answered;
    // When SNMP's deadline has passed, the text says so. Otherwise it quotes two timeouts: 1500 ms
    // gives "within 3 s".
    if (!model.answered) {
        report.add(QStringLiteral("snmp"), Verdict::Fail,
                   QStringLiteral("no answer from %1 %2: wrong address, community or ACL")
                       .arg(where,
                            deadlines.snmpOver() ? deadlines.snmpText()
                                                 : QStringLiteral("within %1 s").arg(seconds(2 * timeout))));
        co_return false;
    }
    report.add(QStringLiteral("snmp"), Verdict::Ok, QStringLiteral("%1 answers to the installed community").arg(where));
    // Rounded to one decimal for the JSON, so 12.345 gives 12.3.
    report.facts["snmpRoundTripMs"] = std::round(roundTripMs * 10.0) / 10.0;
    report.add(QStringLiteral("round trip"), Verdict::Info,
               QStringLiteral("%1 ms per SNMP answer").arg(roundTripMs, 0, 'f', 1));
    // The switch answered but gave no model text. Without a model, the port count and the poll
    // cannot be chosen.
    if (!model.ok) {
        report.add(QStringLiteral("model"), Verdict::Fail, QStringLiteral("no model text: ") + model.error);
        co_return false;
    }
    report.facts["model"] = model.model.toStdString();
    report.facts["modelSource"] = model.source.toStdString();
    report.add(QStringLiteral("model"), Verdict::Ok, QStringLiteral("\"%1\" (from %2)").arg(model.model, model.source));

    const int count = SnmpModel::portCountForModel(model.model);
    report.facts["supported"] = count > 1;
    report.facts["portCount"] = count;
    // A port count of 0 or 1 means the model text is not one the poller knows.
    if (count <= 1) {
        report.add(QStringLiteral("supported"), Verdict::Fail,
                   QStringLiteral("no: not a CBS250, CBS350 or C1200 model of 8, 16, 24 or 48 ports"));
        co_return false;
    }
    report.add(QStringLiteral("supported"), Verdict::Ok, QStringLiteral("yes, %1 ports are polled").arg(count));
    // True only means the switch is supported. The poll's own failures are in the report, not in
    // the result.
    co_await checkPoll(installation, options, host.toString(), model.model, deadlines, report);
    co_return true;
}

// ---- Telnet -----------------------------------------------------------------

// The text without Telnet commands (IAC sequences), which real switches send
// to negotiate echo and which are never part of a prompt.
QByteArray withoutTelnetCommands(const QByteArray &bytes)
{
    // Byte 255 is Telnet's IAC, which starts every command.
    constexpr char kIac = char(255);
    QByteArray text;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != kIac) {
            text += bytes[i];
        } else if (i + 1 < bytes.size() && quint8(bytes[i + 1]) >= 251) {
            i += 2; // WILL, WONT, DO, DONT and their option
        } else {
            // Any other command is two bytes. The extra step, with the loop's, drops IAC and the
            // byte after it, or only a trailing lone IAC.
            i += 1;
        }
    }
    return text;
}

// The Telnet connection and what has been read from it in all.
struct TelnetPeer
{
    QTcpSocket socket;
    // This counts raw bytes, Telnet commands included, so the limit bounds what the peer sent, not
    // the text kept.
    qint64 bytesRead = 0;
    bool overflowed = false; // kMaxTelnetBytes read: no more is read
};

// Reads until `done` holds for the text read so far, the peer closes, the
// deadline passes or the peer has sent kMaxTelnetBytes. True when `done` held.
QCoro::Task<bool> readUntil(TelnetPeer &peer, QByteArray &received, std::function<bool(const QByteArray &)> done,
                            QDeadlineTimer deadline)
{
    QTcpSocket &socket = peer.socket;
    for (;;) {
        // A read never exceeds the remaining budget: with 100 bytes left, at most 100 are read, so
        // bytesRead stops exactly at the limit.
        const QByteArray bytes = socket.read(kMaxTelnetBytes - peer.bytesRead);
        peer.bytesRead += bytes.size();
        received += withoutTelnetCommands(bytes);
        // `done` is tested before the limit and the socket state, so text that came in with the
        // peer's close still counts.
        if (done(received))
            co_return true;
        if (peer.bytesRead >= kMaxTelnetBytes) {
            peer.overflowed = true;
            co_return false;
        }
        // A closed socket or an expired deadline ends the wait only after the buffered bytes have
        // been read above.
        if (socket.state() != QAbstractSocket::ConnectedState || deadline.hasExpired())
            co_return false;
        // Short slices, so a close (which brings no readyRead) is seen soon.
        const auto slice = std::min(std::chrono::milliseconds(deadline.remainingTime()), 100ms);
        // Whether readyRead came or the slice ran out, the loop reads again and retests.
        co_await qCoro(&socket, &QIODevice::readyRead, slice);
    }
}

// A command prompt: the last line ends in "#" (privileged) or ">".
bool endsInPrompt(const QByteArray &text)
{
    // Trailing whitespace is trimmed, so "switch#\r\n" counts. Only the very end of the text is
    // tested, not each line.
    const QByteArray trimmed = text.trimmed();
    return trimmed.endsWith('#') || trimmed.endsWith('>');
}

QCoro::Task<> checkTelnet(const Installation &installation, const QHostAddress &address,
                          std::chrono::milliseconds timeout, const Deadlines &deadlines, Report &report)
{
    const QString where = QStringLiteral("%1:%2").arg(address.toString()).arg(installation.telnetPort());
    // These are the defaults for every early exit. The steps set each field once they get that
    // far.
    json telnet = {{"connected", false}, {"promptSeen", false}, {"login", nullptr}};
    TelnetPeer peer;
    QTcpSocket &socket = peer.socket;
    // finish is called on each exit path, so "telnet" and its byte count are in the facts whatever
    // step failed.
    auto finish = [&] {
        telnet["bytesRead"] = peer.bytesRead;
        report.facts["telnet"] = telnet;
    };
    // How long a step waited: its own time, or the check's when that ran out.
    const auto waited
        = [&] { return deadlines.over() ? deadlines.endText() : QStringLiteral("within %1 s").arg(seconds(timeout)); };
    // %2 stays open here and is filled later with what was awaited, for example "a prompt".
    const QString tooMuch
        = QStringLiteral("the switch sent more than %1 KiB without %2; no more was read").arg(kMaxTelnetBytes / 1024);

    // Qt reads no further ahead than this: the bound holds in memory too.
    socket.setReadBufferSize(kMaxTelnetBytes);
    socket.connectToHost(address, installation.telnetPort());
    const QDeadlineTimer connectDeadline = deadlines.within(timeout);
    // The loop waits only while the socket is connecting. An expired deadline or a wait with no
    // state change ends it.
    while (socket.state() == QAbstractSocket::ConnectingState) {
        if (connectDeadline.hasExpired())
            break;
        const auto changed = co_await qCoro(&socket, &QAbstractSocket::stateChanged,
                                            std::chrono::milliseconds(connectDeadline.remainingTime()));
        if (!changed)
            break;
    }
    if (socket.state() != QAbstractSocket::ConnectedState) {
        // An unconnected socket has an error to quote, such as a refusal. A socket still
        // connecting has only run out of time.
        const QString why = socket.state() == QAbstractSocket::UnconnectedState
            ? socket.errorString()
            : QStringLiteral("no answer %1").arg(waited());
        socket.abort();
        report.add(
            QStringLiteral("telnet"), Verdict::Fail,
            QStringLiteral("cannot connect to %1: %2 (is Telnet on, and is this the installed port?)").arg(where, why));
        finish();
        co_return;
    }
    telnet["connected"] = true;
    report.add(QStringLiteral("telnet"), Verdict::Ok, QStringLiteral("%1 accepts connections").arg(where));

    const auto contains = [](const char *text) { return [text](const QByteArray &b) { return b.contains(text); }; };
    QByteArray received;
    // Each step gets its own timeout, cut short by the check's end.
    const bool prompted = co_await readUntil(peer, received, contains("User Name:"), deadlines.within(timeout));
    if (!prompted) {
        report.add(QStringLiteral("prompt"), Verdict::Fail,
                   QStringLiteral("%1: not the CLI of a CBS250, CBS350 or C1200")
                       .arg(peer.overflowed ? tooMuch.arg(QStringLiteral("a \"User Name:\" prompt"))
                                            : QStringLiteral("no \"User Name:\" prompt %1").arg(waited())));
        socket.abort();
        finish();
        co_return;
    }
    telnet["promptSeen"] = true;
    report.add(QStringLiteral("prompt"), Verdict::Ok, QStringLiteral("\"User Name:\" seen"));

    // Lines are ended with CR alone, as sent to the switch's CLI.
    socket.write(installation.switchUser().toUtf8() + '\r');
    // The buffer is cleared so the next match sees only what came after the user name.
    received.clear();
    const bool asked = co_await readUntil(peer, received, contains("Password:"), deadlines.within(timeout));
    bool accepted = false;
    // No password prompt because the switch closed the connection counts as a refusal. Running out
    // of time or overflowing does not.
    bool refused = !asked && !peer.overflowed && socket.state() != QAbstractSocket::ConnectedState;
    if (asked) {
        socket.write(installation.switchPassword().toUtf8() + '\r');
        received.clear();
        // Either the "User Name:" prompt comes back, for a rejected login, or a command prompt
        // appears. "User Name:" ends in a colon, so endsInPrompt never matches it.
        const bool answered = co_await readUntil(
            peer, received, [](const QByteArray &b) { return b.contains("User Name:") || endsInPrompt(b); },
            deadlines.within(timeout));
        accepted = answered && !received.contains("User Name:");
        // Refused means either the login prompt returned or the switch closed the connection. A
        // timeout or an overflow is reported apart.
        refused = !accepted && !peer.overflowed && (answered || socket.state() != QAbstractSocket::ConnectedState);
    }
    if (accepted) {
        telnet["login"] = "accepted";
        report.add(QStringLiteral("login"), Verdict::Ok,
                   QStringLiteral("the installed switch user and password are accepted"));
        // The CLI session is ended with exit, and the data is flushed before the disconnect below.
        socket.write("exit\r");
        socket.flush();
    } else if (refused) {
        telnet["login"] = "refused";
        report.add(QStringLiteral("login"), Verdict::Fail,
                   QStringLiteral("refused: wrong switch user or password (lumeno-avmesh-setup set switch-user NAME, "
                                  "set switch-password)"));
    } else if (peer.overflowed) {
        telnet["login"] = "no answer";
        report.add(QStringLiteral("login"), Verdict::Fail, tooMuch.arg(QStringLiteral("a prompt")));
        socket.abort();
    } else {
        telnet["login"] = "no answer";
        report.add(QStringLiteral("login"), Verdict::Fail,
                   QStringLiteral("no prompt %1 after the %2")
                       .arg(waited(), asked ? QStringLiteral("password") : QStringLiteral("user name")));
    }
    // The facts are recorded before closing, so the close's wait cannot change them.
    finish();
    socket.disconnectFromHost();
    // The close is waited on for at most a timeout within the check's end. The socket is then
    // aborted either way.
    if (socket.state() != QAbstractSocket::UnconnectedState) {
        const auto closed = co_await qCoro(&socket, &QAbstractSocket::disconnected,
                                           std::chrono::milliseconds(deadlines.within(timeout).remainingTime()));
        Q_UNUSED(closed);
        socket.abort();
    }
}

} // namespace

QCoro::Task<int> checkSwitch(const Installation &installation, SwitchCheckOptions options)
{
    const SteadyClock::time_point start = SteadyClock::now();
    // Without a given deadline, the total is six timeouts or kCheckDeadline, whichever is longer.
    // A 3 s timeout gives 18 s if that exceeds kCheckDeadline.
    const std::chrono::milliseconds total = options.deadline.value_or(std::max(kCheckDeadline, 6 * options.timeout));
    // SNMP must finish by the half-way point, and Telnet by the full total.
    const Deadlines deadlines{start + total / 2, start + total, total};
    Report report;
    report.facts["address"] = options.address.toStdString();
    // The program's own reading of a switch address (decimal parts), so the
    // check reaches the switch the program would reach.
    const std::optional<QHostAddress> parsed = site::parseSwitchAddress(options.address);
    // With no usable address, nothing is contacted. The report holds only the address and this
    // line, and the exit code is 1.
    if (!parsed) {
        report.add(QStringLiteral("address"), Verdict::Fail,
                   options.address.isEmpty() ? QStringLiteral("no switch address: none given and none stored (ip_mdf)")
                                             : QStringLiteral("\"%1\" is not an IPv4 address").arg(options.address));
        report.print(options.json);
        co_return 1;
    }
    const QHostAddress host = *parsed;
    report.facts["deadlineMs"] = qint64(total.count());
    const bool snmpOk = co_await checkSnmp(installation, options, host, deadlines, report);
    Q_UNUSED(snmpOk); // Telnet is checked either way: both must work
    // Telnet is checked after SNMP even when SNMP failed, so one run reports on both.
    co_await checkTelnet(installation, host, options.timeout, deadlines, report);
    report.print(options.json);
    // The exit code is 1 when any line failed and 0 otherwise, matching "controllable" in the
    // JSON.
    co_return report.failed() ? 1 : 0;
}
