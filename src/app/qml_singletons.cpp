// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "qml_singletons.h"

#include "admin_gate.h"
#include "admin_session.h"
#include "catalog_saves.h"
#include "display_rows.h"
#include "my_app.h"
#include "panel_notices.h"
#include "port_list_model.h"
#include "scene_capture.h"
#include "screen_components.h"
#include "settings_access.h"
#include "switch_settings.h"
#include "switch_survey.h"

#include <QCoro/QCoroQml>
#include <QJSEngine>
#include <QQmlEngine>

namespace {

// The instance every create() reads from. The constructor sets it and the destructor clears it.
QmlSingletons *g_current = nullptr;

} // namespace

// Members are built in their declaration order, each from what MyApp hands out. PanelNotices takes
// the site state of MyApp's SNMP model. ScreenComponents starts with no engine and gets one when
// QML first asks for it.
QmlSingletons::QmlSingletons(MyApp *app)
    : m_app(app)
    , m_catalogSaves(std::make_unique<CatalogSaves>(app->zoneNamesModel(), app->displayInfoModel(),
                                                    app->sourceNamesModel(), app->sceneNamesModel()))
    , m_adminGate(std::make_unique<AdminGate>(app->installation()))
    , m_adminSession(std::make_unique<AdminSession>())
    , m_settings(std::make_unique<SettingsAccess>(app->settingsStore()))
    , m_switchSettings(std::make_unique<SwitchSettings>(app->settingsStore()))
    , m_switchSurvey(
          std::make_unique<SwitchSurvey>(app->snmpModel(), app->siteRules(), app->settingsStore(), app->installation()))
    , m_screens(std::make_unique<ScreenComponents>(nullptr))
    , m_switchPorts(std::make_unique<SwitchPorts>(app->snmpModel()))
    , m_displayRows(std::make_unique<DisplayRows>(app->displayInfoModel(), app->siteRules(), app->snmpModel(),
                                                  app->sourceNamesModel(), app->routeRequests()))
    , m_sceneCapture(std::make_unique<SceneCapture>(app->sceneNamesModel(), app->displayInfoModel(),
                                                    app->sourceNamesModel(), app->snmpModel(), app->siteRules()))
    , m_panelNotices(std::make_unique<PanelNotices>(app->snmpModel()->siteState(), app->routeRequests()))
{
    // This check runs after every member has been built. A second instance aborts the program
    // rather than taking over the pointer that the create() functions use.
    if (g_current)
        qFatal("QmlSingletons: made twice; there is one per program");
    g_current = this;
    // Registers QCoro's QML types. This runs once per program because only one instance can be
    // built.
    QCoro::Qml::registerTypes();
}

QmlSingletons::~QmlSingletons()
{
    // After this, current() aborts instead of handing out objects that are being destroyed.
    g_current = nullptr;
}

// Every create() goes through here, so a screen loaded before start-up, or after this object is
// gone, stops with a message instead of dereferencing null.
QmlSingletons &QmlSingletons::current()
{
    if (!g_current)
        qFatal("QmlSingletons: a screen asked for a model before start-up made them");
    return *g_current;
}

void QmlSingletons::keepCppOwnership(QObject *instance)
{
    // With C++ ownership, the JavaScript garbage collector never deletes the object, so an engine
    // releasing a singleton cannot destroy a model that C++ still holds.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
}

UserInterfaceModel *UserInterfaceModelSingleton::create(QQmlEngine *, QJSEngine *)
{
    // The engine calls a singleton's create() when a screen first uses it. Every engine gets this
    // same object, MyApp's own model, so all screens share one state.
    return QmlSingletons::handOut(QmlSingletons::current().app()->userInterfaceModel());
}

SnmpModel *SnmpModelSingleton::create(QQmlEngine *, QJSEngine *)
{
    return QmlSingletons::handOut(QmlSingletons::current().app()->snmpModel());
}

