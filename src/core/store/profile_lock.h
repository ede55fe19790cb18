// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Keeps two programs from working on one profile at once: two windows on one
// settings file would each save their own copy and drop the other's edits,
// and a setup-tool write under a running window goes unseen until it restarts.
//
// Each file of the profile gets a lock file beside it (FILE.lock, a QLockFile:
// pid, program name and host of the holder). A lock whose holder is gone (a
// crash, a power cut) is taken over. The locks are held until this object goes.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QLockFile;

class ProfileLock
{
public:
    enum class Outcome {
        Taken, // every file is ours until this object goes
        InUse, // another program holds one of them
        Failed, // a lock file cannot be made (no folder, no permission)
    };

    explicit ProfileLock(QStringList files);
    ~ProfileLock();
    ProfileLock(const ProfileLock &) = delete;
    ProfileLock &operator=(const ProfileLock &) = delete;

    static QString lockPathFor(const QString &file);

    // Takes the lock of every file, or of none. Unless Taken, *message says
    // why for people; for InUse it names the file and its holder: program,
    // pid and host.
    Outcome take(QString *message);

private:
    QStringList m_files;
    std::vector<std::unique_ptr<QLockFile>> m_locks;
};
