// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "my_app.h"

#include "catalog/catalog_models.h"
#include "catalog/scene_models.h"
#include "common/diagnostics.h"
#include "control/control_server.h"
#include "guard/guard_log.h"
#include "monitor/snmp_model.h"
#include "site/site_rules.h"
#include "state/state_models.h"
#include "store/installation.h"
#include "store/settings_store.h"
#include "switch/route_requests.h"
#include "switch/route_tracker.h"
#include "web/web_remote_server.h"
#include "web/web_sessions.h"

#include <utility>

// Members are built in declaration order, so each model gets pointers only to the store,
// installation and models declared above it in the header. Moving a member there changes what
// already exists when a later one is made. The descriptor plan is declared first, so it is taken
// before any server exists and can size the web remote's limits in the body.
MyApp::MyApp(const QString &settingsFile, const QString &installationFile, QObject *parent)
    : QObject(parent)
    , m_descriptors(DescriptorBudget::atStart())
    , m_store(std::make_unique<SettingsStore>(settingsFile))
    , m_installation(std::make_unique<Installation>(installationFile))
    , m_userInterface(std::make_unique<UserInterfaceModel>())
    , m_snmp(std::make_unique<SnmpModel>(m_store.get(), m_installation.get()))
    , m_zones(std::make_unique<ZoneNamesModel>(m_store.get()))
    , m_displays(std::make_unique<DisplayInfoModel>(m_store.get()))
    , m_sources(std::make_unique<SourceNamesModel>(m_store.get()))
    , m_scenes(std::make_unique<SceneNamesModel>(m_store.get(), m_displays.get(), m_sources.get()))
    , m_storedScenes(std::make_unique<StoredScenesModel>(m_store.get()))
    , m_switching(std::make_unique<SwitchingModel>(m_store.get()))
    , m_routes(
          std::make_unique<RouteRequests>(m_store.get(), m_switching.get(), m_displays.get(), m_installation.get()))
    , m_siteRules(std::make_unique<SiteRules>(m_store.get()))
    , m_control(std::make_unique<ControlServer>(m_store.get(), m_installation.get(), m_snmp.get(), m_routes.get()))
    , m_web(std::make_unique<WebRemoteServer>(m_store.get(), m_installation.get(), m_snmp.get(), m_routes.get(),
                                              WebSessions::pathBeside(settingsFile)))
{
    // Routes are confirmed by the polls and logged beside the settings.
    m_routes->tracker()->watchPolls(m_snmp.get());
    m_routes->tracker()->setLog(std::make_unique<RouteLog>(RouteLog::pathBeside(settingsFile)));
    // Whatever the web remote's visitors open, polls, switch sessions and
    // control clients keep the descriptors they need.
    m_web->setConnectionLimits(m_descriptors.webConnections, m_descriptors.webPerAddress);
}

void MyApp::sayDescriptorPlan()
{
    // std::exchange sets the flag and returns its old value. Only the first caller prints the
    // plan, whichever of the two servers starts listening first.
    if (std::exchange(m_descriptorPlanSaid, true))
        return;
    diag::err(lcGuard(), DescriptorBudget::describe(m_descriptors));
}

void MyApp::startControlServer()
{
    QString error;
    // A failed start reports through error. A start that succeeds without listening, as when no
    // port is set, prints nothing.
    if (!m_control->start(&error))
        diag::err(error);
    else if (m_control->isListening()) {
        sayDescriptorPlan();
        diag::err(QStringLiteral("control protocol on %1:%2%3")
                      .arg(m_control->serverAddress().toString())
                      .arg(m_control->serverPort())
                      .arg(m_installation->hasControlToken()
                               ? QStringLiteral(", AUTH required")
                               : QStringLiteral(", no token: clients on this machine are trusted")));
    }
}

void MyApp::startWebRemote()
{
    QString error;
    if (!m_web->start(&error))
        diag::err(error);
    else if (m_web->isListening()) {
        sayDescriptorPlan();
        diag::err(QStringLiteral("web remote on http://%1:%2/%3")
                      .arg(m_web->serverAddress().protocol() == QAbstractSocket::IPv6Protocol
                               ? QStringLiteral("[%1]").arg(m_web->serverAddress().toString())
                               : m_web->serverAddress().toString())
                      .arg(m_web->serverPort())
                      .arg(m_installation->hasWebPin()
                               ? QStringLiteral(", PIN required")
                               : QStringLiteral(", no PIN: pages on this machine are trusted")));
    }
    // The short-PIN hint is checked apart from the start branch above. It prints whenever the
    // remote is listening and the installation gives a non-empty hint.
    if (const QString hint = m_installation->shortWebPinHint(); m_web->isListening() && !hint.isEmpty())
        diag::err(hint);
}

// The destructor is defaulted here, where the owned types are complete, because unique_ptr must
// see their full definitions to delete them. Members go in reverse order, so the two servers go
// before the models they use.
MyApp::~MyApp() = default;
