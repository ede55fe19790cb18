// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The registry: one instance of each model for the whole run, reached by type.

#include "guard/descriptor_budget.h"

#include <QObject>
#include <QString>

#include <memory>

class SettingsStore;
class Installation;
class UserInterfaceModel;
class SnmpModel;
class ZoneNamesModel;
class DisplayInfoModel;
class SourceNamesModel;
class SceneNamesModel;
class StoredScenesModel;
class SwitchingModel;
class RouteRequests;
class SiteRules;
class ControlServer;
class WebRemoteServer;

class MyApp : public QObject
{
    Q_OBJECT
public:
    // The two files of a profile; the program passes the per-user defaults,
    // tests a temporary folder.
    MyApp(const QString &settingsFile, const QString &installationFile, QObject *parent = nullptr);
    ~MyApp() override;

    SettingsStore *settingsStore() const { return m_store.get(); }
    Installation *installation() const { return m_installation.get(); }

    UserInterfaceModel *userInterfaceModel() const { return m_userInterface.get(); }
    SnmpModel *snmpModel() const { return m_snmp.get(); }
    ZoneNamesModel *zoneNamesModel() const { return m_zones.get(); }
    DisplayInfoModel *displayInfoModel() const { return m_displays.get(); }
    SourceNamesModel *sourceNamesModel() const { return m_sources.get(); }
    SceneNamesModel *sceneNamesModel() const { return m_scenes.get(); }
    StoredScenesModel *storedScenesModel() const { return m_storedScenes.get(); }
    SwitchingModel *switchingModel() const { return m_switching.get(); }
    RouteRequests *routeRequests() const { return m_routes.get(); }
    SiteRules *siteRules() const { return m_siteRules.get(); }

    ControlServer *controlServer() const { return m_control.get(); }
    WebRemoteServer *webRemote() const { return m_web.get(); }

    // Starts the control protocol when the installation sets a control port
    // (load the installation first). A server that cannot start says why on
    // standard error; the window works on without it.
    void startControlServer();
    // Starts the web remote when the installation sets a web port, likewise.
    void startWebRemote();

    // The descriptor shares chosen at start (the soft limit raised to the hard one).
    const DescriptorBudget::Plan &descriptorPlan() const { return m_descriptors; }

    template<typename T>
    T *get() const;

private:
    // Says the descriptor shares, once, when the first face listens.
    void sayDescriptorPlan();

    DescriptorBudget::Plan m_descriptors;
    bool m_descriptorPlanSaid = false;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<Installation> m_installation;
    // Created in this order, destroyed in reverse.
    std::unique_ptr<UserInterfaceModel> m_userInterface;
    std::unique_ptr<SnmpModel> m_snmp;
    std::unique_ptr<ZoneNamesModel> m_zones;
    std::unique_ptr<DisplayInfoModel> m_displays;
    std::unique_ptr<SourceNamesModel> m_sources;
    std::unique_ptr<SceneNamesModel> m_scenes;
    std::unique_ptr<StoredScenesModel> m_storedScenes;
    std::unique_ptr<SwitchingModel> m_switching;
    std::unique_ptr<RouteRequests> m_routes;
    std::unique_ptr<SiteRules> m_siteRules;
    // Last: they go first, before the models their clients use.
    std::unique_ptr<ControlServer> m_control;
    std::unique_ptr<WebRemoteServer> m_web;
};

template<>
inline UserInterfaceModel *MyApp::get<UserInterfaceModel>() const
{
    return userInterfaceModel();
}
template<>
inline SnmpModel *MyApp::get<SnmpModel>() const
{
    return snmpModel();
}
template<>
inline ZoneNamesModel *MyApp::get<ZoneNamesModel>() const
{
    return zoneNamesModel();
}
template<>
inline DisplayInfoModel *MyApp::get<DisplayInfoModel>() const
{
    return displayInfoModel();
}
template<>
inline SourceNamesModel *MyApp::get<SourceNamesModel>() const
{
    return sourceNamesModel();
}
template<>
inline SceneNamesModel *MyApp::get<SceneNamesModel>() const
{
    return sceneNamesModel();
}
template<>
inline SwitchingModel *MyApp::get<SwitchingModel>() const
{
    return switchingModel();
}
