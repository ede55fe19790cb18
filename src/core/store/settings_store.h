// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>

// The installation's setup between runs: one JSON object in one file.
//
// obtain() loads the file once and shares the result; a failed load is tried
// again by the next obtain(). Reads come from memory. Every write rewrites
// the whole file atomically, in the order the writes were made. A file that
// exists but cannot be parsed is never overwritten: the load fails and every
// write fails without touching it, so one bad byte never costs a site its setup.
class SettingsStore : public QObject
{
    Q_OBJECT
public:
    explicit SettingsStore(QString filePath, QObject *parent = nullptr);

    // <per-user data folder>/lumeno-avmesh/settings.json
    static QString defaultFilePath();

    QString filePath() const { return m_filePath; }

    // Makes sure the folder of the file exists. Returns an error text, or
    // an empty text when all is well.
    QString registerBackend();

    // True once the file has been loaded (or found absent).
    bool isReady() const { return m_ready; }
    // Why the last load failed (the file could not be opened, or is not a
    // settings file); empty while the store is ready or was never loaded.
    QString loadError() const { return m_loadError; }

    // Loads on first use; true when the store is ready. A failure is
    // written to standard error (once, not again while the same failure
    // repeats) and the next call tries again.
    QCoro::Task<bool> obtain();

    std::optional<QString> readText(const QString &key) const;
    std::optional<qint64> readInt(const QString &key) const;

    // The value is visible to reads at once; the task completes after the
    // file has been rewritten, with false when that failed.
    QCoro::Task<bool> writeText(const QString &key, const QString &value);
    QCoro::Task<bool> writeInt(const QString &key, qint64 value);
    // Several texts in one rewrite of the file: all of them land, or none.
    QCoro::Task<bool> writeTexts(QList<std::pair<QString, QString>> values);
    // The key is absent for reads at once; the task completes after the file
    // has been rewritten, with false when that failed.
    QCoro::Task<bool> remove(const QString &key);

    bool contains(const QString &key) const;

Q_SIGNALS:
    // isReady() or loadError() changed.
    void loadStateChanged();
    // A write or a removal changed what reads give (whether or not the file
    // could be rewritten after it).
    void valuesChanged();

private:
    bool loadNow();
    bool writeValue(const QString &key, nlohmann::ordered_json value);
    bool saveFile();

    QString m_filePath;
    nlohmann::ordered_json m_values = nlohmann::ordered_json::object();
    bool m_ready = false;
    bool m_unreadable = false; // the file exists but could not be parsed
    QString m_loadError;
    QString m_reportedError; // the failure last said on standard error
};
