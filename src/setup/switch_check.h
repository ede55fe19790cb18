#pragma once

// check-switch: the integrator's check of a switch before and after
// commissioning. It reads the switch over SNMP as the poller does and logs
// in over Telnet, sending no configuration command; it changes nothing on
// the switch and nothing in the settings.

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>

class Installation;

struct SwitchCheckOptions
{
    QString address;
    bool json = false;
    // Each SNMP answer of the reachability and model reads, and each wait of
    // the Telnet login; the poll keeps the program's own 5 s.
    std::chrono::milliseconds timeout{5000};
};

// Prints one line per check on standard output (or one JSON object) and
// yields 0 when the program can control this switch, 1 otherwise.
QCoro::Task<int> checkSwitch(const Installation &installation, SwitchCheckOptions options);
