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
    name: "ZoneOverview"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    Component {
        id: pageComponent
        MyHomePage { anchors.fill: parent }
    }

    // SwitchingModel as it stood each time a sheet was opened.
    property var atOpen: []
    Connections {
        target: Navigation
        function onOpenPopupsChanged() {
            testCase.atOpen.push({ popups: Navigation.openPopups.length,
                                   port: SwitchingModel.selectedPort,
                                   zone: SwitchingModel.selectedZone })
        }
    }

    function storeZones(names) {
        Settings.writeText("zoneInfo", JSON.stringify(names.map((name, i) => ({ zoneID: i + 1, zoneName: name }))))
        ZoneNamesModel.getZoneInfo()
        compare(ZoneNamesModel.count, names.length)
    }

    // The page on the zone overview, as drawn: a click lands where a person
    // would see the button, not where it sits before the first layout.
    function overview() {
        const page = createTemporaryObject(pageComponent, testCase)
        verify(waitForRendering(page))
        return page
    }

    // What a zone button stands for: its zone's number, or all displays.
    function zoneOrAll(button) {
        return button.target === RoundZoneButton.AllDisplays ? "all" : button.zoneID
    }

    function initTestCase() {
        Settings.writeInt("txCount", 8)
        Settings.writeInt("rxCount", 12)
    }

    function init() {
        failOnWarning(/./)
        UserInterfaceModel.showHomeScreen()
        atOpen = []
    }

    function cleanup() {
        Navigation.closeAll()
        tryVerify(() => Navigation.openPopups.length === 0)
    }

    function test_welcomeWithoutZones() {
        storeZones([])
        const page = overview()
        const welcome = Find.label(page, "Welcome. Goto Settings To Start")
        verify(welcome && welcome.visible)
        compare(welcome.color, Qt.color("white"))
        compare(welcome.font.pixelSize, 50)
        compare(Find.zoneButtons(page).length, 0)
        compare(Find.button(page, "ALL"), null)
    }

    function test_zoneButtonsThenAll() {
        storeZones(["Lobby", "Bar", "Hall"])
        const page = overview()
        verify(!Find.label(page, "Welcome. Goto Settings To Start").visible)
        let buttons = Find.zoneButtons(page)
        compare(buttons.map(b => b.text), ["Lobby", "Bar", "Hall", "ALL"])
        compare(buttons.map(zoneOrAll), [1, 2, 3, "all"])

        // Renames, adds and deletes are shown at once, "ALL" still last; the
        // buttons of the other zones stay as they are.
        const lobby = buttons[0]
        ZoneNamesModel.editZoneName(2, "Terrace")
        ZoneNamesModel.appendZone("Roof")
        ZoneNamesModel.deleteZone(3)
        buttons = Find.zoneButtons(page)
        compare(buttons.map(b => b.text), ["Lobby", "Terrace", "Roof", "ALL"])
        compare(buttons.map(zoneOrAll), [1, 2, 3, "all"])
        compare(buttons[0], lobby)

        // A list loaded again is shown as loaded.
        storeZones(["Lobby", "Bar"])
        buttons = Find.zoneButtons(page)
        compare(buttons.map(b => b.text), ["Lobby", "Bar", "ALL"])
        storeZones([])
        compare(Find.zoneButtons(page).length, 0)
        verify(Find.label(page, "Welcome. Goto Settings To Start").visible)
    }

    function test_allSelectsTheReceiverRangeBeforeThePicker() {
        storeZones(["Lobby"])
        const page = overview()
        SwitchingModel.selectPort("5")
        SwitchingModel.selectZone(3)
        const all = Find.button(page, "ALL")
        tryCompare(SiteRules, "rxCount", 12)

        mouseClick(all)
        compare(atOpen.length, 1)
        compare(atOpen[0].port, "9-20")
        compare(atOpen[0].zone, 0)
        const sheet = Navigation.openPopups[0]
        verify(Find.label(sheet.contentItem, "Video Inputs"))
        compare(UserInterfaceModel.homeVisible, true)
    }

    function test_zoneButtonShowsItsZone() {
        storeZones(["Lobby", "Bar"])
        const page = overview()
        mouseClick(Find.button(page, "Bar"))
        compare(UserInterfaceModel.homeVisible, false)
        compare(UserInterfaceModel.zoneToShow, 2)
        compare(atOpen.length, 0, "no picker for a zone button")
        verify(Find.label(page, "Bar"), "the zone view names the zone")
        compare(Find.zoneButtons(page).length, 0)
    }

    // Saved scenes show as a row under the zones; a press recalls the scene
    // in one session, and what could not be sent is said.
    function test_sceneButtonsRecall() {
        storeZones(["Lobby"])
        Settings.writeText("displayInfo", JSON.stringify([
            { zoneID: 1, rxID: 1, zoneName: "Lobby", displayName: "Door" },
            { zoneID: 1, rxID: 2, zoneName: "Lobby", displayName: "Desk" }]))
        Settings.writeText("sourceInfo", JSON.stringify([{ sourceID: 1, sourceName: "Cable" },
                                                         { sourceID: 2, sourceName: "Media" },
                                                         { sourceID: 3, sourceName: "Camera" }]))
        Settings.writeText("sceneInfo", "[]")
        let page = overview()
        verify(!Find.first(page, i => i.objectName === "sceneRow").visible)

        Settings.writeText("ip_mdf", "127.0.0.1")
        Settings.writeText("sceneInfo", JSON.stringify([
            { sceneID: 1, sceneName: "Match", routes: [{ rxID: 1, sourceID: 2 }, { rxID: 2, sourceID: 3 }] },
            { sceneID: 2, sceneName: "Ghost", routes: [{ rxID: 9, sourceID: 1 }] }]))
        TestProfile.startTelnetRecorder()
        page = overview()
        tryCompare(StoredScenesModel, "count", 2)
        verify(Find.first(page, i => i.objectName === "sceneRow").visible)
        mouseClick(Find.button(page, "Match"))
        tryVerify(() => TestProfile.telnetReceived().length === 1
                        && TestProfile.telnetReceived()[0].endsWith("config\rinterface gi9\rswitchport access vlan 3\r"
                                                                     + "interface gi10\rswitchport access vlan 4\r"), 15000)

        mouseClick(Find.button(page, "Ghost"))
        const top = Navigation.openPopups[Navigation.openPopups.length - 1]
        verify(top instanceof AlertDialog)
        compare(top.message, "Nothing was sent: display 9 is no longer in the setup.")
        compare(TestProfile.telnetReceived().length, 1)
    }
}
