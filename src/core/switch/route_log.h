// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The route log: one JSON object per line, one line per route when its
// outcome is known, in a file beside the settings file. When the file would
// grow past its bound it becomes FILE.1 (replacing the one before) and a new
// file is begun, so the log never takes more than about twice the bound.
// A line is written whole or not at all: what a short write (a full disk)
// left of it is cut off again, so the next line is not glued to it.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class QFile;

class RouteLog
{
public:
    static constexpr qint64 kDefaultMaxBytes = 1024 * 1024;

    explicit RouteLog(QString filePath, qint64 maxBytes = kDefaultMaxBytes);

    // routes.jsonl in the folder of the settings file.
    static QString pathBeside(const QString &settingsFile);

    QString filePath() const { return m_filePath; }

    // Appends one line (its line feed is added). False when the file could
    // not be written; the first failure in a row is reported on standard error.
    bool append(const QByteArray &jsonLine);

    // The last `count` lines of the log, oldest first, the rotated file's
    // included. Lines are returned as stored. A damaged line (not a JSON
    // object) is skipped and counted in *damaged, over both files.
    static QList<QByteArray> lastLines(const QString &filePath, int count, int *damaged = nullptr);

    // Writes the bytes to the open file as QFile::write does; tests pass one
    // that stops part way, as a full disk does.
    using Writer = std::function<qint64(QFile &file, const QByteArray &bytes)>;
    void setWriterForTesting(Writer writer) { m_writer = std::move(writer); }

private:
    QString m_filePath;
    Writer m_writer;
    qint64 m_maxBytes;
    bool m_failing = false;
};
