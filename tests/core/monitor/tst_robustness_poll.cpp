// The port poller against a switch that misbehaves, with lumeno-switch-sim
// as the real peer: the switch vanishes in the middle of a poll and comes
// back later; a flood of garbage datagrams hits the poller's socket while a
// poll runs.

#include "monitor/snmp/ber.h"
#include "monitor/snmp_model.h"
#include "sim_layout.h"
#include "sim_process.h"
#include "store/installation.h"
#include "store/settings_store.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QStringList layoutArgs(const QString &model, int tx, int rx)
{
    return {u"--model"_s, model, u"--tx"_s, QString::number(tx), u"--rx"_s, QString::number(rx)};
}

// The controller's side on a temporary profile.
struct Controller
{
    Controller(const QString &model, quint16 snmpPort)
    {
        store.registerBackend();
        runTask(store.writeText(u"ip_mdf"_s, u"127.0.0.1"_s));
        runTask(store.writeText(u"model"_s, model));
        installation.setSnmpPort(snmpPort);
        installation.setSnmpCommunity(u"public"_s);
    }

    TempProfile profile;
    SettingsStore store{profile.settingsFile()};
    Installation installation{profile.installationFile()};
    SnmpModel snmp{&store, &installation};
};

// What one poll left behind, taken when it announced its end.
struct PollOutcome
{
    bool ok = false;
    QStringList vlans;
};

// A UDP socket on 127.0.0.1 for the flooding thread.
struct RawUdp
{
    RawUdp()
    {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&a), len) == 0
            && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
            port = ntohs(a.sin_port);
    }
    ~RawUdp()
    {
        if (fd >= 0)
            ::close(fd);
    }
    void sendTo(const QByteArray &bytes, quint16 toPort) const
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(toPort);
        ::sendto(fd, bytes.constData(), size_t(bytes.size()), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    }
    int fd = -1;
    quint16 port = 0;
};

// Stands between the poller and the simulator on a thread of its own, so
// it does not depend on the test's event loop, and counts the answers it
// passes on. Every request goes on to the simulator. When flooding, around
// each true answer the poller's socket gets a burst
// of garbage, half of it from the agent's own address and port (so it passes
// the sender check and reaches the decoder), half from a stranger, plus a
// well-formed answer with the right request-id but a wrong value from the
// stranger.
class SnmpProxy
{
public:
    static constexpr int kBurst = 50;
    static constexpr int kBurstBefore = 20;
    enum Mode { Relay, Flood };

    SnmpProxy(quint16 simPort, Mode mode)
        : m_simPort(simPort)
        , m_mode(mode)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~SnmpProxy()
    {
        m_stop = true;
        m_thread.join();
    }
    quint16 port() const { return m_front.port; }
    int garbageSent() const { return m_garbage; }
    int answersForwarded() const { return m_answers; }

private:
    QByteArray garbage(const QByteArray &answer, const snmp::Message &decoded)
    {
        snmp::Message m = decoded;
        switch (m_random.bounded(8)) {
        case 0: // an empty datagram
            return {};
        case 1: // the answer cut short
            return answer.left(m_random.bounded(qMax(1, int(answer.size()))));
        case 2: // an answer to no waiting request
            m.requestId = decoded.requestId + 1 + m_random.bounded(1000);
            return snmp::encodeMessage(m);
        case 3: // the right request-id, but a trap
            m.pdu = snmp::PduType::Trap;
            m.bindings.first().value = snmp::Value::fromInteger(999);
            return snmp::encodeMessage(m);
        case 4: // the right request-id, but a request
            m.pdu = snmp::PduType::GetRequest;
            return snmp::encodeMessage(m);
        case 5: // the answer with a byte too many
            return answer + "\x00"_ba;
        default: { // noise
            QByteArray noise(1 + m_random.bounded(512), Qt::Uninitialized);
            for (char &c : noise)
                c = char(m_random.bounded(256));
            return noise;
        }
        }
    }

