// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls
import QtTest
import LumenoAvmesh
import Lumeno.Testing
import "finders.js" as Find
import "setup_helpers.js" as Setup

// The picker names what it routes to and what that shows now, as the site
// state has it from a real poll (snmpd as the switch); a route to every
// display asks once more. Routes go to a TCP listener on 127.0.0.1.
TestCase {
    id: testCase
    name: "PickerTarget"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    Component {
        id: pageComponent
        MyHomePage { anchors.fill: parent; startsPoller: false }
    }

    // Transmitters on ports 1-4, displays 1-8 on ports 5-12. Patio's four
    // and displays 6-8 show Cable Box 1 (VLAN 2), Bar TV Camera (VLAN 3).
    function initTestCase() {
        Settings.writeInt("txCount", 4)
        Settings.writeInt("rxCount", 8)
        Settings.writeText("model", "CBS350-24P-4G")
        Settings.writeText("ip_mdf", "127.0.0.1")
        Settings.writeText("zoneInfo", JSON.stringify([{ zoneID: 1, zoneName: "Patio" }, { zoneID: 2, zoneName: "Bar" }]))
        Settings.writeText("displayInfo", JSON.stringify([
            { zoneID: 1, rxID: 1, zoneName: "Patio", displayName: "Patio 1" },
            { zoneID: 1, rxID: 2, zoneName: "Patio", displayName: "Patio 2" },
            { zoneID: 1, rxID: 3, zoneName: "Patio", displayName: "Patio 3" },
            { zoneID: 1, rxID: 4, zoneName: "Patio", displayName: "Patio 4" },
            { zoneID: 2, rxID: 5, zoneName: "Bar", displayName: "Bar TV" }]))
        Settings.writeText("sourceInfo", JSON.stringify([
            { sourceID: 1, sourceName: "Cable Box 1" }, { sourceID: 2, sourceName: "Camera" },
            { sourceID: 3, sourceName: "Laptop" }]))
        ZoneNamesModel.getZoneInfo()
        DisplayInfoModel.getDisplayInfo()
        SourceNamesModel.getSourceInfo()
        TestProfile.startTelnetRecorder()

        const vlans = [2, 3, 4, 5, 2, 2, 2, 2, 3, 2, 2, 2]
        while (vlans.length < 28)
            vlans.push(1)
        const error = TestProfile.startSnmpAgent(vlans)
        if (error !== "")
            skip(error)
        TestProfile.poll()
        tryVerify(() => SnmpModel.portVlans.length === 28 && !TestProfile.polling(), 15000)
    }

    function init() {
        failOnWarning(/./)
        UserInterfaceModel.showHomeScreen()
    }

    function cleanup() {
        Navigation.closeAll()
        tryVerify(() => Navigation.openPopups.length === 0)
    }

    function received() { return TestProfile.telnetReceived() }

    // The page as drawn, on the overview or on zone 1's view.
    function page(zoneID) {
        if (zoneID)
            UserInterfaceModel.setZoneToShow(zoneID)
        const made = createTemporaryObject(pageComponent, testCase)
        verify(waitForRendering(made))
        return made
    }

    function openedPicker() {
        tryVerify(() => Navigation.openPopups.length === 1)
        const sheet = Navigation.openPopups[0]
        tryCompare(sheet, "opened", true)
        return sheet.contentItemLoaded
    }

    function test_namesTargetAndCurrentSource_data() {
        return [
            { tag: "all displays", open: () => mouseClick(Find.button(page(), "ALL")),
              title: "All 8 displays", now: "Now: Cable Box 1 on 7 and Camera on 1", current: [], asks: true },
            { tag: "a zone", open: () => mouseClick(Setup.byName(page(1), "routeZoneButton")),
              title: "Patio: 4 displays", now: "Now: Cable Box 1", current: ["Cable Box 1"], asks: false },
            { tag: "one display", open: () => mouseClick(Find.button(page(1), "Patio 2")),
              title: "Patio 2 — now Cable Box 1", now: "", current: ["Cable Box 1"], asks: false },
            { tag: "another display", open: () => mouseClick(Find.button(page(2), "Bar TV")),
              title: "Bar TV — now Camera", now: "", current: ["Camera"], asks: false }
        ]
    }

    function test_namesTargetAndCurrentSource(data) {
        data.open()
        const panel = openedPicker()
        verify(Find.label(panel, "Video Inputs"), "the picker's own title stays")
        tryCompare(Setup.byName(panel, "pickerTarget"), "text", data.title)
        const now = Setup.byName(panel, "pickerNowShowing")
        compare(now.visible ? now.text : "", data.now)
        const buttons = Find.inputButtons(panel)
        compare(buttons.length, 3)
        compare(buttons.filter(b => b.current).map(b => b.text), data.current)
        compare(buttons.filter(b => Setup.byName(b, "currentTag").visible).map(b => b.text), data.current)
        compare(buttons.map(b => b.asksFirst), [data.asks, data.asks, data.asks])
        for (const b of buttons)
            verify(b.width >= Theme.minimumControl && b.height >= Theme.minimumControl, b.text)
    }

    // Every display changes only after a second yes: declined, nothing is
    // sent; confirmed, one route.
    function test_allDisplaysAsksOnce() {
        const before = received().length
        mouseClick(Find.button(page(), "ALL"))
        const panel = openedPicker()
        const question = panel.question
        mouseClick(Find.button(panel, "Laptop"))
        tryCompare(question, "opened", true)
        waitForItemPolished(question.footer)
        compare(Setup.byName(question.contentItem, "questionText").text, "Switch all 8 displays to Laptop?")
        const decline = Setup.byName(question.footer, "declineButton")
        const confirm = Setup.byName(question.footer, "confirmButton")
        compare(confirm.text, "Switch all 8")
        for (const b of [decline, confirm])
            verify(b.width >= Theme.minimumControl && b.height >= Theme.minimumControl, b.text)

        mouseClick(decline)
        tryCompare(question, "visible", false)
        compare(TestProfile.latestRouteTo(1).number, undefined, "no route opened")
        verify(!Find.button(panel, "Laptop").highlight)
        compare(received().length, before)

        mouseClick(Find.button(panel, "Laptop"))
        tryCompare(question, "opened", true)
        waitForItemPolished(question.footer)
        mouseClick(confirm)
        tryCompare(question, "visible", false)
        verify(Find.button(panel, "Laptop").highlight, "marked as any press")
        tryVerify(() => received().length === before + 1, 10000)
        tryVerify(() => received()[before].includes("interface range gi5-12"), 10000)
        tryVerify(() => /switchport access vlan ?4\b/.test(received()[before]), 10000, received()[before])
        compare(TestProfile.latestRouteTo(1).number !== undefined, true)
        compare(received().length, before + 1, "one route")
    }
}
