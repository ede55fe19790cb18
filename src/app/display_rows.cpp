// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "display_rows.h"

#include "catalog/catalog_models.h"
#include "monitor/snmp_model.h"
#include "site/site_rules.h"
#include "switch/route_requests.h"

// The rxID role is found by its name in the source model's role names; -1 stands for a source
// model that has no such role.
DisplayRowsModel::DisplayRowsModel(QAbstractItemModel *displays, SiteRules *rules, SnmpModel *snmp,
                                   SourceNamesModel *sources, RouteRequests *routes, QObject *parent)
    : QIdentityProxyModel(parent)
    , m_rules(rules)
    , m_snmp(snmp)
    , m_sources(sources)
    , m_routes(routes)
    , m_rxIDRole(displays->roleNames().key(QByteArrayLiteral("rxID"), -1))
{
    // Every extra value is looked up by the row's rxID, so the source model must offer that role.
    Q_ASSERT(m_rxIDRole >= 0);
    // The identity proxy re-emits the source's row and reset signals as its own, so the
    // connections to this model below also follow changes in the display list.
    setSourceModel(displays);

    // The proxy passes the rows' own changes on; these are what the rows
    // show besides.
    connect(m_rules, &SiteRules::changed, this, &DisplayRowsModel::announce);
    connect(m_snmp->siteState(), &SiteState::changed, this, &DisplayRowsModel::announce);
    connect(m_sources, &QAbstractItemModel::dataChanged, this, &DisplayRowsModel::announce);
    connect(m_sources, &QAbstractItemModel::rowsInserted, this, &DisplayRowsModel::announce);
    connect(m_sources, &QAbstractItemModel::rowsRemoved, this, &DisplayRowsModel::announce);
    connect(m_sources, &QAbstractItemModel::modelReset, this, &DisplayRowsModel::announce);
    // A display's rxID is its port: it is never edited, but announce it if it were.
    connect(displays, &QAbstractItemModel::dataChanged, this, &DisplayRowsModel::announce);

    // m_shown is indexed by row, so any insert, removal, move, reset or layout change makes it
    // stale. It is rebuilt silently, because the structural signals already tell the views.
    connect(this, &QAbstractItemModel::rowsInserted, this, &DisplayRowsModel::remember);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &DisplayRowsModel::remember);
    connect(this, &QAbstractItemModel::rowsMoved, this, &DisplayRowsModel::remember);
    connect(this, &QAbstractItemModel::modelReset, this, &DisplayRowsModel::remember);
    connect(this, &QAbstractItemModel::layoutChanged, this, &DisplayRowsModel::remember);
    // Takes the first snapshot, so the first announce() compares against what the rows showed at
    // construction.
    remember();
}

// The source's own role names are kept, and the six extra roles are added under the names QML
// binds to.
QHash<int, QByteArray> DisplayRowsModel::roleNames() const
{
    QHash<int, QByteArray> roles = QIdentityProxyModel::roleNames();
    roles.insert(PortRole, "port");
    roles.insert(PortLabelRole, "portLabel");
    roles.insert(SourceNameRole, "sourceName");
    roles.insert(RouteMarkRole, "routeMark");
    roles.insert(PortProblemRole, "portProblem");
    roles.insert(FailureRole, "failure");
    return roles;
}

// Reads a row's values fresh from the rules, the site state and the route requests each time.
// data() uses it for every read, and remember() and announce() use it for their snapshots.
DisplayRowsModel::Shown DisplayRowsModel::shownAt(int row) const
{
    const int rxID = QIdentityProxyModel::data(index(row, 0), m_rxIDRole).toInt();
    Shown shown;
    shown.port = m_rules->portLabel(rxID);
    shown.portProblem = m_rules->portProblem(rxID);
    // What every face shows: the source the port's VLAN stands for, none
    // while it is unread or names no stored source, and the route mark.
    const SiteState::Shows shows = m_snmp->siteState()->display(rxID);
    shown.sourceName = shows.sourceName;
    shown.routeMark = int(shows.mark);
    // m_routes may be null. Then, and whenever the mark is not Failed, the failure text stays
    // empty.
    if (shows.mark == SiteState::Mark::Failed && m_routes)
        shown.failure = m_routes->failureText(rxID);
    return shown;
}

QVariant DisplayRowsModel::data(const QModelIndex &index, int role) const
{
    // Each extra role recomputes the whole row through shownAt(), so a read is current even before
    // announce() has run.
    switch (role) {
    case PortRole:
        return shownAt(index.row()).port;
    case PortLabelRole:
        // Port 7, for example, gives "P7".
        return QStringLiteral("P%1").arg(shownAt(index.row()).port);
    case SourceNameRole:
        return shownAt(index.row()).sourceName;
    case RouteMarkRole:
        return shownAt(index.row()).routeMark;
    case PortProblemRole:
        return shownAt(index.row()).portProblem;
    case FailureRole:
        return shownAt(index.row()).failure;
    default:
        return QIdentityProxyModel::data(index, role);
    }
}

void DisplayRowsModel::remember()
{
    m_shown.clear();
    for (int row = 0; row < rowCount(); ++row)
        m_shown.append(shownAt(row));
}

// When the snapshot's length differs from the row count, rows are being added or removed, and no
// row-by-row comparison is possible.
void DisplayRowsModel::announce()
{
    if (m_shown.size() != rowCount()) {
        remember(); // a change of rows is under way; its own signals tell the views
        return;
    }
    for (int row = 0; row < rowCount(); ++row) {
        const Shown now = shownAt(row);
        const Shown &before = m_shown.at(row);
        QList<int> roles;
        // portLabel is made from port, so a port change announces both roles.
        if (now.port != before.port)
            roles << PortRole << PortLabelRole;
        if (now.portProblem != before.portProblem)
            roles << PortProblemRole;
        if (now.sourceName != before.sourceName)
            roles << SourceNameRole;
        if (now.routeMark != before.routeMark)
            roles << RouteMarkRole;
        if (now.failure != before.failure)
            roles << FailureRole;
        // Unchanged rows are skipped; their snapshot already equals what they show now.
        if (roles.isEmpty())
            continue;
        m_shown[row] = now;
        // Only the roles that changed are named. A new source on row 2, for example, emits
        // dataChanged for row 2 with SourceNameRole alone.
        Q_EMIT dataChanged(index(row, 0), index(row, 0), roles);
    }
}

// m_all is built in the initialiser list by rowsOf(), which reads m_rules, m_snmp, m_sources and
// m_routes. This works only because those members are declared before m_all.
DisplayRows::DisplayRows(DisplayInfoModel *displays, SiteRules *rules, SnmpModel *snmp, SourceNamesModel *sources,
                         RouteRequests *routes, QObject *parent)
    : QObject(parent)
    , m_displays(displays)
    , m_rules(rules)
    , m_snmp(snmp)
    , m_sources(sources)
    , m_routes(routes)
    , m_all(rowsOf(displays))
{ }

// Each proxy is parented to this object, so it lives exactly as long as DisplayRows.
DisplayRowsModel *DisplayRows::rowsOf(QAbstractItemModel *displays)
{
    return new DisplayRowsModel(displays, m_rules, m_snmp, m_sources, m_routes, this);
}

QAbstractItemModel *DisplayRows::ofZone(int zoneID)
{
    // A site has a handful of zones; one each, kept for the run.
    DisplayRowsModel *&rows = m_zones[zoneID];
    // The first call for a zone id makes its proxy; later calls return the same pointer. Any id
    // asked for, known or not, gets an entry.
    if (!rows)
        rows = rowsOf(m_displays->displaysOfZone(zoneID));
    return rows;
}