    void run()
    {
        quint16 client = 0;
        QElapsedTimer alive;
        alive.start();
        pollfd fds[2] = {{m_front.fd, POLLIN, 0}, {m_back.fd, POLLIN, 0}};
        char buffer[65536];
        while (!m_stop && alive.elapsed() < 120000) {
            if (::poll(fds, 2, 20) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                sockaddr_in from{};
                socklen_t len = sizeof from;
                const ssize_t n
                    = ::recvfrom(m_front.fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &len);
                if (n >= 0) {
                    client = ntohs(from.sin_port);
                    m_back.sendTo(QByteArray(buffer, n), m_simPort);
                }
            }
            if ((fds[1].revents & POLLIN) && client != 0) {
                const ssize_t n = ::recv(m_back.fd, buffer, sizeof buffer, 0);
                if (n < 0)
                    continue;
                const QByteArray answer(buffer, n);
                const auto decoded = snmp::decodeMessage(answer);
                // Part of the burst ahead of the answer (which must be found
                // behind it), the rest after it, while the poller sends its
                // next request.
                const bool flood = m_mode == Flood && decoded && !decoded->bindings.isEmpty();
                if (flood) {
                    for (int i = 0; i < kBurstBefore; ++i)
                        (i % 2 ? m_stranger : m_front).sendTo(garbage(answer, *decoded), client);
                    snmp::Message forged = *decoded;
                    forged.bindings.first().value = snmp::Value::fromInteger(999);
                    m_stranger.sendTo(snmp::encodeMessage(forged), client);
                }
                m_front.sendTo(answer, client);
                ++m_answers;
                if (flood) {
                    for (int i = kBurstBefore; i < kBurst; ++i)
                        (i % 2 ? m_stranger : m_front).sendTo(garbage(answer, *decoded), client);
                    m_garbage += kBurst + 1;
                }
            }
        }
    }

    quint16 m_simPort;
    Mode m_mode;
    RawUdp m_front; // the address the poller takes for the agent
    RawUdp m_back; // towards the simulator
    RawUdp m_stranger; // another program on the same machine
    QRandomGenerator m_random{20240611};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_garbage{0};
    std::atomic<int> m_answers{0};
    std::thread m_thread;
};

} // namespace

