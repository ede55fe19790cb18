// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The profile an end-to-end run starts from: an empty folder that stands in
// for the user's home (settings and installation files at their standard
// places under it), with the installation file made by the real
// lumeno-avmesh-setup, pointing at a running lumeno-switch-sim.

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

class SimProcess;

class E2eProfile
{
public:
    E2eProfile();

    bool isValid() const { return m_dir.isValid(); }
    QString dataHome() const { return m_dir.filePath(QStringLiteral("data")); }
    QString configHome() const { return m_dir.filePath(QStringLiteral("config")); }
    QString cacheHome() const { return m_dir.filePath(QStringLiteral("cache")); }
    QString installationFile() const;
    QString settingsFile() const;

    // Points this process at the profile (before QStandardPaths is used).
    void applyToThisProcess() const;
    // The environment for a child process run on the profile.
    QProcessEnvironment environment() const;

    // Runs the setup tool: admin password, switch user and password, SNMP
    // community and the simulator's two ports. Returns an empty text, or
    // what went wrong.
    QString writeInstallation(const QString &setupTool, const QString &adminPassword, const SimProcess &sim) const;

private:
    QTemporaryDir m_dir;
};
