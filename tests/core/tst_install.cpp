// `cmake --install` of this very build into a temporary prefix: the three
// programs, the menu entry and the icon land where a desktop looks for them,
// the entry passes desktop-file-validate and the installed programs run.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Names the desktop entry file and the icon files, and must equal the entry's Icon key.
const QString kAppId = u"com.lumeno.AvmeshController"_s;

// exitCode -1 and finished false remain when the process did not start or timed out.
struct Run
{
    int exitCode = -1;
    bool finished = false;
    QByteArray out;
    QByteArray err;
};

// Closes the child's stdin so it cannot wait for input. A start slower than 30 s, or a run past
// timeoutMs (which is killed), returns the defaults. finished is true only for a normal exit, so a
// crash fails even with exit code 0.
Run run(const QString &program, const QStringList &args, int timeoutMs = 120000)
{
    QProcess process;
    process.start(program, args);
    Run r;
    if (!process.waitForStarted(30000))
        return r;
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return r;
    }
    r.finished = process.exitStatus() == QProcess::NormalExit;
    r.exitCode = process.exitCode();
    r.out = process.readAllStandardOutput();
    r.err = process.readAllStandardError();
    return r;
}

// The test program sits in <build>/tests/core; the build's cache names the
// cmake that configured it.
std::optional<std::pair<QString, QString>> buildDirAndCmake()
{
    // Going two folders up from <build>/tests/core reaches <build>. If that folder is missing,
    // canonicalPath is empty and opening the cache fails.
    const QString build = QDir(QCoreApplication::applicationDirPath() + u"/../.."_s).canonicalPath();
    QFile cache(build + u"/CMakeCache.txt"_s);
    if (!cache.open(QIODevice::ReadOnly))
        return std::nullopt;
    // MultilineOption lets ^ and $ match at each line of the cache. The capture is the path of the
    // cmake program.
    static const QRegularExpression command(u"^CMAKE_COMMAND:INTERNAL=(.+)$"_s, QRegularExpression::MultilineOption);
    const auto match = command.match(QString::fromUtf8(cache.readAll()));
    if (!match.hasMatch())
        return std::nullopt;
    return std::pair{build, match.captured(1).trimmed()};
}

// Width and height from a PNG's header chunk, or {-1, -1}.
std::pair<int, int> pngSize(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {-1, -1};
    // 24 bytes cover the 8-byte PNG signature, the chunk length, the "IHDR" type, then the width
    // and the height, each 4 bytes and big-endian.
    const QByteArray head = file.read(24);
    if (head.size() < 24 || !head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR")
        return {-1, -1};
    // Each byte goes through quint8 first so that bytes of 0x80 and above do not sign-extend.
    // Example: 00 00 01 00 gives 256.
    auto be32 = [&](int at) {
        return int((quint32(quint8(head[at])) << 24) | (quint32(quint8(head[at + 1])) << 16)
                   | (quint32(quint8(head[at + 2])) << 8) | quint32(quint8(head[at + 3])));
    };
    return {be32(16), be32(20)};
}

// Key=value lines of the [Desktop Entry] group.
QMap<QString, QString> desktopEntry(const QString &path)
{
    QFile file(path);
    QMap<QString, QString> keys;
    if (!file.open(QIODevice::ReadOnly))
        return keys;
    bool inGroup = false;
    // Lines are split on LF; trimmed() also drops a trailing CR.
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // Every group header resets inGroup, so keys of later groups are skipped. section(u'=', 1)
        // keeps any further '=' in the value.
        if (line.startsWith(u'['))
            inGroup = line == u"[Desktop Entry]"_s;
        else if (inGroup && line.contains(u'=') && !line.startsWith(u'#'))
            keys.insert(line.section(u'=', 0, 0).trimmed(), line.section(u'=', 1).trimmed());
    }
    return keys;
}

} // namespace

