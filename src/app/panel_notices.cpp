// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "panel_notices.h"

#include "common/wording.h"
#include "state/site_state.h"
#include "switch/route_requests.h"
#include "switch/route_tracker.h"

#include <algorithm>

// The banner is worked out once at construction, so it matches the current site state without
// waiting for the first change.
PanelNotices::PanelNotices(SiteState *site, RouteRequests *routes, QObject *parent)
    : QObject(parent)
    , m_site(site)
    , m_routes(routes)
{
    connect(site, &SiteState::changed, this, &PanelNotices::onSiteChanged);
    connect(routes->tracker(), &RouteTracker::routeChanged, this, &PanelNotices::onRouteChanged);
    connect(routes->tracker(), &RouteTracker::displayRoutesChanged, this, &PanelNotices::dropSettled);
    onSiteChanged();
}

// The list is rebuilt on every read, newest first, with only route and text exposed; rxIDs stay
// internal.
QVariantList PanelNotices::failures() const
{
    QVariantList list;
    for (const Failure &failure : m_failures)
        list.append(QVariantMap{{QStringLiteral("route"), failure.route}, {QStringLiteral("text"), failure.text}});
    return list;
}

void PanelNotices::dismiss(int route)
{
    // Every message carrying that route number goes. An unknown number removes nothing and emits
    // no signal.
    const auto removed = m_failures.removeIf([route](const Failure &f) { return f.route == route; });
    if (removed > 0)
        Q_EMIT changed();
}

void PanelNotices::onSiteChanged()
{
    // The same answer the web remote's pages are given, at the same moment.
    const QDateTime since = m_site->notAnsweringSince();
    const QString banner = since.isValid()
        ? QStringLiteral("Switch not answering since %1: routes wait and the displays show their last known source")
              .arg(since.toString(QStringLiteral("HH:mm")))
        : QString();
    // Emitting only when the text really changes keeps repeated site updates from re-notifying
    // QML. A time of 14:02 reads "since 14:02".
    if (banner == m_switchBanner)
        return;
    m_switchBanner = banner;
    Q_EMIT changed();
}

// A scene is named by its scene name. Other routes list their display names, with "display N" for
// an rxID missing from the catalog. Up to three names are joined; a fourth switches to a count.
QString PanelNotices::failureText(const RouteInfo &route) const
{
    const QString failed = RouteRequests::failedText(route.reason);
    if (route.isScene())
        return QStringLiteral("Scene %1: %2").arg(wording::quoted(route.sceneName), failed);
    QStringList names;
    for (int rxID : route.rxIDs) {
        const DisplayInfo *display = m_site->catalog().display(rxID);
        names << (display ? display->displayName : QStringLiteral("display %1").arg(rxID));
    }
    // A zone or every display: the count says enough.
    const QString target = names.size() <= 3
        ? wording::andList(names)
        : wording::count(names.size(), QStringLiteral("display"), QStringLiteral("displays"));
    return QStringLiteral("%1: %2").arg(target, failed);
}

void PanelNotices::onRouteChanged(const RouteInfo &route)
{
    if (route.isScene()) {
        QString state = routeStateName(route.state);
        QString text;
        // Queued and Sent both map to state "routing", so QML sees a single in-progress state. The
        // other states keep their routeStateName().
        switch (route.state) {
        case RouteState::Queued:
            text = QStringLiteral("Queued");
            break;
        case RouteState::Sent:
            text = QStringLiteral("Routing");
            state = QStringLiteral("routing");
            break;
        case RouteState::Confirmed:
            text = QStringLiteral("Confirmed");
            break;
        case RouteState::Failed:
            text = RouteRequests::failedText(route.reason);
            break;
        case RouteState::Superseded:
            text = QStringLiteral("Replaced by a later route");
            break;
        }
        if (route.state == RouteState::Queued)
            state = QStringLiteral("routing");
        const QString key = QString::number(route.sceneID);
        // A late word about an older recall does not replace the newer one's.
        if (m_sceneRecalls.value(key).toMap().value(QStringLiteral("route")).toInt() <= route.number) {
            m_sceneRecalls.insert(key,
                                  QVariantMap{{QStringLiteral("route"), route.number},
                                              {QStringLiteral("state"), state},
                                              {QStringLiteral("text"), text}});
            Q_EMIT changed();
        }
    }
    // Only failed routes that name displays become messages; a scene failure with no rxIDs shows
    // only in sceneRecalls.
    if (route.state != RouteState::Failed || route.rxIDs.isEmpty())
        return;
    m_failures.prepend(Failure{route.number, route.rxIDs, failureText(route)});
    // With kMaxFailures at 4, a fifth failure pushes out the oldest message, which sits at the
    // end.
    while (m_failures.size() > kMaxFailures)
        m_failures.removeLast();
    Q_EMIT changed();
    dropSettled(); // a later route to its displays may be under way already
}

void PanelNotices::dropSettled()
{
    const RouteTracker *tracker = m_routes->tracker();
    // A message is settled when, for each of its displays, no route is known, or the latest route
    // is another one, or it no longer counts as failed. For example, take route 7 failing on rx 3
    // and 4, then route 9 sent to rx 3 only: rx 4's latest is still the failed 7, so the message
    // stays.
    const auto settled = [tracker](const Failure &failure) {
        return std::all_of(failure.rxIDs.cbegin(), failure.rxIDs.cend(), [&](int rxID) {
            const auto latest = tracker->latestRouteTo(rxID);
            return !latest || latest->number != failure.route || !latest->hasFailed();
        });
    };
    if (m_failures.removeIf(settled) > 0)
        Q_EMIT changed();
}
