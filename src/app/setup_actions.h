#pragma once

#include <QCoro/QCoroQmlTask>
#include <QHash>
#include <QObject>
#include <QQmlComponent>
#include <QPointer>

class SettingsStore;
class SnmpModel;

// What the setup screens need from the core that QML cannot call directly
// (QML singleton "SetupActions" under Lumeno.Models).
class SetupActions : public QObject
{
    Q_OBJECT
public:
    SetupActions(SnmpModel *snmp, SettingsStore *store, QObject *parent = nullptr);

    // Model detection of the synchronisation screen. Resolves to the model
    // text, or the failure text. Once detected, the text is written under
    // "model" again (not awaited): the form's own save, kept here so that it
    // happens even when the sheet was closed while scanning.
    Q_INVOKABLE QCoro::QmlTask getModel(const QString &address);

    // Starts storing rxCount, then txCount; not waited for.
    Q_INVOKABLE void saveTxRxCount();

    // A screen of this module as a component made in the engine's root
    // context. A sheet opened from a screen that is about to close (the
    // settings menu) must not take its context from that screen: destroying
    // the screen would clear the bindings of everything made from it.
    // `path` is relative to the module, e.g. "screens/settings/CreateZone.qml".
    Q_INVOKABLE QQmlComponent *sheetComponent(const QString &path);

private:
    QCoro::Task<QString> detect(QString address);

    SnmpModel *m_snmp;
    SettingsStore *m_store;
    QHash<QString, QPointer<QQmlComponent>> m_components;
};
