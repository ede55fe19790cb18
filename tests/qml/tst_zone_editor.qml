// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtTest
import LumenoAvmesh
import Lumeno.Testing
import "setup_helpers.js" as Find
import "catalog_rows.js" as Rows

// The zone editor on the real catalog models, opened in its sheet as the
// settings menu opens it.
TestCase {
    id: testCase
    name: "ZoneEditor"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    property var editor: null
    property var stored: null
    property bool folderBroken: false

    function initTestCase() {
        Navigation.root = testCase
    }

    function init() {
        failOnWarning(/./)
        Settings.writeText("zoneInfo", "[]")
        Settings.writeText("displayInfo", "[]")
    }

    function cleanup() {
        if (folderBroken)
            TestProfile.repairSettingsFolder()
        folderBroken = false
        Navigation.closeAll()
        tryVerify(() => Navigation.openPopups.length === 0)
    }

    function openEditor() {
        const sheet = Navigation.openSheet(Screens.component(Screens.ZoneEditor))
        tryCompare(sheet, "opened", true)
        editor = sheet.contentItemLoaded
        verify(editor instanceof CreateZone)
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
    function saveStatus() {
        const label = Find.byName(editor, "saveStatus")
        return label.visible ? label.text : ""
    }
    function sheetIsOpen() { return Navigation.openPopups.length === 1 }
    function alert() {
        const top = Navigation.openPopups[Navigation.openPopups.length - 1]
        return top instanceof AlertDialog ? top : null
    }

    function test_layout() {
        openEditor()
        compare(entryField().placeholderText, "Enter Name of Zone/Group")
        compare(entryField().Accessible.name, "Enter Name of Zone/Group")
        compare(Find.byName(editor, "addButton").Accessible.name, "Add")
        compare(Find.byName(editor, "saveButton").text, "Save")
        const grid = Find.byName(editor, "cardGrid")
        compare(grid.width, testCase.Window.width / 2)
        compare(grid.height, testCase.Window.height / 2)
        compare(grid.cellWidth, Math.floor(grid.width / 5))
        compare(grid.cellHeight, grid.cellWidth)
    }

    function test_emptyName() {
        openEditor()
        pressAdd()
        compare(message(), "Enter a Zone name")
        compare(ZoneNamesModel.count, 0)
        verify(!alert())
    }

    function test_eightZonesAtMost() {
        openEditor()
        for (let i = 1; i <= 8; ++i)
            add("Z" + i)
        compare(ZoneNamesModel.count, 8)
        compare(Find.cardTitles(shown()), ["Zone 1", "Zone 2", "Zone 3", "Zone 4",
                                          "Zone 5", "Zone 6", "Zone 7", "Zone 8"])
        compare(Find.cardNames(shown()), ["Z1", "Z2", "Z3", "Z4", "Z5", "Z6", "Z7", "Z8"])
        add("Z9")
        verify(alert())
        compare(alert().message, "Max Number of Zones is 8")
        compare(alert().buttonText, "Ok- Got it")
        compare(ZoneNamesModel.count, 8)
        compare(entryField().text, "")
        compare(message(), "")
        alert().accept()
        tryVerify(() => !alert())
    }

    function test_namesAreTakenAsTheyAre() {
        openEditor()
        pressAdd()
        add("   ") // blanks are no name: it would not load again
        compare(message(), "Enter a Zone name")
        compare(ZoneNamesModel.count, 0)
        entryField().clear() // a refused name stays in the field
        add(" Lobby")
        add(" Lobby")
        compare(message(), "") // the earlier message went with the first add
        compare(Rows.field(ZoneNamesModel, "zoneName"), [" Lobby", " Lobby"])
        compare(Rows.field(ZoneNamesModel, "zoneID"), [1, 2])
    }

    function test_renameIsLiveAndEmptiesTheEntryField() {
        openEditor()
        add("Hall")
        type(entryField(), "Bar")
        compare(editor.enteredName, "Bar")
        const field = Find.byName(Find.card(shown(), 0), "nameField")
        type(field, "s")
        compare(ZoneNamesModel.get(0).zoneName, "Halls")
        compare(field.text, "Halls")
        compare(field.cursorPosition, 5)
        verify(field.activeFocus)
        compare(entryField().text, "")
        compare(editor.enteredName, "Bar") // kept, but the field is what counts
        pressAdd()
        compare(message(), "Enter a Zone name")
        compare(ZoneNamesModel.count, 1)
    }

    function test_deleteRenumbers() {
        openEditor()
        add("A")
        add("B")
        add("C")
        const cardOfC = Find.card(shown(), 2)
        mouseClick(Find.byName(Find.card(shown(), 0), "deleteButton"))
        compare(Find.cardTitles(shown()), ["Zone 1", "Zone 2"])
        compare(Find.cardNames(shown()), ["B", "C"])
        compare(Find.card(shown(), 1), cardOfC, "the other cards stay; they are renumbered in place")
        compare(Find.byName(Find.card(shown(), 1), "deleteButton").Accessible.name, "Delete")
        compare(Find.byName(Find.card(shown(), 1), "deleteButton").Accessible.description, "Zone 2 C")
    }

    // Displays in three zones; deleting the middle zone keeps each display
    // with its own zone, and Save writes both lists.
    function test_deleteKeepsDisplaysWithTheirZone() {
        Settings.writeText("zoneInfo", '[{"zoneID":1,"zoneName":"A"},{"zoneID":2,"zoneName":"B"},{"zoneID":3,"zoneName":"C"}]')
        Settings.writeText("displayInfo",
            '[{"zoneID":1,"rxID":1,"zoneName":"A","displayName":"a1"},'
            + '{"zoneID":2,"rxID":2,"zoneName":"B","displayName":"b1"},'
            + '{"zoneID":3,"rxID":3,"zoneName":"C","displayName":"c1"},'
            + '{"zoneID":3,"rxID":4,"zoneName":"C","displayName":"c2"}]')
        openEditor()
        tryCompare(ZoneNamesModel, "count", 3)
        tryCompare(DisplayInfoModel, "count", 4)

        mouseClick(Find.byName(Find.card(shown(), 1), "deleteButton"))
        compare(Find.cardNames(shown()), ["A", "C"])
        compare(Rows.field(DisplayInfoModel, "zoneID"), [1, 0, 2, 2])
        compare(Rows.field(DisplayInfoModel, "zoneName"), ["A", "B", "C", "C"])
        compare(Rows.field(DisplayInfoModel, "rxID"), [1, 2, 3, 4])

        // Renaming a zone leaves the displays' copies of its name alone.
        type(Find.byName(Find.card(shown(), 1), "nameField"), "x")
        compare(ZoneNamesModel.get(1).zoneName, "Cx")
        compare(DisplayInfoModel.get(2).zoneName, "C")

        mouseClick(Find.byName(editor, "saveButton"))
        tryCompare(Find.byName(editor, "saveStatus"), "text", "Saved: 2 zones.")
        compare(storedText("zoneInfo"), '[{"zoneID":1,"zoneName":"A"},{"zoneID":2,"zoneName":"Cx"}]')
        compare(storedText("displayInfo"),
            '[{"zoneID":1,"rxID":1,"zoneName":"A","displayName":"a1"},'
            + '{"zoneID":0,"rxID":2,"zoneName":"B","displayName":"b1"},'
            + '{"zoneID":2,"rxID":3,"zoneName":"C","displayName":"c1"},'
            + '{"zoneID":2,"rxID":4,"zoneName":"C","displayName":"c2"}]')
    }

    function test_closingWithoutSaveWritesNothing() {
        Settings.writeText("zoneInfo", '[{"zoneID":1,"zoneName":"Hall"}]')
        openEditor()
        tryCompare(ZoneNamesModel, "count", 1)
        type(Find.byName(Find.card(shown(), 0), "nameField"), "s")
        add("Bar")
        compare(Rows.field(ZoneNamesModel, "zoneName"), ["Halls", "Bar"])
        Navigation.closeAll()
        tryVerify(() => Navigation.openPopups.length === 0)
        compare(storedText("zoneInfo"), '[{"zoneID":1,"zoneName":"Hall"}]')
        openEditor()
        tryCompare(ZoneNamesModel, "count", 1)
        compare(Find.cardNames(shown()), ["Hall"])
    }

    // Save stays in the editor and says what it stored, until the list
    // changes again; closing then keeps what was saved.
    function test_saveWritesAndStays() {
        openEditor()
        compare(saveStatus(), "")
        add("Lobby")
        mouseClick(Find.byName(editor, "saveButton"))
        tryCompare(Find.byName(editor, "saveStatus"), "text", "Saved: 1 zone.")
        verify(sheetIsOpen())
        compare(Find.byName(editor, "saveStatus").color, Theme.brand)
        add("Bar")
        compare(saveStatus(), "")
        mouseClick(Find.byName(editor, "saveButton"))
        tryCompare(Find.byName(editor, "saveStatus"), "text", "Saved: 2 zones.")
        compare(storedText("zoneInfo"), '[{"zoneID":1,"zoneName":"Lobby"},{"zoneID":2,"zoneName":"Bar"}]')
        Navigation.closeAll()
        tryVerify(() => Navigation.openPopups.length === 0)
        compare(Rows.field(ZoneNamesModel, "zoneName"), ["Lobby", "Bar"])
    }

    // Cancel puts back what the store holds, saved edits included, and
    // closes the editor.
    function test_cancelDropsTheUnsavedEdits() {
        Settings.writeText("zoneInfo", '[{"zoneID":1,"zoneName":"A"},{"zoneID":2,"zoneName":"B"}]')
        Settings.writeText("displayInfo", '[{"zoneID":2,"rxID":1,"zoneName":"B","displayName":"b1"}]')
        openEditor()
        tryCompare(DisplayInfoModel, "count", 1)
        add("C")
        mouseClick(Find.byName(editor, "saveButton"))
        tryCompare(Find.byName(editor, "saveStatus"), "text", "Saved: 3 zones.")
        mouseClick(Find.byName(Find.card(shown(), 0), "deleteButton"))
        add("D")
        compare(Rows.field(ZoneNamesModel, "zoneName"), ["B", "C", "D"])
        compare(Rows.field(DisplayInfoModel, "zoneID"), [1])
        const cancel = Find.byName(editor, "cancelEditsButton")
        compare(cancel.Accessible.name, "Cancel")
        mouseClick(cancel)
        tryVerify(() => Navigation.openPopups.length === 0)
        tryCompare(ZoneNamesModel, "count", 3)
        compare(Rows.field(ZoneNamesModel, "zoneName"), ["A", "B", "C"])
        compare(Rows.field(DisplayInfoModel, "zoneID"), [2])
        compare(storedText("zoneInfo"), '[{"zoneID":1,"zoneName":"A"},{"zoneID":2,"zoneName":"B"},{"zoneID":3,"zoneName":"C"}]')
    }

    // Return and Enter in the entry field add as "+" does, a blank name
    // included; the field keeps the keyboard for the next name.
    function test_returnAdds_data() {
        return [{ tag: "Return", key: Qt.Key_Return }, { tag: "Enter", key: Qt.Key_Enter }]
    }
    function test_returnAdds(data) {
        openEditor()
        entryField().forceActiveFocus()
        keyClick(data.key)
        compare(message(), "Enter a Zone name")
        compare(ZoneNamesModel.count, 0)
        type(entryField(), "Lobby")
        keyClick(data.key)
        compare(message(), "")
        for (const c of "Bar")
            keyClick(c)
        keyClick(data.key)
        compare(Rows.field(ZoneNamesModel, "zoneName"), ["Lobby", "Bar"])
        compare(entryField().text, "")
        verify(entryField().activeFocus)
    }

    // The folder stops taking writes: Save says the setup was not saved,
    // the sheet and the edits stay, and the next Save once it works again
    // writes them and closes.
    function test_saveIntoAFolderThatRefusesWrites() {
        openEditor()
        add("Lobby")
        verify(TestProfile.breakSettingsFolder())
        folderBroken = true
        mouseClick(Find.byName(editor, "saveButton"))
        tryCompare(Find.byName(editor, "saveStatus"), "text",
                   "The setup was not saved: the settings file could not be written.")
        verify(saveStatus() !== "")
        verify(sheetIsOpen())
        compare(Rows.field(ZoneNamesModel, "zoneName"), ["Lobby"])
        compare(Find.cardNames(shown()), ["Lobby"])

        verify(TestProfile.repairSettingsFolder())
        folderBroken = false
        verify(TestProfile.settingsFileText().indexOf("Lobby") < 0)
        mouseClick(Find.byName(editor, "saveButton"))
        tryCompare(Find.byName(editor, "saveStatus"), "text", "Saved: 1 zone.")
        verify(sheetIsOpen())
        verify(TestProfile.settingsFileText().indexOf('[{\\"zoneID\\":1,\\"zoneName\\":\\"Lobby\\"}]') >= 0)
    }

    // A stored list that cannot be read is named on the editor and never
    // replaced. A bad zone list stops the Save; a bad display list only
    // keeps the display list from being written.
    function test_unreadableList_data() {
        return [
            { tag: "zone list", key: "zoneInfo", text: '[{"zoneID":1,"zoneName":"A"},{"zoneID":2}]',
              sentence: "The stored zone list cannot be read, so it will not be overwritten.",
              failure: "The setup was not saved: the stored zone list cannot be read." },
            { tag: "display list", key: "displayInfo", text: '[{"zoneID":1,"rxID":1.5,"zoneName":"A","displayName":"TV"}',
              sentence: "The stored display list cannot be read, so it will not be overwritten.",
              failure: "" },
        ]
    }

    function test_unreadableList(data) {
        Settings.writeText(data.key, data.text)
        openEditor()
        tryCompare(Find.byName(editor, "saveStatus"), "text", data.sentence)
        verify(saveStatus() !== "")
        add("Lobby")
        const before = TestProfile.settingsFileText()
        mouseClick(Find.byName(editor, "saveButton"))
        compare(storedText(data.key), data.text)
        if (data.failure !== "") {
            tryCompare(Find.byName(editor, "saveStatus"), "text", data.failure)
            verify(sheetIsOpen())
            compare(TestProfile.settingsFileText(), before) // byte for byte
        } else {
            tryCompare(Find.byName(editor, "catalogSave"), "unsaved", false)
            compare(saveStatus(), data.sentence) // the unread list is still named
            compare(storedText("zoneInfo"), '[{"zoneID":1,"zoneName":"Lobby"}]')
        }
    }

    // Closed without Save, the editor puts back the stored zones and the
    // stored zone numbers of the displays, so no screen shows the deleted
    // zone's displays under the zone after it.
    function test_deleteWithoutSaveRestoresBothLists() {
        Settings.writeText("zoneInfo", '[{"zoneID":1,"zoneName":"A"},{"zoneID":2,"zoneName":"B"},{"zoneID":3,"zoneName":"C"}]')
        Settings.writeText("displayInfo",
            '[{"zoneID":1,"rxID":1,"zoneName":"A","displayName":"a1"},'
            + '{"zoneID":2,"rxID":2,"zoneName":"B","displayName":"b1"},'
            + '{"zoneID":3,"rxID":3,"zoneName":"C","displayName":"c1"}]')
        openEditor()
        tryCompare(DisplayInfoModel, "count", 3)
        mouseClick(Find.byName(Find.card(shown(), 1), "deleteButton"))
        compare(Rows.field(ZoneNamesModel, "zoneName"), ["A", "C"])
        compare(Rows.field(DisplayInfoModel, "zoneID"), [1, 0, 2])

        Navigation.closeAll()
        tryVerify(() => Navigation.openPopups.length === 0)
        tryCompare(ZoneNamesModel, "count", 3)
        compare(Rows.field(ZoneNamesModel, "zoneName"), ["A", "B", "C"])
        compare(Rows.field(DisplayInfoModel, "zoneID"), [1, 2, 3])
        // The zone view reloads the display list when it opens; each zone
        // still lists exactly its own displays.
        DisplayInfoModel.getDisplayInfo()
        for (let zone = 1; zone <= 3; ++zone) {
            const shown = DisplayInfoModel.displaysOfZone(zone)
            compare(shown.rowCount(), 1)
            compare(shown.data(shown.index(0, 0), Qt.DisplayRole), ["a1", "b1", "c1"][zone - 1])
        }
    }
}
