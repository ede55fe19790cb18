// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtTest
import LumenoAvmesh
import Lumeno.Testing
import "finders.js" as Find

// The video input picker, with route requests going to a real TCP listener
// on 127.0.0.1 in place of the switch's Telnet port. Marks last
// `shortMark` ms instead of 3 s; one test checks the 3 s.
TestCase {
    id: testCase
    name: "VideoInputPicker"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    Component {
        id: pageComponent
        MyHomePage { anchors.fill: parent }
    }

    readonly property var sources: [{ sourceID: 1, sourceName: "Cable" }, { sourceID: 2, sourceName: "Media" },
                                    { sourceID: 3, sourceName: "Camera" }, { sourceID: 4, sourceName: "Laptop" }]
    readonly property int shortMark: 300

    function initTestCase() {
        Settings.writeInt("txCount", 8)
        Settings.writeInt("rxCount", 8)
        Settings.writeText("ip_mdf", "127.0.0.1")
        Settings.writeText("zoneInfo", JSON.stringify([{ zoneID: 1, zoneName: "Lobby" }, { zoneID: 2, zoneName: "Bar" }]))
        Settings.writeText("displayInfo", JSON.stringify([
            { zoneID: 1, rxID: 1, zoneName: "Lobby", displayName: "L1" },
            { zoneID: 2, rxID: 4, zoneName: "Bar", displayName: "B4" },
            { zoneID: 2, rxID: 6, zoneName: "Bar", displayName: "B6" }]))
        DisplayInfoModel.getDisplayInfo()
        TestProfile.startTelnetRecorder()
    }

    function init() {
        failOnWarning(/./)
    }

    function cleanup() {
        Navigation.closeAll()
        tryVerify(() => Navigation.openPopups.length === 0)
    }

    // The picker over a page, with marks of `shortMark` ms unless
    // `realMark` is set.
    function openPicker(sourceList, realMark) {
        Settings.writeText("sourceInfo", JSON.stringify(sourceList))
        SourceNamesModel.getSourceInfo()
        createTemporaryObject(pageComponent, testCase, { startsPoller: false })
        const sheet = Navigation.openVideoInputPicker()
        tryCompare(sheet, "opened", true)
        if (!realMark) {
            for (const button of Find.inputButtons(sheet.contentItem))
                button.highlightDuration = shortMark
        }
        return sheet
    }

    // A destroyed object's properties read as undefined.
    function gone(object) {
        return object.objectName === undefined
    }

    function received() { return TestProfile.telnetReceived() }

    function test_emptySourceList() {
        const sheet = openPicker([])
        verify(Find.label(sheet.contentItem, "Video Inputs"))
        compare(Find.inputButtons(sheet.contentItem).length, 0)
    }

    function test_oneButtonPerSourceWithItsVlan() {
        const sheet = openPicker(sources)
        const buttons = Find.inputButtons(sheet.contentItem)
        compare(buttons.map(b => b.text), ["Cable", "Media", "Camera", "Laptop"])
        compare(buttons.map(b => b.vlan), [2, 3, 4, 5])
        compare(buttons.map(b => b.highlight), [false, false, false, false])
    }

    // The program's mark: the timer a press starts runs 3 s.
    function test_markLastsThreeSeconds() {
        SwitchingModel.selectPort("10")
        const sheet = openPicker(sources, true)
        const laptop = Find.button(sheet.contentItem, "Laptop")
        mouseClick(laptop)
        verify(laptop.highlight)
        verify(laptop.lastFlip && laptop.lastFlip.running)
        compare(laptop.lastFlip.interval, 3000)
    }

    function test_pressRoutesAndMarks() {
        const before = received().length
        SwitchingModel.selectPort("11")
        const sheet = openPicker(sources)
        const media = Find.button(sheet.contentItem, "Media")

        mouseClick(media)
        compare(media.highlight, true, "marked at once")
        compare(media.background.border.color, Qt.color("orange"))
        tryVerify(() => received().length === before + 1, 10000)
        const session = () => received()[before]
        tryVerify(() => session().includes("switchport access vlan3 \r"), 10000)
        verify(session().includes("interface gi11 \r"))
        verify(sheet.opened, "the picker stays open")

        tryCompare(media, "highlight", false, 5000)
        compare(media.lastFlip, null)
        compare(media.background.border.color, Qt.color("black"))
        verify(sheet.opened)
    }

    function test_eachPressInvertsAndStartsItsOwnRequest() {
        const before = received().length
        SwitchingModel.selectPort("9-16")
        const sheet = openPicker(sources)
        const cable = Find.button(sheet.contentItem, "Cable")
        const marks = []
        cable.highlightChanged.connect(() => marks.push(cable.highlight))

        mouseClick(cable)
        mouseClick(cable)
        compare(marks, [true, false], "the second press inverts the mark back")
        tryVerify(() => received().length === before + 2, 10000)
        tryVerify(() => received().slice(before).every(s => s.includes("interface range gi9-16 \r")
                                                             && s.includes("switchport access vlan2 \r")), 10000)
        // Each press's own timer inverts it once more.
        tryVerify(() => marks.length === 4, 5000)
        compare(marks, [true, false, true, false])
    }

    function test_zoneRequestUsesTheStoredTxCount() {
        const before = received().length
        SwitchingModel.selectPort("3")
        SwitchingModel.selectZone(2)
        const sheet = openPicker(sources)
        const laptop = Find.button(sheet.contentItem, "Laptop")
        mouseClick(laptop)
        tryVerify(() => received().length === before + 1 && received()[before].includes("interface gi14\r"), 10000)
        const text = received()[before]
        verify(text.indexOf("interface gi12\r") >= 0 && text.indexOf("interface gi12\r") < text.indexOf("interface gi14\r"))
        verify(!text.includes("gi9\r"), "displays of other zones are left alone")
        verify(text.includes("switchport access vlan 5\r"))
    }

    function test_closingBeforeTheMarkEnds() {
        const before = received().length
        SwitchingModel.selectPort("12")
        const sheet = openPicker(sources)
        const camera = Find.button(sheet.contentItem, "Camera")
        camera.highlightDuration = 60000 // surely still running when the picker closes
        mouseClick(camera)
        const mark = camera.lastFlip
        sheet.close()
        tryVerify(() => Navigation.openPopups.length === 0)
        // The mark's timer went with the picker; the request goes on without it.
        tryVerify(() => gone(mark), 5000)
        tryVerify(() => received().length === before + 1 && received()[before].includes("switchport access vlan4 \r"), 10000)
    }
}
