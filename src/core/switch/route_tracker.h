// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What became of each route. Every route (a panel press or a control
// client's ROUTE) gets a number and a state:
//
//   queued      waiting for its turn, or for its session to connect
//   sent        its session connected and is writing, or has written, its lines
//   confirmed   a poll read every one of its ports in its VLAN
//   failed      it could not be sent (no counts, no connection), or three
//               polls after its session ended still did not show it
//   superseded  every one of its ports was set again by a later route before
//               a poll could show it: that later route has the last word
//
// A failed route stays failed in the log, but when a later poll shows every
// one of its ports in its VLAN after all (its lines reached a slow switch
// late), its displays no longer count it as failed: they show what was asked.
//
// As soon as a session has ended, the route's ports are read back from the
// switch, and again about 0.2, 0.5 and 1 s after the session while they do not
// show the route: the first read-back that shows them all confirms it. Only
// the polls fail a route; a read-back that does not show it is no miss.
// The poll in progress when a session ends may confirm the route but does not
// count as a miss: it may have read the ports before the switch changed them.
// A failed poll counts as a miss. Each outcome is logged (route_log.h).

#include "state/site_state.h"
#include "switch/route_log.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <deque>
#include <memory>
#include <optional>

class SnmpModel;

enum class RouteState { Queued, Sent, Confirmed, Failed, Superseded };

// "queued", "sent", "confirmed", "failed", "superseded"
QString routeStateName(RouteState state);
inline bool isFinal(RouteState state)
{
    return state != RouteState::Queued && state != RouteState::Sent;
}

struct RouteInfo
{
    int number = 0;
    QString origin; // "panel", or a control client's address and port
    QList<int> rxIDs; // the displays it routes
    QList<int> ports; // their receiver ports
    int vlan = 0; // 0 for a scene: each port has its own
    QList<int> portVlans; // a scene's VLAN of each port, in the order of ports
    int sceneID = 0; // the scene recalled, 0 for any other route
    QString sceneName;
    RouteState state = RouteState::Queued;
    QString reason; // why it failed
    int supersededBy = 0; // the route that set its ports again
    QDateTime requestedAt;
    QDateTime endedAt; // when it reached its outcome

    bool isScene() const { return sceneID > 0; }
    int sourceID() const { return vlan - 1; }
    // The VLAN the route puts port number `port` in.
    int vlanOfPort(int port) const;
    // Whether a reading of port `port` (its VLAN as the switch gave it, and
    // whether the port is there) shows what the route set.
    bool portShows(int port, const QString &vlan, bool present) const;
    // A scene's source of each display (in the order of rxIDs), from the
    // VLANs of their ports.
    QList<int> sourceIDs() const;
    // One line of the route log.
    QByteArray toJsonLine() const;
};

class RouteTracker : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMissesToFail = 3;
    // Finished routes kept for lookups; unfinished ones are always kept.
    static constexpr int kHistory = 256;
    // When the ports are read back, after the session's end.
    static constexpr std::array<int, 4> kReadBackAfterMs{0, 200, 500, 1000};

    explicit RouteTracker(QObject *parent = nullptr);
    // Routes that have not reached their outcome are logged as they stand.
    ~RouteTracker() override;

    // The polls that confirm and fail routes; without them routes stay sent.
    void watchPolls(SnmpModel *snmp);
    void setLog(std::unique_ptr<RouteLog> log);

    // A new route, queued; yields its number.
    int open(const QString &origin, int vlan);
    // A new scene recall, queued; its ports and VLANs come with setTargets.
    int openScene(const QString &origin, int sceneID, const QString &sceneName);
    // The displays and ports it sets; portOfDisplay gives each display's
    // port (a display without one is judged by no port).
    // portVlans: a scene's VLAN of each port (empty: the route's VLAN).
    void setTargets(int number, QList<int> rxIDs, QList<int> ports, QHash<int, int> portOfDisplay = {},
                    QList<int> portVlans = {});
    // Its session connected. Earlier unfinished routes give up these ports.
    void sent(int number);
    // Its session ended; error is empty when every line went out.
    void sessionEnded(int number, bool connected, const QString &error);
    void fail(int number, const QString &reason);

    std::optional<RouteInfo> route(int number) const;
    // Unfinished routes, oldest first.
    QList<RouteInfo> unfinished() const;
    // The latest route to a display, as it stands now; kept however old.
    struct DisplayRoute
    {
        int number = 0;
        RouteState state = RouteState::Queued;
        bool shownLate = false; // failed, then a poll showed it all the same

        // Still waiting, or failed and not shown since.
        bool isPending() const { return !isFinal(state); }
        bool hasFailed() const { return state == RouteState::Failed && !shownLate; }
    };
    std::optional<DisplayRoute> latestRouteTo(int rxID) const;
    const QHash<int, DisplayRoute> &displayRoutes() const { return m_latestByDisplay; }
    // Each display's mark, by rxID: Routing while its latest route is under
    // way, Failed while it failed and was not shown since; none otherwise.
    QHash<int, SiteState::Mark> marks() const;

Q_SIGNALS:
    // Every change of a route's state, the route as it is now.
    void routeChanged(const RouteInfo &route);
    // The state of some display's latest route changed.
    void displayRoutesChanged();

private:
    struct Entry
    {
        RouteInfo info;
        QList<int> waitingPorts; // not yet seen in the VLAN, not taken over
        QHash<int, int> portOfDisplay; // rxID -> its port
        bool sessionOver = false;
        bool pollInFlight = false; // the poll running at the session's end
        int misses = 0;
        QElapsedTimer sinceSession; // from the session's end
    };

    Entry *find(int number);
    const Entry *find(int number) const;
    void setState(Entry &entry, RouteState state, const QString &reason = {});
    void onPollFinished(bool complete, const QStringList &vlans, const QList<bool> &present);
    // The read-back of the route's ports; `attempt` indexes kReadBackAfterMs.
    void readBack(int number, int attempt);
    void onReadBack(int number, int attempt, const QList<int> &ports, const QStringList &vlans,
                    const QList<bool> &present);
    // Failed routes a complete poll shows after all; true when a display's
    // mark changed.
    bool markFailedRoutesShown(const QStringList &vlans, const QList<bool> &present);
    void prune();

    QPointer<SnmpModel> m_snmp;
    std::unique_ptr<RouteLog> m_log;
    int m_lastNumber = 0;
    std::deque<Entry> m_routes; // by number
    QHash<int, DisplayRoute> m_latestByDisplay; // by rxID
};
