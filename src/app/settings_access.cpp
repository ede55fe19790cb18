// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings_access.h"

#include "store/settings_store.h"

// Re-emits the store's load-state changes as changed, the notify signal of both fileStatus and
// fileProblem, so QML re-reads both once loading succeeds or fails.
SettingsAccess::SettingsAccess(SettingsStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    connect(m_store, &SettingsStore::loadStateChanged, this, &SettingsAccess::changed);
}

SettingsAccess::FileStatus SettingsAccess::fileStatus() const
{
    if (m_store->isReady())
        return FileStatus::Ready;
    // A store that is not ready and has no load error text counts as NotLoaded; any non-empty load
    // error makes it Unreadable.
    return m_store->loadError().isEmpty() ? FileStatus::NotLoaded : FileStatus::Unreadable;
}

QString SettingsAccess::fileProblem() const
{
    // Empty in every other state, so a screen can show the text whenever it is non-empty.
    if (fileStatus() != FileStatus::Unreadable)
        return {};
    return QStringLiteral("The settings cannot be used: %1.\n\nThe file is kept as it is, and nothing is saved "
                          "until it is repaired or removed. Repair it, or remove it to start afresh, then start "
                          "the controller again.")
        .arg(m_store->loadError());
}

QCoro::Task<QVariant> SettingsAccess::read(QString key, bool integer)
{
    // Waits for the store to load; a store that cannot be loaded resolves to an empty QVariant,
    // which reaches QML as undefined, just like an absent key.
    const bool ready = co_await m_store->obtain();
    if (!ready)
        co_return QVariant();
    if (integer) {
        const auto value = m_store->readInt(key);
        // An absent key comes back as an empty optional and resolves the same way; a present value
        // is wrapped as an int.
        co_return value ? QVariant::fromValue(int(*value)) : QVariant();
    }
    const auto value = m_store->readText(key);
    co_return value ? QVariant(*value) : QVariant();
}

// read takes the key by value, so the coroutine frame keeps its own copy after the caller's
// reference is gone.
QCoro::QmlTask SettingsAccess::readInt(const QString &key)
{
    return read(key, true);
}

QCoro::QmlTask SettingsAccess::readText(const QString &key)
{
    return read(key, false);
}

void SettingsAccess::writeText(const QString &key, const QString &value)
{
    m_store->writeText(key, value);
}

void SettingsAccess::writeInt(const QString &key, qint64 value)
{
    m_store->writeInt(key, value);
}
