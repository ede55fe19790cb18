// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// poll-bench: times the program's own port poll against a running SNMP agent
// and the same GETs done with Net-SNMP's library, the two taking turns poll
// by poll, and shows whether many polls leave open files and resident memory
// where they were.
//
//   poll-bench --agent 127.0.0.1:16100 --community public --model CBS350-48P-4G --polls 1000 [--rounds 5]
//   poll-bench ... --only ours        (one side alone, for a profiler)
//   poll-bench ... --delays 0,5,20,50 (through a relay that holds every answer
//                                      that long; four sides take turns)
//
// The last line is the program's figures: ms_per_poll=<n> cpu_ms_per_poll=<n>

#include "delay_relay.h"
#include "monitor/snmp_model.h"
#include "netsnmp_poll.h"
#include "store/installation.h"
#include "store/settings_store.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// CPU time of the whole process, all of its threads together, in ms; a poll's cost is the
// difference of two readings.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Steady clock, so a change of the system time cannot stretch or shrink a poll; only differences
// of two readings mean anything.
double wallMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Linux only: counts the entries of /proc/self/fd, one per open descriptor; readings before and
// after many polls show whether polls leave descriptors open.
qsizetype openFds()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size();
}

// Returns the VmRSS value as the kernel writes it, unit included (for example "10240 kB"), or "?"
// when the file cannot be read or has no such line.
QString residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return QString::fromLatin1(line.mid(6).simplified());
    }
    return QStringLiteral("?");
}

void printResources(const char *when)
{
    // The label is padded to 22 columns so that successive reports line up.
    std::printf("%-22s fds=%lld rss=%s\n", when, qlonglong(openFds()), qPrintable(residentKb()));
}

// Runs one poll to its end on a local event loop.
void runPoll(SnmpModel &model)
{
    // done covers a poll that completes before the loop starts: quit() on a loop that is not yet
    // running has no effect, so exec() would then never return.
    bool done = false;
    QEventLoop loop;
    auto wrapper = [&]() -> QCoro::Task<> {
        co_await model.pollVlanMembership();
        done = true;
        loop.quit();
    };
    // running keeps the coroutine's task alive until this function returns.
    auto running = wrapper();
    if (!done)
        loop.exec();
}

// Same pattern as runPoll, for an awaited settings write; returns what the store reported.
bool writeSetting(SettingsStore &store, const QString &key, const QString &value)
{
    bool stored = false;
    bool done = false;
    QEventLoop loop;
    auto wrapper = [&]() -> QCoro::Task<> {
        stored = co_await store.writeText(key, value);
        done = true;
        loop.quit();
    };
    auto running = wrapper();
    if (!done)
        loop.exec();
    return stored;
}

// Totals for one side over a run of polls: ok counts polls that read right, wallMs and cpuMs are
// sums, and walls keeps every poll's wall time for the median and p99.
struct Figures
{
    int ok = 0;
    double wallMs = 0;
    double cpuMs = 0;
    std::vector<double> walls;
};

void printFigures(const char *who, const Figures &f, int polls)
{
    // A sorted copy, so f keeps its polls in run order; the averages divide by polls as passed,
    // not by walls.size().
    std::vector<double> sorted = f.walls;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted.empty() ? 0 : sorted[sorted.size() / 2];
    // Index size*99/100, capped at size-1: 1000 polls take index 990, 50 polls index 49, and 1
    // poll index 0.
    const double p99 = sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
    std::printf("%-11s polls_ok=%d/%d ms_per_poll=%.3f median_ms=%.3f p99_ms=%.3f cpu_ms_per_poll=%.3f\n", who, f.ok,
                polls, f.wallMs / polls, median, p99, f.cpuMs / polls);
}

// Adds the counts and sums of all rounds and concatenates their times, so printFigures on the
// result treats every round as one run.
Figures merged(const std::vector<Figures> &rounds)
{
    Figures all;
    for (const Figures &f : rounds) {
        all.ok += f.ok;
        all.wallMs += f.wallMs;
        all.cpuMs += f.cpuMs;
        all.walls.insert(all.walls.end(), f.walls.begin(), f.walls.end());
    }
    return all;
}

