#pragma once

#include <QCoro/QCoroQmlTask>
#include <QObject>

class SettingsStore;

// The screens' way into the settings store (QML singleton "Settings").
// Reads obtain the store first and resolve to the value, or to undefined
// when the key is absent or the store cannot be loaded:
//   Settings.readInt("txCount").then(v => txCount = v ?? 0)
// Writes start at once and are not waited for.
class SettingsAccess : public QObject
{
    Q_OBJECT
public:
    explicit SettingsAccess(SettingsStore *store, QObject *parent = nullptr);

    Q_INVOKABLE QCoro::QmlTask readInt(const QString &key);
    Q_INVOKABLE QCoro::QmlTask readText(const QString &key);
    Q_INVOKABLE void writeText(const QString &key, const QString &value);
    Q_INVOKABLE void writeInt(const QString &key, qint64 value);

private:
    QCoro::Task<QVariant> read(QString key, bool integer);

    SettingsStore *m_store;
};
