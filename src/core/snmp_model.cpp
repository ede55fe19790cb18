/*
 * Keeps the settings store and installation pointers it is given at construction. Every model name
 * counts one port, getModel completes at once with failureText, stopSpinner only clears
 * m_scanning, and the poll and save coroutines complete without doing anything.
 */
#include "snmp_model.h"

#include "installation.h"
#include "settings_store.h"

// Placeholder until detection and polling land: fields and construction only.

SnmpModel::SnmpModel(SettingsStore *store, Installation *installation, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_installation(installation)
{
}

SnmpModel::~SnmpModel() = default;

int SnmpModel::portCountForModel(const QString &)
{
    return 1;
}

QCoro::Task<QString> SnmpModel::getModel(const QString &)
{
    co_return failureText;
}

void SnmpModel::stopSpinner()
{
    m_scanning = false;
}

void SnmpModel::startPoll() { }

QCoro::Task<> SnmpModel::pollVlanMembership()
{
    co_return;
}

QCoro::Task<> SnmpModel::saveTxRxCount()
{
    co_return;
}