// member picks wallMs or cpuMs; an even count averages the two middle values, so {3, 5, 8, 10}
// gives 6.5, and no rounds gives 0.
double medianOf(const std::vector<Figures> &rounds, double Figures::*member)
{
    std::vector<double> values;
    for (const Figures &f : rounds)
        values.push_back(f.*member);
    std::sort(values.begin(), values.end());
    if (values.empty())
        return 0;
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    // The first three fields of /proc/loadavg are the 1, 5 and 15 minute averages; anything
    // shorter gives "?".
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.size() >= 3 ? QString::fromLatin1(fields[0] + ' ' + fields[1] + ' ' + fields[2])
                              : QStringLiteral("?");
}

// Both is also what main maps any unrecognised --only text to, before rejecting it.
enum class Side { Both, Ours, NetSnmp };

// The four polls side by side through a relay that holds each answer for
// each of `delays`: the program's as installed (several objects per GET) and
// with one object per GET, Net-SNMP with one and with 13 objects per GET.
// They take turns poll by poll, the first of each turn rotating.
int runDelays(const QString &host, quint16 agentPort, const QString &community, const QString &modelText,
              const QList<int> &delays, int polls)
{
    // count judges each program poll and sizes the Net-SNMP GETs, both from the model text.
    const int count = SnmpModel::portCountForModel(modelText);
    QTemporaryDir profile;
    SettingsStore store(profile.filePath(QStringLiteral("settings.json")));
    if (!writeSetting(store, QStringLiteral("ip_mdf"), host)
        || !writeSetting(store, QStringLiteral("model"), modelText)) {
        std::fprintf(stderr, "poll-bench: cannot write the temporary settings\n");
        return 1;
    }
    // Two installations that differ only in objects per GET; both models share one settings store,
    // so they poll the same host with the same model text.
    Installation batched(profile.filePath(QStringLiteral("batched.json")));
    Installation single(profile.filePath(QStringLiteral("single.json")));
    single.setSnmpObjectsPerGet(1);
    SnmpModel batchedModel(&store, &batched);
    SnmpModel singleModel(&store, &single);
    netsnmpInit();
    const std::string hostText = host.toStdString();
    const std::string communityText = community.toStdString();

    struct Poller
    {
        const char *name;
        std::function<bool()> poll;
        Figures figures;
    };
    bool allOk = true;
    std::printf("model %s: %d ports; program: %d objects per GET as installed; %d polls per side and delay\n",
                qPrintable(modelText), count, batched.snmpObjectsPerGet(), polls);
    std::printf("%-8s %-28s %10s %10s %10s %9s\n", "delay", "side", "ms/poll", "median", "cpu ms", "GETs");
    for (const int delay : delays) {
        // A fresh relay for each delay; it is destroyed at the end of the iteration, after every
        // side that uses its port has finished.
        DelayRelay relay(agentPort, std::chrono::milliseconds(delay));
        if (!relay.isRunning()) {
            std::fprintf(stderr, "poll-bench: the relay did not start\n");
            return 1;
        }
        // Both installations are pointed at this delay's relay port before any poll.
        for (Installation *inst : {&batched, &single}) {
            inst->setSnmpPort(relay.port());
            inst->setSnmpCommunity(community);
        }
        // A program poll counts as right when the model text reads back and there is one link
        // state per port.
        const auto ours = [&](SnmpModel &model) {
            return [&model, &modelText, count] {
                runPoll(model);
                return model.switchModel() == modelText && model.portLinkStates().size() == count;
            };
        };
        // relay is captured by reference; these closures live in sides, which ends with the same
        // iteration as the relay.
        const auto theirs = [&](int perGet) {
            return [&, perGet] {
                std::string error;
                const bool ok = netsnmpPoll(hostText, relay.port(), communityText, count, perGet, &error);
                if (!ok)
                    std::fprintf(stderr, "net-snmp poll failed: %s\n", error.c_str());
                return ok;
            };
        };
        std::vector<Poller> sides{{"program, as installed", ours(batchedModel), {}},
                                  {"program, 1 per GET", ours(singleModel), {}},
                                  {"Net-SNMP, 1 per GET", theirs(1), {}},
                                  {"Net-SNMP, 13 per GET", theirs(13), {}}};
        for (int i = 0; i < polls; ++i) {
            for (size_t k = 0; k < sides.size(); ++k) {
                // Rotation: poll 0 starts with side 0, poll 1 with side 1, and so on, so over
                // every four polls each side runs first once.
                Poller &side = sides[(k + size_t(i)) % sides.size()];
                const double wall0 = wallMs();
                const double cpu0 = cpuMs();
                const bool ok = side.poll();
                const double wall = wallMs() - wall0;
                side.figures.wallMs += wall;
                side.figures.cpuMs += cpuMs() - cpu0;
                side.figures.walls.push_back(wall);
                side.figures.ok += ok ? 1 : 0;
                allOk = allOk && ok;
            }
        }
        // GETs per poll, in the order of sides: the program reports its own count, and Net-SNMP
        // reads two tables of count objects, 1 or 13 to a GET; for 52 ports that is 104, and 2 * 4
        // = 8.
        const int gets[]
            = {batchedModel.lastPollRequests(), singleModel.lastPollRequests(), 2 * count, 2 * ((count + 12) / 13)};
        for (size_t k = 0; k < sides.size(); ++k) {
            std::vector<double> sorted = sides[k].figures.walls;
            std::sort(sorted.begin(), sorted.end());
            // sorted is never empty, since main requires polls of at least 1.
            std::printf("%-8s %-28s %10.1f %10.1f %10.2f %9d%s\n", qPrintable(QStringLiteral("%1 ms").arg(delay)),
                        sides[k].name, sides[k].figures.wallMs / polls, sorted[sorted.size() / 2],
                        sides[k].figures.cpuMs / polls, gets[k],
                        sides[k].figures.ok == polls ? "" : " (some polls failed)");
        }
        // The ratio of the total wall times of the program as installed and of Net-SNMP at 13 per
        // GET; above 1 means the program was slower.
        std::printf("delay_ms=%d ours_over_netsnmp13=%.2f\n", delay, sides[0].figures.wallMs / sides[3].figures.wallMs);
        std::fflush(stdout);
    }
    return allOk ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times the port poll against a running SNMP agent."));
    parser.addHelpOption();
    const QCommandLineOption agentOption(QStringLiteral("agent"), QStringLiteral("Agent address."),
                                         QStringLiteral("HOST:PORT"));
    const QCommandLineOption communityOption(QStringLiteral("community"), QStringLiteral("Community."),
                                             QStringLiteral("TEXT"), QStringLiteral("public"));
    const QCommandLineOption modelOption(QStringLiteral("model"), QStringLiteral("Stored model text."),
                                         QStringLiteral("TEXT"), QStringLiteral("CBS350-48P-4G"));
    const QCommandLineOption pollsOption(QStringLiteral("polls"), QStringLiteral("Number of polls."),
                                         QStringLiteral("N"), QStringLiteral("1000"));
    const QCommandLineOption roundsOption(QStringLiteral("rounds"),
                                          QStringLiteral("Rounds of N polls of each side, the sides taking turns."),
                                          QStringLiteral("R"), QStringLiteral("1"));
    const QCommandLineOption onlyOption(QStringLiteral("only"), QStringLiteral("Run one side only (for profiling)."),
                                        QStringLiteral("ours|net-snmp"));
    const QCommandLineOption delaysOption(
        QStringLiteral("delays"),
        QStringLiteral("Answer delays in ms, comma-separated: the four-sided comparison through a delay relay."),
        QStringLiteral("LIST"));
    parser.addOptions({agentOption, communityOption, modelOption, pollsOption, roundsOption, onlyOption, delaysOption});
    parser.process(app);

    const QString agent = parser.value(agentOption);
    const qsizetype colon = agent.lastIndexOf(u':');
    bool portOk = false;
    const uint agentPort = colon > 0 ? QStringView(agent).mid(colon + 1).toUInt(&portOk) : 0;
    const QString host = colon > 0 ? agent.left(colon) : QString();
    bool pollsOk = false;
    const int polls = parser.value(pollsOption).toInt(&pollsOk);
    bool roundsOk = false;
    const int rounds = parser.value(roundsOption).toInt(&roundsOk);
    const QString only = parser.value(onlyOption);
    // Both when --only is absent; onlyOk below then rejects any other non-empty text.
    const Side side = only == u"ours"_s ? Side::Ours : only == u"net-snmp"_s ? Side::NetSnmp : Side::Both;
    const bool onlyOk = only.isEmpty() || side != Side::Both;
    // QHostAddress accepts only a literal address, so a host name fails here; toUInt can go past
    // 65535, hence the upper bound.
    if (!portOk || agentPort == 0 || agentPort > 65535 || QHostAddress(host).isNull() || !pollsOk || polls < 1
        || !roundsOk || rounds < 1 || !onlyOk) {
        std::fprintf(stderr,
                     "usage: poll-bench --agent HOST:PORT --community TEXT --model TEXT --polls N"
                     " [--rounds R] [--only ours|net-snmp]\n");
        return 2;
    }
    const QString community = parser.value(communityOption);
    const QString modelText = parser.value(modelOption);
    const int count = SnmpModel::portCountForModel(modelText);
    // With --delays, neither --rounds nor --only has any effect: runDelays runs its own four-sided
    // comparison.
    if (parser.isSet(delaysOption)) {
        QList<int> delays;
        // Every entry must be a number in range, so a trailing comma ("5,") gives an empty entry
        // and a usage error.
        for (const QString &text : parser.value(delaysOption).split(u',')) {
            bool ok = false;
            const int delay = text.toInt(&ok);
            if (!ok || delay < 0 || delay > 1000) {
                std::fprintf(stderr, "poll-bench: --delays takes whole numbers of ms from 0 to 1000\n");
                return 2;
            }
            delays.append(delay);
        }
        return runDelays(host, quint16(agentPort), community, modelText, delays, polls);
    }

    // A profile of its own, so the bench never touches a real installation.
    QTemporaryDir profile;
    SettingsStore store(profile.filePath(QStringLiteral("settings.json")));
    Installation installation(profile.filePath(QStringLiteral("installation.json")));
    installation.setSnmpPort(quint16(agentPort));
    installation.setSnmpCommunity(community);
    // Like for like: the Net-SNMP side asks one object per GET here (--delays
    // compares several objects per GET).
    installation.setSnmpObjectsPerGet(1);
    if (!writeSetting(store, QStringLiteral("ip_mdf"), host)
        || !writeSetting(store, QStringLiteral("model"), modelText)) {
        std::fprintf(stderr, "poll-bench: cannot write the temporary settings\n");
        return 1;
    }
    SnmpModel model(&store, &installation);

    std::printf("agent %s, model %s: %d ports, %d GETs per poll, %d polls per side and round, %d rounds\n",
                qPrintable(agent), qPrintable(modelText), count, 2 * count, polls, rounds);
    printResources("before:");

    const std::string hostText = host.toStdString();
    const std::string communityText = community.toStdString();
    // Net-SNMP is set up only when its side runs, so --only ours leaves it out of a profile.
    if (side != Side::Ours)
        netsnmpInit();

    // One poll of each side, timed.
    int oursPollsDone = 0;
    auto pollOurs = [&](Figures &f) {
        const double wall0 = wallMs();
        const double cpu0 = cpuMs();
        runPoll(model);
        const double wall = wallMs() - wall0;
        f.wallMs += wall;
        f.cpuMs += cpuMs() - cpu0;
        f.walls.push_back(wall);
        // Only a round's first failure is reported: f.ok + 1 equals the number of polls only when
        // every earlier poll in this Figures succeeded.
        if (model.switchModel() == modelText && model.portLinkStates().size() == count)
            ++f.ok;
        else if (f.ok + 1 == qsizetype(f.walls.size()))
            std::fprintf(stderr, "poll %d failed: %s\n", oursPollsDone + 1, qPrintable(model.switchModel()));
        // oursPollsDone counts across rounds, so the after-1-poll reading is taken once, after the
        // very first program poll.
        if (++oursPollsDone == 1)
            printResources("after 1 poll:");
    };
    auto pollTheirs = [&](Figures &f) {
        const double wall0 = wallMs();
        const double cpu0 = cpuMs();
        std::string error;
        // Always one object per GET here, matching the installation set above.
        const bool ok = netsnmpPoll(hostText, int(agentPort), communityText, count, 1, &error);
        const double wall = wallMs() - wall0;
        f.wallMs += wall;
        f.cpuMs += cpuMs() - cpu0;
        f.walls.push_back(wall);
        if (ok)
            ++f.ok;
        else if (f.ok + 1 == qsizetype(f.walls.size()))
            std::fprintf(stderr, "net-snmp poll failed: %s\n", error.c_str());
    };

    // The sides take turns poll by poll, the first of each pair alternating,
    // so that both meet the same machine: a build starting next to the bench
    // slows both alike instead of whichever side happens to run.
    std::vector<Figures> oursRounds;
    std::vector<Figures> theirsRounds;
    for (int round = 1; round <= rounds; ++round) {
        Figures o;
        Figures t;
        for (int i = 0; i < polls; ++i) {
            // Even polls run ours and then theirs, odd ones theirs and then ours; with one side
            // only, the other side's calls are skipped.
            const bool oursFirst = i % 2 == 0;
            if (side != Side::NetSnmp && oursFirst)
                pollOurs(o);
            if (side != Side::Ours)
                pollTheirs(t);
            if (side != Side::NetSnmp && !oursFirst)
                pollOurs(o);
        }
        std::printf("round %d (load %s)\n", round, qPrintable(loadAverage()));
        if (side != Side::Ours)
            printFigures("  net-snmp:", t, polls);
        if (side != Side::NetSnmp)
            printFigures("  ours:", o, polls);
        // Both Figures are kept even for a side that did not run; they stay empty, and nothing
        // below prints or judges them.
        oursRounds.push_back(std::move(o));
        theirsRounds.push_back(std::move(t));
    }
    if (side != Side::NetSnmp) {
        // Printed only for the program's side, because oursPollsDone counts only the program's
        // polls.
        const QByteArray afterLabel = QByteArray("after ") + QByteArray::number(oursPollsDone) + " polls:";
        printResources(afterLabel.constData());
        std::printf("counts: network=%d rx=%d tx=%d\n", model.networkCount(), model.rxCount(), model.txCount());
    }

    const Figures theirs = merged(theirsRounds);
    const Figures ours = merged(oursRounds);
    const int total = polls * rounds;
    std::printf("all rounds (%d polls per side):\n", total);
    if (side != Side::Ours)
        printFigures("net-snmp:", theirs, total);
    if (side != Side::NetSnmp)
        printFigures("ours:", ours, total);
    if (side == Side::Both) {
        std::printf(
            "median of the rounds' ms_per_poll: net-snmp=%.3f ours=%.3f; cpu_ms_per_poll: net-snmp=%.3f ours=%.3f\n",
            medianOf(theirsRounds, &Figures::wallMs) / polls, medianOf(oursRounds, &Figures::wallMs) / polls,
            medianOf(theirsRounds, &Figures::cpuMs) / polls, medianOf(oursRounds, &Figures::cpuMs) / polls);
    }
    if (side != Side::NetSnmp)
        std::printf("ms_per_poll=%.3f cpu_ms_per_poll=%.3f\n", ours.wallMs / total, ours.cpuMs / total);
    std::fflush(stdout);
    // A side that did not run counts as passing; the exit code is 0 only when every poll of each
    // side that ran read right.
    const bool oursOk = side == Side::NetSnmp || ours.ok == total;
    const bool theirsOk = side == Side::Ours || theirs.ok == total;
    return oursOk && theirsOk ? 0 : 1;
}
