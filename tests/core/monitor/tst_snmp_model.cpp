// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// SnmpModel without a switch: the port count of a model text, detection of
// addresses that are not plain IPv4, the poll timer and the count save.

#include "monitor/snmp_model.h"
#include "stdio_capture.h"
#include "store/installation.h"
#include "store/settings_store.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// What a fresh start of the program would read from the settings file.
QString storedText(const QString &file, const QString &key)
{
    SettingsStore store(file);
    runTask(store.obtain());
    return store.readText(key).value_or(QStringLiteral("<absent>"));
}

} // namespace

class TestSnmpModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void portCountForModel_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("ports");
        QTest::newRow("48-port CBS350") << "CBS350-48P-4G" << 52;
        QTest::newRow("24-port CBS250") << "CBS250-24T-4G" << 28;
        QTest::newRow("16-port") << "CBS350-16T-2G" << 18;
        QTest::newRow("8-port") << "CBS250-8T-D" << 10;
        QTest::newRow("C1200 48") << "C1200-48P-4X" << 52;
        QTest::newRow("48 wins over 24, wherever it stands") << "CBS350-24-48" << 52;
        QTest::newRow("16 without 48 or 24") << "CBS350-16-8" << 18;
        QTest::newRow("C1200 without a size") << "C1200-XX" << 1;
        QTest::newRow("comma in the class") << "CBS,50-24" << 28;
        QTest::newRow("other family") << "CBS450-48" << 1;
        QTest::newRow("lower case") << "cbs350-48" << 1;
        QTest::newRow("not at the start") << " CBS350-48" << 1;
        QTest::newRow("other vendor") << "SG350-28P" << 1;
        QTest::newRow("empty") << "" << 1;
        QTest::newRow("failure text") << SnmpModel::failureText << 1;
    }
    void portCountForModel()
    {
        QFETCH(QString, model);
        QFETCH(int, ports);
        QCOMPARE(SnmpModel::portCountForModel(model), ports);
    }

    void detectionFailsAtOnceWithoutAPlainAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("empty") << "";
        QTest::newRow("name") << "switch.local";
        QTest::newRow("three parts") << "127.1.1";
        QTest::newRow("short form") << "127.1";
        QTest::newRow("three-digit part with a leading zero") << "127.0.0.001";
        QTest::newRow("five parts") << "127.0.0.1.1";
        QTest::newRow("out of range") << "127.0.0.256";
        QTest::newRow("hex") << "0x7f.0.0.1";
        QTest::newRow("blank before") << " 127.0.0.1";
        QTest::newRow("blank after") << "127.0.0.1 ";
        QTest::newRow("IPv6") << "::1";
    }
    void detectionFailsAtOnceWithoutAPlainAddress()
    {
        QFETCH(QString, address);
        TempProfile profile;
        SettingsStore store(profile.settingsFile());
        Installation installation(profile.installationFile());
        SnmpModel model(&store, &installation);
        QSignalSpy changed(&model, &SnmpModel::changed);

        std::optional<QString> result;
        QByteArray out;
        {
            StdioCapture capture(1);
            result = runTask(model.getModel(address), 5000);
            out = capture.finish();
        }
        QCOMPARE(result.value_or(QStringLiteral("<not finished>")), SnmpModel::failureText);
        QCOMPARE(model.switchModel(), SnmpModel::failureText);
        QCOMPARE(storedText(profile.settingsFile(), QStringLiteral("model")), SnmpModel::failureText);
        QCOMPARE(out, SnmpModel::failureText.toUtf8() + '\n');
        QCOMPARE(changed.count(), 2); // the start of the busy period, then the result
        // The busy period lasts its 20 s whatever the outcome.
        QVERIFY(model.scanning());
        QVERIFY(model.portVlans().isEmpty());
    }

    // The program's own periods; the tests below shorten them.
    void periodsAreTwentyAndFiveSeconds()
    {
        TempProfile profile;
        SettingsStore store(profile.settingsFile());
        Installation installation(profile.installationFile());
        SnmpModel model(&store, &installation);
        QCOMPARE(model.busyPeriod(), std::chrono::milliseconds(20000));
        QCOMPARE(model.pollInterval(), std::chrono::milliseconds(5000));
    }

    // Each detection ends the busy period one period after its own start, so
    // a second detection inside the first's period is ended by the first's
    // timer, not extended.
    void everyDetectionEndsTheBusyPeriodOnePeriodAfterItsStart()
    {
        TempProfile profile;
        SettingsStore store(profile.settingsFile());
        Installation installation(profile.installationFile());
        SnmpModel model(&store, &installation);
        constexpr int period = 1500;
        model.setPeriodsForTesting(std::chrono::milliseconds(period), std::chrono::milliseconds(60000));
        QSignalSpy changed(&model, &SnmpModel::changed);

        QElapsedTimer clock;
        clock.start();
        runTask(model.getModel(QString()), 5000); // fails at once
        QVERIFY(model.scanning());
        qint64 secondAt = -1;
        QTimer::singleShot(period / 2, this, [&] {
            secondAt = clock.elapsed();
            model.getModel(QString());
        });
        QTRY_VERIFY_WITH_TIMEOUT(secondAt >= 0 && !model.scanning(), 10000);
        const qint64 endedAt = clock.elapsed();
        // Two detections (each announces its start and its result), then the
        // end of the busy period.
        QCOMPARE(changed.count(), 5);
        QVERIFY2(endedAt >= period * 95 / 100, qPrintable(QString::number(endedAt)));
        // Not the second detection's end, which is a whole period after it.
        QVERIFY2(endedAt < secondAt + period, qPrintable(u"%1 %2"_s.arg(endedAt).arg(secondAt)));
    }

    void pollWithoutAUsableAddressFailsAndAnnounces_data()
    {
        QTest::addColumn<bool>("storeAddress");
        QTest::addColumn<QString>("address");
        QTest::newRow("no address stored") << false << "";
        QTest::newRow("not an address") << true << "switch";
    }
    void pollWithoutAUsableAddressFailsAndAnnounces()
    {
        QFETCH(bool, storeAddress);
        QFETCH(QString, address);
        TempProfile profile;
        SettingsStore store(profile.settingsFile());
        QVERIFY(*runTask(store.writeText(QStringLiteral("model"), QStringLiteral("CBS350-48P-4G"))));
        if (storeAddress)
            QVERIFY(*runTask(store.writeText(QStringLiteral("ip_mdf"), address)));
        Installation installation(profile.installationFile());
        SnmpModel model(&store, &installation);
        QSignalSpy changed(&model, &SnmpModel::changed);

        QVERIFY(runTask(model.pollVlanMembership(), 5000));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.switchModel(), SnmpModel::failureText);
        QCOMPARE(model.switchAddress(), address);
        QVERIFY(model.portVlans().isEmpty());
        QVERIFY(model.portColors().isEmpty());
        QVERIFY(model.portLinkStates().isEmpty());
        QCOMPARE(model.rxCount(), 0);
        QCOMPARE(model.txCount(), 0);
        QCOMPARE(model.networkCount(), 0);
        // A failed poll writes nothing.
        QCOMPARE(storedText(profile.settingsFile(), QStringLiteral("model")), QStringLiteral("CBS350-48P-4G"));
    }

    void pollerTicksEveryIntervalAndStartsOnce()
    {
        TempProfile profile;
        SettingsStore store(profile.settingsFile());
        Installation installation(profile.installationFile());
        SnmpModel model(&store, &installation);
        constexpr int interval = 300;
        model.setPeriodsForTesting(std::chrono::milliseconds(20000), std::chrono::milliseconds(interval));
        QSignalSpy changed(&model, &SnmpModel::changed);

        QElapsedTimer clock;
        clock.start();
        model.startPoll();
        model.startPoll(); // a second start must not add a second timer
        QCOMPARE(changed.count(), 0); // the first poll is not run at once
        QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), 5000);
        QVERIFY2(clock.elapsed() >= interval * 95 / 100, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(model.switchModel(), SnmpModel::failureText); // no address stored
        // One poll a tick: a second timer would bring two.
        QTRY_VERIFY_WITH_TIMEOUT(changed.count() >= 3, 5000);
        QVERIFY2(clock.elapsed() >= 3 * interval * 95 / 100, qPrintable(QString::number(clock.elapsed())));
    }

    // Before any poll has ended there is nothing that describes a site: Save
    // stores nothing (no 0/0 that would send every route to the wrong ports)
    // and says why.
    void saveRightAfterStartStoresNothing()
    {
        TempProfile profile;
        SettingsStore store(profile.settingsFile());
        Installation installation(profile.installationFile());
        SnmpModel model(&store, &installation);
        QSignalSpy changed(&model, &SnmpModel::changed);

        const QString problem = runTask(model.saveTxRxCount(), 5000).value_or(QStringLiteral("<not finished>"));
        QVERIFY2(problem.contains(QStringLiteral("not been read")), qPrintable(problem));
        QCOMPARE(changed.count(), 0);
        QVERIFY(!QFile::exists(profile.settingsFile()));
    }
};

QTEST_GUILESS_MAIN(TestSnmpModel)
#include "tst_snmp_model.moc"
