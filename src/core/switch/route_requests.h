// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The route requests: every press on a video input button and every control
// client's ROUTE becomes one session (switch_session.h), queued in press
// order; each gets a number and a state (route_tracker.h).

#include "site/site_rules.h"
#include "switch/order.h"
#include "switch/switch_session.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

class SettingsStore;
class SwitchingModel;
class DisplayInfoModel;
class Installation;
class RouteTracker;
struct SceneInfo;
struct StoredCatalog;
struct RouteJob;

// The presses on video input buttons and the control clients' ROUTE
// commands. Each becomes one session on its own connection; the sessions run
// one after another in the order the requests came, so a later request always
// has the last word on a port, and the window never waits for them. Every
// request gets a number and a state (route_tracker.h).
class RouteRequests : public QObject
{
    Q_OBJECT
public:
    RouteRequests(SettingsStore *store, SwitchingModel *switching, DisplayInfoModel *displays,
                  Installation *installation, QObject *parent = nullptr);
    ~RouteRequests() override;

    // Every face's one way to the switch. Refuses the order (outcome.why,
    // in the words every face uses) or gives it its number and its place in
    // the queue at once, right behind every earlier order: the stored
    // catalog names its displays and source, the stored counts their ports.
    // Nothing is awaited; the store must be loaded.
    OrderOutcome place(const Order &order);

    // The panel's video input button: routes the source to what was selected
    // before the picker opened. "" once queued (unless a zone left displays
    // out: skippedText), else why not, for an alert ("Nothing was sent: "
    // and the refusal every face gives).
    Q_INVOKABLE QString routeSource(int sourceID);
    Q_INVOKABLE void route(int vlan) { routeSource(site::sourceOfVlan(vlan)); }
    // The same once the store is loaded; completes when the route has joined
    // the queue (or was refused), not when its session ends.
    QCoro::Task<> routeRequest(int vlan);
    // The panel's scene button: recalls the stored scene sceneID. Empty when
    // every display of it is routed; else the sentence the panel shows (what
    // was skipped, or why nothing was sent).
    Q_INVOKABLE QString recallScene(int sceneID);
    // "Skipped "Patio" (display 8 is beyond …)." for the displays a zone or
    // scene left out; "" when none.
    QString skippedText(const OrderOutcome &outcome) const;

    // At most this many routes wait for the switch; more are refused (Busy).
    static constexpr int kDefaultMaxQueued = 64;
    void setMaxQueuedForTesting(int routes) { m_maxQueued = routes; }

    // Requests whose sessions have not ended yet, the running one included.
    int pendingCount() const;

    // A display's mark: its latest route queued or sent (Routing), failed
    // (Failed), or confirmed, superseded or never routed (None).
    enum class RouteMark { None, Routing, Failed };
    Q_ENUM(RouteMark)
    Q_INVOKABLE RouteRequests::RouteMark routeMarkOf(int rxID) const;
    // The mark's accessible name: "Routing", "Route failed", or "".
    Q_INVOKABLE static QString routeMarkText(RouteRequests::RouteMark mark);
    // The mark of each display whose latest route is under way or failed:
    // the rxID (as a key) to its RouteMark. Displays without a mark are left
    // out.
    QVariantMap routeMarks() const;
    // "Route failed: <reason>" while display rxID's latest route failed and
    // was not shown since; "" otherwise. Every face says a failure so.
    QString failureText(int rxID) const;
    // "Route failed: <reason>" for a failed route's reason ("Route failed"
    // with none).
    static QString failedText(const QString &reason);

    RouteTracker *tracker() const { return m_tracker.get(); }

    // The requests in order; shared with the task that runs them.
    struct Queue;

Q_SIGNALS:
    // A display's mark may have changed (routeMarkOf).
    void routeMarksChanged();

private:
    SettingsStore *m_store;
    SwitchingModel *m_switching;
    DisplayInfoModel *m_displays;
    Installation *m_installation;
    std::unique_ptr<RouteTracker> m_tracker;
    std::shared_ptr<Queue> m_queue;
    int m_maxQueued = kDefaultMaxQueued;

    // The refusal of an order that would pass the queue's cap, if it would.
    std::optional<OrderOutcome> queueFull(const Order &order) const;
    OrderOutcome placeScene(const Order &order, const StoredCatalog &catalog, const site::StoredCounts &counts);
    // Numbers the job, opens its route and queues it.
    int openRoute(const std::shared_ptr<RouteJob> &job, const Order &order, int vlan);
};
