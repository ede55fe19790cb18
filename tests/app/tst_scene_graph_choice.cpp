// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// When the window draws with Qt Quick's software scene graph instead of
// OpenGL: the machine's render nodes, the platform plugin and the environment.

#include "controller_startup.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Each row builds a render node folder from scratch in a temporary directory, together with an
// environment holding only that row's entries, and asks needsSoftwareSceneGraph for a verdict. The
// environment handed over is not copied from the test process's own.
class TestSceneGraphChoice : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The rows give the verdict for a machine with a GPU, one without, and GPU machines whose
    // platform plugin or driver variables point away from hardware drawing.
    void choice_data()
    {
        QTest::addColumn<QStringList>("deviceFiles"); // in the render node folder
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<bool>("software");

        // A display card next to a render node, the layout the hardware rows share; only the file
        // names matter, because the files are created empty.
        const QStringList gpu = {QStringLiteral("card0"), QStringLiteral("renderD128")};
        const QStringList none;
        const QString xcb = QStringLiteral("xcb");
        QTest::newRow("GPU, X11") << gpu << xcb << QStringList() << false;
        QTest::newRow("GPU, Wayland") << gpu << QStringLiteral("wayland") << QStringList() << false;
        // A render node under a number other than 128 still counts as a GPU.
        QTest::newRow("GPU, second render node only")
            << QStringList{QStringLiteral("renderD129")} << xcb << QStringList() << false;
        QTest::newRow("no render node, X11") << none << xcb << QStringList() << true;
        // A display card on its own is not enough: without a render node the verdict is software.
        QTest::newRow("display card without render node")
            << QStringList{QStringLiteral("card0")} << xcb << QStringList() << true;
        QTest::newRow("no render node folder") << QStringList{QStringLiteral("-")} << xcb << QStringList() << true;
        // On these four platform plugins the verdict is software even with a render node present.
        QTest::newRow("GPU, offscreen") << gpu << QStringLiteral("offscreen") << QStringList() << true;
        QTest::newRow("GPU, minimal") << gpu << QStringLiteral("minimal") << QStringList() << true;
        QTest::newRow("GPU, vnc") << gpu << QStringLiteral("vnc") << QStringList() << true;
        QTest::newRow("GPU, linuxfb") << gpu << QStringLiteral("linuxfb") << QStringList() << true;
        QTest::newRow("GPU, Mesa told llvmpipe")
            << gpu << xcb << QStringList{QStringLiteral("GALLIUM_DRIVER=llvmpipe")} << true;
        QTest::newRow("GPU, Mesa told softpipe")
            << gpu << xcb << QStringList{QStringLiteral("GALLIUM_DRIVER=softpipe")} << true;
        // Only the software drivers named in the two rows above switch to software; any other
        // GALLIUM_DRIVER value leaves the GPU in use.
        QTest::newRow("GPU, Mesa told a hardware driver")
            << gpu << xcb << QStringList{QStringLiteral("GALLIUM_DRIVER=radeonsi")} << false;
        QTest::newRow("GPU, LIBGL_ALWAYS_SOFTWARE=1")
            << gpu << xcb << QStringList{QStringLiteral("LIBGL_ALWAYS_SOFTWARE=1")} << true;
        // Only the value 1 turns LIBGL_ALWAYS_SOFTWARE on; both 0 and false leave it off.
        QTest::newRow("GPU, LIBGL_ALWAYS_SOFTWARE=0")
            << gpu << xcb << QStringList{QStringLiteral("LIBGL_ALWAYS_SOFTWARE=0")} << false;
        QTest::newRow("GPU, LIBGL_ALWAYS_SOFTWARE=false")
            << gpu << xcb << QStringList{QStringLiteral("LIBGL_ALWAYS_SOFTWARE=false")} << false;
        // QT_QUICK_BACKEND always has the last word: the program forces nothing.
        QTest::newRow("no GPU, QT_QUICK_BACKEND=rhi")
            << none << xcb << QStringList{QStringLiteral("QT_QUICK_BACKEND=rhi")} << false;
        // Even where the platform would choose software, an explicit backend makes the verdict
        // false, because Qt's own variable then decides.
        QTest::newRow("offscreen, QT_QUICK_BACKEND=software")
            << gpu << QStringLiteral("offscreen") << QStringList{QStringLiteral("QT_QUICK_BACKEND=software")} << false;
        // A QT_QUICK_BACKEND that is present but empty is treated as unset, so the missing render
        // node still decides.
        QTest::newRow("no GPU, QT_QUICK_BACKEND empty")
            << none << xcb << QStringList{QStringLiteral("QT_QUICK_BACKEND=")} << true;
    }

    void choice()
    {
        QFETCH(QStringList, deviceFiles);
        QFETCH(QString, platform);
        QFETCH(QStringList, environment);
        QFETCH(bool, software);

        // The directory and everything in it are removed when root goes out of scope, so no row
        // sees another row's files.
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // "-" stands for a machine without the folder at all.
        const bool folderMissing = deviceFiles == QStringList{QStringLiteral("-")};
        // The path is computed even when the folder is not created, so the function is given a
        // path that does not exist.
        const QString dri = root.filePath(QStringLiteral("dri"));
        if (!folderMissing) {
            QVERIFY(QDir().mkpath(dri));
            for (const QString &name : deviceFiles) {
                // Opening the file for writing creates it empty, which is all a row needs.
                QFile file(dri + u'/' + name);
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        }
        QProcessEnvironment env;
        for (const QString &entry : environment) {
            // The text is split at the first '=': "QT_QUICK_BACKEND=" yields the name
            // QT_QUICK_BACKEND and an empty value, so the variable is present but empty rather
            // than absent.
            const qsizetype equals = entry.indexOf(u'=');
            env.insert(entry.left(equals), entry.mid(equals + 1));
        }
        QCOMPARE(needsSoftwareSceneGraph(dri, platform, env), software);
    }
};

QTEST_GUILESS_MAIN(TestSceneGraphChoice)
#include "tst_scene_graph_choice.moc"
