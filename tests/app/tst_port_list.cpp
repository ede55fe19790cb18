// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The front panel's port rows: what each port carries, and that a new poll
// touches only the rows it changes.

#include "port_cells.h"
#include "port_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QVariant valueAt(const QAbstractItemModel &model, int row, int role)
{
    return model.data(model.index(row, 0), role);
}

// The base layout of `ports` ports: port 1 and ports 2-3 transmitters (VLAN
// 2, then VLANs of their own), the rest receivers, the last one network;
// every link up.
struct Lists
{
    QStringList vlans;
    QList<int> links;
    QList<bool> present;
};

Lists baseLayout(int ports)
{
    Lists lists;
    for (int port = 1; port <= ports; ++port) {
        lists.vlans << (port == ports ? u"1"_s : port == 1 || port > 3 ? u"2"_s : QString::number(port + 1));
        lists.links << 1;
    }
    return lists;
}

} // namespace

class TestPortList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void kindFromTheVlan_data()
    {
        QTest::addColumn<QString>("vlan");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("kindText");
        QTest::newRow("VLAN 1") << u"1"_s << 5 << int(PortListModel::Network) << u"network"_s;
        QTest::newRow("VLAN 2") << u"2"_s << 5 << int(PortListModel::Receiver) << u"receiver"_s;
        QTest::newRow("VLAN 2 on port 1") << u"2"_s << 1 << int(PortListModel::Transmitter) << u"transmitter"_s;
        QTest::newRow("VLAN 7") << u"7"_s << 5 << int(PortListModel::Transmitter) << u"transmitter"_s;
        QTest::newRow("not a number") << u"x"_s << 5 << int(PortListModel::Transmitter) << u"transmitter"_s;
    }

    void kindFromTheVlan()
    {
        QFETCH(QString, vlan);
        QFETCH(int, port);
        QFETCH(int, kind);
        QFETCH(QString, kindText);
        QStringList vlans(port, u"1"_s);
        vlans[port - 1] = vlan;
        PortListModel model;
        model.setPorts(vlans, QList<int>(port, 1), {});
        QCOMPARE(valueAt(model, port - 1, PortListModel::KindRole).toInt(), kind);
        QCOMPARE(valueAt(model, port - 1, PortListModel::KindTextRole).toString(), kindText);
        QCOMPARE(valueAt(model, port - 1, PortListModel::VlanRole).toString(), vlan);
        QCOMPARE(valueAt(model, port - 1, PortListModel::PortRole).toInt(), port);
    }

    // A port is known once the lists hold its VLAN and its link state; one
    // past the end of the presence list counts as present.
    void rowsOfThePortsBothListsHold()
    {
        PortListModel model;
        QAbstractItemModelTester tester(&model);
        Lists lists = baseLayout(10);
        lists.links = {1, 2, 1, 6};
        lists.present = {true, true, false};
        model.setPorts(lists.vlans, lists.links, lists.present);
        QCOMPARE(model.count(), 4);
        QCOMPARE(valueAt(model, 0, PortListModel::LinkUpRole).toBool(), true);
        QCOMPARE(valueAt(model, 1, PortListModel::LinkUpRole).toBool(), false);
        QCOMPARE(valueAt(model, 2, PortListModel::PresentRole).toBool(), false);
        QCOMPARE(valueAt(model, 3, PortListModel::PresentRole).toBool(), true);
        QCOMPARE(model.roleNames().value(PortListModel::LinkUpRole), "linkUp");
    }

    // The next poll changes port 3's VLAN and port 6's link: exactly those
    // two rows announce a change, each with the roles that changed.
    void aPollTouchesOnlyTheRowsItChanges()
    {
        PortListModel model;
        QAbstractItemModelTester tester(&model);
        Lists lists = baseLayout(8);
        model.setPorts(lists.vlans, lists.links, lists.present);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy count(&model, &PortListModel::countChanged);

        model.setPorts(lists.vlans, lists.links, lists.present);
        QCOMPARE(changed.size(), 0);

        lists.vlans[2] = u"1"_s;
        lists.links[5] = 2;
        model.setPorts(lists.vlans, lists.links, lists.present);
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed[0][0].toModelIndex().row(), 2);
        QCOMPARE(changed[0][1].toModelIndex().row(), 2);
        QCOMPARE(changed[0][2].value<QList<int>>(),
                 (QList<int>{PortListModel::KindRole, PortListModel::KindTextRole, PortListModel::VlanRole}));
        QCOMPARE(changed[1][0].toModelIndex().row(), 5);
        QCOMPARE(changed[1][2].value<QList<int>>(), QList<int>{PortListModel::LinkUpRole});
        QCOMPARE(valueAt(model, 2, PortListModel::KindRole).toInt(), int(PortListModel::Network));
        QCOMPARE(reset.size(), 0);
        QCOMPARE(count.size(), 0);
    }

    // A larger switch adds rows after the known ones; a failed poll's
    // shorter lists remove them.
    void portsComeAndGoAtTheEnd()
    {
        PortListModel model;
        QAbstractItemModelTester tester(&model);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy count(&model, &PortListModel::countChanged);
        const Lists ten = baseLayout(10);
        model.setPorts(ten.vlans, ten.links, ten.present);
        const Lists eighteen = baseLayout(18);
        model.setPorts(eighteen.vlans, eighteen.links, eighteen.present);
        QCOMPARE(inserted.size(), 2);
        QCOMPARE(inserted[1][1].toInt(), 10);
        QCOMPARE(inserted[1][2].toInt(), 17);
        model.setPorts({}, {}, {});
        QCOMPARE(removed.size(), 1);
        QCOMPARE(model.count(), 0);
        QCOMPARE(count.size(), 3);
    }

    // A row of cells shows the ports the view puts in it, in its order,
    // labelled by the view's SFP ports; a cell follows its port alone.
    void cellsFollowTheirPorts()
    {
        PortListModel ports;
        PortCells cells;
        QAbstractItemModelTester tester(&cells);
        cells.setPorts(&ports);
        cells.setCells({3, 1, 0, 10});
        cells.setSfpPorts({10});
        QCOMPARE(cells.rowCount(), 4);
        const auto labels = [&] {
            QStringList texts;
            for (int row = 0; row < cells.rowCount(); ++row)
                texts << valueAt(cells, row, PortCells::LabelRole).toString();
            return texts;
        };
        QCOMPARE(labels(), (QStringList{u"3"_s, u"1"_s, u""_s, u"10SFP"_s}));
        QCOMPARE(valueAt(cells, 3, PortCells::SfpRole).toBool(), true);
        // Before the first poll a cell shows its number, nothing more.
        QCOMPARE(valueAt(cells, 0, PortListModel::PortRole).toInt(), 3);
        QCOMPARE(valueAt(cells, 0, PortListModel::LinkUpRole).toBool(), false);

        QSignalSpy changed(&cells, &QAbstractItemModel::dataChanged);
        Lists lists = baseLayout(10);
        ports.setPorts(lists.vlans, lists.links, lists.present);
        QVERIFY(!changed.isEmpty());
        QCOMPARE(valueAt(cells, 0, PortListModel::KindRole).toInt(), int(PortListModel::Transmitter));
        QCOMPARE(valueAt(cells, 3, PortListModel::KindRole).toInt(), int(PortListModel::Network));

        changed.clear();
        lists.links[2] = 2; // port 3, the first cell
        ports.setPorts(lists.vlans, lists.links, lists.present);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), 0);
        QCOMPARE(changed[0][2].value<QList<int>>(), QList<int>{PortListModel::LinkUpRole});
        QCOMPARE(valueAt(cells, 0, PortListModel::LinkUpRole).toBool(), false);
    }
};

QTEST_GUILESS_MAIN(TestPortList)

#include "tst_port_list.moc"
