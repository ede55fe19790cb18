// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What the switch was last seen to do, for every face alike: per port the
// newest reading (from a complete poll or a route's read-back) and when it
// came; whether the switch answers; each display's route mark. One
// function, display(), says what a display shows: the panel's rows, the
// control protocol's STATUS and events, the web page and scene capture all
// ask it, so they cannot disagree.
//
// A failed poll changes no reading: it only marks the switch as not
// answering, and the readings grow old. A read-back changes only the ports
// it read.
//
// Changes are announced once per turn of the event loop (changed()), after
// whoever reacts to the reading itself (the route tracker, which confirms
// routes on readingsUpdated()) has done so: a route's confirmation is told
// before the display states it causes.

#include "catalog/stored_catalog.h"
#include "site/site_rules.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

class SettingsStore;

class SiteState : public QObject
{
    Q_OBJECT
public:
    enum class Origin { Poll, ReadBack };
    struct PortReading
    {
        QString vlan; // as the switch gave it
        int linkState = 0; // ifOperStatus
        bool present = true;
        Origin origin = Origin::Poll;
        QElapsedTimer at; // when it was read
    };

    // A display's route mark: its latest route is under way (Routing) or
    // failed and not shown since (Failed).
    enum class Mark { None, Routing, Failed };
    enum class Link { Unknown, Up, Down, Absent };

    // What display rxID shows now.
    struct Shows
    {
        int rxID = 0;
        std::optional<int> port; // from the stored counts
        bool read = false; // its port has a reading
        bool fresh = false; // ... newer than staleAfter()
        int sourceID = 0; // the source whose VLAN the port is in, 0 for none
        QString sourceName;
        Link link = Link::Unknown;
        Mark mark = Mark::None;
    };

    explicit SiteState(SettingsStore *store, QObject *parent = nullptr);

    // The monitor's readings.
    void pollCompleted(const QStringList &vlans, const QList<int> &linkStates, const QList<bool> &present);
    void pollFailed();
    void portsRead(const QList<int> &ports, const QStringList &vlans, const QList<int> &linkStates,
                   const QList<bool> &present);
    // The route tracker's marks, by rxID; displays left out have none.
    void setMarks(const QHash<int, Mark> &marks);

    std::optional<PortReading> port(int port) const;
    // Unknown before the first poll has ended.
    std::optional<bool> answering() const { return m_answering; }
    // When the switch last stopped answering (the first failed poll after
    // one that answered, or after the start); invalid while it answers.
    QDateTime notAnsweringSince() const { return m_answering == false ? m_notAnsweringSince : QDateTime(); }
    Mark mark(int rxID) const { return m_marks.value(rxID, Mark::None); }
    Shows display(int rxID) const;
    // The catalog and counts display() judges by, as stored.
    const StoredCatalog &catalog() const;
    const site::StoredCounts &counts() const;

    // The source a port's VLAN text stands for: a plain decimal VLAN (at
    // most nine digits) of a source of the stored list; 0 for none.
    static int sourceOfVlanText(const QList<SourceInfo> &sources, const QString &vlanText);

    // A reading older than this is not fresh (three polls by default).
    static constexpr std::chrono::milliseconds defaultStaleAfter{15000};
    void setStaleAfter(std::chrono::milliseconds age) { m_staleAfter = age; }
    std::chrono::milliseconds staleAfter() const { return m_staleAfter; }

Q_SIGNALS:
    // Readings changed, emitted at once: for whoever judges routes by them.
    void readingsUpdated();
    // Anything display() or answering() give may have changed; once per
    // turn of the event loop, after readingsUpdated().
    void changed();

private:
    // Readings of these ports (in the order of the lists), taken now.
    void keep(const QList<int> &ports, const QStringList &vlans, const QList<int> &linkStates,
              const QList<bool> &present, Origin origin);
    void announce();
    void reloadStored();

    SettingsStore *m_store;
    QHash<int, PortReading> m_ports; // by switch port
    std::optional<bool> m_answering;
    QDateTime m_notAnsweringSince;
    QHash<int, Mark> m_marks;
    std::chrono::milliseconds m_staleAfter = defaultStaleAfter;
    bool m_announceQueued = false;
    mutable bool m_storedValid = false;
    mutable StoredCatalog m_catalog;
    mutable site::StoredCounts m_counts;
};
