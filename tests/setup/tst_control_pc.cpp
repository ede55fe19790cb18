// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What sets up a dedicated control PC with lumeno-avmesh-setup: kiosk mode,
// the autostart entry, and moving a whole site with export and import.

#include "store/installation.h"
#include "store/profile_lock.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Returns the nine permission bits of path (for example 0600), or -1 when stat fails, so a missing
// file never compares equal to an expected mode.
int modeOf(const QString &path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// A user of its own: home, config and data folders in a temporary folder.
struct User
{
    // The temporary folder is deleted when the User goes out of scope, so each test starts from
    // empty profiles and leaves nothing behind.
    QTemporaryDir dir;
    QString config() const { return dir.filePath(u"cfg"_s); }
    // The settings file lies under data/ and the other two under cfg/. These paths only match what
    // the tool uses because run() points XDG_DATA_HOME and XDG_CONFIG_HOME at exactly those
    // folders.
    QString settingsFile() const { return dir.filePath(u"data/lumeno-avmesh/settings.json"_s); }
    QString installationFile() const { return dir.filePath(u"cfg/lumeno-avmesh/installation.json"_s); }
    QString autostartEntry() const { return dir.filePath(u"cfg/autostart/com.lumeno.AvmeshController.desktop"_s); }

    // Starts the setup tool with the test's system environment, except that HOME and both XDG
    // folders point inside this user's temporary folder. Any profile the tool finds or makes is
    // therefore this user's, never the real one. input is handed to runProgram with the arguments.
    ProgramRun run(const QStringList &args, const QByteArray &input = {}) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, dir.path());
        env.insert(u"XDG_CONFIG_HOME"_s, config());
        env.insert(u"XDG_DATA_HOME"_s, dir.filePath(u"data"_s));
        return runProgram(QStringLiteral(LUMENO_SETUP_TOOL), args, input, env);
    }
};

// A site as the screens and the setup tool leave it.
const QByteArray kSettings = "{\n"
                             "  \"ip_mdf\": \"192.168.1.254\",\n"
                             "  \"model\": \"CBS350-24P-4G\",\n"
                             "  \"txCount\": 4,\n"
                             "  \"rxCount\": 16,\n"
                             "  \"zoneInfo\": \"[{\\\"zoneID\\\":1,\\\"zoneName\\\":\\\"Lobby\\\"}]\",\n"
                             "  \"sourceInfo\": \"[{\\\"sourceID\\\":1,\\\"sourceName\\\":\\\"Camera\\\"}]\"\n"
                             "}\n";

} // namespace

