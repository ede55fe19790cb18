/*
 * Exposes the application's models to QML as singleton instances of the module Lumeno.Models 1.0,
 * and loads the bundled icon font. registerModels() hands over the models MyApp already holds and
 * makes four more here, each parented to the app so that MyApp's lifetime covers them. The
 * registration must be done before any QML importing the module is loaded.
 */
#include "model_registration.h"

#include "admin_gate.h"
#include "catalog_models.h"
#include "catalog_saves.h"
#include "installation.h"
#include "my_app.h"
#include "settings_access.h"
#include "site_rules.h"
#include "setup_actions.h"
#include "snmp_model.h"
#include "state_models.h"
#include "switch_session.h"

#include <QCoro/QCoroQml>
#include <QFontDatabase>
#include <QQmlEngine>

namespace {

template<typename T>
void registerInstance(const char *name, T *instance)
{
    // C++ ownership keeps the JavaScript garbage collector from ever deleting these objects, which
    // are owned by MyApp.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    qmlRegisterSingletonInstance("Lumeno.Models", 1, 0, name, instance);
}

} // namespace

void registerModels(MyApp *app)
{
    registerInstance("UserInterfaceModel", app->userInterfaceModel());
    registerInstance("SnmpModel", app->snmpModel());
    registerInstance("ZoneNamesModel", app->zoneNamesModel());
    registerInstance("DisplayInfoModel", app->displayInfoModel());
    registerInstance("SourceNamesModel", app->sourceNamesModel());
    // Made here with the app as parent, like AdminGate, SettingsAccess and SetupActions below, so
    // the app deletes them.
    registerInstance("CatalogSaves", new CatalogSaves(app->zoneNamesModel(), app->displayInfoModel(),
                                                      app->sourceNamesModel(), app));
    registerInstance("SwitchingModel", app->switchingModel());
    registerInstance("RouteRequests", app->routeRequests());
    registerInstance("SiteRules", app->siteRules());
    registerInstance("Installation", app->installation());
    registerInstance("AdminGate", new AdminGate(app->installation(), app));
    registerInstance("Settings", new SettingsAccess(app->settingsStore(), app));
    registerInstance("SetupActions", new SetupActions(app->snmpModel(), app->siteRules(), app->settingsStore(), app));
    QCoro::Qml::registerTypes();
}

bool loadIconFont()
{
    // addApplicationFont returns the new font's id, or -1 when the resource cannot be loaded.
    return QFontDatabase::addApplicationFont(QStringLiteral(":/LumenoAvmesh/fonts/MaterialIcons-Regular.ttf")) >= 0;
}
