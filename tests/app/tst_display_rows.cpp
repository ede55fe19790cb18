// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The display rows the zone view and the display editor bind to: each row
// carries the port, its label, the source the last poll read there and the
// route mark, and announces a change on the rows it concerns only.

#include "catalog/catalog_models.h"
#include "control_site.h"
#include "display_rows.h"
#include "site/site_rules.h"
#include "state/state_models.h"
#include "stdio_capture.h"
#include "store/installation.h"
#include "store/settings_store.h"
#include "switch/route_requests.h"
#include "tcp_recorder.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <set>

using namespace Qt::StringLiterals;

namespace {

const QString kSim = QStringLiteral(LUMENO_SWITCH_SIM);

// The site on the simulated switch, its lists loaded as the screens load
// them, a complete poll read, and the rows of zone 1 (displays 1-3 on
// ports 5-7, every receiver in VLAN 2: "Cable TV").
struct Rows
{
    ControlSite site{kSim};
    std::unique_ptr<DisplayRows> rows;
    QAbstractItemModel *lobby = nullptr;

    bool start()
    {
        if (!site.start())
            return false;
        MyApp &app = *site.app;
        if (!runTask(app.displayInfoModel()->loadDisplayInfo()) || !runTask(app.sourceNamesModel()->loadSourceInfo())
            || !runTask(app.siteRules()->reload()) || !site.waitForPoll())
            return false;
        rows = std::make_unique<DisplayRows>(app.displayInfoModel(), app.siteRules(), app.snmpModel(),
                                             app.sourceNamesModel(), app.routeRequests());
        lobby = rows->ofZone(1);
        return lobby->rowCount() == 3;
    }

    QVariant at(int row, const char *role) const
    {
        return lobby->data(lobby->index(row, 0), lobby->roleNames().key(role));
    }

    // Sets a port's VLAN behind the controller's back, as a late session would.
    bool setPortVlan(int port, int vlan)
    {
        CiscoSmbSwitch other(QHostAddress(QHostAddress::LocalHost), site.sim.cliPort, SimProcess::user(),
                             SimProcess::password());
        PortRequest request;
        request.interfaceType = u"interface"_s;
        request.gi = QString::number(port);
        request.vlan = vlan;
        StdioCapture out(1);
        const bool done = runTask(other.connect(request), 15000).has_value();
        out.finish();
        return done;
    }
};

// The rows and roles of every dataChanged the spy saw.
std::set<std::pair<int, int>> changedCells(const QSignalSpy &spy)
{
    std::set<std::pair<int, int>> cells;
    for (const QList<QVariant> &signal : spy) {
        for (int row = signal[0].toModelIndex().row(); row <= signal[1].toModelIndex().row(); ++row) {
            for (int role : signal[2].value<QList<int>>())
                cells.insert({row, role});
        }
    }
    return cells;
}

} // namespace

