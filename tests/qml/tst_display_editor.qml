// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtTest
import LumenoAvmesh
import "setup_helpers.js" as Find
import "catalog_rows.js" as Rows

// The display editor on the real catalog models, opened in its sheet as the
// settings menu opens it. Each test starts with two zones, no displays and
// no usable counts (a count stored as text reads as none).
TestCase {
    id: testCase
    name: "DisplayEditor"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    property var editor: null
    property var stored: null

    readonly property string twoZones: '[{"zoneID":1,"zoneName":"Lobby"},{"zoneID":2,"zoneName":"Bar"}]'

    function initTestCase() {
        Navigation.root = testCase
    }

    function init() {
        failOnWarning(/./)
        Settings.writeText("zoneInfo", twoZones)
        Settings.writeText("displayInfo", "[]")
        Settings.writeText("rxCount", "")
        Settings.writeText("txCount", "")
        Settings.writeText("model", "")
    }

    function cleanup() {
        Navigation.closeAll()
        tryVerify(() => Navigation.openPopups.length === 0)
    }

    // Opens the editor and waits for its zone load and its count read.
    function openEditor(zoneCount, rxCount) {
        const sheet = Navigation.openSheet(Screens.component(Screens.DisplayEditor))
        tryCompare(sheet, "opened", true)
        editor = sheet.contentItemLoaded
        verify(editor instanceof CreateDisplays)
        tryCompare(zoneBox(), "count", zoneCount === undefined ? 2 : zoneCount)
        tryCompare(editor, "rxCount", rxCount === undefined ? 8 : rxCount)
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

    // The editor once its card grid has laid out the rows it holds now.
    function shown() {
        verify(waitForItemPolished(Find.byName(editor, "cardGrid")))
        return editor
    }
    function zoneBox() { return Find.byName(editor, "zoneBox") }
    function entryField() { return Find.byName(editor, "entryField") }
    function message() {
        const label = Find.byName(editor, "validationMessage")
        return label.visible ? label.text : ""
    }
    function pressAdd() { mouseClick(Find.byName(editor, "addButton")) }
    function add(name) {
        type(entryField(), name)
        pressAdd()
    }
    function alert() {
        const top = Navigation.openPopups[Navigation.openPopups.length - 1]
        return top instanceof AlertDialog ? top : null
    }
    function dismissAlert(text) {
        verify(alert(), "no alert")
        compare(alert().message, text)
        compare(alert().buttonText, "Ok- Got it")
        alert().accept()
        tryVerify(() => !alert())
    }
    // Picks the zone at `index` in the drop-down, the way a click on its item does.
    function choose(index) {
        zoneBox().activated(index)
    }

    function test_noReceiverCountStored() {
        openEditor(2, 0)
        compare(editor.rxCount, 0)
        choose(0)
        add("TV")
        dismissAlert("Max Number of Displays is 0")
        compare(DisplayInfoModel.count, 0)
        compare(entryField().text, "")
    }

    function test_layout() {
        Settings.writeInt("rxCount", 8)
        openEditor()
        compare(Find.byName(editor, "zoneBox").Accessible.name, "Select Zone")
        compare(entryField().placeholderText, "Enter Name of Display")
        compare(entryField().Accessible.name, "Enter Name of Display")
        compare(Find.byName(editor, "addButton").Accessible.name, "Add")
        compare(Find.byName(editor, "saveButton").text, "Save")
        compare(zoneBox().count, 2)
        compare(zoneBox().displayText, "Lobby") // the first zone, chosen until another is
        choose(1)
        compare(zoneBox().displayText, "Bar")
    }

    function test_noZoneListOffersNothing() {
        Settings.writeText("zoneInfo", "[]")
        Settings.writeInt("rxCount", 8)
        openEditor(0, 8)
        compare(zoneBox().count, 0)
        compare(zoneBox().displayText, "Select Zone")
        add("TV")
        dismissAlert("Assign a Zone from Drop Down Menu")
        compare(entryField().text, "TV")
        compare(DisplayInfoModel.count, 0)
    }

    // The zone the drop-down shows is the one "+" and Return add to: the
    // first before any pick.
    function test_theZoneShownIsTheZoneChosen() {
        Settings.writeInt("rxCount", 8)
        openEditor()
        add("TV")
        verify(!alert())
        type(entryField(), "Wall")
        keyClick(Qt.Key_Return)
        choose(1)
        type(entryField(), "Tap")
        keyClick(Qt.Key_Enter)
        compare(Rows.field(DisplayInfoModel, "displayName"), ["TV", "Wall", "Tap"])
        compare(Rows.field(DisplayInfoModel, "zoneID"), [1, 1, 2])
        compare(Rows.field(DisplayInfoModel, "zoneName"), ["Lobby", "Lobby", "Bar"])
        compare(zoneBox().displayText, "Bar")
    }

    function test_choosingAZoneEmptiesTheEntryField() {
        Settings.writeInt("rxCount", 8)
        openEditor()
        type(entryField(), "TV")
        choose(0)
        compare(entryField().text, "")
        pressAdd()
        compare(message(), "Enter a display name")
        compare(DisplayInfoModel.count, 0)
        add("TV")
        compare(message(), "")
        compare(DisplayInfoModel.count, 1)
    }

    function test_receiverCountIsTheLimit() {
        Settings.writeInt("rxCount", 3)
        Settings.writeInt("txCount", 0)
        openEditor(2, 3)
        choose(1)
        add("Bar 1")
        add("Bar 2")
        add("Bar 3")
        compare(Find.cardNames(shown()), ["Bar 1", "Bar 2", "Bar 3"])
        add("Bar 4")
        dismissAlert("Max Number of Displays is 3")
        compare(DisplayInfoModel.count, 3)
        compare(entryField().text, "")
        const d = DisplayInfoModel.get(2)
        compare([d.zoneID, d.rxID, d.zoneName, d.displayName], [2, 3, "Bar", "Bar 3"])
    }

    function test_sameNamedZonesGoToTheFirst() {
        Settings.writeInt("rxCount", 8)
        Settings.writeText("zoneInfo", '[{"zoneID":1,"zoneName":"Lobby"},{"zoneID":2,"zoneName":"Bar"},{"zoneID":3,"zoneName":"Lobby"}]')
        openEditor(3)
        choose(2)
        add("TV")
        compare(DisplayInfoModel.get(0).zoneID, 1)
        compare(DisplayInfoModel.get(0).zoneName, "Lobby")
    }

    function test_cardsShowTheirPortsAndKeepThemOnDelete() {
        Settings.writeInt("rxCount", 8)
        Settings.writeInt("txCount", 8)
        Settings.writeText("displayInfo",
            '[{"zoneID":1,"rxID":1,"zoneName":"Lobby","displayName":"a"},'
            + '{"zoneID":2,"rxID":2,"zoneName":"Bar","displayName":"b"},'
            + '{"zoneID":0,"rxID":3,"zoneName":"Gone","displayName":"c"}]')
        openEditor()
        tryCompare(DisplayInfoModel, "count", 3)
        tryCompare(Find.byName(Find.card(shown(), 0), "cardTitle"), "text", "Port 9 ")
        compare(Find.cardTitles(shown()), ["Port 9 ", "Port 10 ", "Port 11 "])
        compare(Find.byName(Find.card(shown(), 2), "zoneChoice").displayText, "Gone")
        compare(Find.cardNames(shown()), ["a", "b", "c"])
        const cardOfC = Find.card(shown(), 2)
        mouseClick(Find.byName(Find.card(shown(), 1), "deleteButton"))
        tryCompare(Find.byName(Find.card(shown(), 1), "cardTitle"), "text", "Port 11 ")
        compare(Find.cardTitles(shown()), ["Port 9 ", "Port 11 "])
        compare(Find.card(shown(), 1), cardOfC, "the other cards stay as they are")
        compare(Rows.field(DisplayInfoModel, "rxID"), [1, 3])
    }

    // After a re-sync with fewer receivers, or on a model with fewer ports:
    // the card says it has no port and the editor says what to do.
    function test_displaysWithoutAPortAreMarked() {
        Settings.writeInt("rxCount", 2)
        Settings.writeInt("txCount", 8)
        Settings.writeText("model", "CBS350-24P-4G")
        Settings.writeText("displayInfo",
            '[{"zoneID":1,"rxID":1,"zoneName":"Lobby","displayName":"a"},'
            + '{"zoneID":1,"rxID":3,"zoneName":"Lobby","displayName":"c"}]')
        openEditor(undefined, 2)
        tryCompare(DisplayInfoModel, "count", 2)
        tryCompare(Find.byName(Find.card(shown(), 1), "cardTitle"), "text", "No port")
        compare(Find.card(shown(), 0).problem, "")
        compare(Find.cardTitles(shown()), ["Port 9 ", "No port"])
        verify(Find.card(shown(), 1).faulty)
        verify(!Find.card(shown(), 0).faulty)
        const problems = Find.byName(editor, "portProblems")
        verify(problems.visible)
        compare(problems.text, "Display 3 is beyond the 2 receivers stored: run Synch Switch or delete it.")

        mouseClick(Find.byName(Find.card(shown(), 1), "deleteButton"))
        tryCompare(problems, "visible", false)
    }

    function test_renameIsLiveAndEmptiesTheEntryField() {
        Settings.writeInt("rxCount", 8)
        openEditor()
        choose(0)
        add("TV")
        type(entryField(), "Wall")
        const field = Find.byName(Find.card(shown(), 0), "nameField")
        compare(field.Accessible.name, "Display Name")
        type(field, "1")
        compare(DisplayInfoModel.get(0).displayName, "TV1")
        compare(field.text, "TV1")
        verify(field.activeFocus)
        compare(entryField().text, "")
        pressAdd()
        compare(message(), "Enter a display name")
    }

    function test_saveWritesAndStays() {
        Settings.writeInt("rxCount", 8)
        Settings.writeInt("txCount", 0)
        openEditor()
        choose(1)
        add("TV")
        mouseClick(Find.byName(editor, "saveButton"))
        tryCompare(Find.byName(editor, "saveStatus"), "text", "Saved: 1 display.")
        compare(Navigation.openPopups.length, 1)
        compare(storedText("displayInfo"), '[{"zoneID":2,"rxID":1,"zoneName":"Bar","displayName":"TV"}]')
    }

    // A display moves to another zone from its card: it keeps its receiver
    // and port, its zone number and name copy follow the zone, the zone
    // views follow at once, and Save writes it.
    function test_moveToAnotherZone() {
        Settings.writeInt("rxCount", 8)
        Settings.writeInt("txCount", 8)
        Settings.writeText("displayInfo",
            '[{"zoneID":1,"rxID":1,"zoneName":"Lobby","displayName":"a"},'
            + '{"zoneID":1,"rxID":2,"zoneName":"Lobby","displayName":"b"}]')
        openEditor()
        tryCompare(DisplayInfoModel, "count", 2)
        const card = Find.card(shown(), 1)
        const zoneChoice = Find.byName(card, "zoneChoice")
        compare(zoneChoice.displayText, "Lobby")
        compare(zoneChoice.Accessible.name, "Zone of b")
        verify(zoneChoice.width >= Theme.minimumControl && zoneChoice.height >= Theme.minimumControl)
        verify(card.height >= Find.byName(card, "nameField").y + Find.byName(card, "nameField").height,
               "the name field stays inside the card")

        // Touch: open the list and press the other zone.
        mouseClick(zoneChoice)
        tryCompare(zoneChoice.popup, "opened", true)
        const list = zoneChoice.popup.contentItem
        tryVerify(() => list.itemAtIndex(1) !== null)
        const bar = list.itemAtIndex(1)
        compare(bar.text, "Bar")
        verify(bar.height >= Theme.minimumControl)
        verify(waitForItemPolished(list))
        mouseClick(bar)
        tryCompare(zoneChoice.popup, "visible", false)
        compare(zoneChoice.displayText, "Bar")
        compare(card.title, "Port 10 ")
        const d = DisplayInfoModel.get(1)
        compare([d.zoneID, d.rxID, d.zoneName, d.displayName], [2, 2, "Bar", "b"])
        compare(DisplayInfoModel.displaysOfZone(1).rowCount(), 1)
        compare(DisplayInfoModel.displaysOfZone(2).rowCount(), 1)

        mouseClick(Find.byName(editor, "saveButton"))
        tryCompare(Find.byName(editor, "saveStatus"), "text", "Saved: 2 displays.")
        compare(storedText("displayInfo"),
                '[{"zoneID":1,"rxID":1,"zoneName":"Lobby","displayName":"a"},'
                + '{"zoneID":2,"rxID":2,"zoneName":"Bar","displayName":"b"}]')
    }

    // Closing without Save, by Cancel or otherwise, puts back the stored list.
    function test_closingDropsTheUnsavedEdits_data() {
        return [{ tag: "Cancel", cancel: true }, { tag: "closed", cancel: false }]
    }
    function test_closingDropsTheUnsavedEdits(data) {
        Settings.writeInt("rxCount", 8)
        Settings.writeText("displayInfo", '[{"zoneID":1,"rxID":1,"zoneName":"Lobby","displayName":"a"}]')
        openEditor()
        tryCompare(DisplayInfoModel, "count", 1)
        Find.byName(Find.card(shown(), 0), "zoneChoice").activated(1)
        add("TV")
        compare(DisplayInfoModel.count, 2)
        if (data.cancel)
            mouseClick(Find.byName(editor, "cancelEditsButton"))
        else
            Navigation.closeAll()
        tryVerify(() => Navigation.openPopups.length === 0)
        tryCompare(DisplayInfoModel, "count", 1)
        compare(Rows.field(DisplayInfoModel, "zoneID"), [1])
        compare(storedText("displayInfo"), '[{"zoneID":1,"rxID":1,"zoneName":"Lobby","displayName":"a"}]')
    }
}
