// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// lumeno-avmesh-setup check-switch, run as the real executable against the
// simulated switch: a good switch, the failures an integrator meets, and the
// JSON form. The check must change nothing, on the switch or in the files.

#include "monitor/switch_objects.h"
#include "sim_process.h"
#include "snmp_agents.h"
#include "store/installation.h"
#include "store/settings_store.h"
#include "switch/switch_session.h"
#include "tcp_recorder.h"
#include "test_support.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

// Outcome of one run of the setup tool. exitCode stays -1 when the tool did not end within
// check()'s wait or did not exit normally, so a hung or crashed tool never passes as exit code 0
// or 1.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Reads a file for before-and-after comparisons. A file that cannot be read gives a fixed marker
// instead of empty bytes, so an unreadable file can never compare equal to an empty one.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A profile whose installation points at the simulator and whose settings
// hold the switch address.
struct Site
{
    // The temporary profile folder; the installation file and the data folder given to the tool as
    // XDG_DATA_HOME both live under it, so each Site is separate from the user's own files.
    TempProfile profile;
    // Where the tool looks with XDG_DATA_HOME set as below.
    QString settingsFile() const { return profile.dir.filePath(QStringLiteral("data/lumeno-avmesh/settings.json")); }

    // Shorthand that takes both ports from a started simulator and keeps the default objects per
    // GET.
    bool install(const SimProcess &sim, const QString &community, const QString &password, const QString &address)
    {
        return install(sim.snmpPort, sim.cliPort, community, password, address);
    }
    // Writes the installation file (ports, switch credentials, community, objects per GET) and
    // stores the switch address under "ip_mdf" in the settings the tool reads. Returns false if
    // either write fails; a task result that is empty also counts as failure.
    bool install(quint16 snmpPort, quint16 telnetPort, const QString &community, const QString &password,
                 const QString &address, int objectsPerGet = Installation::kDefaultSnmpObjectsPerGet)
    {
        // The switch user always comes from the simulator, so only the password and community can
        // be made wrong by a test.
        Installation inst(profile.installationFile());
        inst.setSnmpObjectsPerGet(objectsPerGet);
        inst.setSnmpPort(snmpPort);
        inst.setTelnetPort(telnetPort);
        inst.setSwitchUser(SimProcess::user());
        inst.setSwitchPassword(password);
        inst.setSnmpCommunity(community);
        // The store is registered as a backend before the write; the write goes through runTask
        // like the program's own settings writes.
        SettingsStore store(settingsFile());
        store.registerBackend();
        return inst.save() && runTask(store.writeText(QStringLiteral("ip_mdf"), address)).value_or(false);
    }

    // A synchronised site: the model, counts and displays (rxID, name) Save stored.
    bool storeSite(int tx, int rx, const QList<std::pair<int, QString>> &displays)
    {
        // Each display is stored in zone 1 named "Bar", with its rxID and name, in the compact
        // JSON text kept under "displayInfo"; the model name is fixed to the simulator's default
        // model.
        SettingsStore store(settingsFile());
        QJsonArray list;
        for (const auto &[rxID, name] : displays)
            list.append(QJsonObject{{QStringLiteral("zoneID"), 1},
                                    {QStringLiteral("rxID"), rxID},
                                    {QStringLiteral("zoneName"), QStringLiteral("Bar")},
                                    {QStringLiteral("displayName"), name}});
        // Stops at the first write that fails: the && chain skips the remaining writes.
        const QString displayInfo = QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
        return runTask(store.writeText(QStringLiteral("model"), QStringLiteral("CBS350-24P-4G"))).value_or(false)
            && runTask(store.writeInt(QStringLiteral("txCount"), tx)).value_or(false)
            && runTask(store.writeInt(QStringLiteral("rxCount"), rx)).value_or(false)
            && runTask(store.writeText(QStringLiteral("displayInfo"), displayInfo)).value_or(false);
    }

    // Runs the real tool as "--file <installation> check-switch <args>" and captures stdout and
    // stderr separately, so tests can compare the report lines alone.
    Run check(const QStringList &args)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Points the tool's data folder into the profile, which puts its settings file at
        // settingsFile(); without this the tool would read the user's own settings.
        env.insert(QStringLiteral("XDG_DATA_HOME"), profile.dir.filePath(QStringLiteral("data")));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(LUMENO_SETUP_TOOL),
                      QStringList{QStringLiteral("--file"), profile.installationFile(), QStringLiteral("check-switch")}
                          + args);
        Run r;
        // A 60 s bound on the whole run. On expiry the process is killed and reaped, and the Run
        // keeps exitCode -1 and empty texts.
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished(5000);
            return r;
        }
        // A crash counts as -1, not as the exit code Qt reports for it.
        r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        r.out = QString::fromUtf8(process.readAllStandardOutput());
        r.err = QString::fromUtf8(process.readAllStandardError());
        return r;
    }
};

// The measured times of the check's lines as "<time>".
QString withoutTimes(QString out)
{
    // Built once for all calls. Group 1 keeps the label, so "poll: 812.4 ms" becomes "poll: <time>
    // ms" and lines compare exactly.
    static const QRegularExpression time(QStringLiteral("(round trip|poll): [0-9.]+ ms"));
    return out.replace(time, QStringLiteral("\\1: <time> ms"));
}

} // namespace

