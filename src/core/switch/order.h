// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// An order: what a face (the panel, a control client, a phone, a scene
// button) asks of the switch. Every face builds one and hands it to
// RouteRequests::place(), the only way a route joins the queue: one set of
// rules decides whether it is refused, and one set of texts says why.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A display, zone, source or scene by its number, or by its exact stored name.
struct OrderRef
{
    std::optional<int> number;
    QString name; // when number is empty

    static OrderRef of(int number) { return OrderRef{number, {}}; }
    static OrderRef named(const QString &name) { return OrderRef{std::nullopt, name}; }
    // "3", or the name in double quotes.
    QString described() const;
};

struct Order
{
    enum class Target {
        Display,
        Zone,
        AllDisplays,
        Scene,
        Ports, // the panel's receiver port or range as text ("12", "9-16")
    };
    Target target = Target::Display;
    OrderRef what; // the display, zone or scene
    OrderRef source; // every target but a scene
    QString ports; // Ports
    QString origin; // who asked, for the route log: "panel", "web 10.0.0.5", a client's address
    // Refused while too many routes wait for the switch: each session takes
    // a second, and a flood from the network would hold the panel's presses
    // back for as long. The panel's own presses are never refused for it.
    bool capped = true;
};

struct OrderOutcome
{
    enum class Refusal {
        None,
        NotFound, // no such display, zone, source or scene, or its name is not unique
        Unreadable, // a list it needs cannot be read
        Busy, // too many routes are waiting for the switch
        NotRoutable, // the stored counts give no port for it
    };
    std::optional<int> number; // the route's, once queued
    QList<int> skipped; // a scene's or zone's displays left out (rxIDs, in order)
    QStringList skippedWhy; // why, one text per skipped display ("display 8 is beyond …")
    Refusal refusal = Refusal::None;
    // The refusal in the words every face uses, for example "no display 3",
    // "route not sent: 64 routes are waiting for the switch; …".
    QString why;
    // The same without "route not sent: ", for a sentence of the face's own
    // ("Nothing was sent: …").
    QString reason;

    bool queued() const { return number.has_value(); }
};
