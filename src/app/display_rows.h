// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QHash>
#include <QIdentityProxyModel>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class DisplayInfoModel;
class QJSEngine;
class QQmlEngine;
class RouteRequests;
class SiteRules;
class SnmpModel;
class SourceNamesModel;

// Display rows as the screens show them: the rows of a display list (all
// displays, or one zone's) with their own roles (zoneID, zoneName,
// displayName, rxID) and four more:
//   port        the receiver's switch port as the stored counts give it
//   portLabel   "P" and the port, as the display button shows it
//   portProblem why the port rule gives the display no port (beyond the
//               receivers stored, a port the model lacks), "" when it has one
//   sourceName  the source whose VLAN the port was last read in (the site
//               state's display()), "" while it names none
//   routeMark   the display's RouteRequests.RouteMark
//   failure     "Route failed: <reason>" while the mark is Failed, else ""
// A row announces a change of these (dataChanged with the roles that
// changed) when the site state changes, the counts or the sources change, or a route
// mark moves; rows that still show the same are left alone.
class DisplayRowsModel : public QIdentityProxyModel
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role {
        PortRole = Qt::UserRole + 200,
        PortLabelRole,
        SourceNameRole,
        RouteMarkRole,
        PortProblemRole,
        FailureRole
    };

    DisplayRowsModel(QAbstractItemModel *displays, SiteRules *rules, SnmpModel *snmp, SourceNamesModel *sources,
                     RouteRequests *routes, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Shown
    {
        int port = 0;
        QString portProblem;
        QString sourceName;
        int routeMark = 0;
        QString failure;

        bool operator==(const Shown &) const = default;
    };
    Shown shownAt(int row) const;
    // Rows may have come or gone: what each row shows now, without a word.
    void remember();
    // Announces the rows whose shown values differ from the remembered ones.
    void announce();

    SiteRules *m_rules;
    SnmpModel *m_snmp;
    SourceNamesModel *m_sources;
    RouteRequests *m_routes;
    int m_rxIDRole;
    QList<Shown> m_shown;
};

// The display rows the screens bind to (QML singleton "DisplayRows"):
//   Repeater { model: DisplayRows.ofZone(zoneID) }   the zone view
//   GridView { model: DisplayRows.all }              the display editor
class DisplayRows : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QAbstractItemModel *all READ all CONSTANT)
public:
    DisplayRows(DisplayInfoModel *displays, SiteRules *rules, SnmpModel *snmp, SourceNamesModel *sources,
                RouteRequests *routes, QObject *parent = nullptr);

    // The one made at start-up (QmlSingletons).
    static DisplayRows *create(QQmlEngine *, QJSEngine *);

    QAbstractItemModel *all() const { return m_all; }
    // The displays of zone zoneID in list order; the same rows for the same
    // zone each time, following the display list (DisplayInfoModel::displaysOfZone).
    Q_INVOKABLE QAbstractItemModel *ofZone(int zoneID);

private:
    DisplayRowsModel *rowsOf(QAbstractItemModel *displays);

    DisplayInfoModel *m_displays;
    SiteRules *m_rules;
    SnmpModel *m_snmp;
    SourceNamesModel *m_sources;
    RouteRequests *m_routes;
    DisplayRowsModel *m_all;
    QHash<int, DisplayRowsModel *> m_zones;
};
