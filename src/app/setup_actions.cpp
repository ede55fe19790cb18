#include "setup_actions.h"

#include "store/settings_store.h"
#include "site/site_rules.h"
#include "monitor/snmp_model.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>

SetupActions::SetupActions(SnmpModel *snmp, SiteRules *rules, SettingsStore *store, QObject *parent)
    : QObject(parent)
    , m_snmp(snmp)
    , m_rules(rules)
    , m_store(store)
{
}

QCoro::Task<QString> SetupActions::detect(QString address)
{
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

QQmlComponent *SetupActions::sheetComponent(const QString &path)
{
    QQmlEngine *engine = m_engine;
    if (!engine) {
        qWarning("SetupActions: no QML engine has asked for it yet");
        return nullptr;
    }
    if (QQmlComponent *known = m_components.value(path); known && known->engine() == engine)
        return known;
    // Owned by the engine, so it goes with the engine whatever outlives it.
    auto *component = new QQmlComponent(engine, QUrl(QStringLiteral("qrc:/LumenoAvmesh/") + path),
                                        QQmlComponent::PreferSynchronous, engine);
    if (component->isError())
        qWarning("%s", qPrintable(component->errorString()));
    QQmlEngine::setObjectOwnership(component, QQmlEngine::CppOwnership);
    m_components.insert(path, component);
    return component;
}
