// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/settings_store.h"
#include "store/store_log.h"

#include "common/diagnostics.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

SettingsStore::SettingsStore(QString filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
{ }

QString SettingsStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/lumeno-avmesh/settings.json");
}

QString SettingsStore::registerBackend()
{
    const QString dir = QFileInfo(m_filePath).absolutePath();
    if (QDir().mkpath(dir))
        return {};
    return QStringLiteral("cannot create the folder %1").arg(dir);
}

QCoro::Task<bool> SettingsStore::obtain()
{
    // Loading a file this small takes microseconds; it is done in one step
    // on the event-loop thread, so two callers can never see half a load.
    if (!m_ready) {
        const QString before = m_loadError;
        m_ready = loadNow();
        qCDebug(lcStore).noquote() << (m_ready ? QStringLiteral("settings loaded from ")
                                               : QStringLiteral("settings not loaded from "))
                + m_filePath;
        // The poll obtains every few seconds: a file that stays broken is
        // said once, a new failure (or a repair) again.
        if (!m_ready && m_loadError != m_reportedError)
            diag::err(lcStore(),
                      QStringLiteral("settings: %1; it is left as it is and nothing will be saved until it is "
                                     "repaired or removed")
                          .arg(m_loadError));
        m_reportedError = m_ready ? QString() : m_loadError;
        if (m_ready || m_loadError != before)
            Q_EMIT loadStateChanged();
    }
    co_return m_ready;
}

bool SettingsStore::loadNow()
{
    QFile file(m_filePath);
    if (!file.exists()) {
        m_values = nlohmann::ordered_json::object();
        m_unreadable = false;
        m_loadError.clear();
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        m_loadError = QStringLiteral("cannot read %1: %2").arg(m_filePath, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    auto parsed = nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        m_unreadable = true;
        m_loadError = QStringLiteral("%1 is not a valid settings file").arg(m_filePath);
        return false;
    }
    m_unreadable = false;
    m_loadError.clear();
    m_values = std::move(parsed);
    return true;
}

std::optional<QString> SettingsStore::readText(const QString &key) const
{
    const auto it = m_values.find(key.toStdString());
    if (it == m_values.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

bool SettingsStore::contains(const QString &key) const
{
    return m_values.contains(key.toStdString());
}

std::optional<qint64> SettingsStore::readInt(const QString &key) const
{
    const auto it = m_values.find(key.toStdString());
    if (it == m_values.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<qint64>();
}

QCoro::Task<bool> SettingsStore::writeText(const QString &key, const QString &value)
{
    QList<std::pair<QString, QString>> values;
    values.append({key, value});
    co_return co_await writeTexts(std::move(values));
}

QCoro::Task<bool> SettingsStore::writeTexts(QList<std::pair<QString, QString>> values)
{
    // GCC 12 leaks the frame of a task awaited inside a condition: await first.
    const bool ready = co_await obtain();
    if (!ready) {
        for (const auto &[key, value] : values)
            diag::err(lcStore(),
                      QStringLiteral("settings: %1 not saved: the settings file could not be loaded").arg(key));
        co_return false;
    }
    for (const auto &[key, value] : values)
        m_values[key.toStdString()] = value.toStdString();
    const bool saved = saveFile();
    Q_EMIT valuesChanged();
    co_return saved;
}

QCoro::Task<bool> SettingsStore::writeInt(const QString &key, qint64 value)
{
    const bool ready = co_await obtain();
    if (!ready) {
        diag::err(lcStore(), QStringLiteral("settings: %1 not saved: the settings file could not be loaded").arg(key));
        co_return false;
    }
    co_return writeValue(key, value);
}

QCoro::Task<bool> SettingsStore::remove(const QString &key)
{
    const bool ready = co_await obtain();
    if (!ready) {
        diag::err(lcStore(),
                  QStringLiteral("settings: %1 not removed: the settings file could not be loaded").arg(key));
        co_return false;
    }
    m_values.erase(key.toStdString());
    const bool saved = saveFile();
    Q_EMIT valuesChanged();
    co_return saved;
}

bool SettingsStore::writeValue(const QString &key, nlohmann::ordered_json value)
{
    m_values[key.toStdString()] = std::move(value);
    // Each write finishes its file before the next one starts, all on this
    // thread, so the writes land in the order they were made.
    const bool saved = saveFile();
    Q_EMIT valuesChanged();
    return saved;
}

bool SettingsStore::saveFile()
{
    if (m_unreadable)
        return false;
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        diag::err(lcStore(), QStringLiteral("settings: cannot write %1: %2").arg(m_filePath, file.errorString()));
        return false;
    }
    const std::string text = m_values.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    // A short write (disk full, quota) is no error to QSaveFile, whose
    // commit would then replace the file with a truncated one: check the
    // write and the flush of Qt's buffer before committing.
    if (file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.flush()) {
        const QString error = file.errorString();
        file.cancelWriting();
        diag::err(lcStore(), QStringLiteral("settings: cannot write %1: %2").arg(m_filePath, error));
        return false;
    }
    if (!file.commit()) {
        diag::err(lcStore(), QStringLiteral("settings: cannot write %1: %2").arg(m_filePath, file.errorString()));
        return false;
    }
    return true;
}
