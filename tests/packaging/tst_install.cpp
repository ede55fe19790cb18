// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// `cmake --install` of this very build into a temporary prefix: the three
// programs, the menu entry and the icon land where a desktop looks for them,
// the entry passes desktop-file-validate and the installed programs run.
// Then the Debian package of the same build: its files and dependencies,
// and what Debian's own checkers, lintian and appstreamcli, say of it.

#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kAppId = u"com.lumeno.AvmeshController"_s;

ProgramRun run(const QString &program, const QStringList &args, int timeoutMs = 120000)
{
    return runProgram(program, args, {}, QProcessEnvironment::systemEnvironment(), timeoutMs);
}

QString buildDir()
{
    return QDir(QStringLiteral(LUMENO_BUILD_DIR)).canonicalPath();
}

// One entry of the build's cache (KEY:TYPE=value), e.g. the cmake and cpack
// that configured it; empty when absent.
QString cacheEntry(const QString &key)
{
    QFile cache(buildDir() + u"/CMakeCache.txt"_s);
    if (!cache.open(QIODevice::ReadOnly))
        return {};
    const QRegularExpression entry(u"^"_s + QRegularExpression::escape(key) + u":[A-Z]+=(.+)$"_s,
                                   QRegularExpression::MultilineOption);
    return entry.match(QString::fromUtf8(cache.readAll())).captured(1).trimmed();
}

