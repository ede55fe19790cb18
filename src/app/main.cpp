// lumeno-avmesh: the controller's desktop window.

#include "controller_startup.h"

#include <QGuiApplication>
#include <QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(LumenoAvmeshPlugin)

int main(int argc, char *argv[])
{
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
