// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The C++ objects that QML reaches by type name (import LumenoAvmesh): the
// models of MyApp and the screens' helpers, each a declared QML singleton
// whose create() hands out the one instance made at start-up. C++ keeps the
// ownership; the engine never deletes them.
//
// The core library has no QtQml, so its models are declared here through
// QML_FOREIGN wrappers (Qt 6.4 takes the factory from the wrapper); the
// helpers of this library declare themselves.

#include "catalog/catalog_models.h"
#include "catalog/scene_models.h"
#include "monitor/snmp_model.h"
#include "site/site_rules.h"
#include "state/state_models.h"
#include "store/installation.h"
#include "switch/route_requests.h"

#include <QAbstractItemModel>
#include <QObject>
#include <QtQml/qqml.h>

#include <memory>

class AdminGate;
class AdminSession;
class CatalogSaves;
class DisplayRows;
class MyApp;
class PanelNotices;
class QJSEngine;
class QQmlEngine;
class SceneCapture;
class ScreenComponents;
class SettingsAccess;
class SwitchPorts;
class SwitchSettings;
class SwitchSurvey;

// What the singletons hand out: MyApp's models and the helpers made here
// from them. Make one after MyApp and before any engine loads a screen;
// it must outlive every engine (the program's Controller and the Quick test
// set-up hold it). There is one at a time.
class QmlSingletons
{
public:
    explicit QmlSingletons(MyApp *app);
    ~QmlSingletons();
    QmlSingletons(const QmlSingletons &) = delete;
    QmlSingletons &operator=(const QmlSingletons &) = delete;

    // The one made at start-up; aborts with a clear message when there is none.
    static QmlSingletons &current();

    MyApp *app() const { return m_app; }
    CatalogSaves *catalogSaves() const { return m_catalogSaves.get(); }
    AdminGate *adminGate() const { return m_adminGate.get(); }
    AdminSession *adminSession() const { return m_adminSession.get(); }
    SettingsAccess *settings() const { return m_settings.get(); }
    SwitchSettings *switchSettings() const { return m_switchSettings.get(); }
    SwitchSurvey *switchSurvey() const { return m_switchSurvey.get(); }
    ScreenComponents *screens() const { return m_screens.get(); }
    SwitchPorts *switchPorts() const { return m_switchPorts.get(); }
    DisplayRows *displayRows() const { return m_displayRows.get(); }
    SceneCapture *sceneCapture() const { return m_sceneCapture.get(); }
    PanelNotices *panelNotices() const { return m_panelNotices.get(); }

    // `instance` with C++ ownership, as a singleton's create() returns it.
    template<typename T>
    static T *handOut(T *instance)
    {
        keepCppOwnership(instance);
        return instance;
    }

private:
    static void keepCppOwnership(QObject *instance);

    MyApp *m_app;
    std::unique_ptr<CatalogSaves> m_catalogSaves;
    std::unique_ptr<AdminGate> m_adminGate;
    std::unique_ptr<AdminSession> m_adminSession;
    std::unique_ptr<SettingsAccess> m_settings;
    std::unique_ptr<SwitchSettings> m_switchSettings;
    std::unique_ptr<SwitchSurvey> m_switchSurvey;
    std::unique_ptr<ScreenComponents> m_screens;
    std::unique_ptr<SwitchPorts> m_switchPorts;
    std::unique_ptr<DisplayRows> m_displayRows;
    std::unique_ptr<SceneCapture> m_sceneCapture;
    std::unique_ptr<PanelNotices> m_panelNotices;
};

// The base of every item model the screens bind to; the linter of Qt 6.4
// knows it from no module of its own.
struct AbstractItemModelForeign
{
    Q_GADGET
    QML_FOREIGN(QAbstractItemModel)
    QML_ANONYMOUS
};

// The catalog lists' shared base, known to QML only through its three lists.
struct CatalogListModelForeign
{
    Q_GADGET
    QML_FOREIGN(CatalogListModel)
    QML_ANONYMOUS
};

struct UserInterfaceModelSingleton
{
    Q_GADGET
    QML_FOREIGN(UserInterfaceModel)
    QML_NAMED_ELEMENT(UserInterfaceModel)
    QML_SINGLETON
public:
    static UserInterfaceModel *create(QQmlEngine *, QJSEngine *);
};

struct SnmpModelSingleton
{
    Q_GADGET
    QML_FOREIGN(SnmpModel)
    QML_NAMED_ELEMENT(SnmpModel)
    QML_SINGLETON
public:
    static SnmpModel *create(QQmlEngine *, QJSEngine *);
};

struct ZoneNamesModelSingleton
{
    Q_GADGET
    QML_FOREIGN(ZoneNamesModel)
    QML_NAMED_ELEMENT(ZoneNamesModel)
    QML_SINGLETON
public:
    static ZoneNamesModel *create(QQmlEngine *, QJSEngine *);
};

struct DisplayInfoModelSingleton
{
    Q_GADGET
    QML_FOREIGN(DisplayInfoModel)
    QML_NAMED_ELEMENT(DisplayInfoModel)
    QML_SINGLETON
public:
    static DisplayInfoModel *create(QQmlEngine *, QJSEngine *);
};

struct SourceNamesModelSingleton
{
    Q_GADGET
    QML_FOREIGN(SourceNamesModel)
    QML_NAMED_ELEMENT(SourceNamesModel)
    QML_SINGLETON
public:
    static SourceNamesModel *create(QQmlEngine *, QJSEngine *);
};

struct SceneNamesModelSingleton
{
    Q_GADGET
    QML_FOREIGN(SceneNamesModel)
    QML_NAMED_ELEMENT(SceneNamesModel)
    QML_SINGLETON
public:
    static SceneNamesModel *create(QQmlEngine *, QJSEngine *);
};

struct StoredScenesModelSingleton
{
    Q_GADGET
    QML_FOREIGN(StoredScenesModel)
    QML_NAMED_ELEMENT(StoredScenesModel)
    QML_SINGLETON
public:
    static StoredScenesModel *create(QQmlEngine *, QJSEngine *);
};

struct SwitchingModelSingleton
{
    Q_GADGET
    QML_FOREIGN(SwitchingModel)
    QML_NAMED_ELEMENT(SwitchingModel)
    QML_SINGLETON
public:
    static SwitchingModel *create(QQmlEngine *, QJSEngine *);
};

struct RouteRequestsSingleton
{
    Q_GADGET
    QML_FOREIGN(RouteRequests)
    QML_NAMED_ELEMENT(RouteRequests)
    QML_SINGLETON
public:
    static RouteRequests *create(QQmlEngine *, QJSEngine *);
};

struct SiteRulesSingleton
{
    Q_GADGET
    QML_FOREIGN(SiteRules)
    QML_NAMED_ELEMENT(SiteRules)
    QML_SINGLETON
public:
    static SiteRules *create(QQmlEngine *, QJSEngine *);
};

struct InstallationSingleton
{
    Q_GADGET
    QML_FOREIGN(Installation)
    QML_NAMED_ELEMENT(Installation)
    QML_SINGLETON
public:
    static Installation *create(QQmlEngine *, QJSEngine *);
};