// Width and height from a PNG's header chunk, or {-1, -1}.
std::pair<int, int> pngSize(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {-1, -1};
    const QByteArray head = file.read(24);
    if (head.size() < 24 || !head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR")
        return {-1, -1};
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
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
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
    void initTestCase()
    {
        QVERIFY(m_prefix.isValid());
        const QString cmake = cacheEntry(u"CMAKE_COMMAND"_s);
        QVERIFY2(!cmake.isEmpty(), "not started from a CMake build folder");
        const ProgramRun install = run(cmake, {u"--install"_s, buildDir(), u"--prefix"_s, m_prefix.path()});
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
        const ProgramRun sim = run(m_prefix.filePath(u"bin/lumeno-switch-sim"_s), {u"--version"_s});
        QVERIFY2(sim.finished && sim.exitCode == 0, sim.err.constData());
        QVERIFY2(sim.out.startsWith("lumeno-switch-sim "), sim.out.constData());

        QTemporaryDir config;
        const QString file = config.filePath(u"installation.json"_s);
        const ProgramRun setup = run(m_prefix.filePath(u"bin/lumeno-avmesh-setup"_s), {u"--file"_s, file, u"show"_s});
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
        // On X11 the window's WM_CLASS instance is the program's name: docks
        // match the window to this entry by it.
        QCOMPARE(entry.value(u"StartupWMClass"_s), exec);

        // Icon names the installed icon by the same id, in every size.
        QCOMPARE(entry.value(u"Icon"_s), kAppId);
        const QString icons = m_prefix.filePath(u"share/icons/hicolor/"_s);
        QFile svg(icons + u"scalable/apps/"_s + kAppId + u".svg"_s);
        QVERIFY2(svg.open(QIODevice::ReadOnly), qPrintable(svg.fileName()));
        const QByteArray svgText = svg.readAll();
        QVERIFY(svgText.contains("<svg") && svgText.contains("viewBox=\"0 0 256 256\""));
        for (int size : {48, 256}) {
            const QString png = icons + u"%1x%1/apps/"_s.arg(size) + kAppId + u".png"_s;
            QCOMPARE(pngSize(png), std::make_pair(size, size));
        }
    }

    void menuEntryValidates()
    {
        const QString validator = QStandardPaths::findExecutable(u"desktop-file-validate"_s);
        if (validator.isEmpty())
            QSKIP("desktop-file-validate is not installed (scripts/install-deps)");
        const QString path = m_prefix.filePath(u"share/applications/"_s + kAppId + u".desktop"_s);
        const ProgramRun check = run(validator, {path});
        QVERIFY(check.finished);
        // Errors fail it; hints and warnings are printed too, and are faults here.
        QCOMPARE(check.exitCode, 0);
        QCOMPARE(QString::fromUtf8(check.out + check.err), QString());
    }

    // `make package` runs cpack on a release build; here it packages this
    // build (already compiled, so the cost is one staged install and gzip),
    // which holds the same install rules and links the same libraries.
    void debianPackageHoldsTheInstall()
    {
        const QString deb = debianPackage();
        if (!m_packageSkip.isEmpty())
            QSKIP(qPrintable(m_packageSkip));
        QVERIFY2(!deb.isEmpty(), qPrintable(m_packageFailure));
        const ProgramRun contents = run(u"dpkg-deb"_s, {u"-c"_s, deb});
        QVERIFY2(contents.finished && contents.exitCode == 0, contents.err.constData());
        QStringList files;
        for (const QByteArray &line : contents.out.split('\n')) {
            if (line.startsWith('-')) // regular files; folders start with d
                files << QString::fromUtf8(line).section(u' ', -1);
        }
        files.sort();
        const QString icons = u"./usr/share/icons/hicolor/"_s;
        QStringList expected = {
            u"./usr/bin/lumeno-avmesh"_s,
            u"./usr/bin/lumeno-avmesh-setup"_s,
            u"./usr/bin/lumeno-switch-sim"_s,
            u"./usr/share/applications/"_s + kAppId + u".desktop"_s,
            u"./usr/share/doc/lumeno-avmesh/changelog.Debian.gz"_s,
            u"./usr/share/doc/lumeno-avmesh/copyright"_s,
            u"./usr/share/lintian/overrides/lumeno-avmesh"_s,
            u"./usr/share/metainfo/"_s + kAppId + u".metainfo.xml"_s,
            icons + u"256x256/apps/"_s + kAppId + u".png"_s,
            icons + u"48x48/apps/"_s + kAppId + u".png"_s,
            icons + u"scalable/apps/"_s + kAppId + u".svg"_s,
        };
        // Made by help2man when the build found it (scripts/install-deps installs it).
        if (!cacheEntry(u"HELP2MAN"_s).endsWith(u"NOTFOUND"_s)) {
            for (const QString &program : {u"lumeno-avmesh"_s, u"lumeno-avmesh-setup"_s, u"lumeno-switch-sim"_s})
                expected << u"./usr/share/man/man1/"_s + program + u".1.gz"_s;
        }
        expected.sort();
        QCOMPARE(files, expected);
    }

    void debianPackageDependsOnWhatTheProgramsLoad()
    {
        const QString deb = debianPackage();
        if (!m_packageSkip.isEmpty())
            QSKIP(qPrintable(m_packageSkip));
        QVERIFY2(!deb.isEmpty(), qPrintable(m_packageFailure));
        const ProgramRun info = run(u"dpkg-deb"_s, {u"-I"_s, deb});
        QVERIFY2(info.finished && info.exitCode == 0, info.err.constData());
        const QString control = QString::fromUtf8(info.out);
        auto field = [&](const QString &name) {
            static const QString pattern = u"^ %1: (.*)$"_s;
            const QRegularExpression line(pattern.arg(name), QRegularExpression::MultilineOption);
            return line.match(control).captured(1).trimmed();
        };
        QCOMPARE(field(u"Package"_s), u"lumeno-avmesh"_s);
        // The project's version with the package revision, which a rebuild raises.
        QCOMPARE(field(u"Version"_s),
                 cacheEntry(u"CMAKE_PROJECT_VERSION"_s) + u'-' + cacheEntry(u"LUMENO_PACKAGE_REVISION"_s));
        QVERIFY2(field(u"Maintainer"_s).contains(QRegularExpression(u"^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$"_s)),
                 qPrintable(field(u"Maintainer"_s)));
        const ProgramRun arch = run(u"dpkg"_s, {u"--print-architecture"_s});
        QCOMPARE(field(u"Architecture"_s), QString::fromUtf8(arch.out).trimmed());

        QStringList depends;
        for (const QString &entry : field(u"Depends"_s).split(u',', Qt::SkipEmptyParts))
            depends << entry.trimmed().section(u' ', 0, 0); // the name, without its version
        // Found by dpkg-shlibdeps from the programs' shared libraries…
        for (const QString &library : {u"libc6"_s, u"libstdc++6"_s, u"libqt6core6"_s, u"libqt6gui6"_s,
                                       u"libqt6network6"_s, u"libqt6qml6"_s, u"libqt6quick6"_s})
            QVERIFY2(depends.contains(library), qPrintable(library + u" missing from: "_s + depends.join(u", ")));
        // …and listed by hand: what the QML engine and Qt load at run time.
        for (const QString &module :
             {u"qml6-module-qtquick"_s, u"qml6-module-qtquick-controls"_s, u"qml6-module-qtquick-layouts"_s,
              u"qml6-module-qtquick-window"_s, u"qml6-module-qtquick-templates"_s, u"qml6-module-qtqml"_s,
              u"qml6-module-qtqml-workerscript"_s, u"qt6-qpa-plugins"_s})
            QVERIFY2(depends.contains(module), qPrintable(module + u" missing from: "_s + depends.join(u", ")));
    }

    // No error and no warning (pedantic and informational tags may remain,
    // README lists them): the copyright statement, the changelog, the
    // maintainer's address, the description's lines, the manual pages.
    void lintianAcceptsThePackage()
    {
        if (QStandardPaths::findExecutable(u"lintian"_s).isEmpty())
            QSKIP("lintian is not installed (scripts/install-deps installs it)");
        const QString deb = debianPackage();
        if (!m_packageSkip.isEmpty())
            QSKIP(qPrintable(m_packageSkip));
        QVERIFY2(!deb.isEmpty(), qPrintable(m_packageFailure));
        const ProgramRun check
            = run(u"lintian"_s, {u"--fail-on"_s, u"error,warning"_s, u"--tag-display-limit"_s, u"0"_s, deb}, 600000);
        QVERIFY2(check.finished, "lintian did not finish");
        QStringList faults;
        for (const QByteArray &line : (check.out + check.err).split('\n')) {
            if (line.startsWith("E: ") || line.startsWith("W: "))
                faults << QString::fromUtf8(line);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QVERIFY2(check.exitCode == 0, check.out.constData());
    }

    void metainfoValidates()
    {
        const QString validator = QStandardPaths::findExecutable(u"appstreamcli"_s);
        if (validator.isEmpty())
            QSKIP("appstreamcli is not installed (appstream; scripts/install-deps installs it)");
        const QString path = m_prefix.filePath(u"share/metainfo/"_s + kAppId + u".metainfo.xml"_s);
        QVERIFY2(QFile::exists(path), qPrintable(path));
        const ProgramRun check = run(validator, {u"validate"_s, u"--no-net"_s, u"--pedantic"_s, path});
        QVERIFY(check.finished);
        QVERIFY2(check.exitCode == 0, (check.out + check.err).constData());
        // It names the menu entry that is installed beside it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(
            file.readAll().contains("<launchable type=\"desktop-id\">" + kAppId.toUtf8() + ".desktop</launchable>"));
    }

private:
    // Builds the package once, on first use. Empty with m_packageSkip or
    // m_packageFailure saying why, for every test that asks.
    QString debianPackage()
    {
        if (m_packageTried)
            return m_deb;
        m_packageTried = true;
        for (const QString &tool : {u"dpkg-deb"_s, u"dpkg-shlibdeps"_s, u"file"_s}) {
            if (QStandardPaths::findExecutable(tool).isEmpty()) {
                m_packageSkip = tool + u" is not installed (dpkg-dev, file; scripts/install-deps)"_s;
                return {};
            }
        }
        const QString cpack = cacheEntry(u"CMAKE_CPACK_COMMAND"_s);
        const QString config = buildDir() + u"/CPackConfig.cmake"_s;
        if (cpack.isEmpty() || !QFile::exists(config)) {
            m_packageFailure = u"no cpack or CPackConfig.cmake in the build folder"_s;
            return {};
        }
        const ProgramRun package
            = run(cpack, {u"-G"_s, u"DEB"_s, u"--config"_s, config, u"-B"_s, m_packageDir.path()}, 600000);
        if (!package.finished || package.exitCode != 0) {
            m_packageFailure = QString::fromUtf8(package.out + package.err);
            return {};
        }
        const QStringList debs = QDir(m_packageDir.path()).entryList({u"*.deb"_s}, QDir::Files);
        if (debs.size() != 1) {
            m_packageFailure = u"expected one .deb, found: "_s + debs.join(u", ");
            return {};
        }
        m_deb = m_packageDir.filePath(debs.first());
        return m_deb;
    }

    QTemporaryDir m_prefix;
    QTemporaryDir m_packageDir;
    QString m_deb;
    QString m_packageSkip;
    QString m_packageFailure;
    bool m_packageTried = false;
};

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
