#pragma once

#include <QCoro/QCoroQmlTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
class SettingsStore;
class SnmpModel;
class SiteRules;

// What the setup screens need from the core that QML cannot call directly
// (QML singleton "SetupActions").
class SetupActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    SetupActions(SnmpModel *snmp, SiteRules *rules, SettingsStore *store, QObject *parent = nullptr);

    // The one made at start-up (QmlSingletons).
    static SetupActions *create(QQmlEngine *, QJSEngine *);

    // Model detection of the synchronisation screen. Resolves to the model
    // text, or the failure text. Once detected, the text is written under
    // "model" again (not awaited): the form's own save, kept here so that it
    // happens even when the sheet was closed while scanning.
    Q_INVOKABLE QCoro::QmlTask getModel(const QString &address);

    // Save of the synchronisation screen. Resolves to "" once the counts of
    // the last complete poll are stored, else to one sentence saying why they
    // were not (counts that describe no site, or a failed write).
    Q_INVOKABLE QCoro::QmlTask saveTxRxCount();

private:
    QCoro::Task<QString> detect(QString address);
    QCoro::Task<QString> saveCounts();

    SnmpModel *m_snmp;
    SiteRules *m_rules;
    SettingsStore *m_store;
};
