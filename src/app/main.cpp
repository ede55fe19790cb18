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
    return application.exec();
}
