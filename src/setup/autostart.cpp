// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

// The XDG config home of the user running the tool, as QStandardPaths reports it; callers pass
// this path to the write and remove functions, so tests can point both at another file.
QString autostartEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/com.lumeno.AvmeshController.desktop");
}

namespace {

// An Exec argument as the desktop entry specification quotes it.
QString quotedExec(const QString &program)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=%");
    bool plain = true;
    for (const QChar c : program)
        plain = plain && !reserved.contains(c);
    // A program path with none of the reserved characters goes in unquoted: /usr/bin/app stays
    // /usr/bin/app.
    if (plain)
        return program;
    QString quoted = program;
    // Backslashes first, then what the quotes would end.
    quoted.replace(u'\\', QStringLiteral("\\\\\\\\"));
    for (const QChar c : {QChar(u'"'), QChar(u'`'), QChar(u'$')})
        quoted.replace(c, QStringLiteral("\\\\") + c);
    // Exec treats % as the start of a field code, so a literal % is written as %%.
    quoted.replace(u'%', QStringLiteral("%%"));
    return u'"' + quoted + u'"';
}

} // namespace

QString writeAutostartEntry(const QString &path, const QString &program)
{
    const QString dir = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(dir))
        return QStringLiteral("cannot create the folder %1").arg(dir);
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Lumeno AVMESH Controller\n"
                                        "Comment=Starts the controller at login (lumeno-avmesh-setup set autostart)\n"
                                        "Exec=%1\n"
                                        "Icon=com.lumeno.AvmeshController\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(quotedExec(program));
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves any old entry as it was.
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return {};
}

QString removeAutostartEntry(const QString &path)
{
    QFile file(path);
    // A missing entry is already the wanted state, so only a failed removal is reported.
    if (file.exists() && !file.remove())
        return QStringLiteral("cannot remove %1: %2").arg(path, file.errorString());
    return {};
}
