// lumeno-avmesh: the controller's desktop window.

#include "catalog_models.h"
#include "installation.h"
#include "model_registration.h"
#include "my_app.h"
#include "settings_store.h"

#include <QGuiApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(LumenoAvmeshPlugin)

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Lumeno AVMESH Controller"));
    QGuiApplication::setOrganizationName(QStringLiteral("Lumeno"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    MyApp app(SettingsStore::defaultFilePath(), Installation::defaultFilePath());

    // The settings store's back end: its folder must exist before anything is saved.
    const QString storeError = app.settingsStore()->registerBackend();
    if (!storeError.isEmpty()) {
        std::printf("settings store: %s\n", qPrintable(storeError));
        std::fflush(stdout);
    }
    if (!loadIconFont())
        std::fprintf(stderr, "icon font: cannot be loaded; icons will show as text\n");

    QString installationError;
    if (!app.installation()->load(&installationError))
        std::fprintf(stderr, "%s\n", qPrintable(installationError));

    registerModels(&app);

    // Show the site's zones from the first frame on, not only after an
    // administrator has opened the settings menu.
    app.zoneNamesModel()->getZoneInfo();

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/LumenoAvmesh/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    return application.exec();
}
