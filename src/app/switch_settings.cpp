// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "switch_settings.h"

#include "monitor/snmp_model.h"
#include "site/site_rules.h"
#include "store/settings_store.h"

#include <QPointer>

namespace {

constexpr QStringView kAddressKey = u"ip_mdf";
constexpr QStringView kModelKey = u"model";

} // namespace

SwitchSettings::SwitchSettings(SnmpModel *snmp, SiteRules *rules, SettingsStore *store, QObject *parent)
    : QObject(parent)
    , m_snmp(snmp)
    , m_rules(rules)
    , m_store(store)
{
    connect(m_store, &SettingsStore::loadStateChanged, this, &SwitchSettings::addressChanged);
}

bool SwitchSettings::addressStored() const
{
    return m_store->isReady() && !m_store->readText(kAddressKey.toString()).value_or(QString()).isEmpty();
}

QCoro::Task<QString> SwitchSettings::address()
{
    const bool ready = co_await m_store->obtain();
    co_return ready ? m_store->readText(kAddressKey.toString()).value_or(QString()) : QString();
}

QCoro::QmlTask SwitchSettings::readAddress()
{
    return address();
}

void SwitchSettings::saveAddress(const QString &address)
{
    m_store->writeText(kAddressKey.toString(), address); // not awaited; reads see it at once
    Q_EMIT addressChanged();
}

QCoro::Task<bool> SwitchSettings::modelStored()
{
    const bool ready = co_await m_store->obtain();
    co_return ready && m_store->readText(kModelKey.toString()).has_value();
}

QCoro::QmlTask SwitchSettings::isModelStored()
{
    return modelStored();
}

QCoro::Task<QString> SwitchSettings::detect(QString address)
{
    QPointer<SwitchSettings> self(this);
    const QString model = co_await m_snmp->getModel(address);
    if (self)
        m_store->writeText(kModelKey.toString(), model); // not awaited
    co_return model;
}

QCoro::QmlTask SwitchSettings::getModel(const QString &address)
{
    return detect(address);
}

QCoro::Task<QString> SwitchSettings::saveCounts()
{
    QPointer<SwitchSettings> self(this);
    const QString problem = co_await m_snmp->saveTxRxCount();
    if (self && problem.isEmpty())
        m_rules->refresh(); // labels and limits follow the new counts
    co_return QString(problem);
}

QCoro::QmlTask SwitchSettings::saveTxRxCount()
{
    return saveCounts();
}
