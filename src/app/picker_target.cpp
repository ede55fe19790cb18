// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "picker_target.h"

#include "common/wording.h"
#include "monitor/snmp_model.h"
#include "my_app.h"
#include "qml_singletons.h"
#include "state/site_state.h"
#include "state/state_models.h"

#include <QList>
#include <QMap>

#include <algorithm>
#include <limits>

namespace {

// More receivers than any supported switch has ports: a hand-edited file.
// Their sources are then not looked up one by one.
constexpr qint64 kMostReceivers = 64;

// Counts with the right singular or plural noun, as used in titles and in question().
QString displays(qint64 n)
{
    return wording::count(n, QStringLiteral("display"), QStringLiteral("displays"));
}

} // namespace

// For instances QML makes itself: the models come from QmlSingletons::current(), so the singletons
// must exist before any such instance is created.
PickerTarget::PickerTarget(QObject *parent)
    : PickerTarget(QmlSingletons::current().app()->switchingModel(),
                   QmlSingletons::current().app()->snmpModel()->siteState(), parent)
{ }

// Recomputes on every switching or site change, and once now so the first read is already filled
// in.
PickerTarget::PickerTarget(SwitchingModel *switching, SiteState *site, QObject *parent)
    : QObject(parent)
    , m_switching(switching)
    , m_site(site)
{
    connect(switching, &SwitchingModel::changed, this, &PickerTarget::refresh);
    connect(site, &SiteState::changed, this, &PickerTarget::refresh);
    refresh();
}

// An unknown source id falls back to "source N". Selections that leave displayCount at 0 (a port
// selection, or all displays with no stored count) ask about "every display".
QString PickerTarget::question(int sourceID) const
{
    const SourceInfo *source = m_site ? m_site->catalog().source(sourceID) : nullptr;
    const QString name = source ? source->sourceName : QStringLiteral("source %1").arg(sourceID);
    if (m_shown.displayCount > 0)
        return QStringLiteral("Switch all %1 to %2?").arg(displays(m_shown.displayCount), name);
    return QStringLiteral("Switch every display to %1?").arg(name);
}

void PickerTarget::refresh()
{
    Shown shown;
    // Without a switching model or site state, m_shown keeps its default values and nothing is
    // emitted.
    if (!m_switching || !m_site)
        return;
    const StoredCatalog &catalog = m_site->catalog();
    // The displays whose sources say what the target shows now.
    QList<int> rxIDs;
    // A selected zone takes precedence over the selection kind. Its displays are those in the
    // stored catalog carrying that zone id.
    if (const int zoneID = m_switching->selectedZone(); zoneID != 0) {
        const ZoneInfo *zone = catalog.zone(zoneID);
        const QString name = zone ? zone->zoneName : QStringLiteral("Zone %1").arg(zoneID);
        for (const DisplayInfo &display : catalog.displays) {
            if (display.zoneID == zoneID)
                rxIDs.append(display.rxID);
        }
        shown.displayCount = int(rxIDs.size());
        shown.title = QStringLiteral("%1: %2").arg(name, displays(rxIDs.size()));
    } else {
        switch (m_switching->selection()) {
        case SwitchingModel::Selection::Display: {
            const int rxID = m_switching->selectedRxID();
            const DisplayInfo *display = catalog.display(rxID);
            const QString name = display ? display->displayName : QStringLiteral("Display %1").arg(rxID);
            // A single display's current source goes into the title rather than into rxIDs, so
            // nowShowing stays empty for it.
            const SiteState::Shows shows = m_site->display(rxID);
            shown.displayCount = 1;
            if (shows.sourceName.isEmpty()) {
                shown.title = QStringLiteral("%1 — source not known").arg(name);
            } else {
                shown.title = QStringLiteral("%1 — now %2").arg(name, shows.sourceName);
                // currentSourceID is set only when the source is known; otherwise it keeps its
                // default.
                shown.currentSourceID = shows.sourceID;
            }
            break;
        }
        case SwitchingModel::Selection::AllDisplays: {
            // Every receiver port, as the route sets them, named or not.
            const site::StoredCounts &counts = m_site->counts();
            shown.asksFirst = true;
            // Both a valid all-displays range and a stored receiver count are needed. displayCount
            // is clamped to the int range, while the title shows the full count.
            if (site::allDisplaysRange(counts) && counts.rxCount) {
                shown.displayCount = int(std::min<qint64>(*counts.rxCount, std::numeric_limits<int>::max()));
                shown.title = QStringLiteral("All %1").arg(displays(*counts.rxCount));
                // Receivers 1 to rxCount are collected only when rxCount is at most 64. A larger
                // count leaves rxIDs empty and so no now-showing line.
                for (int rxID = 1; *counts.rxCount <= kMostReceivers && rxID <= *counts.rxCount; ++rxID)
                    rxIDs.append(rxID);
            } else {
                shown.title = QStringLiteral("All displays");
            }
            break;
        }
        case SwitchingModel::Selection::Port: {
            const QString ports = m_switching->selectedPort();
            // A '-' marks a range of ports, so "3-5" reads "Ports 3-5". A port selection adds no
            // rxIDs.
            shown.title = ports.isEmpty() ? QStringLiteral("No display chosen")
                : ports.contains(u'-')    ? QStringLiteral("Ports %1").arg(ports)
                                          : QStringLiteral("Port %1").arg(ports);
            break;
        }
        }
    }

    if (!rxIDs.isEmpty()) {
        QMap<int, int> shownBy; // source -> displays showing it
        QMap<int, QString> names;
        int unknown = 0;
        for (int rxID : std::as_const(rxIDs)) {
            const SiteState::Shows shows = m_site->display(rxID);
            if (shows.sourceName.isEmpty()) {
                ++unknown;
                continue;
            }
            ++shownBy[shows.sourceID];
            names.insert(shows.sourceID, shows.sourceName);
        }
        // When every listed display shows the same known source, that source becomes the current
        // one.
        if (shownBy.size() == 1 && unknown == 0) {
            shown.currentSourceID = shownBy.firstKey();
            shown.nowShowing = QStringLiteral("Now: %1").arg(names.first());
        } else if (shownBy.isEmpty()) {
            shown.nowShowing = QStringLiteral("Now: not known");
        } else {
            // The most shown first.
            QList<int> order = shownBy.keys();
            // The keys come from a QMap in ascending source id, and the stable sort keeps that
            // order among equal counts. Source A on 3 displays, B on 1 and 2 unknown read "A on
            // 3", "B on 1", "not known on 2", joined as one list.
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return shownBy[a] > shownBy[b]; });
            QStringList parts;
            for (int sourceID : std::as_const(order))
                parts << QStringLiteral("%1 on %2").arg(names[sourceID], QString::number(shownBy[sourceID]));
            if (unknown > 0)
                parts << QStringLiteral("not known on %1").arg(unknown);
            shown.nowShowing = QStringLiteral("Now: %1").arg(wording::andList(parts));
        }
    }

    // The whole Shown value is compared, so changed fires only when something visible differs.
    if (shown == m_shown)
        return;
    m_shown = shown;
    Q_EMIT changed();
}