class TestInstall : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // initTestCase runs once, so every test checks the same install in m_prefix.
    void initTestCase()
    {
        QVERIFY(m_prefix.isValid());
        const auto found = buildDirAndCmake();
        QVERIFY2(found, "not started from a CMake build folder");
        // Runs cmake --install <build> --prefix <temporary folder>.
        const Run install = run(found->second, {u"--install"_s, found->first, u"--prefix"_s, m_prefix.path()});
        QVERIFY2(install.finished && install.exitCode == 0, install.err.constData());
    }

    void programsAreInBin_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("controller") << u"lumeno-avmesh"_s;
        QTest::newRow("setup tool") << u"lumeno-avmesh-setup"_s;
        QTest::newRow("simulated switch") << u"lumeno-switch-sim"_s;
    }
    void programsAreInBin()
    {
        QFETCH(QString, name);
        const QFileInfo program(m_prefix.filePath(u"bin/"_s + name));
        QVERIFY2(program.isFile(), qPrintable(program.filePath()));
        QVERIFY(program.isExecutable());
    }

    // Both tools run from the prefix, away from the build tree.
    void installedToolsRun()
    {
        const Run sim = run(m_prefix.filePath(u"bin/lumeno-switch-sim"_s), {u"--version"_s});
        QVERIFY2(sim.finished && sim.exitCode == 0, sim.err.constData());
        // The version output must start with the program name and a space.
        QVERIFY2(sim.out.startsWith("lumeno-switch-sim "), sim.out.constData());

        QTemporaryDir config;
        const QString file = config.filePath(u"installation.json"_s);
        // The file lies in a fresh empty folder, so any write by show would create it.
        const Run setup = run(m_prefix.filePath(u"bin/lumeno-avmesh-setup"_s), {u"--file"_s, file, u"show"_s});
        QVERIFY2(setup.finished && setup.exitCode == 0, setup.err.constData());
        QVERIFY2(setup.out.contains("telnet port:"), setup.out.constData());
        QVERIFY(!QFile::exists(file)); // show writes nothing
    }

    void menuEntryStartsTheControllerWithItsIcon()
    {
        const QString path = m_prefix.filePath(u"share/applications/"_s + kAppId + u".desktop"_s);
        QVERIFY2(QFile::exists(path), qPrintable(path));
        const QMap<QString, QString> entry = desktopEntry(path);
        QCOMPARE(entry.value(u"Type"_s), u"Application"_s);
        QCOMPARE(entry.value(u"Terminal"_s), u"false"_s);
        QVERIFY(!entry.value(u"Name"_s).isEmpty());
        QVERIFY(entry.value(u"Categories"_s).split(u';').contains(u"AudioVideo"_s));

        // Exec names a program this install put in bin/.
        const QString exec = entry.value(u"Exec"_s).section(u' ', 0, 0);
        QCOMPARE(exec, u"lumeno-avmesh"_s);
        QVERIFY(QFileInfo(m_prefix.filePath(u"bin/"_s + exec)).isExecutable());

        // Icon names the installed icon by the same id, in every size.
        QCOMPARE(entry.value(u"Icon"_s), kAppId);
        const QString icons = m_prefix.filePath(u"share/icons/hicolor/"_s);
        QFile svg(icons + u"scalable/apps/"_s + kAppId + u".svg"_s);
        QVERIFY2(svg.open(QIODevice::ReadOnly), qPrintable(svg.fileName()));
        const QByteArray svgText = svg.readAll();
        QVERIFY(svgText.contains("<svg") && svgText.contains("viewBox=\"0 0 256 256\""));
        for (int size : {48, 256}) {
            const QString png = icons + u"%1x%1/apps/"_s.arg(size) + kAppId + u".png"_s;
            // pngSize returns {-1, -1} for a missing or malformed file, which never equals a size
            // pair.
            QCOMPARE(pngSize(png), std::make_pair(size, size));
        }
    }

    void menuEntryValidates()
    {
        const QString validator = QStandardPaths::findExecutable(u"desktop-file-validate"_s);
        // QSKIP marks the test skipped, not failed.
        if (validator.isEmpty())
            QSKIP("desktop-file-validate is not installed (scripts/install-deps)");
        const QString path = m_prefix.filePath(u"share/applications/"_s + kAppId + u".desktop"_s);
        const Run check = run(validator, {path});
        QVERIFY(check.finished);
        // Errors fail it; hints and warnings are printed too, and are faults here.
        QCOMPARE(check.exitCode, 0);
        // The validator must print nothing at all on either stream.
        QCOMPARE(QString::fromUtf8(check.out + check.err), QString());
    }

private:
    // m_prefix is created with the test object and removed with it, so each run installs into a
    // fresh folder.
    QTemporaryDir m_prefix;
};

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
