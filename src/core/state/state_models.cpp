// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "state/state_models.h"
#include "state/state_log.h"

#include "site/site_rules.h"
#include "store/settings_store.h"

UserInterfaceModel::UserInterfaceModel(QObject *parent)
    : QObject(parent)
{ }

void UserInterfaceModel::setZoneToShow(int zoneID)
{
    // The home screen is hidden so that the chosen zone takes its place. As with every other
    // operation here, changed() fires even when the zone was already shown.
    m_homeVisible = false;
    m_zoneToShow = zoneID;
    Q_EMIT changed();
}

void UserInterfaceModel::showHomeScreen()
{
    m_homeVisible = true;
    Q_EMIT changed();
}

void UserInterfaceModel::showAdmin()
{
    m_adminVisible = true;
    Q_EMIT changed();
}

void UserInterfaceModel::hideAdmin()
{
    m_adminVisible = false;
    Q_EMIT changed();
}

void UserInterfaceModel::showIP()
{
    m_ipFormVisible = true;
    Q_EMIT changed();
}

void UserInterfaceModel::hideIP()
{
    m_ipFormVisible = false;
    Q_EMIT changed();
}

SwitchingModel::SwitchingModel(SettingsStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{ }

void SwitchingModel::selectPort(const QString &port)
{
    m_selection = Selection::Port;
    m_selectedPort = port;
    // The zone choice is reset so that the port just chosen governs the next request rather than a
    // zone picked earlier.
    m_selectedZone = 0;
    Q_EMIT changed();
}

void SwitchingModel::selectDisplay(int rxID)
{
    m_selection = Selection::Display;
    m_selectedRxID = rxID;
    // The port is worked out from the counts that are stored right now. When displayPort yields
    // nothing, selectedPort becomes empty text, but m_selectedRxID still records which display was
    // picked.
    const auto port = site::displayPort(site::StoredCounts::read(*m_store), rxID);
    m_selectedPort = port ? QString::number(*port) : QString();
    m_selectedZone = 0;
    Q_EMIT changed();
}

void SwitchingModel::selectAllDisplays()
{
    m_selection = Selection::AllDisplays;
    // An empty optional from allDisplaysRange leaves selectedPort empty, while m_selection still
    // says every display was chosen.
    m_selectedPort = site::allDisplaysRange(site::StoredCounts::read(*m_store)).value_or(QString());
    m_selectedZone = 0;
    Q_EMIT changed();
}

void SwitchingModel::selectZone(int zoneID)
{
    // Only the zone changes. The selection kind and the port stay as they were, so they hold again
    // once the zone is reset to 0.
    m_selectedZone = zoneID;
    Q_EMIT changed();
}

void SwitchingModel::selectInput(int vlan)
{
    qCDebug(lcState) << "source chosen: VLAN" << vlan;
    m_selectedVlan = vlan;
    Q_EMIT changed();
}

QCoro::Task<QString> SwitchingModel::getIPAddressMDFSwitch()
{
    // When the store is not ready, the address is cleared instead of kept, so an address read
    // earlier is never shown as current.
    const bool ready = co_await m_store->obtain();
    if (ready)
        m_switchAddress = m_store->readText(QStringLiteral("ip_mdf")).value_or(QString());
    else
        m_switchAddress.clear();
    // Listeners are notified in both cases, including when the address went from set to empty.
    Q_EMIT changed();
    // QCoro moves from an lvalue handed to co_return: return a copy.
    co_return QString(m_switchAddress);
}
