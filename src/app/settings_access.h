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

// The screens' way into the settings store (QML singleton "Settings").
// Reads obtain the store first and resolve to the value, or to undefined
// when the key is absent or the store cannot be loaded:
//   Settings.readInt("txCount").then(v => txCount = v ?? 0)
// Writes start at once and are not waited for.
// fileStatus says whether the settings file could be used; while it is
// Unreadable, fileProblem is what to tell people (which file, why, what to do).
class SettingsAccess : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Settings)
    QML_SINGLETON
    Q_PROPERTY(FileStatus fileStatus READ fileStatus NOTIFY changed)
    Q_PROPERTY(QString fileProblem READ fileProblem NOTIFY changed)
public:
    enum class FileStatus { NotLoaded, Ready, Unreadable };
    Q_ENUM(FileStatus)

    explicit SettingsAccess(SettingsStore *store, QObject *parent = nullptr);

    FileStatus fileStatus() const;
    QString fileProblem() const;

    // The one made at start-up (QmlSingletons).
    static SettingsAccess *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE QCoro::QmlTask readInt(const QString &key);
    Q_INVOKABLE QCoro::QmlTask readText(const QString &key);
    Q_INVOKABLE void writeText(const QString &key, const QString &value);
    Q_INVOKABLE void writeInt(const QString &key, qint64 value);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<QVariant> read(QString key, bool integer);

    SettingsStore *m_store;
};
