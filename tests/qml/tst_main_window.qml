// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtTest
import LumenoAvmesh
import Lumeno.Testing
import "finders.js" as Find

TestCase {
    id: testCase
    name: "MainWindow"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    // Pages that start no poller unless a test says so.
    Component {
        id: pageComponent
        MyHomePage { anchors.fill: parent; title: "Lumeno AVMESH Controller"; startsPoller: false }
    }


    // adminVisible as it stood each time a sheet was opened.
    property var adminAtOpen: []
    Connections {
        target: Navigation
        function onOpenPopupsChanged() {
            if (Navigation.openPopups.length > 0)
                testCase.adminAtOpen.push(UserInterfaceModel.adminVisible)
        }
    }

    function initTestCase() {
        Settings.writeText("zoneInfo", JSON.stringify([{ zoneID: 1, zoneName: "Lobby" }, { zoneID: 2, zoneName: "Bar" }]))
        ZoneNamesModel.getZoneInfo()
    }

    function init() {
        failOnWarning(/./)
        UserInterfaceModel.showHomeScreen()
        adminAtOpen = []
    }

    function cleanup() {
        Navigation.closeAll()
        tryVerify(() => Navigation.openPopups.length === 0)
    }

    function openSheet() {
        tryVerify(() => Navigation.openPopups.length === 1)
        const sheet = Navigation.openPopups[0]
        tryCompare(sheet, "opened", true)
        return sheet
    }

    function body(page) {
        return Find.first(page, i => i.objectName === "body").item
    }

    function test_pageKeepsItsTitle() {
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page)
        compare(page.title, "Lumeno AVMESH Controller")
        verify(/^\d+\.\d+\.\d+$/.test(Qt.application.version))
        verify(Find.label(page, "V" + Qt.application.version))
    }

    function test_settingsButtonAlwaysOpensTheGate() {
        // With none set, the gear opens the form that sets one (tst_first_run).
        verify(TestProfile.setAdminPassword("avmesh-admin"))
        const page = createTemporaryObject(pageComponent, testCase)
        const settings = Find.first(page, i => i.objectName === "settingsButton")

        mouseClick(settings)
        compare(UserInterfaceModel.adminVisible, true)
        let sheet = openSheet()
        verify(Find.label(sheet.contentItem, "ADMIN Password"), "the gate first")

        // An accepted password swaps the gate for the menu in the same sheet.
        UserInterfaceModel.hideAdmin()
        tryVerify(() => !Find.label(sheet.contentItem, "ADMIN Password"))
        verify(sheet.opened)
        compare(Navigation.openPopups.length, 1)

        sheet.close()
        tryVerify(() => Navigation.openPopups.length === 0)
        compare(UserInterfaceModel.adminVisible, false)

        mouseClick(settings)
        compare(UserInterfaceModel.adminVisible, true)
        sheet = openSheet()
        verify(Find.label(sheet.contentItem, "ADMIN Password"), "the gate again, not the menu")
        // Each opening came after showAdmin, so no sheet ever opened on the menu.
        compare(adminAtOpen, [true, true])
    }

    function test_homeButtonAndZoneSwitching() {
        const page = createTemporaryObject(pageComponent, testCase)
        const home = Find.first(page, i => i.objectName === "homeButton")
        const overview = body(page)
        verify(overview instanceof Home, "opens on the zone overview")

        // Home while home: the overview stays.
        mouseClick(home)
        compare(UserInterfaceModel.homeVisible, true)
        verify(body(page) instanceof Home)

        mouseClick(Find.button(page, "Lobby"))
        compare(UserInterfaceModel.zoneToShow, 1)
        const firstZoneView = body(page)
        verify(firstZoneView.zoneToShow === 1)

        mouseClick(home)
        compare(UserInterfaceModel.homeVisible, true)
        compare(UserInterfaceModel.zoneToShow, 1, "going home keeps the zone")
        verify(body(page) instanceof Home)

        mouseClick(Find.button(page, "Lobby"))
        const secondZoneView = body(page)
        verify(secondZoneView.zoneToShow === 1)
        verify(secondZoneView !== firstZoneView, "the zone view is made afresh")
    }

    function test_pageStartsTheRealPoller() {
        // No switch address in this profile: each poll fails at once and
        // says so; the first comes one interval after the page started the
        // poller (5 s in the program, shorter here).
        TestProfile.setPollInterval(300)
        const page = createTemporaryObject(pageComponent, testCase, { startsPoller: true })
        verify(page)
        tryCompare(SnmpModel, "status", SnmpModel.NoSwitch, 5000)
        compare(SnmpModel.switchModel, "No Compatible Network Switch Found")
        compare(SnmpModel.errorString, "No switch address is stored")
    }
}
