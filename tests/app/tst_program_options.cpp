// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The three programs answer --version with their name and the project's
// version, and the window program answers --version and --help without a
// display: help2man runs it at build time on machines that have none.

#include "common/version.h"
#include "test_support.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestProgramOptions : public QObject
{
    Q_OBJECT
private:
    // No display of any kind, and a platform that needs one: a program that
    // tried to open a window here would fail instead of answering.
    static QProcessEnvironment withoutDisplay()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(u"DISPLAY"_s);
        env.remove(u"WAYLAND_DISPLAY"_s);
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        return env;
    }

private Q_SLOTS:
    void version_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("option");
        QTest::newRow("window") << QStringLiteral(LUMENO_WINDOW) << u"lumeno-avmesh"_s << u"--version"_s;
        QTest::newRow("window, short") << QStringLiteral(LUMENO_WINDOW) << u"lumeno-avmesh"_s << u"-v"_s;
        QTest::newRow("setup tool") << QStringLiteral(LUMENO_SETUP_TOOL) << u"lumeno-avmesh-setup"_s << u"--version"_s;
        QTest::newRow("simulated switch")
            << QStringLiteral(LUMENO_SWITCH_SIM) << u"lumeno-switch-sim"_s << u"--version"_s;
    }
    void version()
    {
        QFETCH(QString, program);
        QFETCH(QString, name);
        QFETCH(QString, option);
        const ProgramRun run = runProgram(program, {option}, {}, withoutDisplay());
        QVERIFY2(run.finished && run.exitCode == 0, run.err.constData());
        QCOMPARE(QString::fromUtf8(run.out), name + u' ' + QStringLiteral(LUMENO_VERSION) + u'\n');
    }

    void windowHelp()
    {
        const ProgramRun run = runProgram(QStringLiteral(LUMENO_WINDOW), {u"--help"_s}, {}, withoutDisplay());
        QVERIFY2(run.finished && run.exitCode == 0, run.err.constData());
        const QString out = QString::fromUtf8(run.out);
        QVERIFY2(out.startsWith(u"Usage: lumeno-avmesh "_s), qPrintable(out));
        QVERIFY(out.contains(u"--version"_s));
        QVERIFY(out.contains(u"lumeno-avmesh-setup"_s));
    }

    // Qt's own one-dash options are not read as bundles of letters: -reverse
    // holds a "v" but asks for no version; without a display it fails to
    // open the window, as before.
    void qtOptionsAreLeftToQt()
    {
        const ProgramRun run = runProgram(QStringLiteral(LUMENO_WINDOW), {u"-reverse"_s}, {}, withoutDisplay());
        QVERIFY(!run.out.contains(LUMENO_VERSION));
        QVERIFY(!run.finished || run.exitCode != 0 || run.crashed);
    }
};

QTEST_GUILESS_MAIN(TestProgramOptions)
#include "tst_program_options.moc"
