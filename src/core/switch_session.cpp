#include "switch_session.h"

#include "catalog_models.h"
#include "installation.h"
#include "state_models.h"

// Placeholder until the CLI session lands.

QString PortRequest::textForm() const { return {}; }

CiscoSmbSwitch::CiscoSmbSwitch(QString host, quint16 port, QString user, QString password, QObject *parent)
    : QObject(parent), m_host(std::move(host)), m_port(port), m_user(std::move(user)), m_password(std::move(password)) { }
QCoro::Task<> CiscoSmbSwitch::connect(PortRequest) { co_return; }
QCoro::Task<> CiscoSmbSwitch::connectSwitchAllInZone(QList<int>, int, int) { co_return; }

RouteRequests::RouteRequests(SwitchingModel *switching, DisplayInfoModel *displays, Installation *installation, QObject *parent)
    : QObject(parent), m_switching(switching), m_displays(displays), m_installation(installation) { }
QCoro::Task<> RouteRequests::routeRequest(int, int) { co_return; }
