#pragma once

// The program's start-up, shared by main() and the end-to-end test so that
// both run exactly the same steps.

#include <QQmlApplicationEngine>

#include <memory>

class MyApp;

// The running controller: its models and the engine of its window. The
// engine is destroyed first, so nothing on screen outlives the models.
struct Controller
{
    ~Controller();

    std::unique_ptr<MyApp> app;
    std::unique_ptr<QQmlApplicationEngine> engine;
};

// Names, locale and controls style of the program. Call right after the
// QGuiApplication has been made, before any window.
void setUpApplication();

// Models on the current user's profile (settings and installation files at
// their standard places), start-up problems reported, models registered for
// QML, the zone list loading, and the main window loaded. Null when the
// window could not be made.
std::unique_ptr<Controller> createController();