ZoneNamesModel *ZoneNamesModelSingleton::create(QQmlEngine *, QJSEngine *)
{
    return QmlSingletons::handOut(QmlSingletons::current().app()->zoneNamesModel());
}

DisplayInfoModel *DisplayInfoModelSingleton::create(QQmlEngine *, QJSEngine *)
{
    return QmlSingletons::handOut(QmlSingletons::current().app()->displayInfoModel());
}

SourceNamesModel *SourceNamesModelSingleton::create(QQmlEngine *, QJSEngine *)
{
    return QmlSingletons::handOut(QmlSingletons::current().app()->sourceNamesModel());
}

SceneNamesModel *SceneNamesModelSingleton::create(QQmlEngine *, QJSEngine *)
{
    return QmlSingletons::handOut(QmlSingletons::current().app()->sceneNamesModel());
}

StoredScenesModel *StoredScenesModelSingleton::create(QQmlEngine *, QJSEngine *)
{
    return QmlSingletons::handOut(QmlSingletons::current().app()->storedScenesModel());
}

SwitchingModel *SwitchingModelSingleton::create(QQmlEngine *, QJSEngine *)
{
    return QmlSingletons::handOut(QmlSingletons::current().app()->switchingModel());
}

RouteRequests *RouteRequestsSingleton::create(QQmlEngine *, QJSEngine *)
{
    return QmlSingletons::handOut(QmlSingletons::current().app()->routeRequests());
}

SiteRules *SiteRulesSingleton::create(QQmlEngine *, QJSEngine *)
{
    return QmlSingletons::handOut(QmlSingletons::current().app()->siteRules());
}

Installation *InstallationSingleton::create(QQmlEngine *, QJSEngine *)
{
    return QmlSingletons::handOut(QmlSingletons::current().app()->installation());
}

// The helpers built here are handed out the same way, from this class's own members, so their
// lifetime follows QmlSingletons rather than any engine.
CatalogSaves *CatalogSaves::create(QQmlEngine *, QJSEngine *)
{
    return QmlSingletons::handOut(QmlSingletons::current().catalogSaves());
}

AdminGate *AdminGate::create(QQmlEngine *, QJSEngine *)
{
    return QmlSingletons::handOut(QmlSingletons::current().adminGate());
}

AdminSession *AdminSession::create(QQmlEngine *, QJSEngine *)
{
    return QmlSingletons::handOut(QmlSingletons::current().adminSession());
}

SettingsAccess *SettingsAccess::create(QQmlEngine *, QJSEngine *)
{
    return QmlSingletons::handOut(QmlSingletons::current().settings());
}

SwitchSettings *SwitchSettings::create(QQmlEngine *, QJSEngine *)
{
    return QmlSingletons::handOut(QmlSingletons::current().switchSettings());
}

ScreenComponents *ScreenComponents::create(QQmlEngine *engine, QJSEngine *)
{
    ScreenComponents *screens = QmlSingletons::current().screens();
    // Each engine that asks for ScreenComponents sets m_engine again, so it holds the engine that
    // called create() last.
    screens->m_engine = engine; // the engine its components belong to
    return QmlSingletons::handOut(screens);
}

SwitchPorts *SwitchPorts::create(QQmlEngine *, QJSEngine *)
{
    return QmlSingletons::handOut(QmlSingletons::current().switchPorts());
}

DisplayRows *DisplayRows::create(QQmlEngine *, QJSEngine *)
{
    return QmlSingletons::handOut(QmlSingletons::current().displayRows());
}

PanelNotices *PanelNotices::create(QQmlEngine *, QJSEngine *)
{
    return QmlSingletons::handOut(QmlSingletons::current().panelNotices());
}

SceneCapture *SceneCapture::create(QQmlEngine *, QJSEngine *)
{
    return QmlSingletons::handOut(QmlSingletons::current().sceneCapture());
}