// Each test starts its own simulator or peer and its own Site, so no state carries over between
// tests.
class TestCheckSwitch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Snapshots both files before the check; after it, the bytes must be identical and the
    // simulator must report no change lines, which shows the check writes nothing to the switch or
    // the profile.
    void goodSwitchPassesAndNothingChanges()
    {
        // The simulator's defaults give the report expected below: 28 ports, 4 transmitters, 16
        // receivers and 8 network ports.
        SimProcess sim(QStringLiteral(LUMENO_SWITCH_SIM));
        QVERIFY2(sim.start(), qPrintable(sim.stderrText()));
        Site site;
        QVERIFY(site.install(sim, QStringLiteral("public"), SimProcess::password(), QStringLiteral("127.0.0.1")));
        const QByteArray settings = fileBytes(site.settingsFile());
        const QByteArray installation = fileBytes(site.profile.installationFile());

        // No address argument, so the check uses "ip_mdf" from the settings.
        const Run r = site.check({}); // the stored address
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        // Poll line worked: 28 ports at 13 objects per GET take 3 GETs (13, 13, 2) for the VLANs
        // and 3 for the link states, the 6 GETs expected. The counts add up to 4 + 16 + 8 = 28
        // ports.
        const QStringList expected{
            QStringLiteral("ok   snmp: 127.0.0.1:%1 answers to the installed community").arg(sim.snmpPort),
            QStringLiteral("info round trip: <time> ms per SNMP answer"),
            QStringLiteral("ok   model: \"CBS350-24P-4G\" (from entPhysicalName)"),
            QStringLiteral("ok   supported: yes, 28 ports are polled"),
            QStringLiteral("ok   vlan object: lldpXdot1LocPortVlanId gives the port VLANs"),
            QStringLiteral("ok   ports: 28 present, absent: none"),
            QStringLiteral("ok   poll: <time> ms, 6 GETs of up to 13 objects, within the 5 s period"),
            QStringLiteral("info links: 20 up, 8 down"),
            QStringLiteral("info counts: transmitters 4, receivers 16, network 8"),
            QStringLiteral("ok   save: Save would store 4 transmitters and 16 receivers"),
            QStringLiteral("ok   telnet: 127.0.0.1:%1 accepts connections").arg(sim.cliPort),
            QStringLiteral("ok   prompt: \"User Name:\" seen"),
            QStringLiteral("ok   login: the installed switch user and password are accepted"),
            QStringLiteral("ok   result: the program can control this switch"),
        };
        // Trimmed first so a trailing newline does not add an empty last element to the split.
        QCOMPARE(withoutTimes(r.out).trimmed().split(QLatin1Char('\n')), expected);
        // The switch password must not appear anywhere in the report.
        QVERIFY2(!r.out.contains(SimProcess::password()), "the password was printed");

        QCOMPARE(fileBytes(site.settingsFile()), settings);
        QCOMPARE(fileBytes(site.profile.installationFile()), installation);
        // An empty list means no command reached the simulator that changes a port.
        QCOMPARE(sim.changeLines(), QStringList{});
        // Checks the simulator's own log for a refused login, which the exit code alone would not
        // show.
        QVERIFY(!sim.stderrText().contains(QStringLiteral("refused")));
        QCOMPARE(sim.stop(), 0);
    }

    // A switch that answers in 100 ms, asked one object per GET: its poll
    // takes longer than the period. The program still controls it; the
    // check warns and says what helps.
    void pollLongerThanThePeriodIsWarnedOf()
    {
        // Every answer is delayed by 100 ms and the installation asks one object per GET, as the
        // last argument of install() below.
        SimProcess sim(QStringLiteral(LUMENO_SWITCH_SIM));
        QVERIFY2(sim.start({QStringLiteral("--delay-ms"), QStringLiteral("100")}), qPrintable(sim.stderrText()));
        Site site;
        QVERIFY(site.install(sim.snmpPort, sim.cliPort, QStringLiteral("public"), SimProcess::password(),
                             QStringLiteral("127.0.0.1"), 1));
        // The JSON form is used so the numbers can be read as fields instead of parsed from text.
        const Run r = site.check({QStringLiteral("--json")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        const QJsonObject facts = QJsonDocument::fromJson(r.out.toUtf8()).object();
        // With one object per GET, 28 VLAN reads plus 28 link-state reads give 56 GETs; at 100 ms
        // each that is at least 5.6 s, hence pollMs above 5000.
        QCOMPARE(facts.value(QStringLiteral("pollRequests")).toInt(), 56);
        QCOMPARE(facts.value(QStringLiteral("objectsPerGet")).toInt(), 1);
        QVERIFY(facts.value(QStringLiteral("pollMs")).toInt() > 5000);
        QVERIFY(facts.value(QStringLiteral("snmpRoundTripMs")).toDouble() >= 100);
        QJsonObject poll;
        // Picks the check named "poll" out of the checks array; if none exists, poll stays empty
        // and the verdict comparison fails.
        for (const QJsonValue &check : facts.value(QStringLiteral("checks")).toArray()) {
            if (check[QStringLiteral("check")] == QStringLiteral("poll"))
                poll = check.toObject();
        }
        // The poll still ends, so exit code 0 and a warning rather than FAIL.
        QCOMPARE(poll.value(QStringLiteral("verdict")).toString(), QStringLiteral("warn"));
        const QString text = poll.value(QStringLiteral("text")).toString();
        QVERIFY2(text.contains(QStringLiteral("56 GETs of up to 1 object: longer than the 5 s period")),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("set snmp-objects-per-get")), qPrintable(text));
        QCOMPARE(sim.stop(), 0);
    }

    // A switch that gives no answer at all to a GET of more than 6 objects:
    // the poll waits the program's 5 s and its resend for the GET of 13,
    // then finds that 6 are answered, completes, and the check names the
    // setting that spares that wait.
    void switchThatDropsLargeGetsNamesTheSetting()
    {
        // The simulator ignores every GET asking for more than 6 objects, so the default GET of 13
        // gets no answer.
        SimProcess sim(QStringLiteral(LUMENO_SWITCH_SIM));
        QVERIFY2(sim.start({QStringLiteral("--drop-gets-over"), QStringLiteral("6")}), qPrintable(sim.stderrText()));
        Site site;
        QVERIFY(site.install(sim, QStringLiteral("public"), SimProcess::password(), QStringLiteral("127.0.0.1")));
        const Run r = site.check({});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        // All 28 ports are still found after falling back to GETs of 6, so the drop costs time,
        // not results.
        QVERIFY2(r.out.contains(QStringLiteral("ok   ports: 28 present, absent: none")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("GETs of up to 6 objects, after waiting in vain for an answer to a "
                                               "GET of 13 objects")),
                 qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("warn objects per GET: the switch gives no answer at all to a GET of "
                                               "13 objects but answers GETs of 6: set snmp-objects-per-get 6")),
                 qPrintable(r.out));
        QCOMPARE(sim.stop(), 0);
    }

    // Each row gives simulator options, the installed community and password, extra check
    // arguments, and the prefixes of the FAIL lines expected, in order.
    void failuresNameTheirCause_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QString>("community");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("failing"); // the failing lines, as they start

        // The password the simulator accepts; the rows that must not fail at login use it.
        const QString good = SimProcess::password();
        // Shortens the SNMP wait to 300 ms for rows where the failure is known in advance.
        const QStringList quick{QStringLiteral("--timeout-ms"), QStringLiteral("300")};
        // A wrong community gets no SNMP answer, while Telnet still logs in, so only the snmp and
        // result lines fail.
        QTest::newRow("wrong community") << QStringList{} << "private" << good << quick
                                         << QStringList{QStringLiteral("FAIL snmp: no answer from 127.0.0.1:"),
                                                        QStringLiteral("FAIL result:")};
        // The right community but a wrong password: SNMP passes and only the login and result
        // lines fail.
        QTest::newRow("wrong switch password")
            << QStringList{} << "public"
            << "Vlan-Key-043" << quick
            << QStringList{QStringLiteral("FAIL login: refused: wrong switch user or password"),
                           QStringLiteral("FAIL result:")};
        // Nobody listens on 127.0.0.9; the real 5 s time-out, once.
        QTest::newRow("no switch") << QStringList{} << "public" << good << QStringList{QStringLiteral("127.0.0.9")}
                                   << QStringList{QStringLiteral("FAIL snmp: no answer from 127.0.0.9:"),
                                                  QStringLiteral("FAIL telnet: cannot connect to 127.0.0.9:"),
                                                  QStringLiteral("FAIL result:")};
    }
    // Runs the check and collects every line starting with "FAIL"; count and order must match the
    // row's list exactly.
    void failuresNameTheirCause()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(QString, community);
        QFETCH(QString, password);
        QFETCH(QStringList, args);
        QFETCH(QStringList, failing);

        SimProcess sim(QStringLiteral(LUMENO_SWITCH_SIM));
        // simArgs is empty in all rows, so the simulator runs with its defaults.
        QVERIFY2(sim.start(simArgs), qPrintable(sim.stderrText()));
        Site site;
        QVERIFY(site.install(sim, community, password, QStringLiteral("127.0.0.1")));
        const Run r = site.check(args);
        // The exit code is printed with the output so a hang (-1) is told apart from success (0).
        QVERIFY2(r.exitCode == 1, qPrintable(QString::number(r.exitCode) + r.out + r.err));
        QStringList failed;
        for (const QString &line : r.out.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("FAIL")))
                failed.append(line);
        }
        // Compared before indexing, so the loop below never reads past the end of failed.
        QCOMPARE(failed.size(), failing.size());
        for (qsizetype i = 0; i < failing.size(); ++i)
            QVERIFY2(failed[i].startsWith(failing[i]), qPrintable(failed[i]));
        // The "no switch" row passes no --timeout-ms, and its first FAIL line must state a 10 s
        // window.
        if (args.contains(QLatin1String("127.0.0.9")))
            QVERIFY2(failed[0].contains(QLatin1String("within 10 s")), qPrintable(failed[0]));
        // The community is searched with a trailing space, so it counts only where it is printed
        // as a word followed by more text; the password must not appear at all.
        QVERIFY2(!r.out.contains(password) && !r.out.contains(community + QLatin1Char(' ')), qPrintable(r.out));
        // Even failing checks must not change the switch.
        QCOMPARE(sim.changeLines(), QStringList{});
        QCOMPARE(sim.stop(), 0);
    }

    // Save's count check on the simulator as routes leave it (set over
    // Telnet by the program's own session): the FAIL line names the ports out
    // of place and what to do, the facts list them, and a switch Save would
    // take names the stored displays its counts move.
    void baseLayoutIsChecked_data()
    {
        // Each row gives simulator options, routes set on the switch before the check, whether a
        // synchronised site is stored, the expected start of the save line, further texts it must
        // contain, the ports expected in "outOfPlace", and the expected moves line.
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QList<PortVlan>>("routes");
        QTest::addColumn<bool>("siteStored"); // 3 tx, 17 rx and two displays
        QTest::addColumn<QString>("save"); // the save line, as it starts
        QTest::addColumn<QStringList>("saveNames"); // more the save line says
        QTest::addColumn<QList<int>>("outOfPlace");
        QTest::addColumn<QString>("moves"); // the moves line; empty: none

        // Shared start of every refusal caused by ports out of their power-on place; each row
        // appends the first reason.
        const QString refused = QStringLiteral("FAIL save: Save would refuse: The switch is not in the layout it has "
                                               "after a power cycle, so its ports cannot be counted: ");
        const QString whatToDo = QStringLiteral("Re-power the switch, or put those ports back");
        // Eight receivers shown a source: more than the sentence lists.
        QList<PortVlan> routed;
        // Ports 9 to 16 all move into VLAN 3: eight ports out of place, more than the line lists,
        // so it must end with "2 more ports".
        for (int port = 9; port <= 16; ++port)
            routed.append({port, 3});
        QTest::newRow("receivers routed")
            << QStringList{} << routed << false << refused + QStringLiteral("port 9 is in VLAN 3 among the receivers")
            << QStringList{whatToDo, QStringLiteral("2 more ports"),
                           QStringLiteral("Out of place: ports 9, 10, 11, 12, 13, 14, 15, 16.")}
            << QList<int>{9, 10, 11, 12, 13, 14, 15, 16} << QString();
        // A single port moved into a VLAN that another port already has.
        QTest::newRow("transmitter VLAN repeated")
            << QStringList{} << QList<PortVlan>{{3, 3}} << false
            << refused + QStringLiteral("port 3 is in VLAN 3, which port 2 has too") << QStringList{whatToDo}
            << QList<int>{3} << QString();
        // A port near the end moved to VLAN 2.
        QTest::newRow("VLAN 2 after the receivers")
            << QStringList{} << QList<PortVlan>{{24, 2}} << false
            << refused + QStringLiteral("port 24 is in VLAN 2 after the receivers") << QStringList{whatToDo}
            << QList<int>{24} << QString();
        // The simulator starts with zero transmitters and zero receivers, so Save has no receiver
        // to count; no ports are out of place.
        QTest::newRow("flat") << QStringList{QStringLiteral("--tx"), QStringLiteral("0"), QStringLiteral("--rx"),
                                             QStringLiteral("0")}
                              << QList<PortVlan>{} << false
                              << QStringLiteral("FAIL save: Save would refuse: No receiver was found") << QStringList{}
                              << QList<int>{} << QString();
        // Nothing routed and no stored site: the save check passes with the simulator's 4 and 16,
        // and there is no moves line.
        QTest::newRow("good") << QStringList{} << QList<PortVlan>{} << false
                              << QStringLiteral("ok   save: Save would store 4 transmitters and 16 receivers")
                              << QStringList{} << QList<int>{} << QString();
        // The stored site holds 3 transmitters and 17 receivers. The expected values fit display n
        // sitting at port tx + n: display 1 at 3 + 1 = 4 moves to 4 + 1 = 5, and display 17 at 3 +
        // 17 = 20 has no port, as only 16 receivers exist.
        QTest::newRow("good, other counts stored")
            << QStringList{} << QList<PortVlan>{} << true
            << QStringLiteral("ok   save: Save would store 4 transmitters and 16 receivers") << QStringList{}
            << QList<int>{}
            << QStringLiteral("warn moves: the profile stores 3 transmitters and 17 receivers (CBS350-24P-4G); Save "
                              "would move 2 displays: Bar TV (display 1) from port 4 to port 5; Lounge (display 17) "
                              "from port 20 to none: it is beyond the 16 receivers");
    }
    // Sets the routes through the program's own Telnet session, runs the text check, then runs it
    // again with --json to compare the facts.
    void baseLayoutIsChecked()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(QList<PortVlan>, routes);
        QFETCH(bool, siteStored);
        QFETCH(QString, save);
        QFETCH(QStringList, saveNames);
        QFETCH(QList<int>, outOfPlace);
        QFETCH(QString, moves);

        SimProcess sim(QStringLiteral(LUMENO_SWITCH_SIM));
        QVERIFY2(sim.start(simArgs), qPrintable(sim.stderrText()));
        // Routes are set before the Site exists, so the check sees a switch already moved from its
        // power-on layout.
        if (!routes.isEmpty()) {
            CiscoSmbSwitch session(QHostAddress(QHostAddress::LocalHost), sim.cliPort, SimProcess::user(),
                                   SimProcess::password());
            // Up to 60 s for the whole scene; a missing outcome, a failed connect or any error
            // text fails the test.
            const auto outcome = runTask(session.connectScene(routes), 60000);
            QVERIFY(outcome && outcome->connected && outcome->error.isEmpty());
            // Waits for the simulator to log each port's new VLAN, so the check runs only after
            // every route has been applied.
            for (const PortVlan &route : routes)
                QVERIFY2(sim.waitForStdout(QStringLiteral("port %1 -> vlan %2").arg(route.port).arg(route.vlan)),
                         qPrintable(sim.stdoutText()));
        }
        Site site;
        QVERIFY(site.install(sim, QStringLiteral("public"), SimProcess::password(), QStringLiteral("127.0.0.1")));
        // Display 1 and display 17 are stored, the two displays the "good, other counts stored"
        // row expects to move.
        if (siteStored)
            QVERIFY(site.storeSite(3, 17, {{1, QStringLiteral("Bar TV")}, {17, QStringLiteral("Lounge")}}));

        const Run r = site.check({});
        QStringList lines = r.out.split(QLatin1Char('\n'));
        // Returns the first report line starting with the given text, or an empty string if none
        // does.
        const auto line = [&](const QString &start) {
            const auto found
                = std::find_if(lines.cbegin(), lines.cend(), [&](const QString &l) { return l.startsWith(start); });
            return found == lines.cend() ? QString() : *found;
        };
        const QString saveLine = line(save);
        // The save line must exist; the reported text is printed if it does not.
        QVERIFY2(!saveLine.isEmpty(), qPrintable(r.out));
        for (const QString &name : saveNames)
            QVERIFY2(saveLine.contains(name), qPrintable(saveLine));
        // At most one of the two moves lines is expected, so their concatenation equals the row's
        // moves text; with neither present it is empty.
        QCOMPARE(line(QStringLiteral("warn moves:")) + line(QStringLiteral("info moves:")), moves);
        // Only an "ok" save line gives exit code 0; any refused Save fails the whole check.
        QCOMPARE(r.exitCode, save.startsWith(QLatin1String("ok")) ? 0 : 1);

        // The same Site is checked a second time; the text check before it changed nothing, so
        // both runs see the same switch and files.
        const QJsonObject facts = QJsonDocument::fromJson(site.check({QStringLiteral("--json")}).out.toUtf8()).object();
        QJsonArray ports;
        for (int port : outOfPlace)
            ports.append(port);
        // The ports out of place must be listed in the same order as the row gives them.
        QCOMPARE(facts[QStringLiteral("outOfPlace")].toArray(), ports);
        const QJsonArray moved = facts[QStringLiteral("moves")].toArray();
        // Moves exist only in the row with a stored site, and that row moves exactly 2 displays.
        QCOMPARE(moved.size(), moves.isEmpty() ? 0 : 2);
        if (!moved.isEmpty()) {
            QCOMPARE(moved[0].toObject(),
                     (QJsonObject{{QStringLiteral("rxID"), 1},
                                  {QStringLiteral("name"), QStringLiteral("Bar TV")},
                                  {QStringLiteral("from"), 4},
                                  {QStringLiteral("to"), 5}}));
            // The display beyond the receivers has JSON null as its target port, not a number.
            QCOMPARE(moved[1].toObject()[QStringLiteral("to")], QJsonValue(QJsonValue::Null));
        }
        QCOMPARE(sim.stop(), 0);
    }

    // The address is read the program's way, decimal part by part, and never
    // handed to a name resolver: "08" is 8 (not a bad octal), "0177" is
    // refused (not octal 127).
    void addressIsReadAsTheProgramReadsIt_data()
    {
        // Each row gives the stored address (empty when none), the address argument, the expected
        // exit code and the start of the report.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("firstLine");

        QTest::newRow("given, part 08") << QString() << QStringList{QStringLiteral("127.0.08.1")} << 0
                                        << QStringLiteral("ok   snmp: 127.0.8.1:");
        // The same address read from the settings must give the same result as when it is given.
        QTest::newRow("stored, part 08") << QStringLiteral("127.0.08.1") << QStringList{} << 0
                                         << QStringLiteral("ok   snmp: 127.0.8.1:");
        // The stored text is refused outright, so the report begins with the address failure and
        // nothing is asked of any host.
        QTest::newRow("stored, octal-looking") << QStringLiteral("0177.0.8.1") << QStringList{} << 1
                                               << QStringLiteral("FAIL address: \"0177.0.8.1\" is not an IPv4 address");
        // A host name is refused, not resolved, although it would reach a local address.
        QTest::newRow("given, a name") << QString() << QStringList{QStringLiteral("localhost")} << 1
                                       << QStringLiteral("FAIL address: \"localhost\" is not an IPv4 address");
    }
    // Every row checks the first report line, which shows how the address was read before any
    // network step.
    void addressIsReadAsTheProgramReadsIt()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, firstLine);

        SimProcess sim(QStringLiteral(LUMENO_SWITCH_SIM));
        sim.listenAddress = QStringLiteral("127.0.8.1");
        QVERIFY2(sim.start(), qPrintable(sim.stderrText()));
        Site site;
        QVERIFY(site.install(sim, QStringLiteral("public"), SimProcess::password(), stored));
        const Run r = site.check(args);
        QVERIFY2(r.exitCode == exitCode, qPrintable(r.out + r.err));
        QVERIFY2(r.out.startsWith(firstLine), qPrintable(r.out));
        QCOMPARE(sim.stop(), 0);
    }

    // Given a profile folder, the check asks the switch that profile's
    // settings name, not the one of the user's own.
    void profileFolderGivesTheStoredAddress()
    {
        // No simulator runs here: neither address answers, and the test only looks at which
        // address the failure names.
        Site site;
        // The settings under the tool's data folder hold one address, and the profile folder given
        // with --file holds another; the report must name only the latter.
        QVERIFY(writeAll(site.settingsFile(), "{\"ip_mdf\": \"127.0.0.1\"}"));
        const QString folder = site.profile.dir.filePath(QStringLiteral("venue"));
        QVERIFY(writeAll(folder + QStringLiteral("/settings.json"), "{\"ip_mdf\": \"127.0.0.9\"}"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), site.profile.dir.filePath(QStringLiteral("data")));
        // 50 ms keeps the unanswered SNMP wait short.
        const ProgramRun r = runProgram(QStringLiteral(LUMENO_SETUP_TOOL),
                                        {QStringLiteral("--file"), folder, QStringLiteral("check-switch"),
                                         QStringLiteral("--timeout-ms"), QStringLiteral("50")},
                                        {}, env);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.out.startsWith("FAIL snmp: no answer from 127.0.0.9:"), r.out.constData());
        QVERIFY2(!r.out.contains("127.0.0.1"), r.out.constData());
    }

    // A community view without IF-MIB: every VLAN read is answered, so the
    // VLAN object is named, and the failure is put on the link states.
    void failedLinkStatesAreNotBlamedOnTheVlanObject()
    {
        // The simulator answers the VLAN objects but not the IF-MIB link states, with the
        // community view described above.
        SimProcess sim(QStringLiteral(LUMENO_SWITCH_SIM));
        QVERIFY2(sim.start({QStringLiteral("--no-if-mib")}), qPrintable(sim.stderrText()));
        Site site;
        QVERIFY(site.install(sim, QStringLiteral("public"), SimProcess::password(), QStringLiteral("127.0.0.1")));
        // 300 ms shortens the waits for the unanswered link-state reads.
        const Run r = site.check({QStringLiteral("--timeout-ms"), QStringLiteral("300")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.out.contains(QStringLiteral("ok   vlan object: lldpXdot1LocPortVlanId gives the port VLANs")),
                 qPrintable(r.out));
        // The failure must point at the link states and name IF-MIB, while the VLAN object line
        // above stays ok.
        QVERIFY2(r.out.contains(QStringLiteral("FAIL ports: none of the 28 ports is present (every link state")),
                 qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("IF-MIB")), qPrintable(r.out));
        QCOMPARE(sim.stop(), 0);
    }

    // Runs the simulator as a model with 8 existing ports, 2 transmitters and 5 receivers, the
    // Q-BRIDGE VLAN object and no entity name, and checks that the JSON holds every fact.
    void jsonHoldsTheFacts()
    {
        SimProcess sim(QStringLiteral(LUMENO_SWITCH_SIM));
        QVERIFY2(sim.start({QStringLiteral("--model"), QStringLiteral("C1200-8T-D"), QStringLiteral("--existing-ports"),
                            QStringLiteral("8"), QStringLiteral("--tx"), QStringLiteral("2"), QStringLiteral("--rx"),
                            QStringLiteral("5"), QStringLiteral("--vlan-object"), QStringLiteral("qbridge"),
                            QStringLiteral("--entity-name"), QStringLiteral("absent")}),
                 qPrintable(sim.stderrText()));
        Site site;
        // No stored address: the address comes from the command line below.
        QVERIFY(site.install(sim, QStringLiteral("public"), SimProcess::password(), QString()));

        const Run r = site.check({QStringLiteral("127.0.0.1"), QStringLiteral("--json")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        QJsonParseError error;
        const QJsonObject facts = QJsonDocument::fromJson(r.out.toUtf8(), &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(r.out));
        QCOMPARE(facts[QStringLiteral("controllable")].toBool(), true);
        QCOMPARE(facts[QStringLiteral("model")].toString(), QStringLiteral("C1200-8T-D"));
        // No entPhysicalName answer, so the model is expected from sysDescr.
        QCOMPARE(facts[QStringLiteral("modelSource")].toString(), QStringLiteral("sysDescr"));
        // The check expects 10 ports for this model while only 8 exist, so ports 9 and 10 are
        // absent. The 8 present are 2 + 5 + 1, and links are 7 up and 1 down.
        QCOMPARE(facts[QStringLiteral("portCount")].toInt(), 10);
        QCOMPARE(facts[QStringLiteral("vlanObject")].toString(), QStringLiteral("dot1qPvid"));
        QCOMPARE(facts[QStringLiteral("portsAbsent")].toArray(), (QJsonArray{9, 10}));
        QCOMPARE(facts[QStringLiteral("portsPresent")].toArray().size(), 8);
        QCOMPARE(facts[QStringLiteral("linksUp")].toInt(), 7);
        QCOMPARE(facts[QStringLiteral("linksDown")].toInt(), 1);
        const QJsonObject counts = facts[QStringLiteral("counts")].toObject();
        QCOMPARE(counts[QStringLiteral("transmitters")].toInt(), 2);
        QCOMPARE(counts[QStringLiteral("receivers")].toInt(), 5);
        QCOMPARE(counts[QStringLiteral("network")].toInt(), 1);
        QCOMPARE(facts[QStringLiteral("saveAccepted")].toBool(), true);
        QCOMPARE(facts[QStringLiteral("telnet")].toObject()[QStringLiteral("login")].toString(),
                 QStringLiteral("accepted"));
        // 10 ports, 13 objects a GET: the VLANs of LLDP, then of dot1qPvid
        // (LLDP has none), then the link states, a GET each.
        QCOMPARE(facts[QStringLiteral("pollRequests")].toInt(), 3);
        // 10 ports fit one GET of 13, so each of the 3 reads in the comment above is a single GET.
        QCOMPARE(facts[QStringLiteral("objectsPerGet")].toInt(), 13);
        QVERIFY(facts.contains(QStringLiteral("pollMs")) && facts.contains(QStringLiteral("snmpRoundTripMs")));
        // Thirteen checks are expected in the JSON for this switch.
        QCOMPARE(facts[QStringLiteral("checks")].toArray().size(), 13);
        // The program's own bound on the whole check.
        QCOMPARE(facts[QStringLiteral("deadlineMs")].toInt(), 30000);
        QCOMPARE(sim.stop(), 0);
    }

    // A Telnet peer that never stops sending is read no further than 64 KiB
    // in all, whichever step it floods, and the check says so and ends.
    void endlessTelnetOutputIsReadNoFurther_data()
    {
        // Each row gives what the peer sends before its flood and the start of the failing check
        // expected.
        QTest::addColumn<QByteArray>("greeting");
        QTest::addColumn<QString>("failing");
        // With no greeting, the flood comes before any prompt, so the prompt step fails.
        QTest::newRow("before the prompt")
            << QByteArray()
            << QStringLiteral("prompt: the switch sent more than 64 KiB without a \"User Name:\" prompt");
        // After "User Name:" the flood hits the login step instead.
        QTest::newRow("after the prompt")
            << QByteArray("User Name:") << QStringLiteral("login: the switch sent more than 64 KiB without a prompt");
    }
    // Floods the Telnet peer with 16 KiB chunks up to 256 MiB and checks that the tool reads
    // exactly 64 KiB in total, fails the flooded step, and hangs up.
    void endlessTelnetOutputIsReadNoFurther()
    {
        QFETCH(QByteArray, greeting);
        QFETCH(QString, failing);
        TcpRecorder peer;
        peer.setGreeting(greeting);
        // 256 MiB is far beyond the 64 KiB bound, so a reader without a limit would still be
        // reading when the check should end.
        constexpr qint64 kFlood = 256LL * 1024 * 1024;
        peer.setEndlessOutput(QByteArray(16 * 1024, 'A'), kFlood);
        Site site;
        // No SNMP agent: its half fails at once, Telnet is checked all the same.
        QVERIFY(site.install(SnmpAgent::freeUdpPort(), peer.port(), QStringLiteral("public"), SimProcess::password(),
                             QString()));

        // The address is given on the command line because install() stores none; 200 ms shortens
        // the unanswered SNMP wait.
        const Run r = site.check({QStringLiteral("127.0.0.1"), QStringLiteral("--json"), QStringLiteral("--timeout-ms"),
                                  QStringLiteral("200")});
        QCOMPARE(r.exitCode, 1);
        const QJsonObject facts = QJsonDocument::fromJson(r.out.toUtf8()).object();
        // Exactly 64 KiB read, counting the greeting as well, whichever step the flood hits.
        QCOMPARE(facts[QStringLiteral("telnet")].toObject()[QStringLiteral("bytesRead")].toInt(), 64 * 1024);
        const QJsonArray checks = facts[QStringLiteral("checks")].toArray();
        // A FAIL check whose "name: text" form starts with the row's expected text must be
        // present.
        QVERIFY2(std::any_of(checks.begin(), checks.end(),
                             [&](const QJsonValue &c) {
                                 const QJsonObject check = c.toObject();
                                 return check[QStringLiteral("verdict")] == QStringLiteral("FAIL")
                                     && (check[QStringLiteral("check")].toString() + QStringLiteral(": ")
                                         + check[QStringLiteral("text")].toString())
                                            .startsWith(failing);
                             }),
                 qPrintable(r.out));
        // It hung up: the peer did not get to send all it had.
        QVERIFY(peer.waitForClosed(1));
        // value(0) gives an empty connection if none was recorded; the check needs at least one
        // connection that sent less than the whole flood.
        QVERIFY(peer.connections().value(0).bytesSent < kFlood);
    }

    // The switch's texts reach the terminal with their control characters
    // escaped: no escape sequence, no carriage return, no forged line.
    void switchTextsAreEscaped()
    {
        // Net-SNMP snmpd serves the raw model bytes here; without it the test is skipped, not
        // failed.
        SnmpdAgent agent;
        if (!agent.isAvailable())
            QSKIP("snmpd is not installed");
        // Control characters and a second line that looks like a passing result line are put into
        // the model name.
        const QByteArray model
            = "CBS350-24P-4G\x1b[2J\x1b]0;owned\x07\r\nok   result: the program can control this switch";
        // Only the model object is served, so the other SNMP checks fail and the exit code is 1.
        QVERIFY2(agent.start({{switch_objects::kModelOid, snmp::Value::fromOctets(model)}}),
                 qPrintable(agent.errorString()));
        TcpRecorder telnet;
        // Telnet connections are refused, so the Telnet half fails quickly.
        telnet.refuse();
        Site site;
        QVERIFY(site.install(agent.port(), telnet.port(), QStringLiteral("public"), SimProcess::password(), QString()));

        const Run r = site.check({QStringLiteral("127.0.0.1"), QStringLiteral("--timeout-ms"), QStringLiteral("500")});
        QCOMPARE(r.exitCode, 1);
        // Each control character must show as its backslash escape inside the quoted model name,
        // on a single report line.
        QVERIFY2(
            r.out.contains(QStringLiteral("ok   model: \"CBS350-24P-4G\\x1b[2J\\x1b]0;owned\\x07\\r\\nok   result: "
                                          "the program can control this switch\" (from entPhysicalName)\n")),
            qPrintable(r.out));
        // Apart from newline, every character of the text report must be printable: no byte below
        // 0x20 and no DEL.
        for (const QChar c : r.out)
            QVERIFY2(c == QLatin1Char('\n') || (c.unicode() >= 0x20 && c.unicode() != 0x7f), qPrintable(r.out));
        // The injected text must not start its own line, so no forged result line can appear.
        for (const QString &line : r.out.split(QLatin1Char('\n')))
            QVERIFY2(!line.startsWith(QLatin1String("ok   result")), qPrintable(r.out));

        const Run json = site.check({QStringLiteral("127.0.0.1"), QStringLiteral("--json"),
                                     QStringLiteral("--timeout-ms"), QStringLiteral("500")});
        // The JSON output is stricter: printable ASCII only, so non-ASCII text must be escaped
        // too.
        for (const QChar c : json.out)
            QVERIFY2(c == QLatin1Char('\n') || (c.unicode() >= 0x20 && c.unicode() < 0x7f), qPrintable(json.out));
        // Parsing the JSON undoes its escapes and must give back the exact model bytes; they are
        // all ASCII, so Latin-1 decoding keeps them.
        QCOMPARE(QJsonDocument::fromJson(json.out.toUtf8()).object()[QStringLiteral("model")].toString(),
                 QString::fromLatin1(model));
    }

    // An agent that answers every GET, but slowly, cannot stretch the check:
    // SNMP stops at half the check's time and Telnet is still checked.
    // (The check's 30 s is shortened with a hidden option; jsonHoldsTheFacts
    // reads the real one.)
    void slowAgentCannotStretchTheCheck()
    {
        // Each answer is delayed by 400 ms; the default 6 poll GETs alone take 2.4 s, more than
        // the 2 s that a 4 s deadline leaves SNMP.
        SimProcess sim(QStringLiteral(LUMENO_SWITCH_SIM));
        QVERIFY2(sim.start({QStringLiteral("--delay-ms"), QStringLiteral("400")}), qPrintable(sim.stderrText()));
        Site site;
        QVERIFY(site.install(sim, QStringLiteral("public"), SimProcess::password(), QStringLiteral("127.0.0.1")));

        // check() waits for the program to end within its own bound; the
        // FAIL line says the poll was cut at half the shortened time.
        const Run r = site.check({QStringLiteral("--deadline-ms"), QStringLiteral("4000")});
        // The SNMP failure makes the exit code 1, while the Telnet checks still run after the poll
        // is cut.
        QVERIFY2(r.exitCode == 1, qPrintable(r.out + r.err));
        QVERIFY2(r.out.contains(QStringLiteral("FAIL ports: the poll did not end in the 2 s the check gives SNMP: ")),
                 qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("ok   login: the installed switch user and password are accepted")),
                 qPrintable(r.out));
        QCOMPARE(sim.stop(), 0);
    }
};

// A test main without a GUI application, as nothing here needs one; the tests still use Qt's event
// loop through QProcess and the helpers.
QTEST_GUILESS_MAIN(TestCheckSwitch)
#include "tst_check_switch.moc"
