// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QCoro/QCoroQmlTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
class SettingsStore;
class SnmpModel;
class SiteRules;

// The stored switch settings as the synchronisation screen and the settings
// menu read and write them (QML singleton "SwitchSettings"): the switch
// address, the detected model and the port counts. Screens name no settings
// key; the counts as stored are SiteRules' txCount and rxCount.
//
// Reads obtain the settings store first; a store that cannot be loaded reads
// as nothing stored. Writes start at once and are not waited for.
class SwitchSettings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Whether a switch address is stored: false until the store is loaded,
    // and on a fresh installation, where the home screen says what to do first.
    Q_PROPERTY(bool addressStored READ addressStored NOTIFY addressChanged)
public:
    SwitchSettings(SnmpModel *snmp, SiteRules *rules, SettingsStore *store, QObject *parent = nullptr);

    // The one made at start-up (QmlSingletons).
    static SwitchSettings *create(QQmlEngine *, QJSEngine *);

    // Resolves to the stored switch address, "" when none is stored.
    Q_INVOKABLE QCoro::QmlTask readAddress();
    Q_INVOKABLE void saveAddress(const QString &address);
    // Resolves to whether a model text is stored: a synchronisation was
    // tried, successful or not.
    Q_INVOKABLE QCoro::QmlTask isModelStored();

    // Model detection of the synchronisation screen. Resolves to the model
    // text, or the failure text. Once detected, the text is stored as the
    // model again (not awaited): the form's own save, kept here so that it
    // happens even when the sheet was closed while scanning.
    Q_INVOKABLE QCoro::QmlTask getModel(const QString &address);

    // Save of the synchronisation screen. Resolves to "" once the counts of
    // the last complete poll are stored, else to one sentence saying why they
    // were not (counts that describe no site, or a failed write).
    Q_INVOKABLE QCoro::QmlTask saveTxRxCount();

    bool addressStored() const;

Q_SIGNALS:
    void addressChanged();

private:
    QCoro::Task<QString> address();
    QCoro::Task<bool> modelStored();
    QCoro::Task<QString> detect(QString address);
    QCoro::Task<QString> saveCounts();

    SnmpModel *m_snmp;
    SiteRules *m_rules;
    SettingsStore *m_store;
};
