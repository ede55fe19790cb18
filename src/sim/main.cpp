// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// lumeno-switch-sim: a simulated switch for demos, training and end-to-end
// tests. One thread, one event loop: a TCP listener for the CLI and a UDP
// socket for SNMP, both on loopback unless --listen says otherwise.

#include "cli_server.h"
#include "common/diagnostics.h"
#include "common/version.h"
#include "quit_on_signal.h"
#include "sim_options.h"
#include "sim_state.h"
#include "snmp_agent.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// Exit codes: 0 after help, version or a normal quit; 1 when a service cannot start; 2 for bad
// options.
constexpr int kExitRuntimeError = 1;
constexpr int kExitUsage = 2;

QString endpoint(const QHostAddress &address, quint16 port)
{
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
        ? QStringLiteral("[%1]").arg(address.toString())
        : address.toString();
    return QStringLiteral("%1:%2").arg(host).arg(port);
}

// Names the ports held by count devices starting at first: (1, 2) gives "ports 1-2", (3, 6) gives
// "ports 3-8", (5, 1) gives "port 5", and a count of 0 gives "none".
QString portSpan(int first, int count)
{
    if (count <= 0)
        return QStringLiteral("none");
    if (count == 1)
        return QStringLiteral("port %1").arg(first);
    return QStringLiteral("ports %1-%2").arg(first).arg(first + count - 1);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumeno-switch-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMENO_VERSION));

    // Help and version go to standard output and exit 0. An option error goes to standard error
    // with a hint and exits 2, before any socket is opened.
    const ParsedOptions parsed = parseSimOptions(QCoreApplication::arguments());
    switch (parsed.outcome) {
    case ParsedOptions::Outcome::Help:
    case ParsedOptions::Outcome::Version:
        diag::outLine(parsed.text.trimmed());
        return 0;
    case ParsedOptions::Outcome::Error:
        std::fprintf(stderr, "lumeno-switch-sim: %s\nTry 'lumeno-switch-sim --help'.\n", qPrintable(parsed.text));
        return kExitUsage;
    case ParsedOptions::Outcome::Run:
        break;
    }
    const SimOptions &o = parsed.options;

    // The state is created first and outlives both services, which keep a pointer to it. The CLI
    // sets its port VLANs and the SNMP agent reports them.
    SimState state(o.model, o.portCount, o.tx, o.rx);
    state.setExistingPorts(o.existingPorts);
    CliServer cli(&state, o.user.toUtf8(), o.password.toUtf8());
    SnmpAgent agent(&state, o.community);
    agent.setDelayMs(o.delayMs);
    agent.setLossPercent(o.lossPercent);
    agent.setVariant(o.variant);

    QString error;
    // Both services are started before anything is printed, so a port given as 0 is shown as the
    // one actually chosen, through cli.port() and agent.port().
    if (!cli.listen(o.listen, o.cliPort, &error)) {
        std::fprintf(stderr, "lumeno-switch-sim: cannot listen for the CLI on %s: %s\n",
                     qPrintable(endpoint(o.listen, o.cliPort)), qPrintable(error));
        return kExitRuntimeError;
    }
    if (!agent.bind(o.listen, o.snmpPort, &error)) {
        std::fprintf(stderr, "lumeno-switch-sim: cannot bind the SNMP agent to %s: %s\n",
                     qPrintable(endpoint(o.listen, o.snmpPort)), qPrintable(error));
        return kExitRuntimeError;
    }
    // The signals are watched only once both services are up. If that fails, the simulator still
    // runs, but Ctrl+C ends it without leaving the event loop.
    if (!quitOnTerminationSignals())
        std::fprintf(stderr, "lumeno-switch-sim: cannot watch SIGINT/SIGTERM; they end the process at once\n");

    // The count shown is the number of existing ports, which can be less than the model's count.
    // Transmitters sit on ports 1 to tx and receivers right after them.
    diag::outLine(QStringLiteral("Simulated switch %1: %2 ports, transmitters on %3, receivers on %4")
                      .arg(o.model)
                      .arg(o.existingPorts)
                      .arg(portSpan(1, o.tx), portSpan(o.tx + 1, o.rx)));
    diag::outLine(QStringLiteral("CLI (telnet) on %1, user %2").arg(endpoint(o.listen, cli.port()), o.user));
    // The default community is public knowledge; one chosen on the command
    // line is a credential and is not repeated.
    const QString community = o.community == QByteArrayLiteral("public") ? QStringLiteral("community public")
                                                                         : QStringLiteral("community as given");
    QString extras;
    if (o.delayMs > 0)
        extras += QStringLiteral(", answers delayed %1 ms").arg(o.delayMs);
    // For example, --delay-ms 200 --loss 5 adds ", answers delayed 200 ms, 5% of answers dropped".
    if (o.lossPercent > 0.0)
        extras += QStringLiteral(", %1% of answers dropped").arg(o.lossPercent);
    diag::outLine(QStringLiteral("SNMP v2c on %1, %2%3").arg(endpoint(o.listen, agent.port()), community, extras));

    // Runs until a watched signal calls QCoreApplication::quit(), then returns 0.
    return app.exec();
}
