#pragma once

// The route requests: every press on a video input button and every control
// client's ROUTE becomes one session (switch_session.h), queued in press
// order; each gets a number and a state (route_tracker.h).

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

    // Routes the source to what was selected before the picker opened.
    Q_INVOKABLE void routeSource(int sourceID);
    Q_INVOKABLE void route(int vlan) { routeRequest(vlan); }
    // Completes once the request has joined the queue (not when its session
    // ends). Queued sessions run on if this object goes first.
    QCoro::Task<> routeRequest(int vlan);

    // A route ordered by a control client: made from the stored switch
    // address and counts at once, so it joins the queue right behind every
    // earlier request. The route's number, or nothing (and *why) when the
    // stored counts give no ports for it, which sends nothing.
    struct Order
    {
        enum class Kind { Display, Zone, AllDisplays };
        Kind kind = Kind::Display;
        int rxID = 0; // Display
        int zoneID = 0; // Zone
        QList<int> zoneRxIDs; // Zone: its displays, in catalog order
        int vlan = 0;
        QString origin; // who asked, for the route log
    };
    std::optional<int> order(const Order &order, QString *why);

    // A scene recall: one route, one session that sets each display of the
    // scene to its source. Displays the stored catalog no longer holds (or
    // whose source it no longer holds) and displays the stored counts give
    // no port for are skipped; a scene with none left is refused (*why) and
    // takes no number.
    struct SceneRecall
    {
        std::optional<int> number;
        QList<int> skipped; // rxIDs, in scene order
        QString why; // when refused
    };
    SceneRecall orderScene(const SceneInfo &scene, const StoredCatalog &catalog, const QString &origin);
    // The panel's scene button: recalls the stored scene sceneID. Empty when
    // every display of it is routed; else the sentence the panel shows (what
    // was skipped, or why nothing was sent).
    Q_INVOKABLE QString recallScene(int sceneID);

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
};
