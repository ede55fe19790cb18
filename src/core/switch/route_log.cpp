#include "switch/route_log.h"

#include "common/diagnostics.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

RouteLog::RouteLog(QString filePath, qint64 maxBytes)
    : m_filePath(std::move(filePath))
    , m_maxBytes(maxBytes)
{
}

QString RouteLog::pathBeside(const QString &settingsFile)
{
    return QFileInfo(settingsFile).absolutePath() + QStringLiteral("/routes.jsonl");
}

bool RouteLog::append(const QByteArray &jsonLine)
{
    const QByteArray line = jsonLine + '\n';
    const auto fail = [this](const QString &why) {
        if (!m_failing)
            diag::err(QStringLiteral("route log %1: %2; routes are not logged until it can be written")
                          .arg(m_filePath, why));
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
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return fail(file.errorString());
    // One write call per line, so a reader never sees half a line.
    if (file.write(line) != line.size() || !file.flush())
        return fail(file.errorString());
    m_failing = false;
    return true;
}

QList<QByteArray> RouteLog::lastLines(const QString &filePath, int count)
{
    QList<QByteArray> lines;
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
            lines.append(line);
            if (lines.size() > count)
                lines.removeFirst();
        }
    }
    return lines;
}
