// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// lumeno-avmesh: the controller's desktop window.

#include "controller_startup.h"

#include <QGuiApplication>
#include <QQmlExtensionPlugin>

#include <optional>

Q_IMPORT_QML_PLUGIN(LumenoAvmeshPlugin)

int main(int argc, char *argv[])
{
    // --version and --help are answered before the window system is touched,
    // so they work without a display (help2man at build time, a shell over ssh).
    // They are read from argv with no application object at all: a throwaway
    // QCoreApplication made and destroyed before the QGuiApplication leaves
    // the window with no accessible objects over AT-SPI (a screen reader sees
    // nothing), so the program only ever makes this one.
    if (const std::optional<int> answered = answerWithoutWindow(argc, argv))
        return *answered;

    chooseInputMethod();
    QGuiApplication application(argc, argv);
    setUpApplication();
    const std::unique_ptr<Controller> controller = createController();
    if (!controller)
        return 1;
    if (!controller->refusal.isEmpty()) {
        // Started from the menu, nobody reads standard error: say it in a window.
        if (platformShowsWindows(QGuiApplication::platformName()) && showRefusal(*controller))
            application.exec();
        return 1;
    }
    return application.exec();
}
