// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What the web remote's pages are told, as JSON messages: the site (zones,
// displays, sources, scenes), each display's state (the source it shows, its link,
// "Routing" while its latest route is under way, and "Route failed: <reason>"
// beside the source while it failed), whether the switch answers, and every route's state as it
// changes. These are the facts the control protocol's events carry; a page
// gets them all in a "hello" when its socket opens, then each change once.
// What a display shows is decided here, by the panel's rules: the page
// draws the texts it is given.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

class RouteRequests;
class SettingsStore;
class SnmpModel;
struct RouteInfo;
struct StoredCatalog;

class WebState : public QObject
{
    Q_OBJECT
public:
    WebState(SettingsStore *store, SnmpModel *snmp, RouteRequests *routes, QObject *parent = nullptr);

    // {"type":"hello","site":…,"switch":…,"displays":[…]}: everything at once.
    QByteArray hello();

Q_SIGNALS:
    // One message for every page.
    void message(const QByteArray &json);

private:
    using Json = nlohmann::ordered_json;

    // The catalog and counts are read once per change and handed down.
    Json site(const StoredCatalog &catalog) const;
    Json displays(const StoredCatalog &catalog) const;
    QString switchState() const;
    // Sends the displays whose state changed, and the site when it did.
    void refresh();
    void onRouteChanged(const RouteInfo &route);
    void onSiteChanged();
    void send(const Json &json);

    SettingsStore *m_store;
    QPointer<SnmpModel> m_snmp;
    QPointer<RouteRequests> m_routes;
    QString m_shownSwitch = QStringLiteral("unknown");
    std::string m_shownSite;
    QHash<int, std::string> m_shownDisplays; // rxID -> its state as last sent
};
