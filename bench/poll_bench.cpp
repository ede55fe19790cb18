// poll-bench: times the program's own port poll against a running SNMP agent,
// then the same GETs done with Net-SNMP's library, and shows whether many
// polls leave open files and resident memory where they were.
//
//   poll-bench --agent 127.0.0.1:16100 --community public --model CBS350-48P-4G --polls 1000
//
// The last line is the program's figures: ms_per_poll=<n> cpu_ms_per_poll=<n>

#include "installation.h"
#include "netsnmp_poll.h"
#include "settings_store.h"
#include "snmp_model.h"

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
#include <vector>

namespace {

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double wallMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

qsizetype openFds()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size();
}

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
    std::printf("%-22s fds=%lld rss=%s\n", when, qlonglong(openFds()), qPrintable(residentKb()));
}

// Runs one poll to its end on a local event loop.
void runPoll(SnmpModel &model)
{
    bool done = false;
    QEventLoop loop;
    auto wrapper = [&]() -> QCoro::Task<> {
        co_await model.pollVlanMembership();
        done = true;
        loop.quit();
    };
    auto running = wrapper();
    if (!done)
        loop.exec();
}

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

struct Figures
{
    int ok = 0;
    double wallMs = 0;
    double cpuMs = 0;
    std::vector<double> walls;
};

void printFigures(const char *who, const Figures &f, int polls)
{
    std::vector<double> sorted = f.walls;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted.empty() ? 0 : sorted[sorted.size() / 2];
    const double p99 = sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
    std::printf("%-9s polls_ok=%d/%d ms_per_poll=%.3f median_ms=%.3f p99_ms=%.3f cpu_ms_per_poll=%.3f\n",
                who, f.ok, polls, f.wallMs / polls, median, p99, f.cpuMs / polls);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times the port poll against a running SNMP agent."));
    parser.addHelpOption();
    const QCommandLineOption agentOption(QStringLiteral("agent"), QStringLiteral("Agent address."), QStringLiteral("HOST:PORT"));
    const QCommandLineOption communityOption(QStringLiteral("community"), QStringLiteral("Community."),
                                             QStringLiteral("TEXT"), QStringLiteral("public"));
    const QCommandLineOption modelOption(QStringLiteral("model"), QStringLiteral("Stored model text."),
                                         QStringLiteral("TEXT"), QStringLiteral("CBS350-48P-4G"));
    const QCommandLineOption pollsOption(QStringLiteral("polls"), QStringLiteral("Number of polls."),
                                         QStringLiteral("N"), QStringLiteral("1000"));
    parser.addOptions({agentOption, communityOption, modelOption, pollsOption});
    parser.process(app);

    const QString agent = parser.value(agentOption);
    const qsizetype colon = agent.lastIndexOf(QLatin1Char(':'));
    bool portOk = false;
    const uint agentPort = colon > 0 ? agent.mid(colon + 1).toUInt(&portOk) : 0;
    const QString host = colon > 0 ? agent.left(colon) : QString();
    bool pollsOk = false;
    const int polls = parser.value(pollsOption).toInt(&pollsOk);
    if (!portOk || agentPort == 0 || agentPort > 65535 || QHostAddress(host).isNull() || !pollsOk || polls < 1) {
        std::fprintf(stderr, "usage: poll-bench --agent HOST:PORT --community TEXT --model TEXT --polls N\n");
        return 2;
    }
    const QString community = parser.value(communityOption);
    const QString modelText = parser.value(modelOption);
    const int count = SnmpModel::portCountForModel(modelText);

    // A profile of its own, so the bench never touches a real installation.
    QTemporaryDir profile;
    SettingsStore store(profile.filePath(QStringLiteral("settings.json")));
    Installation installation(profile.filePath(QStringLiteral("installation.json")));
    installation.setSnmpPort(quint16(agentPort));
    installation.setSnmpCommunity(community);
    if (!writeSetting(store, QStringLiteral("ip_mdf"), host) || !writeSetting(store, QStringLiteral("model"), modelText)) {
        std::fprintf(stderr, "poll-bench: cannot write the temporary settings\n");
        return 1;
    }
    SnmpModel model(&store, &installation);

    std::printf("agent %s, model %s: %d ports, %d GETs per poll, %d polls\n", qPrintable(agent),
                qPrintable(modelText), count, 2 * count, polls);
    printResources("before:");

    Figures ours;
    for (int i = 0; i < polls; ++i) {
        const double wall0 = wallMs();
        const double cpu0 = cpuMs();
        runPoll(model);
        const double wall = wallMs() - wall0;
        ours.wallMs += wall;
        ours.cpuMs += cpuMs() - cpu0;
        ours.walls.push_back(wall);
        if (model.switchModel() == modelText && model.portLinkStates().size() == count)
            ++ours.ok;
        else if (ours.ok == i)
            std::fprintf(stderr, "poll %d failed: %s\n", i + 1, qPrintable(model.switchModel()));
        if (i == 0)
            printResources("after 1 poll:");
    }
    const QByteArray afterLabel = QByteArray("after ") + QByteArray::number(polls) + " polls:";
    printResources(afterLabel.constData());
    std::printf("counts: network=%d rx=%d tx=%d\n", model.networkCount(), model.rxCount(), model.txCount());

    netsnmpInit();
    Figures theirs;
    const std::string hostText = host.toStdString();
    const std::string communityText = community.toStdString();
    for (int i = 0; i < polls; ++i) {
        const double wall0 = wallMs();
        const double cpu0 = cpuMs();
        std::string error;
        const bool ok = netsnmpPoll(hostText, int(agentPort), communityText, count, &error);
        const double wall = wallMs() - wall0;
        theirs.wallMs += wall;
        theirs.cpuMs += cpuMs() - cpu0;
        theirs.walls.push_back(wall);
        if (ok)
            ++theirs.ok;
        else if (theirs.ok == i)
            std::fprintf(stderr, "net-snmp poll %d failed: %s\n", i + 1, error.c_str());
    }

    printFigures("net-snmp:", theirs, polls);
    printFigures("ours:", ours, polls);
    std::printf("ms_per_poll=%.3f cpu_ms_per_poll=%.3f\n", ours.wallMs / polls, ours.cpuMs / polls);
    std::fflush(stdout);
    return ours.ok == polls && theirs.ok == polls ? 0 : 1;
}
