// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/profile_lock.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

// Takes one QLockFile per profile file, named FILE.lock beside it, trying each without waiting and
// keeping every lock it gets in m_locks until the object is destroyed. take() walks the files in
// order. The first file that cannot be locked releases all earlier locks, so the outcome is all or
// none. When the lock file can be read, the message names the holder's program, pid and host.
ProfileLock::ProfileLock(QStringList files)
    : m_files(std::move(files))
{ }

ProfileLock::~ProfileLock() = default;

QString ProfileLock::lockPathFor(const QString &file)
{
    return file + QStringLiteral(".lock");
}

ProfileLock::Outcome ProfileLock::take(QString *message)
{
    const auto fail = [&](Outcome outcome, const QString &why) {
        // Dropping the unique_ptrs unlocks every file taken earlier in this call.
        m_locks.clear(); // all or none
        if (message)
            *message = why;
        return outcome;
    };
    // Locks from an earlier take() are released first, so each call starts from nothing.
    m_locks.clear();
    for (const QString &file : std::as_const(m_files)) {
        const QString path = lockPathFor(file);
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return fail(Outcome::Failed, QStringLiteral("cannot lock %1: cannot create its folder").arg(file));
        auto lock = std::make_unique<QLockFile>(path);
        // Held for the whole run: only a holder that is gone makes it stale,
        // never its age.
        lock->setStaleLockTime(0);
        if (lock->tryLock(0)) {
            m_locks.push_back(std::move(lock));
            continue;
        }
        // Any error but LockFailedError means the lock file could not be made or written, not that
        // another program holds it.
        if (lock->error() != QLockFile::LockFailedError)
            return fail(Outcome::Failed, QStringLiteral("cannot lock %1: %2 cannot be written").arg(file, path));
        qint64 pid = 0;
        QString host;
        QString program;
        // When the holder's details cannot be read, the message names the lock path instead.
        if (!lock->getLockInfo(&pid, &host, &program))
            return fail(Outcome::InUse, QStringLiteral("%1 is in use by another program (lock %2)").arg(file, path));
        return fail(Outcome::InUse,
                    QStringLiteral("%1 is in use by %2 (pid %3 on %4)")
                        .arg(file, program.isEmpty() ? QStringLiteral("another program") : program)
                        .arg(pid)
                        .arg(host.isEmpty() ? QStringLiteral("an unknown host") : host));
    }
    return Outcome::Taken;
}
