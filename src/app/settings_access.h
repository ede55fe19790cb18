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
class SettingsAccess : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Settings)
    QML_SINGLETON
public:
    explicit SettingsAccess(SettingsStore *store, QObject *parent = nullptr);

    // The one made at start-up (QmlSingletons).
    static SettingsAccess *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE QCoro::QmlTask readInt(const QString &key);
    Q_INVOKABLE QCoro::QmlTask readText(const QString &key);
    Q_INVOKABLE void writeText(const QString &key, const QString &value);
    Q_INVOKABLE void writeInt(const QString &key, qint64 value);

private:
    QCoro::Task<QVariant> read(QString key, bool integer);

    SettingsStore *m_store;
};
