// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtTest
import LumenoAvmesh
import Lumeno.Testing
import "setup_helpers.js" as Find
import "finders.js" as Items

// The scene editor on the real models, opened in its sheet as the settings
// menu opens it, with snmpd as the switch for the routing a scene takes.
// Four transmitters; displays 1-4 on ports 5-8; zone 1 holds displays 1 and
// 2, zone 2 displays 3 and 4.
TestCase {
    id: testCase
    name: "SceneEditor"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    property var editor: null
    property var stored: null

    readonly property var displays: [
        { zoneID: 1, rxID: 1, zoneName: "Lobby", displayName: "Door" },
        { zoneID: 1, rxID: 2, zoneName: "Lobby", displayName: "Desk" },
        { zoneID: 2, rxID: 3, zoneName: "Bar", displayName: "Big" },
        { zoneID: 2, rxID: 4, zoneName: "Bar", displayName: "Small" }]

    Component {
        id: overviewComponent
        Home {}
    }

    function initTestCase() {
        Navigation.root = testCase
    }

    function init() {
        failOnWarning(/./)
        Settings.writeText("zoneInfo", JSON.stringify([{ zoneID: 1, zoneName: "Lobby" }, { zoneID: 2, zoneName: "Bar" }]))
        Settings.writeText("displayInfo", JSON.stringify(displays))
        Settings.writeText("sourceInfo", JSON.stringify([{ sourceID: 1, sourceName: "Cable" },
                                                         { sourceID: 2, sourceName: "Media" },
                                                         { sourceID: 3, sourceName: "Camera" }]))
        Settings.writeInt("txCount", 4)
        Settings.writeInt("rxCount", 4)
        Settings.writeText("sceneInfo", "[]")
    }

    function cleanup() {
        Navigation.closeAll()
        tryVerify(() => Navigation.openPopups.length === 0)
    }

    // The switch as a poll read it: port 5 in VLAN 3 (Media), port 6 in
    // VLAN 1 (no source), port 7 in VLAN 4 (Camera), port 8 in VLAN 2 (Cable).
    function pollTheSwitch() {
        const error = TestProfile.startSnmpAgent([2, 3, 4, 5, 3, 1, 4, 2, 1, 1])
        if (error !== "")
            skip(error)
        Settings.writeText("ip_mdf", "127.0.0.1")
        Settings.writeText("model", "CBS350-8FP-2G")
        TestProfile.poll()
        tryVerify(() => SnmpModel.portVlans.length === 10 && !TestProfile.polling(), 15000)
    }

    function openEditor() {
        const sheet = Navigation.openSheet(Screens.component(Screens.SceneEditor))
        tryCompare(sheet, "opened", true)
        editor = sheet.contentItemLoaded
        verify(editor instanceof CreateScenes)
        tryCompare(SiteRules, "txCount", 4)
        return editor
    }

    function storedText(key) {
        stored = null
        Settings.readText(key).then(v => stored = v)
        tryVerify(() => stored !== null)
        return stored
    }

    function type(item, text) {
        item.forceActiveFocus()
        for (const c of text)
            keyClick(c)
    }
    function shown() {
        verify(waitForItemPolished(Find.byName(editor, "cardGrid")))
        return editor
    }
    function add(name) {
        type(Find.byName(editor, "entryField"), name)
        mouseClick(Find.byName(editor, "addButton"))
    }
    function alert() {
        const top = Navigation.openPopups[Navigation.openPopups.length - 1]
        return top instanceof AlertDialog ? top : null
    }
    function dismissAlert(text) {
        verify(alert(), "no alert")
        compare(alert().message, text)
        alert().accept()
        tryVerify(() => !alert())
    }
    function save() {
        mouseClick(Find.byName(editor, "saveButton"))
    }
    // The zone overview's scene buttons, as laid out.
    function sceneButtons(overview) {
        const row = Find.byName(overview, "sceneRow")
        verify(waitForItemPolished(row))
        return Items.all(row, i => i instanceof SceneButton)
    }
    function routeRows() {
        const list = Find.byName(editor, "routeList")
        verify(waitForItemPolished(list))
        const rows = []
        for (let i = 0; i < list.count; ++i) {
            const row = list.itemAtIndex(i)
            rows.push(row.displayName + ":" + row.sourceName)
        }
        return rows
    }

    // A scene takes what the poll read, of every display or of one zone;
    // displays with no known source are left out. Save stores the list.
    function test_addFromThePoll() {
        pollTheSwitch()
        openEditor()
        add("Game night")
        Find.byName(editor, "captureBox").activated(2)
        compare(Find.byName(editor, "captureBox").displayText, "Take the sources of Bar")
        add("Bar only")
        compare(Find.cardTitles(shown()), ["Scene 1", "Scene 2"])
        compare(Find.cardNames(shown()), ["Game night", "Bar only"])
        compare(Find.byName(Find.card(shown(), 0), "cardSubtitle").text, "3 displays")

        save()
        tryCompare(Find.byName(editor, "saveStatus"), "text", "Saved: 2 scenes.")
        compare(JSON.parse(storedText("sceneInfo")), [
            { sceneID: 1, sceneName: "Game night",
              routes: [{ rxID: 1, sourceID: 2 }, { rxID: 3, sourceID: 3 }, { rxID: 4, sourceID: 1 }] },
            { sceneID: 2, sceneName: "Bar only", routes: [{ rxID: 3, sourceID: 3 }, { rxID: 4, sourceID: 1 }] }])
    }

    function test_addRefusals() {
        openEditor()
        mouseClick(Find.byName(editor, "addButton"))
        compare(Find.byName(editor, "validationMessage").text, "Enter a scene name")
        Navigation.closeAll()
        tryVerify(() => Navigation.openPopups.length === 0)
        const many = []
        for (let i = 1; i <= 32; ++i)
            many.push({ sceneID: i, sceneName: "S" + i, routes: [] })
        Settings.writeText("sceneInfo", JSON.stringify(many))
        openEditor()
        tryCompare(SceneNamesModel, "count", 32)
        add("One more")
        dismissAlert("Max Number of Scenes is 32")
        compare(SceneNamesModel.count, 32)
    }

    // A scene is taken only from what the latest poll read of a switch that
    // answers: never from the readings of before an outage.
    function test_captureNeedsAFreshReading() {
        pollTheSwitch()
        openEditor()
        TestProfile.setPollInterval(1) // the readings are older than a period at once
        add("Stale")
        dismissAlert("The switch has not been read for a while, so what the displays show now is not known: add "
                     + "the scene once its ports have been read again.")
        compare(SceneNamesModel.count, 0)
        TestProfile.setPollInterval(5000)

        TestProfile.stopSnmpAgent()
        TestProfile.setAnswerTimeout(100)
        TestProfile.poll()
        tryVerify(() => !TestProfile.polling() && SnmpModel.status === SnmpModel.NoSwitch, 15000)
        TestProfile.setAnswerTimeout(5000)
        Find.byName(editor, "entryField").clear()
        add("Outage")
        dismissAlert("The switch is not answering, so what the displays show now is not known: add the scene once "
                     + "it answers again.")
        compare(SceneNamesModel.count, 0)
    }

    // Picking a scene lists its displays: a source changed, a display
    // removed, the scene renamed, all saved together.
    function test_changeAPickedScene() {
        Settings.writeText("sceneInfo", JSON.stringify([
            { sceneID: 3, sceneName: "Lunch", routes: [{ rxID: 1, sourceID: 1 }, { rxID: 2, sourceID: 2 },
                                                        { rxID: 4, sourceID: 3 }] }]))
        openEditor()
        tryCompare(SceneNamesModel, "count", 1)
        compare(Find.byName(editor, "routesTitle").text, "Press a scene to change its displays")
        mouseClick(Find.card(shown(), 0), 10, 10)
        compare(Find.byName(editor, "routesTitle").text, "Displays of Lunch")
        compare(routeRows(), ["Door:Cable", "Desk:Media", "Small:Camera"])

        const list = Find.byName(editor, "routeList")
        Find.byName(list.itemAtIndex(1), "sourceBox").activated(2)
        compare(routeRows(), ["Door:Cable", "Desk:Camera", "Small:Camera"])
        mouseClick(Find.byName(list.itemAtIndex(0), "removeRouteButton"))
        compare(routeRows(), ["Desk:Camera", "Small:Camera"])
        const name = Find.byName(Find.card(shown(), 0), "nameField")
        type(name, " late")
        compare(Find.byName(editor, "routesTitle").text, "Displays of Lunch late")

        save()
        tryCompare(Find.byName(editor, "saveStatus"), "text", "Saved: 1 scene.")
        compare(JSON.parse(storedText("sceneInfo")), [
            { sceneID: 3, sceneName: "Lunch late", routes: [{ rxID: 2, sourceID: 3 }, { rxID: 4, sourceID: 3 }] }])
    }

    function test_unreadableListIsNotSaved() {
        Settings.writeText("sceneInfo", "[{")
        openEditor()
        const status = Find.byName(editor, "saveStatus")
        tryCompare(status, "text", "The stored scene list cannot be read, so it will not be overwritten.")
        save()
        tryCompare(status, "text", "The setup was not saved: the stored scene list cannot be read.")
        compare(storedText("sceneInfo"), "[{")
    }

    // The display editor says what its Save takes out of the scenes, and
    // takes it out.
    function test_deletedDisplayLeavesTheScenes() {
        Settings.writeText("sceneInfo", JSON.stringify([
            { sceneID: 1, sceneName: "A", routes: [{ rxID: 3, sourceID: 1 }, { rxID: 4, sourceID: 2 }] },
            { sceneID: 2, sceneName: "B", routes: [{ rxID: 3, sourceID: 2 }] }]))
        const sheet = Navigation.openSheet(Screens.component(Screens.DisplayEditor))
        tryCompare(sheet, "opened", true)
        const displayEditor = sheet.contentItemLoaded
        tryCompare(SceneNamesModel, "count", 2)
        const going = Find.byName(displayEditor, "sceneEntriesGoing")
        verify(!going.visible)
        DisplayInfoModel.deleteDisplay(3)
        verify(going.visible)
        compare(going.text, "2 scene entries go with the deleted displays on Save.")
        mouseClick(Find.byName(displayEditor, "saveButton"))
        tryCompare(Find.byName(displayEditor, "saveStatus"), "text", "Saved: 3 displays.")
        compare(JSON.parse(storedText("sceneInfo")), [
            { sceneID: 1, sceneName: "A", routes: [{ rxID: 4, sourceID: 2 }] },
            { sceneID: 2, sceneName: "B", routes: [] }])
    }

    // The overview's scene buttons are the stored scenes: what the editor
    // holds unsaved shows only there, and a button recalls the stored scene
    // it names even when an unsaved scene has taken that scene's freed
    // number. A Save reaches the overview at once.
    function test_overviewShowsTheStoredScenes() {
        Settings.writeText("sceneInfo", JSON.stringify([
            { sceneID: 1, sceneName: "Match day", routes: [{ rxID: 1, sourceID: 1 }, { rxID: 2, sourceID: 2 }] },
            { sceneID: 2, sceneName: "Closing", routes: [{ rxID: 3, sourceID: 3 }] }]))
        pollTheSwitch()
        TestProfile.startTelnetRecorder()
        ZoneNamesModel.getZoneInfo()
        const overview = createTemporaryObject(overviewComponent, testCase, { width: 1280, height: 500 })
        compare(sceneButtons(overview).map(b => b.text), ["Match day", "Closing"])

        const editUnsaved = () => {
            openEditor()
            tryCompare(SceneNamesModel, "count", 2)
            compare(Find.cardNames(shown()), ["Match day", "Closing"])
            SceneNamesModel.deleteScene(1)
            SceneNamesModel.editSceneName(2, "Renamed")
            add("Unsaved")
            compare(Find.cardTitles(shown()), ["Scene 1", "Scene 2"])
            compare(Find.cardNames(shown()), ["Unsaved", "Renamed"])
        }
        editUnsaved()
        Navigation.closeAll()
        tryVerify(() => Navigation.openPopups.length === 0)

        let buttons = sceneButtons(overview)
        compare(buttons.map(b => b.text), ["Match day", "Closing"])
        mouseClick(buttons[0])
        compare(Navigation.openPopups.length, 0, "nothing skipped, nothing refused")
        let route = TestProfile.latestRouteTo(1)
        compare([route.origin, route.sceneID, route.sceneName], ["panel", 1, "Match day"])
        // Match day's displays 1 and 2 (ports 5 and 6) to Cable and Media.
        tryVerify(() => TestProfile.telnetReceived().length === 1
                        && TestProfile.telnetReceived()[0].endsWith("config\rinterface gi5\rswitchport access vlan 2\r"
                                                                     + "interface gi6\rswitchport access vlan 3\r"),
                  15000)

        // The editor starts again from the stored list; saved, the same
        // edits are the overview's buttons.
        editUnsaved()
        save()
        tryCompare(Find.byName(editor, "saveStatus"), "text", "Saved: 2 scenes.")
        Navigation.closeAll() // Save stays in the editor
        tryVerify(() => Navigation.openPopups.length === 0)
        buttons = sceneButtons(overview)
        compare(buttons.map(b => b.text), ["Unsaved", "Renamed"])
        mouseClick(buttons[0])
        route = TestProfile.latestRouteTo(1)
        compare([route.sceneID, route.sceneName], [1, "Unsaved"])
    }
}
