// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The route log's file and rotation, show-routes, and the control protocol's
// settings as the setup tool stores them.

#include "stdio_capture.h"
#include "store/installation.h"
#include "switch/route_log.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>

using namespace Qt::StringLiterals;

namespace {

// The built setup tool with its data and configuration folders in `home`.
ProgramRun runTool(const QString &home, const QStringList &args, const QByteArray &input = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_DATA_HOME"_s, home + u"/data"_s);
    env.insert(u"XDG_CONFIG_HOME"_s, home + u"/config"_s);
    return runProgram(QStringLiteral(LUMENO_SETUP_TOOL), args, input, env);
}

QByteArray entry(int route, const char *state, const char *extra = "")
{
    return QByteArray("{\"time\":\"2025-03-01T10:00:0") + QByteArray::number(route % 10)
        + ".000Z\",\"route\":" + QByteArray::number(route)
        + ",\"origin\":\"panel\",\"displays\":[3,4],\"ports\":[7,8],\"source\":2,\"vlan\":3,\"state\":\"" + state + "\""
        + extra + R"(,"requested":"2025-03-01T10:00:00.000Z"})";
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool appendRaw(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(bytes) == bytes.size();
}

// A tmpfs of `size` bytes mounted on the folder `path`, for as long as this
// object lives; needs CAP_SYS_ADMIN.
struct SmallFileSystem
{
    QByteArray path;
    bool mounted = false;

    SmallFileSystem(const QString &folder, const char *size)
        : path(QFile::encodeName(folder))
    {
        const QByteArray options = QByteArray("size=") + size + ",mode=0700";
        mounted = ::mount("tmpfs", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
    }
    ~SmallFileSystem()
    {
        if (mounted)
            ::umount2(path.constData(), MNT_DETACH);
    }
};

} // namespace

class TestRouteLog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The log never grows past its bound: the older half goes to FILE.1,
    // and the last lines read back in order across both files.
    void rotatesAtItsBound()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"data/routes.jsonl"_s);
        const qint64 bound = 1000;
        RouteLog log(path, bound);
        QList<QByteArray> written;
        for (int route = 1; route <= 40; ++route) {
            written.append(entry(route, "confirmed"));
            QVERIFY(log.append(written.last()));
            QVERIFY(QFileInfo(path).size() <= bound);
            QVERIFY(QFileInfo(path + u".1"_s).size() <= bound);
        }
        QVERIFY(QFile::exists(path + u".1"_s));
        QCOMPARE(RouteLog::lastLines(path, 5), written.mid(35));
        const QList<QByteArray> kept = RouteLog::lastLines(path, 1000);
        QVERIFY(kept.size() > 5 && kept.size() < 40);
        QCOMPARE(kept, written.mid(40 - kept.size()));
        QCOMPARE(RouteLog::pathBeside(dir.filePath(u"x/settings.json"_s)), dir.filePath(u"x/routes.jsonl"_s));
    }

    void unwritableLogSaysSoOnce()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(u"data"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        RouteLog log(dir.filePath(u"data/routes.jsonl"_s));
        StdioCapture err(2);
        QVERIFY(!log.append(entry(1, "failed")));
        QVERIFY(!log.append(entry(2, "failed")));
        const QByteArray said = err.finish();
        QCOMPARE(said.count('\n'), 1);
        QVERIFY2(said.contains("routes are not logged"), said.constData());
    }

    // What a write cut short left of its line is cut off again, so the
    // next line is not glued to it; a line a crash left unfinished is
    // ended before the next one.
    void cutWriteIsRolledBack()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"data/routes.jsonl"_s);
        RouteLog log(path);
        QVERIFY(log.append(entry(1, "confirmed")));
        const QByteArray before = fileBytes(path);

        // As a full disk does: part of the line lands, then the write fails.
        log.setWriterForTesting([](QFile &file, const QByteArray &bytes) {
            file.write(bytes.left(bytes.size() / 2));
            return qint64(-1);
        });
        StdioCapture err(2);
        QVERIFY(!log.append(entry(2, "failed")));
        const QByteArray said = err.finish();
        QVERIFY2(said.contains("routes are not logged"), said.constData());
        QCOMPARE(fileBytes(path), before);

        log.setWriterForTesting({});
        QVERIFY(log.append(entry(3, "confirmed")));
        QVERIFY(appendRaw(path, entry(4, "confirmed").left(40)));
        QVERIFY(log.append(entry(5, "confirmed")));
        int damaged = -1;
        QCOMPARE(RouteLog::lastLines(path, 10, &damaged),
                 (QList<QByteArray>{entry(1, "confirmed"), entry(3, "confirmed"), entry(5, "confirmed")}));
        QCOMPARE(damaged, 1);
    }

    // A real full disk: the log on a 16 KiB tmpfs beside an 8 KiB file.
    // The write that does not fit leaves no trace; once room is made, the
    // next route is logged and show-routes reads every one.
    void fullDiskLeavesNoPartialLine()
    {
        QTemporaryDir home;
        const QString folder = home.filePath(u"data/lumeno-avmesh"_s);
        QVERIFY(QDir().mkpath(folder));
        // Where the tool looks for the log, beside the settings file.
        const SmallFileSystem disk(folder, "16k");
        if (!disk.mounted)
            QSKIP("cannot mount a tmpfs here (needs CAP_SYS_ADMIN)");
        QVERIFY(appendRaw(folder + u"/filler"_s, QByteArray(8192, 'x')));

        RouteLog log(folder + u"/routes.jsonl"_s);
        QList<QByteArray> logged;
        StdioCapture err(2);
        for (int route = 1; route <= 1000; ++route) {
            if (!log.append(entry(route, "confirmed")))
                break;
            logged.append(entry(route, "confirmed"));
        }
        err.finish();
        QVERIFY2(logged.size() > 5 && logged.size() < 1000, qPrintable(QString::number(logged.size())));
        QVERIFY(fileBytes(log.filePath()).endsWith(logged.last() + '\n'));

        QVERIFY(QFile::remove(folder + u"/filler"_s));
        QVERIFY(log.append(entry(1001, "failed")));
        logged.append(entry(1001, "failed"));
        const ProgramRun shown = runTool(home.path(), {u"--json"_s, u"show-routes"_s, u"100000"_s});
        QCOMPARE(shown.exitCode, 0);
        QCOMPARE(shown.out, logged.join('\n') + '\n');
        QVERIFY2(!shown.err.contains("damaged"), shown.err.constData());
    }

    // A damaged line is skipped and counted, in both forms; the routes
    // around it are shown.
    void showRoutesSkipsDamagedLines()
    {
        QTemporaryDir home;
        const QString path = home.filePath(u"data/lumeno-avmesh/routes.jsonl"_s);
        QVERIFY(appendRaw(path + u".1"_s, entry(1, "confirmed") + "\n" + "\xff\xfe not json\n"));
        QVERIFY(
            appendRaw(path, entry(2, "confirmed").left(50) + entry(3, "failed") + "\n" + entry(4, "confirmed") + "\n"));

        const ProgramRun people = runTool(home.path(), {u"show-routes"_s});
        QCOMPARE(people.exitCode, 0);
        QCOMPARE(people.out,
                 QByteArray("2025-03-01T10:00:01.000Z  route 1  panel  displays 3,4  source 2  confirmed\n"
                            "2025-03-01T10:00:04.000Z  route 4  panel  displays 3,4  source 2  confirmed\n"));
        QVERIFY2(people.err.contains("2 damaged lines of the route log skipped"), people.err.constData());
        const ProgramRun raw = runTool(home.path(), {u"--json"_s, u"show-routes"_s, u"1"_s});
        QCOMPARE(raw.out, entry(4, "confirmed") + "\n");
        QVERIFY2(raw.err.contains("2 damaged lines"), raw.err.constData());
    }

    void showRoutesPrintsTheLastOnes()
    {
        QTemporaryDir home;
        const ProgramRun empty = runTool(home.path(), {u"show-routes"_s});
        QCOMPARE(empty.exitCode, 0);
        QVERIFY2(empty.err.contains("no route logged yet"), empty.err.constData());

        RouteLog log(home.filePath(u"data/lumeno-avmesh/routes.jsonl"_s));
        QVERIFY(log.append(entry(1, "confirmed")));
        QVERIFY(log.append(entry(2, "failed", R"(,"reason":"the switch could not be reached: Connection refused")")));
        QVERIFY(log.append(entry(3, "superseded", R"(,"supersededBy":4)")));

        const ProgramRun two = runTool(home.path(), {u"show-routes"_s, u"2"_s});
        QCOMPARE(two.exitCode, 0);
        QCOMPARE(
            two.out,
            QByteArray("2025-03-01T10:00:02.000Z  route 2  panel  displays 3,4  source 2  failed: the switch "
                       "could not be reached: Connection refused\n"
                       "2025-03-01T10:00:03.000Z  route 3  panel  displays 3,4  source 2  superseded by route 4\n"));
        const ProgramRun raw = runTool(home.path(), {u"--json"_s, u"show-routes"_s, u"1"_s});
        QCOMPARE(raw.exitCode, 0);
        QCOMPARE(raw.out, entry(3, "superseded", R"(,"supersededBy":4)") + "\n");
        QCOMPARE(runTool(home.path(), {u"show-routes"_s}).out.count('\n'), 3);
        QCOMPARE(runTool(home.path(), {u"show-routes"_s, u"0"_s}).exitCode, 2);
        QCOMPARE(runTool(home.path(), {u"show-routes"_s, u"x"_s}).exitCode, 2);
    }

    // Port, address and token as the setup tool stores them; the token only
    // as a salted hash.
    void controlSettings()
    {
        QTemporaryDir home;
        const QString file = home.filePath(u"config/lumeno-avmesh/installation.json"_s);
        const auto tool = [&](const QStringList &args, const QByteArray &input = {}) {
            return runTool(home.path(), QStringList{u"--file"_s, file} + args, input);
        };

        QCOMPARE(tool({u"set"_s, u"control-port"_s, u"4999"_s}).exitCode, 0);
        const ProgramRun open = tool({u"set"_s, u"control-bind"_s, u"0.0.0.0"_s});
        QCOMPARE(open.exitCode, 0);
        QVERIFY2(open.err.contains("until a control token is set"), open.err.constData());
        // Twelve characters: the shortest token the tool takes.
        QCOMPARE(tool({u"set"_s, u"control-token"_s}, "tok en 12345\n").exitCode, 0);
        QCOMPARE(tool({u"set"_s, u"control-bind"_s, u"my-host"_s}).exitCode, 2);
        QCOMPARE(tool({u"set"_s, u"control-port"_s, u"70000"_s}).exitCode, 2);
        QCOMPARE(tool({u"set"_s, u"control-token"_s, u"inline"_s}).exitCode, 2);
        QCOMPARE(tool({u"set"_s, u"control-token"_s}, " padded\n").exitCode, 2);

        QFile stored(file);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        const QByteArray bytes = stored.readAll();
        QVERIFY(!bytes.contains("tok en 12345"));
        QVERIFY2(bytes.contains("\"controlToken\"") && bytes.contains("pbkdf2-sha256"), bytes.constData());

        Installation installation(file);
        QVERIFY(installation.load());
        QCOMPARE(installation.controlPort(), quint16(4999));
        QCOMPARE(installation.controlBind(), u"0.0.0.0"_s);
        QCOMPARE(runTask(installation.checkControlTokenInBackground(u"tok en 12345"_s)), std::optional<bool>(true));
        QCOMPARE(runTask(installation.checkControlTokenInBackground(u"tok"_s)), std::optional<bool>(false));

        const ProgramRun shown = tool({u"show"_s});
        QVERIFY2(shown.out.contains("control port:    4999\n") && shown.out.contains("control bind:    0.0.0.0\n")
                     && shown.out.contains("control token:   set\n"),
                 shown.out.constData());
        QCOMPARE(tool({u"set"_s, u"control-port"_s, u"0"_s}).out.left(27), QByteArray("control protocol turned off"));
        QVERIFY(tool({u"show"_s}).out.contains("control port:    off\n"));
    }
};

QTEST_GUILESS_MAIN(TestRouteLog)
#include "tst_route_log.moc"
