// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtTest
import LumenoAvmesh
import Lumeno.Testing
import "finders.js" as Find

// Every screen in a window of a control PC's small panel (1024×600) and of
// a full-HD screen: each control lies inside the window (or inside a
// scrolling area that does, reachable by scrolling it) and is at least
// 44×44 pixels, for fingers; an editor's Save shows without scrolling; and
// on the big screen the venue's buttons and names are larger.
TestCase {
    id: testCase
    name: "ScreenFit"
    when: windowShown

    Component {
        id: windowComponent
        Window {
            property alias page: page
            visible: true
            color: Theme.window
            MyHomePage { id: page; anchors.fill: parent; title: "Lumeno AVMESH Controller"; startsPoller: false }
        }
    }

    function initTestCase() {
        const zones = ["Lobby", "Main Conference Hall", "Bar", "Restaurant Terrace", "Gym", "Spa"]
        Settings.writeText("zoneInfo", JSON.stringify(zones.map((name, i) => ({ zoneID: i + 1, zoneName: name }))))
        const displays = []
        for (let rx = 1; rx <= 16; ++rx)
            displays.push({ zoneID: 1, rxID: rx, zoneName: "Lobby", displayName: "Lobby Screen " + rx })
        Settings.writeText("displayInfo", JSON.stringify(displays))
        const sources = []
        for (let id = 1; id <= 8; ++id)
            sources.push({ sourceID: id, sourceName: "Source number " + id })
        Settings.writeText("sourceInfo", JSON.stringify(sources))
        Settings.writeInt("txCount", 8)
        Settings.writeInt("rxCount", 16)
        Settings.writeText("model", "CBS350-24P-4G")
        const scenes = []
        for (let id = 1; id <= 6; ++id)
            scenes.push({ sceneID: id, sceneName: "Scene number " + id,
                          routes: displays.map(d => ({ rxID: d.rxID, sourceID: 1 + d.rxID % 8 })) })
        Settings.writeText("sceneInfo", JSON.stringify(scenes))
        ZoneNamesModel.getZoneInfo()
        DisplayInfoModel.getDisplayInfo()
        SourceNamesModel.getSourceInfo()
        tryCompare(SourceNamesModel, "count", 8)
    }

    function init() {
        failOnWarning(/./)
        UserInterfaceModel.showHomeScreen()
        UserInterfaceModel.showIP()
    }

    function cleanup() {
        Navigation.closeAll()
        tryVerify(() => Navigation.openPopups.length === 0)
    }

    function sheet(screen) {
        return Navigation.openSheet(Screens.component(screen))
    }

    readonly property var screens: [
        { name: "zone overview", open: w => null },
        { name: "zone view", open: w => { UserInterfaceModel.setZoneToShow(1); return null } },
        { name: "picker", open: w => Navigation.openVideoInputPicker() },
        { name: "admin gate", open: w => { w.page.openSettings(); return Navigation.openPopups[0] } },
        { name: "settings menu", open: w => {
            w.page.openSettings()
            UserInterfaceModel.hideAdmin()
            return Navigation.openPopups[0]
        } },
        { name: "synch switch", open: w => sheet(Screens.SynchSwitch) },
        { name: "zone editor", open: w => sheet(Screens.ZoneEditor) },
        { name: "display editor", open: w => sheet(Screens.DisplayEditor) },
        { name: "source editor", open: w => sheet(Screens.SourceEditor) },
        { name: "scene editor", open: w => sheet(Screens.SceneEditor) },
        { name: "scene editor, a scene picked", open: w => {
            const editor = sheet(Screens.SceneEditor)
            tryCompare(editor, "opened", true)
            tryCompare(SceneNamesModel, "count", 6)
            editor.contentItemLoaded.pickedSceneID = 1
            // The list's rows (those made ahead of scrolling too) are sized once laid out.
            tryVerify(() => Find.all(editor.contentItem, i => i.objectName === "sourceBox", true)
                            .every(b => b.width > 0 && b.height >= Theme.minimumControl))
            return editor
        } },
        { name: "alert", open: w => Navigation.showAlert("Please re-power Cisco switch before Synchronizing switch. "
                                                         + "This message is long enough to need more than one line.") },
    ]

    function test_fit_data() {
        const rows = []
        // 1024×600 full screen, and in a window less its title bar and a panel
        for (const size of [{ w: 1024, h: 600 }, { w: 1024, h: 540 }, { w: 1920, h: 1080 }]) {
            for (const screen of screens)
                rows.push({ tag: size.w + "x" + size.h + " " + screen.name, width: size.w, height: size.h,
                            open: screen.open })
        }
        return rows
    }

    function isControl(item) {
        return Find.isButton(item) || item.echoMode !== undefined || item.displayText !== undefined
    }

    function nearestFlickable(item) {
        for (let p = item.parent; p; p = p.parent) {
            if (p.contentY !== undefined && p.flicking !== undefined)
                return p
        }
        return null
    }

    // Inside the window, or inside a scrolling area (not wider than it) that is reachable itself.
    function reachable(item, window) {
        const r = item.mapToItem(null, 0, 0, item.width, item.height)
        if (r.x >= -0.5 && r.y >= -0.5 && r.x + r.width <= window.width + 0.5 && r.y + r.height <= window.height + 0.5)
            return true
        const flickable = nearestFlickable(item)
        if (!flickable)
            return false
        const inside = item.mapToItem(flickable, 0, 0, item.width, item.height)
        return inside.x >= -0.5 && inside.x + inside.width <= flickable.width + 0.5 && reachable(flickable, window)
    }

    function shownWindow(width, height) {
        const window = createTemporaryObject(windowComponent, testCase, { width: width, height: height })
        verify(window)
        // The page takes the window's size once the window has been resized.
        tryCompare(window.page, "width", width)
        tryCompare(window.page, "height", height)
        return window
    }

    function inWindow(item, window) {
        const r = item.mapToItem(null, 0, 0, item.width, item.height)
        return r.x >= -0.5 && r.y >= -0.5 && r.x + r.width <= window.width + 0.5 && r.y + r.height <= window.height + 0.5
    }

    function test_fit(data) {
        const window = shownWindow(data.width, data.height)
        const popup = data.open(window)
        if (popup) {
            tryCompare(popup, "opened", true)
            verify(waitForItemPolished(popup.contentItem))
        }
        verify(waitForItemPolished(window.contentItem))

        const controls = Find.all(window.contentItem, i => isControl(i), true)
        verify(controls.length > 0)
        const faults = []
        for (const control of controls) {
            const what = (control.Accessible.name || control.text || control.objectName || String(control))
            if (!reachable(control, window))
                faults.push(what + " lies outside the window")
            if (control.width < 44 - 0.5 || control.height < 44 - 0.5)
                faults.push(what + " is " + control.width + "x" + control.height)
        }
        // Save is what an editor is for: in sight as the sheet opens, not below its fold.
        for (const save of controls.filter(c => Find.isButton(c) && c.text === "Save")) {
            if (!inWindow(save, window))
                faults.push("Save needs scrolling to")
        }
        compare(faults, [])
    }

    // What the venue's staff read and press, on the zone overview, a zone's
    // displays and the picker: {name: [width, height, font size]} of the first of each.
    function venueSizes(window) {
        const sizes = {}
        const note = (name, item) => {
            verify(item, name)
            sizes[name] = [item.width, item.height, item.font.pixelSize]
        }
        verify(waitForItemPolished(window.contentItem))
        note("zone button", Find.zoneButtons(window.contentItem)[0])
        note("scene button", Find.button(window.contentItem, "Scene number 1"))
        UserInterfaceModel.setZoneToShow(1)
        tryVerify(() => Find.first(window.contentItem, i => Find.isButton(i) && i.text === "Lobby Screen 1" && i.visible))
        verify(waitForItemPolished(window.contentItem))
        note("display button", Find.button(window.contentItem, "Lobby Screen 1"))
        const picker = Navigation.openVideoInputPicker()
        tryCompare(picker, "opened", true)
        const source = Find.button(picker.contentItem, "Source number 1")
        note("source button", source)
        Navigation.closeAll()
        tryVerify(() => Navigation.openPopups.length === 0)
        UserInterfaceModel.showHomeScreen()
        return sizes
    }

    function test_bigScreenIsUsed() {
        const small = venueSizes(shownWindow(1024, 600))
        const big = venueSizes(shownWindow(1920, 1080))
        const faults = []
        for (const name in small) {
            const [w, h, font] = small[name]
            const [bigW, bigH, bigFont] = big[name]
            if (!(bigFont > font))
                faults.push(name + " text stays " + font + " px")
            if (!(bigH > h) || bigW < w)
                faults.push(name + " grows from " + w + "x" + h + " only to " + bigW + "x" + bigH)
        }
        compare(faults, [])
    }
}
