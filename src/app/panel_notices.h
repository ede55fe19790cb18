// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What went wrong, said where the bartender looks (QML singleton
// "PanelNotices"):
//   switchBanner  "Switch not answering since 14:02: …" while the site state
//                 says the switch does not answer, "" otherwise
//   failures      the failed routes' messages, newest first, each
//                 {route, text}; one goes when it is dismissed, or when
//                 every display of it was routed again (or a poll showed
//                 it after all)
//   sceneRecalls  each recalled scene's latest recall by scene id (as a
//                 text): {state, text}, state one of "routing",
//                 "confirmed", "failed", "superseded"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
class RouteRequests;
class SiteState;
struct RouteInfo;

class PanelNotices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString switchBanner READ switchBanner NOTIFY changed)
    Q_PROPERTY(QVariantList failures READ failures NOTIFY changed)
    Q_PROPERTY(QVariantMap sceneRecalls READ sceneRecalls NOTIFY changed)
public:
    PanelNotices(SiteState *site, RouteRequests *routes, QObject *parent = nullptr);

    // The one made at start-up (QmlSingletons).
    static PanelNotices *create(QQmlEngine *, QJSEngine *);

    QString switchBanner() const { return m_switchBanner; }
    QVariantList failures() const;
    QVariantMap sceneRecalls() const { return m_sceneRecalls; }

    // The message of failed route `route` goes.
    Q_INVOKABLE void dismiss(int route);

    // At most this many failure messages are kept, the newest.
    static constexpr int kMaxFailures = 4;

Q_SIGNALS:
    void changed();

private:
    struct Failure
    {
        int route = 0;
        QList<int> rxIDs;
        QString text;
    };

    void onSiteChanged();
    void onRouteChanged(const RouteInfo &route);
    // Drops the messages whose displays have all moved on from the route.
    void dropSettled();
    QString failureText(const RouteInfo &route) const;

    SiteState *m_site;
    RouteRequests *m_routes;
    QString m_switchBanner;
    QList<Failure> m_failures; // newest first
    QVariantMap m_sceneRecalls;
};
