// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtTest
import LumenoAvmesh
import Lumeno.Testing
import "finders.js" as Find

// The zone view and its display buttons. This profile never stores
// txCount, so every display sits on the port numbered like its rxID.
TestCase {
    id: testCase
    name: "ZoneView"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    Component {
        id: pageComponent
        MyHomePage { anchors.fill: parent }
    }

    property var atOpen: []
    Connections {
        target: Navigation
        function onOpenPopupsChanged() {
            testCase.atOpen.push({ popups: Navigation.openPopups.length,
                                   port: SwitchingModel.selectedPort,
                                   zone: SwitchingModel.selectedZone })
        }
    }

    readonly property var zones: [{ zoneID: 1, zoneName: "Lobby" }, { zoneID: 2, zoneName: "Bar" },
                                  { zoneID: 3, zoneName: "Empty" }]
    readonly property var sources: [{ sourceID: 1, sourceName: "Cable" }, { sourceID: 2, sourceName: "Media" },
                                    { sourceID: 3, sourceName: "Camera" }]

    function display(zoneID, rxID, name) {
        return { zoneID: zoneID, rxID: rxID, zoneName: zones[zoneID - 1] ? zones[zoneID - 1].zoneName : "", displayName: name }
    }

    function init() {
        failOnWarning(/./)
        Settings.writeText("zoneInfo", JSON.stringify(zones))
        Settings.writeText("displayInfo", JSON.stringify([
            display(1, 1, "D1"), display(1, 2, "D2"), display(2, 3, "Bar TV"), display(1, 4, "D4"),
            display(1, 5, "D5"), display(1, 12, "D12"), display(5, 6, "Ghost")]))
        Settings.writeText("sourceInfo", JSON.stringify(sources))
        ZoneNamesModel.getZoneInfo()
        UserInterfaceModel.showHomeScreen()
        atOpen = []
    }

    function cleanup() {
        Navigation.closeAll()
        tryVerify(() => Navigation.openPopups.length === 0)
    }

    // The page on the zone view of zoneID, as drawn: a click lands where a
    // person would see the button, not where it sits before the first layout.
    function zoneView(zoneID) {
        UserInterfaceModel.setZoneToShow(zoneID)
        const page = createTemporaryObject(pageComponent, testCase)
        verify(waitForRendering(page))
        return page
    }

    // The zone's name, a heading and no button.
    function heading(page) {
        const found = Find.first(page, i => i.objectName === "zoneHeading")
        verify(!Find.isButton(found))
        return found
    }

    function routeZoneButton(page) {
        return Find.first(page, i => i.objectName === "routeZoneButton")
    }

    function displayNamed(page, name) {
        return Find.first(page, i => i.rxID !== undefined && i.displayName === name)
    }

    function test_displaysOfTheZoneInListOrder() {
        let page = zoneView(1)
        compare(heading(page).text, "Lobby")
        compare(routeZoneButton(page).text, "Pick a source for all of Lobby")
        verify(routeZoneButton(page).width >= Theme.minimumControl && routeZoneButton(page).height >= Theme.minimumControl)
        compare(Find.displayButtons(page).map(d => d.displayName), ["D1", "D2", "D4", "D5", "D12"])

        page = zoneView(3)
        compare(heading(page).text, "Empty")
        compare(Find.displayButtons(page).length, 0, "a zone without displays shows only its name")
    }

    function test_routeZoneButtonRecordsTheZoneAfterOpeningThePicker() {
        const page = zoneView(2)
        SwitchingModel.selectPort("7")
        mouseClick(routeZoneButton(page))
        compare(atOpen.length, 1)
        compare(atOpen[0].zone, 0, "the picker opens first")
        compare(SwitchingModel.selectedZone, 2)
        compare(SwitchingModel.selectedPort, "7")
    }

    function test_displayButtonWithoutTxCount() {
        const page = zoneView(2)
        const tv = displayNamed(page, "Bar TV")
        verify(Find.label(tv, "P3"))
        SwitchingModel.selectZone(2)

        mouseClick(Find.button(tv, "Bar TV"))
        compare(atOpen.length, 1)
        compare(SwitchingModel.selectedRxID, 3, "the display is recorded before the picker opens")
        compare(atOpen[0].port, "", "without a stored txCount its port is unknown")
        compare(atOpen[0].zone, 0)
        verify(Find.label(Navigation.openPopups[0].contentItem, "Video Inputs"))
    }

    function test_zoneViewWithoutItsZone_data() {
        return [{ tag: "no zone chosen yet", zoneID: 0 }, { tag: "beyond the list", zoneID: 5 }]
    }

    function test_zoneViewWithoutItsZone(data) {
        const page = zoneView(data.zoneID)
        compare(heading(page).text, "")
        verify(!routeZoneButton(page).visible)
        compare(Find.displayButtons(page).length, 0)
    }

    function test_zoneDeletedWhileShown() {
        const page = zoneView(3)
        compare(heading(page).text, "Empty")
        ZoneNamesModel.deleteZone(3)
        compare(heading(page).text, "")
        compare(Find.displayButtons(page).length, 0)
    }

    // An editor behind the sheet changes the lists: the zone view shows
    // renames, adds and deletes at once, and the other buttons stay.
    function test_editsShowAtOnce() {
        const page = zoneView(1)
        const d1 = displayNamed(page, "D1")
        ZoneNamesModel.editZoneName(1, "Foyer")
        DisplayInfoModel.editDisplayName(2, "Wall")
        DisplayInfoModel.deleteDisplay(4)
        DisplayInfoModel.appendDisplay(1, "Foyer", "New")
        compare(heading(page).text, "Foyer")
        compare(Find.displayButtons(page).map(d => d.displayName), ["D1", "Wall", "D5", "D12", "New"])
        compare(displayNamed(page, "D1"), d1)

        // Zone 1 deleted: zone 2 takes its number and the view shows its display.
        DisplayInfoModel.zoneDeleted(1)
        ZoneNamesModel.deleteZone(1)
        compare(heading(page).text, "Bar")
        compare(Find.displayButtons(page).map(d => d.displayName), ["Bar TV"])
    }

    function test_sourceNameFromThePortVlan() {
        // Ports 1-5 in VLANs 3, 1, 2, 5 and a text; port 12 has no entry.
        const error = TestProfile.startSnmpAgent([3, 1, 2, 5, "x", 2, 2, 2, 2, 2])
        if (error !== "")
            skip(error)
        Settings.writeText("ip_mdf", "127.0.0.1")
        Settings.writeText("model", "CBS350-8FP-2G")
        // No transmitters: display N on port N. Without a stored count no
        // port is known, and no display claims a source.
        Settings.writeInt("txCount", 0)
        Settings.writeInt("rxCount", 10)
        TestProfile.poll()
        tryVerify(() => SnmpModel.portVlans.length === 10, 15000)

        let page = zoneView(1)
        const expected = { "D1": "Media", "D2": "", "D4": "", "D5": "", "D12": "" }
        for (const name in expected)
            compare(displayNamed(page, name).sourceName, expected[name], name)
        verify(Find.label(displayNamed(page, "D1"), "Media"))

        // A source renamed in its editor shows once it is saved, as on every face.
        SourceNamesModel.editSourceName(2, "News")
        compare(displayNamed(page, "D1").sourceName, "Media")
        CatalogSaves.saveSources()
        tryCompare(displayNamed(page, "D1"), "sourceName", "News")
        compare(displayNamed(zoneView(2), "Bar TV").sourceName, "Cable")

        // With no sources there is no name to show.
        Settings.writeText("sourceInfo", "[]")
        page = zoneView(1)
        compare(displayNamed(page, "D1").sourceName, "")
    }
}
