// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtTest
import LumenoAvmesh
import Lumeno.Testing
import "setup_helpers.js" as Find
import "catalog_rows.js" as Rows

// The video source editor on the real catalog models, opened in its sheet
// as the settings menu opens it. Each test starts with no sources and no
// usable txCount (a count stored as text reads as none).
TestCase {
    id: testCase
    name: "VideoSourceEditor"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    property var editor: null
    property var stored: null

    function initTestCase() {
        Navigation.root = testCase
    }

    function init() {
        failOnWarning(/./)
        Settings.writeText("sourceInfo", "[]")
        Settings.writeText("txCount", "")
    }

    function cleanup() {
        Navigation.closeAll()
        tryVerify(() => Navigation.openPopups.length === 0)
    }

    // Opens the editor and waits for its count read.
    function openEditor(txCount) {
        const sheet = Navigation.openSheet(Screens.component(Screens.SourceEditor))
        tryCompare(sheet, "opened", true)
        editor = sheet.contentItemLoaded
        verify(editor instanceof CreateVideoSources)
        tryCompare(editor, "txCount", txCount)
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

    function test_noTransmitterCountStored() {
        openEditor(0)
        add("Camera")
        dismissAlert("Max Number of VideoInputs is 0")
        compare(SourceNamesModel.count, 0)
        compare(entryField().text, "")
    }

    function test_layoutAndEmptyName() {
        Settings.writeInt("txCount", 4)
        openEditor(4)
        compare(entryField().placeholderText, "Enter Video Source Name")
        compare(entryField().Accessible.name, "Enter Video Source Name")
        compare(Find.byName(editor, "addButton").Accessible.name, "Add")
        compare(Find.byName(editor, "saveButton").text, "Save")
        pressAdd()
        compare(message(), "Enter Video Source ")
        compare(SourceNamesModel.count, 0)
        add(" \t") // blanks are no name either
        compare(message(), "Enter Video Source ")
        compare(SourceNamesModel.count, 0)
        entryField().clear() // a refused name stays in the field
        add(" PC")
        compare(message(), "")
        compare(SourceNamesModel.get(0).sourceName, " PC")
    }

    function test_transmitterCountIsTheLimit() {
        Settings.writeInt("txCount", 4)
        openEditor(4)
        for (const name of ["PC", "Cam", "TV", "Sign"])
            add(name)
        compare(Find.cardTitles(shown()), ["Video In 1", "Video In 2", "Video In 3", "Video In 4"])
        // Read in full at 1280 px, not cut to "Video I…".
        for (let i = 0; i < 4; ++i)
            verify(!Find.byName(Find.card(shown(), i), "cardTitle").truncated, "title " + (i + 1) + " cut")
        add("More")
        dismissAlert("Max Number of VideoInputs is 4")
        compare(SourceNamesModel.count, 4)
        compare(entryField().text, "")
    }

    // A source's number is its VLAN: a delete leaves the others as they
    // are, and a source added again takes the freed number and its place.
    function test_deleteKeepsNumbersAndReAddTakesTheFreedOne() {
        Settings.writeInt("txCount", 4)
        openEditor(4)
        add("A")
        add("B")
        add("C")
        const bin = Find.byName(Find.card(shown(), 1), "deleteButton")
        compare(bin.Accessible.name, "Delete")
        compare(bin.Accessible.description, "Video In 2 B")
        mouseClick(bin)
        compare(Find.cardTitles(shown()), ["Video In 1", "Video In 3"])
        compare(Find.cardNames(shown()), ["A", "C"])
        compare(Rows.field(SourceNamesModel, "sourceID"), [1, 3])
        type(Find.byName(Find.card(shown(), 1), "nameField"), "x") // addressed by number, not place
        compare(Rows.field(SourceNamesModel, "sourceName"), ["A", "Cx"])

        const cardOfC = Find.card(shown(), 1)
        add("Bee")
        compare(Find.cardTitles(shown()), ["Video In 1", "Video In 2", "Video In 3"])
        compare(Find.cardNames(shown()), ["A", "Bee", "Cx"])
        compare(Find.card(shown(), 2), cardOfC, "the new card goes in between; the others stay")
        mouseClick(Find.byName(editor, "saveButton"))
        tryCompare(Find.byName(editor, "saveStatus"), "text", "Saved: 3 video sources.")
        compare(storedText("sourceInfo"),
                '[{"sourceID":1,"sourceName":"A"},{"sourceID":2,"sourceName":"Bee"},{"sourceID":3,"sourceName":"Cx"}]')
    }

    function test_unreadableListIsNotOverwritten() {
        Settings.writeInt("txCount", 4)
        const bad = '[{"sourceID":1,"sourceName":"PC"},{"sourceID":2,"sourceName":7}]'
        Settings.writeText("sourceInfo", bad)
        openEditor(4)
        const status = Find.byName(editor, "saveStatus")
        tryCompare(status, "text", "The stored video source list cannot be read, so it will not be overwritten.")
        verify(status.visible)
        add("Cam")
        const before = TestProfile.settingsFileText()
        mouseClick(Find.byName(editor, "saveButton"))
        tryCompare(status, "text", "The setup was not saved: the stored video source list cannot be read.")
        compare(Navigation.openPopups.length, 1)
        compare(storedText("sourceInfo"), bad)
        compare(TestProfile.settingsFileText(), before)
    }

    function test_renameIsLiveAndEmptiesTheEntryField() {
        Settings.writeInt("txCount", 4)
        openEditor(4)
        add("PC")
        type(entryField(), "Cam")
        const field = Find.byName(Find.card(shown(), 0), "nameField")
        compare(field.Accessible.name, "Video Source Name")
        type(field, "2")
        compare(SourceNamesModel.get(0).sourceName, "PC2")
        verify(field.activeFocus)
        compare(entryField().text, "")
        pressAdd()
        compare(message(), "Enter Video Source ")
    }

    // Return adds as "+" does; Save stays in the editor and says what it
    // stored; Cancel then drops what came after.
    function test_returnAddsSaveStaysCancelDrops() {
        Settings.writeInt("txCount", 4)
        openEditor(4)
        type(entryField(), "PC")
        keyClick(Qt.Key_Return)
        add("Cam")
        mouseClick(Find.byName(editor, "saveButton"))
        tryCompare(Find.byName(editor, "saveStatus"), "text", "Saved: 2 video sources.")
        compare(Navigation.openPopups.length, 1)
        compare(storedText("sourceInfo"), '[{"sourceID":1,"sourceName":"PC"},{"sourceID":2,"sourceName":"Cam"}]')
        add("TV")
        compare(Find.byName(editor, "saveStatus").visible, false)
        mouseClick(Find.byName(editor, "cancelEditsButton"))
        tryVerify(() => Navigation.openPopups.length === 0)
        tryCompare(SourceNamesModel, "count", 2)
        compare(Rows.field(SourceNamesModel, "sourceName"), ["PC", "Cam"])
    }
}
