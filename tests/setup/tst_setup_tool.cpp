// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/installation.h"
#include "store/profile_lock.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <memory>

#include <sys/stat.h>

namespace {

using Result = ProgramRun;

// Runs the built tool; `input` is all of its standard input.
Result runTool(const QStringList &args, const QByteArray &input = {},
               const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    // Every test runs the built tool as a separate process through runProgram, so exit codes,
    // standard output and standard error are checked as a user would see them. The environment
    // defaults to this process's own; defaultFileIsInTheUserConfigFolder passes one with HOME and
    // XDG_CONFIG_HOME changed.
    return runProgram(QStringLiteral(LUMENO_SETUP_TOOL), args, input, env);
}

// A valid installation file with a switch user, a switch password and a telnet port. Tests write
// it first and compare the file byte for byte afterwards. Its password is also the text that must
// never appear in the tool's output.
const QByteArray kExisting = "{\n  \"switchUser\": \"cisco1\",\n  \"switchPassword\": \"abcdefghijkl\",\n"
                             "  \"telnetPort\": 23\n}\n";

} // namespace

// Each slot is one Qt Test case. A slot ending in _data feeds rows to the slot of the same name
// without that suffix.
class TestSetupTool : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the arguments after --file, the bytes written to standard input, and a piece
    // of text the error must contain. The row name says what is wrong with the input.
    void badInputIsRefusedAndFileUnchanged_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("message");

        // Converts the C string message to QString, so each row fits on one line of plain
        // literals.
        auto row = [](const char *name, QStringList args, QByteArray input, const char *message) {
            QTest::newRow(name) << args << input << QString::fromUtf8(message);
        };
        // The test always puts --file and the path in front, so "no command" means only that
        // option is given.
        row("no command", {}, {}, "no command");
        row("unknown command", {"frob"}, {}, "unknown command \"frob\"");
        row("unknown option", {"--frob", "show"}, {}, "unknown option");
        row("set without key", {"set"}, {}, "needs a setting name");
        row("unknown key", {"set", "colour", "red"}, {}, "unknown setting \"colour\"");
        row("show with argument", {"show", "all"}, {}, "show takes no argument");
        row("user missing", {"set", "switch-user"}, {}, "needs a value");
        row("user empty", {"set", "switch-user", ""}, {}, "must not be empty");
        // CR and LF are checked separately, since either one would split the value over two lines
        // of the file.
        row("user with CR", {"set", "switch-user", "cisco\rconfig"}, {}, "one line");
        row("user with LF", {"set", "switch-user", "cisco\nconfig"}, {}, "one line");
        row("community with LF", {"set", "snmp-community", "ro\nwrite"}, {}, "one line");
        row("port missing", {"set", "telnet-port"}, {}, "needs a value");
        row("two values", {"set", "telnet-port", "23", "24"}, {}, "one value");
        row("port zero", {"set", "telnet-port", "0"}, {}, "1 to 65535");
        row("port too big", {"set", "snmp-port", "65536"}, {}, "1 to 65535");
        // A value far beyond any integer type must get the same range message and must not wrap
        // around into a valid port.
        row("port huge", {"set", "snmp-port", "99999999999999999999"}, {}, "1 to 65535");
        row("port hex", {"set", "telnet-port", "0x17"}, {}, "1 to 65535");
        row("port sign", {"set", "telnet-port", "+23"}, {}, "1 to 65535");
        // The -- ends option parsing, so -23 reaches the port check as a value instead of being
        // taken for an unknown option.
        row("port negative", {"set", "telnet-port", "--", "-23"}, {}, "1 to 65535");
        row("port blank", {"set", "telnet-port", " 23"}, {}, "1 to 65535");
        row("port fraction", {"set", "snmp-port", "161.0"}, {}, "1 to 65535");
        row("port word", {"set", "snmp-port", "snmp"}, {}, "1 to 65535");
        row("objects per GET zero", {"set", "snmp-objects-per-get", "0"}, {}, "from 1 to 32");
        row("objects per GET above 32", {"set", "snmp-objects-per-get", "33"}, {}, "from 1 to 32");
        row("objects per GET word", {"set", "snmp-objects-per-get", "all"}, {}, "from 1 to 32");
        // Secrets such as the admin password and the web PIN are read only from standard input.
        // One given on the command line is refused.
        row("admin password on command line", {"set", "admin-password", "hunter"}, {}, "standard input");
        // A line holding only a line end, LF or CRLF, is empty once the line end is stripped. No
        // input at all gets its own message instead.
        row("admin password empty line", {"set", "admin-password"}, "\n", "must not be empty");
        row("admin password CR only", {"set", "admin-password"}, "\r\n", "must not be empty");
        row("admin password no input", {"set", "admin-password"}, {}, "nothing was read");
        row("switch password empty", {"set", "switch-password"}, "\n", "must not be empty");
        row("switch password inner CR", {"set", "switch-password"}, "abc\rdef\n", "one line");
        row("switch password not UTF-8", {"set", "switch-password"}, "\xff\xfe\n", "UTF-8");
        // 5000 bytes plus a newline. The row only requires the message to contain "longer than",
        // whatever limit the tool sets.
        row("switch password too long", {"set", "switch-password"}, QByteArray(5000, 'x') + "\n", "longer than");
        row("community empty from input", {"set", "snmp-community"}, "\n", "must not be empty");
        // The message reports the length it counted, so this row checks both the 12-character
        // minimum and the count.
        row("control token of 11 characters", {"set", "control-token"}, "eleven-char\n",
            "at least 12 characters long, so that it cannot be guessed (this one has 11)");
        // Characters, not UTF-16 units: 11 emoji are 22 units.
        row("control token of 11 emoji", {"set", "control-token"}, QByteArray("\xF0\x9F\x94\x91").repeated(11) + "\n",
            "(this one has 11)");
        // A PIN must be all digits, 6 to 12 of them. Too few, too many, a letter and a trailing
        // blank all fail the same check.
        row("web PIN of 3 digits", {"set", "web-pin"}, "123\n", "6 to 12 digits");
        // Still a PIN the controller takes, but no longer one that may be set.
        row("web PIN of 4 digits", {"set", "web-pin"}, "1234\n", "fewer than 6 digits are too easily guessed");
        // Only exactly 4 digits gets its own message; 3 and 5 digits fall under the general range
        // text.
        row("web PIN of 5 digits", {"set", "web-pin"}, "12345\n", "6 to 12 digits");
        row("web PIN of 13 digits", {"set", "web-pin"}, "1234567890123\n", "6 to 12 digits");
        row("web PIN with a letter", {"set", "web-pin"}, "12a456\n", "6 to 12 digits");
        row("web PIN with a blank", {"set", "web-pin"}, "123456 \n", "6 to 12 digits");
        row("web PIN on command line", {"set", "web-pin", "1234"}, {}, "standard input");
        // 65536 is refused, while web-port 0 is accepted and turns the web remote off, as
        // webSettings shows.
        row("web port too big", {"set", "web-port", "65536"}, {}, "1 to 65535");
        row("web bind a name", {"set", "web-bind", "my-host"}, {}, "web-bind must be an IP address");
        // web-names is a comma-separated list whose items may not hold a blank or a slash. The
        // error quotes the item at fault.
        row("web names with a blank", {"set", "web-names", "a b,c"}, {}, "\"a b\" is not one");
        row("web names with a slash", {"set", "web-names", "venue/remote"}, {}, "is not one");
    }
    void badInputIsRefusedAndFileUnchanged()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(QString, message);
        // TempProfile gives each row its own folder, so no row sees another's file.
        TempProfile profile;
        const QString path = profile.installationFile();
        QVERIFY(writeAll(path, kExisting));

        // --file comes before the row's arguments, so option parsing is exercised with the file
        // already named.
        const Result r = runTool(QStringList{QStringLiteral("--file"), path} + args, input);
        QVERIFY(!r.crashed);
        // Any non-zero exit passes; this test does not fix the exact code.
        QVERIFY2(r.exitCode > 0, r.err.constData());
        QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
        // The file must still hold exactly the bytes written before the run: a refused command
        // writes nothing.
        QCOMPARE(readAll(path), kExisting);
        // Secrets are never repeated back.
        QVERIFY(!r.err.contains("abcdefghijkl") && !r.out.contains("abcdefghijkl"));
        // The rejected admin password and the switch password with an inner CR must not be echoed
        // in the error either.
        QVERIFY(!r.err.contains("hunter") && !r.err.contains("abc\rdef"));
    }

    // The file is cut off after its first member, so it is not valid JSON. Both a reading and a
    // writing command must fail and name the path.
    void unreadableFileIsLeftAlone()
    {
        TempProfile profile;
        const QString path = profile.installationFile();
        const QByteArray broken = "{\"switchUser\": \"cisco1\",";
        QVERIFY(writeAll(path, broken));

        for (const QStringList &args : {QStringList{"show"}, QStringList{"set", "telnet-port", "2323"}}) {
            const Result r = runTool(QStringList{QStringLiteral("--file"), path} + args, "secret\n");
            QVERIFY(!r.crashed);
            QVERIFY2(r.exitCode > 0, r.err.constData());
            QVERIFY2(QString::fromUtf8(r.err).contains(path), r.err.constData());
        }
        // Even setting a secret, which needs nothing from the file's contents, is refused, and the
        // broken bytes stay in place.
        const Result r = runTool(
            {QStringLiteral("--file"), path, QStringLiteral("set"), QStringLiteral("admin-password")}, "hunter\n");
        QVERIFY(r.exitCode > 0);
        QCOMPARE(readAll(path), broken);
    }

    // While another program holds the installation file (a running
    // controller), every write is refused naming the holder and changes
    // nothing; the commands that only read go on working.
    void writesAreRefusedWhileTheProfileIsInUse()
    {
        TempProfile profile;
        const QString path = profile.installationFile();
        QVERIFY(writeAll(path, kExisting));
        const QStringList file{QStringLiteral("--file"), path};

        // The test process takes the lock itself through ProfileLock, so the tool sees this test
        // program as the holder. take(nullptr) must report Taken.
        auto window = std::make_unique<ProfileLock>(QStringList{path});
        QCOMPARE(window->take(nullptr), ProfileLock::Outcome::Taken);
        // The refusal names the holding program and its pid. Here the holder is tst_setup_tool and
        // the pid is this process's own.
        const QByteArray holder
            = "in use by tst_setup_tool (pid " + QByteArray::number(QCoreApplication::applicationPid());
        // A plain setting and a secret read from standard input must both be refused with exit
        // code 1.
        for (const QStringList &args :
             {QStringList{"set", "telnet-port", "2323"}, QStringList{"set", "admin-password"}}) {
            const Result r = runTool(file + args, "hunter\n");
            QCOMPARE(r.exitCode, 1);
            QVERIFY2(r.err.contains(holder) && r.err.contains(path.toUtf8()), r.err.constData());
            QVERIFY2(r.err.contains("close it first"), r.err.constData());
        }
        QCOMPARE(readAll(path), kExisting);
        // show only reads, so it still succeeds while the lock is held.
        const Result shown = runTool(file + QStringList{"show"});
        QCOMPARE(shown.exitCode, 0);
        QVERIFY(shown.out.contains("switch user:     cisco1\n"));

        // Destroying the ProfileLock releases the lock, and the same write now succeeds.
        window.reset();
        QCOMPARE(runTool(file + QStringList{"set", "telnet-port", "2323"}).exitCode, 0);
        // The result is read back through Installation instead of by searching the file text.
        Installation inst(path);
        QVERIFY(inst.load());
        QCOMPARE(inst.telnetPort(), quint16(2323));
    }

    // A write holds the lock from load to save, here while it waits for a
    // secret on standard input: a second write is refused naming it. Once
    // it is killed, its lock is stale and the next write takes it over.
    void aStaleLockIsTakenOver()
    {
        TempProfile profile;
        const QString path = profile.installationFile();
        QVERIFY(writeAll(path, kExisting));
        QProcess waiting;
        // No input is written and the pipe stays open, so the tool waits on standard input for the
        // password while holding the lock.
        waiting.start(QStringLiteral(LUMENO_SETUP_TOOL),
                      {QStringLiteral("--file"), path, QStringLiteral("set"), QStringLiteral("switch-password")});
        QVERIFY(waiting.waitForStarted(10000));
        // The lock file appears once the waiting tool has taken the lock. Waiting for it keeps the
        // second write from racing ahead of the first.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(ProfileLock::lockPathFor(path)), 20000);

        const Result refused = runTool({QStringLiteral("--file"), path, QStringLiteral("set"),
                                        QStringLiteral("snmp-port"), QStringLiteral("1161")});
        QCOMPARE(refused.exitCode, 1);
        // The holder is named by the tool's own program name and the waiting process's pid.
        QVERIFY2(refused.err.contains("in use by lumeno-avmesh-setup (pid " + QByteArray::number(waiting.processId())),
                 refused.err.constData());

        // kill gives the process no chance to remove its lock file, which is why the file is still
        // there afterwards.
        waiting.kill();
        QVERIFY(waiting.waitForFinished(10000));
        QVERIFY(QFileInfo::exists(ProfileLock::lockPathFor(path))); // left behind
        // The holder is gone, so this write takes the lock over, saves, and removes the lock file
        // when it is done.
        const Result taken = runTool({QStringLiteral("--file"), path, QStringLiteral("set"),
                                      QStringLiteral("snmp-port"), QStringLiteral("1161")});
        QVERIFY2(taken.exitCode == 0, taken.err.constData());
        QVERIFY(!QFileInfo::exists(ProfileLock::lockPathFor(path)));
        QVERIFY(readAll(path).contains("1161"));
    }

    void goodSequenceThenShowMasksSecrets()
    {
        TempProfile profile;
        const QString path = profile.installationFile();
        const QStringList file{QStringLiteral("--file"), path};

        // A fresh installation: show works on the defaults and says how to set the password.
        Result r = runTool(file + QStringList{"show"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains("admin password:  not set"));
        QVERIFY(r.out.contains("switch password: not set"));
        QVERIFY(r.out.contains("telnet port:     23"));
        QVERIFY(r.out.contains("snmp port:       161"));
        // A value that was never set is marked as the default.
        QVERIFY(r.out.contains("objects per GET: 13 (the default)\n"));
        QVERIFY(!r.out.contains("public"));
        QVERIFY(r.err.contains("No admin password is set; set one with: lumeno-avmesh-setup set admin-password"));
        // show on a missing file leaves it missing; only the first set creates the file.
        QVERIFY(!QFileInfo::exists(path));

        struct Step
        {
            QStringList args;
            QByteArray input;
        };
        // The steps run in order against one file, each as a separate run of the tool, so each
        // step also shows that earlier values survive load and save. One step uses the --file=path
        // form of the option.
        const Step steps[] = {
            {file + QStringList{"set", "admin-password"}, "hunter\n"},
            {file + QStringList{"set", "switch-password"}, "Sw1tch-Pass\r\n"}, // a CRLF line end is not part of it
            {file + QStringList{"set", "switch-user", "cisco1"}, {}},
            {file + QStringList{"set", "snmp-community"}, "ro-community\n"},
            {file + QStringList{"set", "telnet-port", "2323"}, {}},
            {QStringList{"--file=" + path, "set", "snmp-port", "16161"}, {}},
            {file + QStringList{"set", "snmp-objects-per-get", "1"}, {}},
        };
        for (const Step &s : steps) {
            r = runTool(s.args, s.input);
            QVERIFY2(r.exitCode == 0, r.err.constData());
            // No step may print any of the three secrets on either stream.
            for (const char *secret : {"hunter", "Sw1tch-Pass", "ro-community"})
                QVERIFY(!r.out.contains(secret) && !r.err.contains(secret));
        }

        r = runTool(file + QStringList{"show"});
        QCOMPARE(r.exitCode, 0);
        // The admin password is shown only as set. The switch password and the community are
        // replaced by a fixed run of asterisks.
        QVERIFY2(r.out.contains("admin password:  set\n"), r.out.constData());
        QVERIFY(r.out.contains("switch user:     cisco1\n"));
        QVERIFY(r.out.contains("switch password: ********\n"));
        QVERIFY(r.out.contains("snmp community:  ********\n"));
        QVERIFY(r.out.contains("telnet port:     2323\n"));
        QVERIFY(r.out.contains("snmp port:       16161\n"));
        QVERIFY(r.out.contains("objects per GET: 1\n"));
        for (const char *secret : {"hunter", "Sw1tch-Pass", "ro-community"})
            QVERIFY(!r.out.contains(secret) && !r.err.contains(secret));
        // With an admin password set, show writes nothing to standard error.
        QVERIFY(r.err.isEmpty());

        Installation inst(path);
        QVERIFY(inst.load());
        // The admin password can only be checked, not read back. The switch password and community
        // come back as entered, and the CRLF after the switch password is gone.
        QVERIFY(inst.checkAdminPassword(QStringLiteral("hunter")));
        QCOMPARE(inst.switchPassword(), QStringLiteral("Sw1tch-Pass"));
        QCOMPARE(inst.switchUser(), QStringLiteral("cisco1"));
        QCOMPARE(inst.snmpCommunity(), QStringLiteral("ro-community"));
        QCOMPARE(inst.telnetPort(), quint16(2323));
        QCOMPARE(inst.snmpPort(), quint16(16161));
        QCOMPARE(inst.snmpObjectsPerGet(), 1);
        struct stat st
        { };
        // The file holds secrets, so only its owner may read and write it: mode 0600.
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
    }

    // Port, address and PIN of the web remote; the PIN only as a salted hash.
    void webSettings()
    {
        TempProfile profile;
        const QString path = profile.installationFile();
        const QStringList file{QStringLiteral("--file"), path};
        QCOMPARE(runTool(file + QStringList{"set", "web-port", "8080"}).exitCode, 0);
        // Items are trimmed and lower-cased, and the empty item after the trailing comma is
        // dropped. " Remote.Venue.lan ,avmesh," is stored as remote.venue.lan and avmesh.
        QCOMPARE(runTool(file + QStringList{"set", "web-names", " Remote.Venue.lan ,avmesh,"}).exitCode, 0);
        const Result open = runTool(file + QStringList{"set", "web-bind", "0.0.0.0"});
        QCOMPARE(open.exitCode, 0);
        QVERIFY2(open.err.contains("will not serve the web remote on 0.0.0.0 until a web PIN is set"),
                 open.err.constData());
        // The leading zero is part of the PIN, which is why 24680 must fail the check below.
        const Result pin = runTool(file + QStringList{"set", "web-pin"}, "024680\n");
        QCOMPARE(pin.exitCode, 0);
        QVERIFY(!pin.out.contains("024680") && !pin.err.contains("024680"));

        QFile stored(path);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        const QByteArray bytes = stored.readAll();
        // The stored file never holds the PIN itself, only a webPin entry naming pbkdf2-sha256.
        QVERIFY(!bytes.contains("024680"));
        QVERIFY2(bytes.contains("\"webPin\"") && bytes.contains("pbkdf2-sha256"), bytes.constData());
        Installation inst(path);
        QVERIFY(inst.load());
        QCOMPARE(inst.webPort(), quint16(8080));
        QCOMPARE(inst.webBind(), QStringLiteral("0.0.0.0"));
        QCOMPARE(inst.webNames(), QStringList({"remote.venue.lan", "avmesh"}));
        QCOMPARE(runTask(inst.checkWebPinInBackground(QStringLiteral("024680"))), std::optional<bool>(true));
        QCOMPARE(runTask(inst.checkWebPinInBackground(QStringLiteral("24680"))), std::optional<bool>(false));

        const Result shown = runTool(file + QStringList{"show"});
        QVERIFY2(shown.out.contains("web port:        8080\n") && shown.out.contains("web bind:        0.0.0.0\n")
                     && shown.out.contains("web pin:         set\n")
                     && shown.out.contains("web names:       remote.venue.lan, avmesh\n"),
                 shown.out.constData());
        QVERIFY(!shown.out.contains("024680"));
        // With a 6-digit PIN set, show gives no web PIN warning.
        QVERIFY2(!shown.err.contains("web PIN"), shown.err.constData());
        // Port 0 means off. The tool says so on standard output, and show then prints off instead
        // of a number.
        QCOMPARE(runTool(file + QStringList{"set", "web-port", "0"}).out.left(21), QByteArray("web remote turned off"));
        QVERIFY(runTool(file + QStringList{"show"}).out.contains("web port:        off\n"));
    }

    // A 4-digit PIN from before the 6-digit rule keeps working; show says to
    // change it, and so does show for a PIN stored before the file said
    // whether it was short.
    void aShortStoredPinIsToldAbout()
    {
        TempProfile profile;
        const QString path = profile.installationFile();
        const QStringList file{QStringLiteral("--file"), path};
        {
            Installation inst(path);
            // The tool refuses 4-digit PINs, so this one is stored through Installation directly.
            QVERIFY(inst.load() && inst.setWebPin(QStringLiteral("2468"), 16) && inst.save());
        }
        const Result shortPin = runTool(file + QStringList{"show"});
        QCOMPARE(shortPin.exitCode, 0);
        QVERIFY2(shortPin.err.contains("The web PIN has fewer than 6 digits")
                     && shortPin.err.contains("lumeno-avmesh-setup set web-pin"),
                 shortPin.err.constData());
        QVERIFY(shortPin.out.contains("web pin:         set\n"));
        Installation inst(path);
        QVERIFY(inst.load());
        // save marks the PIN as short in the file, and load reads that mark back.
        QCOMPARE(inst.webPinLength(), Installation::PinLength::Short);
        QCOMPARE(runTask(inst.checkWebPinInBackground(QStringLiteral("2468"))), std::optional<bool>(true));

        // The same file without the mark, as an older version wrote it.
        QByteArray bytes = readAll(path);
        QVERIFY(bytes.contains("\"short\": true"));
        // The replace removes the mark together with its comma and indentation, leaving valid
        // JSON. It depends on the exact layout that save writes.
        bytes.replace(",\n    \"short\": true", "");
        QVERIFY2(!bytes.contains("\"short\""), bytes.constData());
        QVERIFY(writeAll(path, bytes));
        const Result unknown = runTool(file + QStringList{"show"});
        // Without the mark the PIN's length is unknown, and show gives a different warning.
        QVERIFY2(unknown.err.contains("The web PIN was set before PINs needed 6 digits"), unknown.err.constData());

        // Setting a 6-digit PIN clears the warning.
        QCOMPARE(runTool(file + QStringList{"set", "web-pin"}, "135790\n").exitCode, 0);
        QVERIFY(!runTool(file + QStringList{"show"}).err.contains("web PIN"));
    }

    void defaultFileIsInTheUserConfigFolder()
    {
        TempProfile profile;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With no --file the tool writes lumeno-avmesh/installation.json under XDG_CONFIG_HOME.
        // HOME is also moved into the temporary folder, so nothing outside it is touched.
        env.insert(QStringLiteral("HOME"), profile.dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), profile.dir.filePath(QStringLiteral("cfg")));
        const Result r
            = runTool({QStringLiteral("set"), QStringLiteral("snmp-community"), QStringLiteral("site-ro")}, {}, env);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        Installation inst(profile.dir.filePath(QStringLiteral("cfg/lumeno-avmesh/installation.json")));
        QVERIFY(QFileInfo::exists(inst.filePath()));
        QVERIFY(inst.load());
        QCOMPARE(inst.snmpCommunity(), QStringLiteral("site-ro"));

        const Result help = runTool({QStringLiteral("--help")}, {}, env);
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains("Usage: lumeno-avmesh-setup"));
        // --help names the default file path it would use under this environment.
        QVERIFY(help.out.contains(inst.filePath().toUtf8()));
    }
};

QTEST_GUILESS_MAIN(TestSetupTool)
#include "tst_setup_tool.moc"
