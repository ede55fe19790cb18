// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "switch_settings.h"

#include "store/settings_store.h"

SwitchSettings::SwitchSettings(SettingsStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    // Both signals re-emit addressChanged, so addressStored is read again once the store has
    // loaded and after any write through the store.
    connect(m_store, &SettingsStore::loadStateChanged, this, &SwitchSettings::addressChanged);
    // Save of the synchronisation screen writes the address with the counts.
    connect(m_store, &SettingsStore::valuesChanged, this, &SwitchSettings::addressChanged);
}

bool SwitchSettings::addressStored() const
{
    // Reads without obtaining the store, so it is false until the store is ready and also when the
    // address is absent or empty.
    return m_store->isReady()
        && !m_store->readText(SwitchSettings::addressKey.toString()).value_or(QString()).isEmpty();
}

QCoro::Task<QString> SwitchSettings::address()
{
    const bool ready = co_await m_store->obtain();
    // A store that cannot be loaded resolves to "", the same as no stored address.
    co_return ready ? m_store->readText(SwitchSettings::addressKey.toString()).value_or(QString()) : QString();
}

QCoro::QmlTask SwitchSettings::readAddress()
{
    return address();
}

void SwitchSettings::saveAddress(const QString &address)
{
    m_store->writeText(SwitchSettings::addressKey.toString(), address); // not awaited; reads see it at once
    // Emitted right away, so bindings on addressStored re-read without waiting for the write.
    Q_EMIT addressChanged();
}

QCoro::Task<bool> SwitchSettings::modelStored()
{
    const bool ready = co_await m_store->obtain();
    // has_value means any stored model text counts, even an empty one, unlike addressStored, which
    // needs non-empty text.
    co_return ready && m_store->readText(SwitchSettings::modelKey.toString()).has_value();
}

QCoro::QmlTask SwitchSettings::isModelStored()
{
    return modelStored();
}