class TestDisplayRows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rowsCarryWhatTheButtonsShow()
    {
        Rows rows;
        QVERIFY2(rows.start(), qPrintable(rows.site.problem));
        QAbstractItemModelTester tester(rows.lobby);
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(rows.at(row, "rxID").toInt(), row + 1);
            QCOMPARE(rows.at(row, "port").toInt(), row + 5);
            QCOMPARE(rows.at(row, "portLabel").toString(), u"P%1"_s.arg(row + 5));
            QCOMPARE(rows.at(row, "sourceName").toString(), u"Cable TV"_s);
            QCOMPARE(rows.at(row, "routeMark").toInt(), int(RouteRequests::RouteMark::None));
        }
        QCOMPARE(rows.at(0, "displayName").toString(), u"Entrance"_s);
        // The editor's rows: every display, with its port.
        QAbstractItemModel *all = rows.rows->all();
        QCOMPARE(all->rowCount(), 8);
        QCOMPARE(all->data(all->index(7, 0), all->roleNames().key("port")).toInt(), 12);
        QCOMPARE(rows.rows->ofZone(1), rows.lobby);
    }

    // A poll that reads port 6 in VLAN 4 changes the source of the second
    // row, and of no other.
    void aPollAnnouncesTheRowItChanged()
    {
        Rows rows;
        QVERIFY2(rows.start(), qPrintable(rows.site.problem));
        QSignalSpy changed(rows.lobby, &QAbstractItemModel::dataChanged);
        QVERIFY(rows.setPortVlan(6, 4));
        QTRY_COMPARE_WITH_TIMEOUT(rows.at(1, "sourceName").toString(), u"Camera"_s, 15000);
        QVERIFY(rows.site.waitForPoll()); // more polls: nothing else moves
        const int sourceName = rows.lobby->roleNames().key("sourceName");
        QCOMPARE(changedCells(changed), (std::set<std::pair<int, int>>{{1, sourceName}}));
    }

    // Pressing a source for display 3: its row shows Routing until a poll
    // reads the route on the switch, then the new source and no mark.
    void theRouteMarkFollowsTheRoute()
    {
        Rows rows;
        QVERIFY2(rows.start(), qPrintable(rows.site.problem));
        QSignalSpy changed(rows.lobby, &QAbstractItemModel::dataChanged);
        StdioCapture out(1);
        rows.site.app->switchingModel()->selectDisplay(3);
        rows.site.app->routeRequests()->routeSource(2);
        QTRY_COMPARE(rows.at(2, "routeMark").toInt(), int(RouteRequests::RouteMark::Routing));
        QTRY_COMPARE_WITH_TIMEOUT(rows.at(2, "routeMark").toInt(), int(RouteRequests::RouteMark::None), 20000);
        out.finish();
        QCOMPARE(rows.at(2, "sourceName").toString(), u"Media Player"_s);
        const int mark = rows.lobby->roleNames().key("routeMark");
        const int sourceName = rows.lobby->roleNames().key("sourceName");
        QCOMPARE(changedCells(changed), (std::set<std::pair<int, int>>{{2, mark}, {2, sourceName}}));
    }

    // A source renamed and saved is renamed on every row that shows it (an
    // unsaved rename is the editor's alone); a Save of other counts moves
    // every display's port.
    void sourcesAndCountsChangeTheRows()
    {
        Rows rows;
        QVERIFY2(rows.start(), qPrintable(rows.site.problem));
        QSignalSpy changed(rows.lobby, &QAbstractItemModel::dataChanged);
        SourceNamesModel &sources = *rows.site.app->sourceNamesModel();
        QVERIFY(runTask(sources.loadSourceInfo()));
        sources.editSourceName(1, u"TV"_s);
        QCoreApplication::processEvents();
        QCOMPARE(rows.at(0, "sourceName").toString(), u"Cable TV"_s);
        QVERIFY(runTask(sources.storeSourceNames()).value_or(false));
        QTRY_COMPARE(rows.at(0, "sourceName").toString(), u"TV"_s);
        QTRY_COMPARE(changed.size(), 3);

        changed.clear();
        MyApp &app = *rows.site.app;
        QVERIFY(runTask(app.settingsStore()->writeInt(u"txCount"_s, 3)).value_or(false));
        QVERIFY(runTask(app.siteRules()->reload()));
        QCOMPARE(rows.at(0, "port").toInt(), 4);
        QCOMPARE(rows.at(0, "portLabel").toString(), u"P4"_s);
        QCOMPARE(rows.at(0, "sourceName").toString(), u"Laptop"_s); // port 4: a transmitter in VLAN 5
        QCOMPARE(changed.size(), 3);
        const int port = rows.lobby->roleNames().key("port");
        QVERIFY(changedCells(changed).count({0, port}) == 1);
    }
};

QTEST_GUILESS_MAIN(TestDisplayRows)

#include "tst_display_rows.moc"
