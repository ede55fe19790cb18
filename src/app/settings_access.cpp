#include "settings_access.h"

#include "store/settings_store.h"

SettingsAccess::SettingsAccess(SettingsStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
}

QCoro::Task<QVariant> SettingsAccess::read(QString key, bool integer)
{
    const bool ready = co_await m_store->obtain();
    if (!ready)
        co_return QVariant();
    if (integer) {
        const auto value = m_store->readInt(key);
        co_return value ? QVariant::fromValue(int(*value)) : QVariant();
    }
    const auto value = m_store->readText(key);
    co_return value ? QVariant(*value) : QVariant();
}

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