class TestRobustnessPoll : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The real five-second poller runs throughout; nobody restarts anything
    // on the controller's side.
    void switchVanishesMidPollAndComesBack()
    {
        const QString model = u"CBS350-24P-4G"_s;
        SimProcess sim(QStringLiteral(LUMENO_SWITCH_SIM));
        // Slow answers: a 28-port poll takes over a second, so the switch can
        // be pulled while one runs.
        QVERIFY(sim.start(layoutArgs(model, 4, 8) + QStringList{u"--delay-ms"_s, u"15"_s}));
        SnmpProxy proxy(sim.snmpPort, SnmpProxy::Relay);
        Controller c(model, proxy.port());
        c.snmp.setSessionTimeoutForTesting(500ms);
        c.installation.setSnmpObjectsPerGet(1); // 56 GETs a poll

        QList<PollOutcome> outcomes;
        connect(&c.snmp, &SnmpModel::changed, this, [&] {
            outcomes.append({c.snmp.switchModel() == model, c.snmp.portVlans()});
        });
        c.snmp.startPoll();

        QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 1, 15000);
        QVERIFY(outcomes[0].ok);
        QCOMPARE(outcomes[0].vlans, baseLayout(28, 4, 8));

        // The next tick's poll: let some answers in, then pull the switch.
        const int answered = proxy.answersForwarded();
        QTRY_VERIFY_WITH_TIMEOUT(c.snmp.isPolling(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(proxy.answersForwarded() >= answered + 5, 10000);
        QVERIFY(c.snmp.isPolling());
        // Meanwhile the screens see the last poll whole, not this one's first answers.
        QCOMPARE(c.snmp.portVlans(), baseLayout(28, 4, 8));
        QCOMPARE(c.snmp.portLinkStates().size(), 28);
        sim.kill();

        QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 2, 10000);
        QVERIFY(!outcomes[1].ok);
        QCOMPARE(c.snmp.switchModel(), SnmpModel::failureText);
        QVERIFY(!c.snmp.isPolling());
        // It goes on polling a dead switch, each poll failing.
        QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 3, 15000);
        QVERIFY(!outcomes[2].ok);

        // The switch is back at the same address and ports, re-wired: the
        // lists the next poll shows cannot be left-overs.
        const quint16 cliPort = sim.cliPort;
        const quint16 snmpPort = sim.snmpPort;
        QVERIFY(QTest::qWaitFor([&] { return sim.startOn(cliPort, snmpPort, layoutArgs(model, 3, 10)); }, 10000));
        const qsizetype failedSoFar = outcomes.size();
        QTRY_VERIFY_WITH_TIMEOUT(outcomes.size() > failedSoFar && outcomes.constLast().ok, 20000);
        QCOMPARE(outcomes.constLast().vlans, baseLayout(28, 3, 10));
        QCOMPARE(c.snmp.switchModel(), model);
        QCOMPARE(c.snmp.portLinkStates().size(), 28);
        QCOMPARE(c.snmp.rxCount(), 10);
        QCOMPARE(c.snmp.txCount(), 3);
    }

    void garbageFloodDoesNotStallThePoll()
    {
        const QString model = u"CBS350-48P-4G"_s;
        SimProcess sim(QStringLiteral(LUMENO_SWITCH_SIM));
        QVERIFY(sim.start(layoutArgs(model, 4, 16)));
        Controller c(model, sim.snmpPort);
        c.snmp.setSessionTimeoutForTesting(2000ms);

        // A clean poll first: what the flooded one must read too.
        QVERIFY(runTask(c.snmp.pollVlanMembership(), 60000));
        QCOMPARE(c.snmp.switchModel(), model);
        const QStringList vlans = c.snmp.portVlans();
        const QList<int> links = c.snmp.portLinkStates();
        QCOMPARE(vlans, baseLayout(52, 4, 16));

        SnmpProxy proxy(sim.snmpPort, SnmpProxy::Flood);
        QVERIFY(proxy.port() != 0);
        c.installation.setSnmpPort(proxy.port());
        c.installation.setSnmpObjectsPerGet(1); // a burst for each of 104 GETs

        // The window's stand-in: a 10 ms timer that must keep ticking.
        QElapsedTimer clock;
        clock.start();
        int ticks = 0;
        qint64 last = 0;
        qint64 largestGap = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        connect(&tick, &QTimer::timeout, this, [&] {
            const qint64 now = clock.elapsed();
            largestGap = qMax(largestGap, now - last);
            last = now;
            ++ticks;
        });
        tick.start(10);
        QVERIFY(runTask(c.snmp.pollVlanMembership(), 120000));
        tick.stop();
        largestGap = qMax(largestGap, clock.elapsed() - last);

        qInfo("flooded poll: %lld ms, %d garbage datagrams around %d answers, %d ticks, largest gap %lld ms",
              qlonglong(clock.elapsed()), proxy.garbageSent(), proxy.answersForwarded(), ticks, qlonglong(largestGap));
        QCOMPARE(c.snmp.switchModel(), model);
        QCOMPARE(c.snmp.portVlans(), vlans);
        QCOMPARE(c.snmp.portLinkStates(), links);
        QVERIFY(proxy.garbageSent() >= 104 * SnmpProxy::kBurst);
        QVERIFY(ticks > 0);
        // Far above any real pause: this only catches a loop held for good.
        QVERIFY2(largestGap < 2000, qPrintable(u"largest gap %1 ms"_s.arg(largestGap)));
    }
};

QTEST_GUILESS_MAIN(TestRobustnessPoll)
#include "tst_robustness_poll.moc"
