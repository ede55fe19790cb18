// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "switch/route_log.h"

#include "common/diagnostics.h"
#include "switch/switch_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

RouteLog::RouteLog(QString filePath, qint64 maxBytes)
    : m_filePath(std::move(filePath))
    , m_maxBytes(maxBytes)
{ }

QString RouteLog::pathBeside(const QString &settingsFile)
{
    return QFileInfo(settingsFile).absolutePath() + QStringLiteral("/routes.jsonl");
}

bool RouteLog::append(const QByteArray &jsonLine)
{
    const QByteArray line = jsonLine + '\n';
    const auto fail = [this](const QString &why) {
        if (!m_failing)
            diag::err(
                lcSwitch(),
                QStringLiteral("route log %1: %2; routes are not logged until it can be written").arg(m_filePath, why));
        m_failing = true;
        return false;
    };

    const QFileInfo info(m_filePath);
    if (!QDir().mkpath(info.absolutePath()))
        return fail(QStringLiteral("cannot create the folder"));
    if (info.exists() && info.size() > 0 && info.size() + line.size() > m_maxBytes) {
        const QString previous = m_filePath + QStringLiteral(".1");
        QFile::remove(previous);
        if (!QFile::rename(m_filePath, previous))
            return fail(QStringLiteral("cannot be rotated to %1").arg(previous));
    }
    QFile file(m_filePath);
    // Unbuffered: what write() reports is what reached the file.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered))
        return fail(file.errorString());
    const qint64 before = file.size();
    QByteArray bytes = line;
    // A line cut short before (a crash, or a cut this program could not
    // undo) ends without a line feed: start on a line of our own.
    if (before > 0) {
        char last = '\n';
        if (!file.seek(before - 1) || !file.getChar(&last))
            return fail(file.errorString());
        if (last != '\n')
            bytes.prepend('\n');
    }
    // One write call per line, so a reader never sees half a line.
    const qint64 written = m_writer ? m_writer(file, bytes) : file.write(bytes);
    if (written != bytes.size()) {
        const QString why = written < 0
            ? file.errorString()
            : QStringLiteral("only %1 of %2 bytes could be written (is the disk full?)").arg(written).arg(bytes.size());
        // Part of the line may have landed (a full disk takes what fits):
        // cut the file back to where it ended.
        if (file.size() != before && !file.resize(before))
            return fail(why + QStringLiteral(", and the part written could not be removed: ") + file.errorString());
        return fail(why);
    }
    m_failing = false;
    return true;
}

QList<QByteArray> RouteLog::lastLines(const QString &filePath, int count, int *damaged)
{
    QList<QByteArray> lines;
    if (damaged)
        *damaged = 0;
    if (count <= 0)
        return lines;
    for (const QString &path : {filePath + QStringLiteral(".1"), filePath}) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> all = file.readAll().split('\n');
        for (const QByteArray &line : all) {
            if (line.trimmed().isEmpty())
                continue;
            // Each line is one JSON object; anything else is what a cut
            // write or a crash left, not a route.
            const auto record = nlohmann::json::parse(line.constBegin(), line.constEnd(), nullptr, false);
            if (record.is_discarded() || !record.is_object()) {
                if (damaged)
                    ++*damaged;
                continue;
            }
            lines.append(line);
            if (lines.size() > count)
                lines.removeFirst();
        }
    }
    return lines;
}
