// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QCoro/QCoroQmlTask>
#include <QObject>
#include <QStringView>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
class SettingsStore;

// The stored switch settings as the synchronisation screen and the settings
// menu read them (QML singleton "SwitchSettings"): the switch address and
// whether a model is stored. Screens name no settings key; the counts as
// stored are SiteRules' txCount and rxCount, and SwitchSurvey's Save stores
// address, model and counts together.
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
    // The settings keys of the switch address and its detected model.
    static constexpr QStringView addressKey = u"ip_mdf";
    static constexpr QStringView modelKey = u"model";

    explicit SwitchSettings(SettingsStore *store, QObject *parent = nullptr);

    // The one made at start-up (QmlSingletons).
    static SwitchSettings *create(QQmlEngine *, QJSEngine *);

    // Resolves to the stored switch address, "" when none is stored.
    Q_INVOKABLE QCoro::QmlTask readAddress();
    Q_INVOKABLE void saveAddress(const QString &address);
    // Resolves to whether a model text is stored: a synchronisation was
    // saved (or, before a Save stored it with the counts, tried).
    Q_INVOKABLE QCoro::QmlTask isModelStored();

    bool addressStored() const;

Q_SIGNALS:
    void addressChanged();

private:
    QCoro::Task<QString> address();
    QCoro::Task<bool> modelStored();

    SettingsStore *m_store;
};