// QtTest runs each private slot as one test case. A slot ending in _data supplies the rows that
// QFETCH reads in the slot of the same name without that suffix.
class TestControlPc : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Checks kiosk three ways: the stored file read back through Installation, the line that show
    // prints, and that turning it off removes the key from the file.
    void kioskIsStoredAndShown()
    {
        User user;
        ProgramRun r = user.run({u"set"_s, u"kiosk"_s, u"on"_s});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        // The one Installation object is reused: load() rereads the file after each run of the
        // tool, so it sees what the tool just wrote.
        Installation inst(user.installationFile());
        QVERIFY(inst.load());
        QVERIFY(inst.kiosk());
        // The spaces in "kiosk:           on" are matched exactly, so the column layout of show is
        // part of what this test holds fixed.
        QVERIFY(user.run({u"show"_s}).out.contains("kiosk:           on\n"));

        r = user.run({u"set"_s, u"kiosk"_s, u"off"_s});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QVERIFY(inst.load());
        QVERIFY(!inst.kiosk());
        // Off is the default: the file says nothing of it, as before.
        QVERIFY(!readAll(user.installationFile()).contains("kiosk"));

        // A hand-edited value that is no boolean makes the file unreadable, like any other.
        QVERIFY(writeAll(user.installationFile(), "{\"kiosk\": \"yes\"}"));
        // The value is a JSON string, not a boolean, so load() must fail instead of reading "yes"
        // as true.
        QVERIFY(!inst.load());
    }

    void autostartEntryIsWrittenAndRemoved()
    {
        User user;
        ProgramRun r = user.run({u"set"_s, u"autostart"_s, u"on"_s});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        const QByteArray entry = readAll(user.autostartEntry());
        // startsWith means the group header must be the very first bytes of the entry, with
        // nothing in front of it.
        QVERIFY2(entry.startsWith("[Desktop Entry]\n"), entry.constData());
        QVERIFY(entry.contains("\nType=Application\n"));
        // The window program beside the tool when it is installed so, else the one on the PATH.
        QVERIFY2(entry.contains("\nExec=lumeno-avmesh\n"), entry.constData());
        QVERIFY(user.run({u"show"_s}).out.contains("autostart:       on\n"));
        // desktop-file-validate is only run where it is installed. It must both exit 0 and print
        // nothing, so a warning alone fails the test.
        if (const QString validator = QStandardPaths::findExecutable(u"desktop-file-validate"_s);
            !validator.isEmpty()) {
            const ProgramRun check = runProgram(validator, {user.autostartEntry()});
            QVERIFY2(check.exitCode == 0 && check.out.isEmpty(), check.out.constData());
        }

        for (int i = 0; i < 2; ++i) { // off twice: the second finds nothing to remove
            r = user.run({u"set"_s, u"autostart"_s, u"off"_s});
            QVERIFY2(r.exitCode == 0, r.err.constData());
            // Existence is checked after each pass. The second pass therefore shows that off exits
            // 0 even when there is no entry left to remove.
            QVERIFY(!QFileInfo::exists(user.autostartEntry()));
        }
        QVERIFY(user.run({u"show"_s}).out.contains("autostart:       off\n"));
    }

    // A word other than on or off gives exit code 2, not the 1 that refused imports give further
    // down. Neither refused set may create the installation file or the autostart entry.
    void onOffSettingsRefuseOtherWords()
    {
        User user;
        for (const QString &key : {u"kiosk"_s, u"autostart"_s}) {
            const ProgramRun r = user.run({u"set"_s, key, u"yes"_s});
            QCOMPARE(r.exitCode, 2);
            QVERIFY2(r.err.contains("takes on or off, not \"yes\""), r.err.constData());
        }
        QVERIFY(!QFileInfo::exists(user.installationFile()));
        QVERIFY(!QFileInfo::exists(user.autostartEntry()));
    }

    // Export on one PC, import on a fresh one: both files arrive as they
    // were, the admin password as its hash and still accepted.
    void exportThenImportMovesTheSite()
    {
        User from;
        QVERIFY(writeAll(from.settingsFile(), kSettings));
        Installation inst(from.installationFile());
        QVERIFY(inst.load());
        // setAdminPassword and setWebPin report success, and the test requires it before saving.
        QVERIFY(inst.setAdminPassword(u"admin-secret"_s, 1000));
        inst.setSwitchUser(u"lumeno"_s);
        inst.setSwitchPassword(u"switch-secret"_s);
        inst.setTelnetPort(2323);
        // The values the import checks, as the setup tool sets them.
        QVERIFY(inst.setWebPin(u"2468"_s, 1000));
        inst.setWebBind(u"::"_s);
        inst.setWebPort(8080);
        QVERIFY(inst.save());

        const QString exported = from.dir.filePath(u"site.json"_s);
        ProgramRun r = from.run({u"export"_s, exported});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        // The mode is checked on the export itself, not only on the installation file it was built
        // from.
        QCOMPARE(modeOf(exported), 0600); // it holds the switch password
        const QByteArray text = readAll(exported);
        QVERIFY(!text.contains("admin-secret"));

        User to;
        r = to.run({u"import"_s, exported});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        // The files are compared as parsed JSON, so key order and whitespace may differ between
        // source and copy while their content must match.
        const auto json = [](const QByteArray &bytes) { return nlohmann::json::parse(bytes.toStdString()); };
        QVERIFY(json(readAll(to.settingsFile())) == json(kSettings));
        QVERIFY(json(readAll(to.installationFile())) == json(readAll(from.installationFile())));
        QCOMPARE(modeOf(to.installationFile()), 0600);
        // moved reads the imported file fresh from disk, so the checks below test what the import
        // wrote, not anything held in memory.
        Installation moved(to.installationFile());
        QVERIFY(moved.load());
        QVERIFY(moved.checkAdminPassword(u"admin-secret"_s));
        QCOMPARE(moved.switchPassword(), u"switch-secret"_s);
        QCOMPARE(moved.telnetPort(), quint16(2323));
        // The PIN is only checked as present, because the file stores a hash and not the PIN
        // itself.
        QVERIFY(moved.hasWebPin());
        QCOMPARE(moved.webBind(), u"::"_s);
    }

    void importRefusesWhatItCannotRead_data()
    {
        // Each row has an export file and a fragment that standard error must contain when the
        // import refuses it.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");
        // Wraps a settings fragment and an installation fragment into a well-formed export of
        // layout 1, so each row breaks exactly one thing inside it.
        const auto site = [](const QByteArray &settings, const QByteArray &installation) {
            return QByteArray("{\"lumenoAvmeshSite\": 1, \"settings\": ") + settings
                + ", \"installation\": " + installation + "}";
        };
        // The text stops after its first key, so it does not parse as JSON at all.
        QTest::newRow("not JSON") << QByteArray("{\"lumenoAvmeshSite\": 1,") << u"is not a JSON object"_s;
        QTest::newRow("other JSON") << QByteArray("{\"ip_mdf\": \"10.0.0.1\"}") << u"is not a site export"_s;
        // A layout number above 1 is refused even though nothing else is in the file.
        QTest::newRow("later layout") << QByteArray("{\"lumenoAvmeshSite\": 2}") << u"layout this version"_s;
        QTest::newRow("installation missing")
            << QByteArray("{\"lumenoAvmeshSite\": 1, \"settings\": {}}") << u"lacks its settings"_s;
        // zoneInfo holds JSON as text inside a string. The outer file therefore parses, but the
        // inner "[{" does not, and the message must name the key.
        QTest::newRow("unreadable zone list") << site("{\"zoneInfo\": \"[{\"}", "{}") << u"\"zoneInfo\""_s;
        // The count is the string "4" rather than the number 4, and a string is refused for
        // txCount.
        QTest::newRow("count as text") << site("{\"txCount\": \"4\"}", "{}") << u"\"txCount\""_s;
        QTest::newRow("broken hash") << site("{}", "{\"adminPassword\": {\"algorithm\": \"md5\"}}")
                                     << u"\"adminPassword\""_s;
        // 70000 does not fit in the quint16 that telnetPort() returns, so the value is refused.
        QTest::newRow("port out of range") << site("{}", "{\"telnetPort\": 70000}") << u"\"telnetPort\""_s;
        // Parsed, copied and written out, each level costs stack and the
        // indented text grows with the square of the depth.
        const QByteArray deep = QByteArray(200000, '[') + QByteArray(200000, ']');
        QTest::newRow("deep nesting") << site("{\"deep\": " + deep + "}", "{}") << u"more than 64 deep"_s;
        // A host name is refused for ip_mdf, and the message quotes the value that was given.
        QTest::newRow("address a name") << site("{\"ip_mdf\": \"switch.example.com\"}", "{}")
                                        << u"\"ip_mdf\" is not a switch address such as 192.168.1.254: "
                                           "\"switch.example.com\""_s;
        // An address followed by "; reload" must be refused whole, not cut down to the address in
        // front of the separator.
        QTest::newRow("address and a command")
            << site("{\"ip_mdf\": \"127.0.0.1; reload\"}", "{}") << u"\"ip_mdf\" is not a switch address"_s;
        // 40 transmitters plus 40 receivers make 40 + 40 = 80 ports, and the message states that
        // sum.
        QTest::newRow("more ports than a switch has")
            << site("{\"txCount\": 40, \"rxCount\": 40}", "{}") << u"add up to 80 ports"_s;
        // Zero receivers is refused.
        QTest::newRow("no receivers") << site("{\"rxCount\": 0}", "{}") << u"\"rxCount\" is 0"_s;
        QTest::newRow("bind a name") << site("{}", "{\"webBind\": \"my-host\"}")
                                     << u"\"webBind\" must be an IP address such as 127.0.0.1: \"my-host\""_s;
        // An IPv6 address with a %eth0 zone suffix is refused, the same as the host name in the
        // row above.
        QTest::newRow("bind with a scope")
            << site("{}", "{\"controlBind\": \"fe80::1%eth0\"}") << u"\"controlBind\" must be an IP address"_s;
        QTest::newRow("community empty") << site("{}", "{\"snmpCommunity\": \"\"}")
                                         << u"\"snmpCommunity\" must not be empty"_s;
        // In the C++ source "\\n" becomes the JSON escape \n, so the parsed user name holds a real
        // newline between its two words.
        QTest::newRow("user of two lines")
            << site("{}", "{\"switchUser\": \"cisco\\nreload\"}") << u"\"switchUser\" must be one line"_s;
        // Builds a webPin record with a fixed salt and hash and the given iteration count. Only
        // the count differs between the rows that use it.
        const auto pin = [](const char *iterations) {
            return QByteArray("{\"webPin\": {\"algorithm\": \"pbkdf2-sha256\", \"iterations\": ") + iterations
                + ", \"salt\": \"MDEyMzQ1Njc4OWFiY2RlZg==\", \"hash\": "
                  "\"Mtx4d7HItQdipBjjzkjhSBhgUa7IfbS75EdqjY5fl2Q=\"}}";
        };
        // 10000000 lies above the stated upper bound of 1000000, and the row below sends 0, which
        // lies under the lower bound of 1.
        QTest::newRow("ten million iterations")
            << site("{}", pin("10000000")) << u"\"webPin\" is a hash of 10000000 iterations; from 1 to 1000000"_s;
        QTest::newRow("no iterations") << site("{}", pin("0")) << u"\"webPin\" is a hash of 0 iterations"_s;
    }
    // Every row starts from the same profile: kSettings plus an installation with the user
    // "before". The row's file is then imported. The import must exit 1, say both "nothing
    // changed" and the row's message, and leave both files byte for byte as they were.
    void importRefusesWhatItCannotRead()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        User user;
        QVERIFY(writeAll(user.settingsFile(), kSettings));
        const QByteArray installation = "{\"switchUser\": \"before\"}\n";
        QVERIFY(writeAll(user.installationFile(), installation));
        const QString path = user.dir.filePath(u"site.json"_s);
        QVERIFY(writeAll(path, file));

        const ProgramRun r = user.run({u"import"_s, path});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(QString::fromUtf8(r.err).contains(u"nothing changed"_s), r.err.constData());
        QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
        QCOMPARE(readAll(user.settingsFile()), kSettings);
        // The comparison is by bytes, so even rewriting the file with the same content in a new
        // layout would fail.
        QCOMPARE(readAll(user.installationFile()), installation);
    }

    // The catalog's numbers are read by the rules the controller loads its
    // settings by: a list that breaks one is unreadable, and an import
    // holding one changes nothing.
    void importRefusesImpossibleNumbers_data()
    {
        QTest::addColumn<QByteArray>("settings");
        // The type alias is nlohmann::ordered_json, so the built objects keep their keys in the
        // order they are written here.
        QTest::addColumn<QString>("message"); // empty: the site imports
        using Json = nlohmann::ordered_json;
        // Builds a list of one display for zone 1 with the given rxID.
        const auto displays = [](int rxID) {
            return Json::array({{{"zoneID", 1}, {"rxID", rxID}, {"zoneName", "Lobby"}, {"displayName", "Bar"}}});
        };
        // Builds count scenes with IDs 1 to count. The first scene takes name, the others "Scene
        // 2", "Scene 3" and so on, and each one routes receiver 1 to source 1.
        const auto scenes = [](int count, const std::string &name) {
            Json list = Json::array();
            for (int i = 1; i <= count; ++i)
                list.push_back({{"sceneID", i},
                                {"sceneName", i == 1 ? name : "Scene " + std::to_string(i)},
                                {"routes", Json::array({{{"rxID", 1}, {"sourceID", 1}}})}});
            return list;
        };
        // The lists are stored as JSON text inside the settings file.
        const auto settings = [](const Json &displayList, const Json &sceneList) {
            // 2 transmitters and 4 receivers give 6 ports, within the port limit, so only the two
            // lists decide whether a row imports.
            const Json json = {{"txCount", 2},
                               {"rxCount", 4},
                               {"displayInfo", displayList.dump()},
                               {"sourceInfo", R"([{"sourceID":1,"sourceName":"Camera"}])"},
                               {"sceneInfo", sceneList.dump()}};
            return QByteArray::fromStdString(json.dump());
        };
        // rxID 0 and -1 are refused, and so is 2147483647, the largest 32-bit int.
        QTest::newRow("rxID 0") << settings(displays(0), scenes(1, "Open")) << u"\"displayInfo\""_s;
        QTest::newRow("rxID -1") << settings(displays(-1), scenes(1, "Open")) << u"\"displayInfo\""_s;
        QTest::newRow("rxID 2147483647") << settings(displays(2147483647), scenes(1, "Open")) << u"\"displayInfo\""_s;
        // 33 scenes are refused, while the last row imports 32, so the limit lies between the two.
        QTest::newRow("33 scenes") << settings(displays(1), scenes(33, "Open")) << u"\"sceneInfo\""_s;
        QTest::newRow("blank scene name") << settings(displays(1), scenes(1, " \t ")) << u"\"sceneInfo\""_s;
        // Two displays, with rxID 1 and 100000, and 32 scenes. The message is empty, so this row
        // must import.
        QTest::newRow("32 scenes, ids at the ends")
            << settings(Json::array({displays(1)[0], displays(100000)[0]}), scenes(32, "Open")) << QString();
    }
    // The export file takes the row's settings and an installation with the user "after". A
    // successful import must therefore replace both files, and a refused one neither.
    void importRefusesImpossibleNumbers()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, message);
        User user;
        QVERIFY(writeAll(user.settingsFile(), kSettings));
        const QByteArray installation = "{\"switchUser\": \"before\"}\n";
        QVERIFY(writeAll(user.installationFile(), installation));
        const QString path = user.dir.filePath(u"site.json"_s);
        QVERIFY(writeAll(path,
                         "{\"lumenoAvmeshSite\": 1, \"settings\": " + settings
                             + ", \"installation\": {\"switchUser\": \"after\"}}"));

        const ProgramRun r = user.run({u"import"_s, path});
        // An empty message marks the row that must import: its settings must equal the row's as
        // parsed JSON, and the installation must now say "after".
        if (message.isEmpty()) {
            QVERIFY2(r.exitCode == 0 && r.out.contains("site imported"), r.err.constData());
            QVERIFY(nlohmann::json::parse(readAll(user.settingsFile()).toStdString())
                    == nlohmann::json::parse(settings.toStdString()));
            QVERIFY(readAll(user.installationFile()).contains("after"));
            return;
        }
        QCOMPARE(r.exitCode, 1);
        // A refused import must not print "site imported" at all, so a partial success does not
        // pass.
        QVERIFY2(!r.out.contains("site imported"), r.out.constData());
        QVERIFY2(QString::fromUtf8(r.err).contains(u"nothing changed"_s), r.err.constData());
        QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
        QCOMPARE(readAll(user.settingsFile()), kSettings);
        QCOMPARE(readAll(user.installationFile()), installation);
    }

    // What is not a regular file is refused before a byte is read: a pipe
    // would block the import, a device never end; a regular file is read no
    // further than the limit.
    void importRefusesWhatIsNoSiteFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("named pipe") << u"fifo"_s << u"is a named pipe, not a site file"_s;
        QTest::newRow("folder") << u"folder"_s << u"is a folder, not a site file"_s;
        QTest::newRow("/dev/zero") << u"/dev/zero"_s << u"/dev/zero is a device, not a site file"_s;
        QTest::newRow("over 16 MiB") << u"large"_s << u"is too large to be a site file"_s;
    }
    void importRefusesWhatIsNoSiteFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        User user;
        QVERIFY(writeAll(user.settingsFile(), kSettings));
        const QByteArray installation = "{\"switchUser\": \"before\"}\n";
        QVERIFY(writeAll(user.installationFile(), installation));
        QString path = user.dir.filePath(u"site.json"_s);
        if (kind == u"fifo"_s) {
            // A fifo with no writer, which the import must refuse by its type before it opens it.
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else if (kind == u"folder"_s) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == u"large"_s) {
            // Sparse: a site export in front, then nothing but its size.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write("{\"lumenoAvmeshSite\": 1, \"settings\": {}, \"installation\": {}}") > 0);
            // 16 * 1024 * 1024 + 1 = 16777217 bytes, one more than 16 MiB. The export at the front
            // is valid, so only its size can get it refused.
            QVERIFY(file.resize(16 * 1024 * 1024 + 1));
        } else {
            // Any other kind is itself the path, here /dev/zero.
            path = kind;
        }

        const ProgramRun r = user.run({u"import"_s, path});
        // If the import never ended, the checks below would test nothing, so this one comes first.
        QVERIFY2(r.finished, "the import did not end");
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(QString::fromUtf8(r.err).contains(u"nothing changed"_s), r.err.constData());
        QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
        QCOMPARE(readAll(user.settingsFile()), kSettings);
        QCOMPARE(readAll(user.installationFile()), installation);
    }

    // --file a folder: both files of that profile go out and both land in
    // the other folder; the user's own profile is never read or written.
    void exportThenImportBetweenProfileFolders()
    {
        User user;
        QVERIFY(writeAll(user.settingsFile(), "{\"ip_mdf\": \"10.0.0.1\"}\n"));
        QVERIFY(writeAll(user.installationFile(), "{\"switchUser\": \"own\"}\n"));
        const QString from = user.dir.filePath(u"venue-a"_s);
        QVERIFY(writeAll(from + u"/settings.json"_s, kSettings));
        QVERIFY(writeAll(from + u"/installation.json"_s, "{\"switchUser\": \"venue-a\", \"telnetPort\": 2323}\n"));
        // set and show take the folder's installation file.
        ProgramRun r = user.run({u"--file"_s, from, u"set"_s, u"snmp-port"_s, u"16161"_s});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        r = user.run({u"--file"_s, from, u"show"_s});
        // show must list both the switch user from the folder's file and the port that was just
        // set.
        QVERIFY2(r.out.contains("venue-a") && r.out.contains("16161"), r.out.constData());

        const QString exported = user.dir.filePath(u"site.json"_s);
        r = user.run({u"--file"_s, from, u"export"_s, exported});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        // Ending in /, a folder that is not there yet is made by the import.
        const QString to = user.dir.filePath(u"venue-b/"_s);
        r = user.run({u"--file"_s, to, u"import"_s, exported});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QVERIFY2(r.out.contains("site imported"), r.out.constData());

        const auto json = [](const QByteArray &bytes) { return nlohmann::json::parse(bytes.toStdString()); };
        QVERIFY(json(readAll(to + u"settings.json"_s)) == json(kSettings));
        QVERIFY(json(readAll(to + u"installation.json"_s)) == json(readAll(from + u"/installation.json"_s)));
        QCOMPARE(modeOf(to + u"installation.json"_s), 0600);
        // Both of the user's own files are still byte for byte what was written before the export
        // and the import.
        QCOMPARE(readAll(user.settingsFile()), QByteArray("{\"ip_mdf\": \"10.0.0.1\"}\n"));
        QCOMPARE(readAll(user.installationFile()), QByteArray("{\"switchUser\": \"own\"}\n"));
    }

    // An installation file alone is half a profile: export and import would
    // pair it with the user's own settings, show-routes has no log beside it.
    void wholeProfileCommandsRefuseAFile_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // Given a single installation file through --file, these three commands exit 2. A --file
        // folder that does not exist instead gives exit 1.
        QTest::newRow("export") << QStringList{u"export"_s, u"site.json"_s} << 2 << u"export needs a whole profile"_s;
        QTest::newRow("import") << QStringList{u"import"_s, u"site.json"_s} << 2 << u"import needs a whole profile"_s;
        QTest::newRow("show-routes") << QStringList{u"show-routes"_s} << 2 << u"show-routes needs a whole profile"_s;
        QTest::newRow("export from no folder")
            << QStringList{u"--file"_s, u"missing/"_s, u"export"_s, u"site.json"_s} << 1 << u"does not exist"_s;
    }
    void wholeProfileCommandsRefuseAFile()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        User user;
        QVERIFY(writeAll(user.settingsFile(), kSettings));
        const QByteArray installation = "{\"switchUser\": \"before\"}\n";
        QVERIFY(writeAll(user.installationFile(), installation));
        const QString other = user.dir.filePath(u"other/installation.json"_s);
        QVERIFY(writeAll(other, installation));
        // A site export that would import, were it allowed to.
        const QString site = user.dir.filePath(u"site.json"_s);
        QVERIFY(writeAll(site, "{\"lumenoAvmeshSite\": 1, \"settings\": {}, \"installation\": {}}"));
        // The placeholders site.json and missing/ become paths inside the user's temporary folder.
        for (QString &arg : args) {
            if (arg == u"site.json"_s || arg == u"missing/"_s)
                arg = user.dir.filePath(arg);
        }
        // Rows without their own --file are pointed at the lone file other/installation.json.
        if (!args.contains(u"--file"_s))
            args = QStringList{u"--file"_s, other} + args;

        const ProgramRun r = user.run(args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
        QCOMPARE(readAll(user.settingsFile()), kSettings);
        QCOMPARE(readAll(user.installationFile()), installation);
        QCOMPARE(readAll(other), installation);
        // A refused import must not even create the settings file beside the lone installation
        // file.
        QVERIFY(!QFileInfo::exists(user.dir.filePath(u"other/settings.json"_s)));
        // The site export that import would have read stays unchanged, and export did not
        // overwrite it either.
        QCOMPARE(readAll(site), QByteArray("{\"lumenoAvmeshSite\": 1, \"settings\": {}, \"installation\": {}}"));
    }

    // Import replaces both files: not while a controller holds them.
    // Export only reads, beside it.
    void importWaitsForTheControllerToClose()
    {
        User user;
        QVERIFY(writeAll(user.settingsFile(), kSettings));
        const QString path = user.dir.filePath(u"site.json"_s);
        // Holding a ProfileLock over both files in this process makes the profile in use for as
        // long as window lives, which is until the end of this test.
        ProfileLock window({user.settingsFile(), user.installationFile()});
        QCOMPARE(window.take(nullptr), ProfileLock::Outcome::Taken);

        // Export still succeeds while the lock is held, and it writes the file that the import
        // below is given.
        QCOMPARE(user.run({u"export"_s, path}).exitCode, 0);
        const ProgramRun r = user.run({u"import"_s, path});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("close it first"), r.err.constData());
        // Only the settings file was written, so the installation file never existed. A refused
        // import must not create it.
        QVERIFY(!QFileInfo::exists(user.installationFile()));
    }
};

// Builds a QCoreApplication, so no display is needed, and runs every test slot of TestControlPc.
QTEST_GUILESS_MAIN(TestControlPc)
#include "tst_control_pc.moc"
