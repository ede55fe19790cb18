// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "my_app.h"
#include "state/state_models.h"
#include "store/settings_store.h"
#include "test_support.h"

#include <QTest>

class TestStateModels : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Showing the home screen keeps the chosen zone, so returning to it finds zone 3.
    void navigationKeepsTheChosenZone()
    {
        UserInterfaceModel ui;
        ui.setZoneToShow(3);
        QCOMPARE(ui.homeVisible(), false);
        ui.showHomeScreen();
        QCOMPARE(ui.homeVisible(), true);
        QCOMPARE(ui.zoneToShow(), 3);
    }

    // selectPort resets the zone to 0, but selectZone leaves the selected port alone.
    void selectPortClearsTheZoneButNotTheReverse()
    {
        TempProfile profile;
        SettingsStore store(profile.settingsFile());
        SwitchingModel switching(&store);

        switching.selectZone(2);
        switching.selectPort(QStringLiteral("7"));
        QCOMPARE(switching.selectedZone(), 0);
        QCOMPARE(switching.selectedPort(), QStringLiteral("7"));

        switching.selectZone(2);
        QCOMPARE(switching.selectedZone(), 2);
        QCOMPARE(switching.selectedPort(), QStringLiteral("7"));
    }

    void switchAddressComesFromTheStore()
    {
        TempProfile profile;
        SettingsStore store(profile.settingsFile());
        SwitchingModel switching(&store);

        // Without a stored address, the read still answers, with an empty string rather than an
        // empty optional, and switchAddress follows it.
        QCOMPARE(runTask(switching.getIPAddressMDFSwitch()), std::optional<QString>(QString()));
        QCOMPARE(switching.switchAddress(), QString());

        // The write's result is an optional<bool>; value_or(false) counts a missing answer as a
        // failure.
        QVERIFY(runTask(store.writeText(QStringLiteral("ip_mdf"), QStringLiteral("10.0.0.2"))).value_or(false));
        QCOMPARE(runTask(switching.getIPAddressMDFSwitch()), std::optional<QString>(QStringLiteral("10.0.0.2")));
        QCOMPARE(switching.switchAddress(), QStringLiteral("10.0.0.2"));
    }

    void registryHoldsOneOfEachModel()
    {
        TempProfile profile;
        MyApp app(profile.settingsFile(), profile.installationFile());
        // get<T>() gives the same object as the named accessor, and the same pointer on each call.
        QVERIFY(app.get<UserInterfaceModel>() == app.userInterfaceModel());
        QVERIFY(app.get<SwitchingModel>() != nullptr);
        QVERIFY(app.get<SwitchingModel>() == app.get<SwitchingModel>());
    }
};

QTEST_GUILESS_MAIN(TestStateModels)
#include "tst_state_models.moc"
