// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "state/site_state.h"

#include "store/settings_store.h"

#include <QMetaObject>

#include <algorithm>

SiteState::SiteState(SettingsStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    // A Save (a source renamed, new counts) changes what displays show.
    const auto stale = [this] {
        m_storedValid = false;
        announce();
    };
    connect(store, &SettingsStore::valuesChanged, this, stale);
    connect(store, &SettingsStore::loadStateChanged, this, stale);
}

void SiteState::keep(const QList<int> &ports, const QStringList &vlans, const QList<int> &linkStates,
                     const QList<bool> &present, Origin origin)
{
    QElapsedTimer now;
    now.start();
    // Bounded by the shorter of ports and vlans. A missing link state defaults to 0 and a missing
    // presence to true. Each insert replaces that port's earlier reading, and the other ports keep
    // theirs.
    for (qsizetype i = 0; i < ports.size() && i < vlans.size(); ++i)
        m_ports.insert(ports.at(i), PortReading{vlans.at(i), linkStates.value(i), present.value(i, true), origin, now});
}

void SiteState::pollCompleted(const QStringList &vlans, const QList<int> &linkStates, const QList<bool> &present)
{
    // A complete poll replaces everything, so ports it no longer reports lose their old readings.
    // Ports are numbered from list order: three VLANs give ports 1, 2 and 3.
    m_ports.clear();
    QList<int> ports;
    for (qsizetype i = 0; i < vlans.size(); ++i)
        ports.append(int(i) + 1);
    keep(ports, vlans, linkStates, present, Origin::Poll);
    m_answering = true;
    // Emitted at once, before the queued changed(), so route confirmations are handled first.
    Q_EMIT readingsUpdated();
    announce();
}

void SiteState::pollFailed()
{
    // Returns only when the switch is already marked as not answering. The first failure after an
    // answer or after the start records the time, and later failures keep that time. Readings are
    // left untouched.
    if (m_answering == false)
        return;
    m_answering = false;
    m_notAnsweringSince = QDateTime::currentDateTime();
    announce();
}

void SiteState::portsRead(const QList<int> &ports, const QStringList &vlans, const QList<int> &linkStates,
                          const QList<bool> &present)
{
    keep(ports, vlans, linkStates, present, Origin::ReadBack);
    Q_EMIT readingsUpdated();
    announce();
}

void SiteState::setMarks(const QHash<int, Mark> &marks)
{
    QHash<int, Mark> kept;
    for (auto it = marks.cbegin(); it != marks.cend(); ++it) {
        // None marks are not stored, so an identical set of Routing and Failed marks causes no
        // announcement.
        if (*it != Mark::None)
            kept.insert(it.key(), *it);
    }
    if (kept == m_marks)
        return;
    m_marks = std::move(kept);
    announce();
}

std::optional<SiteState::PortReading> SiteState::port(int port) const
{
    const auto it = m_ports.constFind(port);
    if (it == m_ports.cend())
        return std::nullopt;
    return *it;
}

int SiteState::sourceOfVlanText(const QList<SourceInfo> &sources, const QString &vlanText)
{
    // Only one to nine ASCII digits pass, which always fits an int. For example, "0100" gives VLAN
    // 100, and " 12" or "-5" give 0.
    if (vlanText.isEmpty() || vlanText.size() > 9)
        return 0;
    for (const QChar c : vlanText) {
        if (c < QChar(u'0') || c > QChar(u'9'))
            return 0;
    }
    const int sourceID = site::sourceOfVlan(vlanText.toInt());
    const bool listed = std::any_of(sources.cbegin(), sources.cend(),
                                    [sourceID](const SourceInfo &s) { return s.sourceID == sourceID; });
    // The source must be positive and appear in the stored list; otherwise the result is 0.
    return listed && sourceID > 0 ? sourceID : 0;
}

SiteState::Shows SiteState::display(int rxID) const
{
    Shows shows;
    shows.rxID = rxID;
    shows.mark = mark(rxID);
    shows.port = site::displayPort(counts(), rxID);
    // No port in the stored counts: only rxID and the mark are filled.
    if (!shows.port)
        return shows;
    const auto reading = port(*shows.port);
    if (!reading)
        return shows;
    shows.read = true;
    // An invalid timer is never fresh. Otherwise the reading is fresh while its age is within
    // m_staleAfter.
    shows.fresh = reading->at.isValid() && !reading->at.hasExpired(m_staleAfter.count());
    if (!reading->present) {
        shows.link = Link::Absent;
        return shows;
    }
    // Only ifOperStatus 1 counts as Up; every other value shows as Down.
    shows.link = reading->linkState == 1 ? Link::Up : Link::Down;
    const StoredCatalog &stored = catalog();
    shows.sourceID = sourceOfVlanText(stored.sources, reading->vlan);
    if (const SourceInfo *source = shows.sourceID ? stored.source(shows.sourceID) : nullptr)
        shows.sourceName = source->sourceName;
    return shows;
}

const StoredCatalog &SiteState::catalog() const
{
    // Reads catalog and counts together, so counts() gets the same snapshot.
    if (!m_storedValid) {
        m_catalog = StoredCatalog::read(*m_store);
        m_counts = site::StoredCounts::read(*m_store);
        // Until the file is loaded every read is a guess: read it again next time.
        m_storedValid = m_store->isReady();
    }
    return m_catalog;
}

const site::StoredCounts &SiteState::counts() const
{
    // Called only for its refresh, so counts are never older than the catalog.
    catalog();
    return m_counts;
}

void SiteState::announce()
{
    // Many calls in one turn of the event loop give one changed(). The queued call runs after the
    // direct readingsUpdated() handlers and clears the flag before emitting.
    if (m_announceQueued)
        return;
    m_announceQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_announceQueued = false;
            Q_EMIT changed();
        },
        Qt::QueuedConnection);
}
