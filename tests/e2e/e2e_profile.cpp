// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "e2e_profile.h"

#include "sim_process.h"

#include <QDir>
#include <QProcess>

E2eProfile::E2eProfile()
{
    // All three XDG folders are created inside the temporary directory up front, so the setup tool
    // and the program find them in place rather than each making its own.
    QDir().mkpath(dataHome());
    QDir().mkpath(configHome());
    QDir().mkpath(cacheHome());
}

// The same places the program's defaults name, under this profile.
QString E2eProfile::installationFile() const
{
    return configHome() + QStringLiteral("/lumeno-avmesh/installation.json");
}

QString E2eProfile::settingsFile() const
{
    return dataHome() + QStringLiteral("/lumeno-avmesh/settings.json");
}

void E2eProfile::applyToThisProcess() const
{
    // Environment variables hold bytes, so the paths go through QFile::encodeName, the local
    // file-name encoding.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome()));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheHome()));
}

QProcessEnvironment E2eProfile::environment() const
{
    // Starting from the system environment keeps everything else, such as PATH, and replaces only
    // the three XDG variables.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome());
    return env;
}

// Each setting is its own run of the setup tool; the first step that fails stops the rest and its
// message is returned, while an empty string means all six ran.
QString E2eProfile::writeInstallation(const QString &setupTool, const QString &adminPassword,
                                      const SimProcess &sim) const
{
    struct Step
    {
        QStringList arguments;
        QByteArray input; // secrets go through standard input
    };
    // Both passwords go in as standard input with a trailing newline; every other value is an
    // argument and its input stays empty.
    const QList<Step> steps{
        {{QStringLiteral("set"), QStringLiteral("admin-password")}, adminPassword.toUtf8() + '\n'},
        {{QStringLiteral("set"), QStringLiteral("switch-user"), SimProcess::user()}, {}},
        {{QStringLiteral("set"), QStringLiteral("switch-password")}, SimProcess::password().toUtf8() + '\n'},
        {{QStringLiteral("set"), QStringLiteral("snmp-community"), QStringLiteral("public")}, {}},
        {{QStringLiteral("set"), QStringLiteral("telnet-port"), QString::number(sim.cliPort)}, {}},
        {{QStringLiteral("set"), QStringLiteral("snmp-port"), QString::number(sim.snmpPort)}, {}},
    };
    for (const Step &step : steps) {
        QProcess tool;
        tool.setProcessEnvironment(environment());
        // For example the fifth step runs: setupTool --file
        // <config>/lumeno-avmesh/installation.json set telnet-port <cliPort>.
        tool.start(setupTool, QStringList{QStringLiteral("--file"), installationFile()} + step.arguments);
        if (!tool.waitForStarted(10000))
            return QStringLiteral("%1 did not start").arg(setupTool);
        tool.write(step.input);
        // Closing the write channel even when there is no input gives the tool end of input, so a
        // prompt for a secret cannot wait forever.
        tool.closeWriteChannel();
        if (!tool.waitForFinished(30000)) {
            // The process is killed and waited for, so the QProcess is not destroyed while still
            // running.
            tool.kill();
            tool.waitForFinished(5000);
            return QStringLiteral("setup tool did not finish: %1").arg(step.arguments.join(QLatin1Char(' ')));
        }
        // A crash and a non-zero exit code both count as failure; the tool's standard error goes
        // into the message.
        if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
            return QStringLiteral("setup tool failed (%1): %2")
                .arg(step.arguments.join(QLatin1Char(' ')), QString::fromUtf8(tool.readAllStandardError()));
    }
    return {};
}
