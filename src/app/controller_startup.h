// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The program's start-up, shared by main() and the end-to-end test so that
// both run exactly the same steps.

#include <QProcessEnvironment>
#include <QQmlApplicationEngine>

#include <functional>
#include <memory>
#include <optional>

class MyApp;
class ProfileLock;
class QmlSingletons;

// The running controller: its models, what QML reaches them through, and
// the engine of its window. The engine is destroyed first, so nothing on
// screen outlives the models.
struct Controller
{
    ~Controller();

    // Held for the whole run; goes last.
    std::unique_ptr<ProfileLock> lock;
    // Set when another program holds the profile: then nothing else is made.
    QString refusal;
    std::unique_ptr<MyApp> app;
    std::unique_ptr<QmlSingletons> singletons;
    std::unique_ptr<QQmlApplicationEngine> engine;
};

// --version or --help on the command line: prints the answer and returns the
// exit code, without a window. Nothing otherwise: every other argument is
// left to QGuiApplication (-platform and Qt's other options) as before.
// Reads argv only; call it before any application object exists.
std::optional<int> answerWithoutWindow(int argc, char *argv[]);

// The text of --help (also the source of the manual page).
QString helpText();

// Names, locale, controls style and scene graph of the program. Call right
// after the QGuiApplication has been made, before any window.
void setUpApplication();

// Before the application object: a touch-only PC (kiosk mode, or the
// installation's on-screen keyboard) gets Qt's keyboard on the screen. The
// input method is fixed when the application object is made, so the
// installation file is read for it first; a QT_IM_MODULE of the user's wins.
void chooseInputMethod();

// Whether the window must be told to draw with Qt Quick's software scene
// graph: true when the machine has no GPU to draw with, that is when
// renderNodeDir (normally /dev/dri) holds no render node, when the platform
// plugin has no OpenGL of its own (offscreen, minimal, vnc, linuxfb), or when
// Mesa is told to render in software. Without a GPU, Mesa's software OpenGL
// costs a second more to the first frame and about 95 MB of memory. False
// whenever QT_QUICK_BACKEND is set: then Qt follows the variable.
bool needsSoftwareSceneGraph(const QString &renderNodeDir, const QString &platformName,
                             const QProcessEnvironment &environment);

// The profile locked, models on the current user's profile (settings and
// installation files at their standard places), start-up problems reported,
// the models handed to QML, the zone list loading, and the main window
// loaded. Null when the window could not be made. When another program holds
// the profile, only `refusal` is set (and said on standard error). `beforeWindow`, when given, runs on the models
// right before the window is loaded (tests shorten the program's periods).
std::unique_ptr<Controller> createController(const std::function<void(MyApp &)> &beforeWindow = {});

// The window that says why a refused controller does not start (its Close
// ends the program). False when it could not be made.
bool showRefusal(Controller &controller);

// Whether a window on this platform plugin is seen by anyone (offscreen and
// minimal draw for nobody).
bool platformShowsWindows(const QString &platformName);

// Loads the bundled icon font; returns false when it is missing.
bool loadIconFont();
