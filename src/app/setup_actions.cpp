/*
 * Turns two SnmpModel calls into tasks that QML can await. Each call has a follow-up that runs
 * only if this object still exists when the call resumes: detection writes the returned text under
 * "model", and a count save without a problem refreshes the site rules.
 */
#include "setup_actions.h"

#include "settings_store.h"
#include "site_rules.h"
#include "snmp_model.h"

#include <QPointer>

SetupActions::SetupActions(SnmpModel *snmp, SiteRules *rules, SettingsStore *store, QObject *parent)
    : QObject(parent)
    , m_snmp(snmp)
    , m_rules(rules)
    , m_store(store)
{
}

QCoro::Task<QString> SetupActions::detect(QString address)
{
    // The guard is checked after the await, because the object may be destroyed while the switch
    // is queried.
    QPointer<SetupActions> self(this);
    const QString model = co_await m_snmp->getModel(address);
    if (self)
        m_store->writeText(QStringLiteral("model"), model); // not awaited
    co_return model;
}

QCoro::QmlTask SetupActions::getModel(const QString &address)
{
    return detect(address);
}

QCoro::Task<QString> SetupActions::saveCounts()
{
    QPointer<SetupActions> self(this);
    const QString problem = co_await m_snmp->saveTxRxCount();
    if (self && problem.isEmpty())
        m_rules->refresh(); // labels and limits follow the new counts
    co_return QString(problem);
}

QCoro::QmlTask SetupActions::saveTxRxCount()
{
    return saveCounts();
}
