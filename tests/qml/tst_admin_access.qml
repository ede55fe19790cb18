// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtTest
import LumenoAvmesh
import Lumeno.Testing
import "setup_helpers.js" as Find

// The admin gate in the real settings sheet of the main window.
TestCase {
    id: testCase
    name: "AdminAccess"
    when: windowShown
    visible: true // so that clicks reach the page
    width: 1280
    height: 800

    readonly property string password: "avmesh"
    property var page: null

    Component {
        id: pageComponent
        MyHomePage {
            anchors.fill: parent
            title: "Lumeno AVMESH Controller"
            startsPoller: false
        }
    }

    function initTestCase() {
        verify(TestProfile.setAdminPassword(password))
        page = pageComponent.createObject(testCase)
        verify(page)
    }

    function init() {
        failOnWarning(/./)
    }

    function cleanup() {
        Navigation.closeAll()
        tryVerify(() => Navigation.openPopups.length === 0)
        AdminSession.close()
        AdminSession.idleLimit = 5 * 60 * 1000
    }

    // Opens the settings sheet the way the settings button does; returns it.
    function openSettings() {
        const button = Find.byName(page, "settingsButton")
        mouseClick(button)
        compare(Navigation.openPopups.length, 1)
        const sheet = Navigation.openPopups[0]
        tryCompare(sheet, "opened", true)
        return sheet
    }

    function shownScreen(sheet) {
        return sheet.contentItemLoaded.item
    }

    function enter(sheet, text) {
        const field = Find.byName(shownScreen(sheet), "passwordField")
        field.forceActiveFocus()
        for (const c of text)
            keyClick(c)
        compare(field.text, text)
        return field
    }

    function submit(sheet) {
        mouseClick(Find.byName(shownScreen(sheet), "submitButton"))
    }

    function test_gateControls() {
        const sheet = openSettings()
        const gate = shownScreen(sheet)
        verify(gate instanceof AdminAccess)
        const field = Find.byName(gate, "passwordField")
        compare(field.echoMode, TextInput.Password)
        compare(field.text, "")
        compare(field.placeholderText, "Enter Admin Password")
        compare(field.Accessible.name, "Enter Admin Password")
        compare(Find.visibleButtonNames(gate), ["Cancel", "Submit"])
        verify(!Find.byName(gate, "validationMessage").visible)
    }

    function test_rejected_data() {
        return [
            { tag: "other case", text: "AVMESH" },
            { tag: "one letter upper case", text: "Avmesh" },
            { tag: "leading blank", text: " avmesh" },
            { tag: "trailing blank", text: "avmesh " },
            { tag: "empty", text: "" },
            { tag: "prefix", text: "avmes" },
        ]
    }

    function test_rejected(data) {
        const sheet = openSettings()
        const field = enter(sheet, data.text)
        const message = Find.byName(shownScreen(sheet), "validationMessage")
        verify(!message.visible) // typing never validates
        submit(sheet)
        tryCompare(message, "text", "Enter valid Admin Password")
        verify(message.visible)
        verify(UserInterfaceModel.adminVisible)
        verify(shownScreen(sheet) instanceof AdminAccess)
        compare(Navigation.openPopups.length, 1)
    }

    function test_acceptedShowsTheMenuInTheSameSheet() {
        const sheet = openSettings()
        enter(sheet, password)
        submit(sheet)
        tryVerify(() => !UserInterfaceModel.adminVisible)
        compare(Navigation.openPopups.length, 1)
        compare(Navigation.openPopups[0], sheet)
        verify(sheet.opened)
        verify(shownScreen(sheet) instanceof SettingsMenu)
    }

    function test_wrongThenRightPassword() {
        const sheet = openSettings()
        enter(sheet, "wrong")
        submit(sheet)
        tryVerify(() => Find.byName(shownScreen(sheet), "validationMessage").visible)
        const field = Find.byName(shownScreen(sheet), "passwordField")
        field.selectAll()
        keyClick(Qt.Key_Delete)
        enter(sheet, password)
        submit(sheet)
        tryVerify(() => shownScreen(sheet) instanceof SettingsMenu)
    }

    function test_cancelClosesTheSheetOnly() {
        const sheet = openSettings()
        const closed = signalSpy.createObject(testCase, { target: sheet, signalName: "closed" })
        mouseClick(Find.byName(shownScreen(sheet), "cancelButton"))
        closed.wait()
        verify(UserInterfaceModel.adminVisible)
        tryVerify(() => Navigation.openPopups.length === 0)
    }

    function passGate() {
        const sheet = openSettings()
        enter(sheet, password)
        submit(sheet)
        tryVerify(() => shownScreen(sheet) instanceof SettingsMenu)
        verify(AdminSession.open)
        return sheet
    }

    // An accepted password holds: the next opening shows the menu, until the
    // home button ends the session; then the gate starts afresh.
    function test_sessionHoldsUntilTheHomeButton() {
        passGate()
        Navigation.closeAll()
        tryVerify(() => Navigation.openPopups.length === 0)
        let sheet = openSettings()
        verify(shownScreen(sheet) instanceof SettingsMenu, "no password asked again")
        Navigation.closeAll()
        tryVerify(() => Navigation.openPopups.length === 0)

        mouseClick(Find.byName(page, "homeButton"))
        verify(!AdminSession.open)
        sheet = openSettings()
        verify(shownScreen(sheet) instanceof AdminAccess)
        compare(Find.byName(shownScreen(sheet), "passwordField").text, "")
        verify(!Find.byName(shownScreen(sheet), "validationMessage").visible)
    }

    // Without input for the idle limit the session ends by itself, even with
    // a settings screen open; the next opening asks again.
    function test_sessionEndsWhenIdle() {
        passGate()
        AdminSession.idleLimit = 50
        tryVerify(() => !AdminSession.open)
        Navigation.closeAll()
        tryVerify(() => Navigation.openPopups.length === 0)
        verify(shownScreen(openSettings()) instanceof AdminAccess)
    }

    // Input in a settings screen starts the idle time again; input while no
    // settings screen is shown does not.
    function test_inputInTheSettingsKeepsTheSessionOpen() {
        const sheet = passGate()
        AdminSession.idleLimit = 600000
        verify(AdminSession.watching)
        tryVerify(() => AdminSession.remaining() < 600000 - 300)
        mouseClick(shownScreen(sheet), 1, 1)
        verify(AdminSession.remaining() > 600000 - 300, "restarted by the press")

        Navigation.closeAll()
        tryVerify(() => Navigation.openPopups.length === 0)
        verify(!AdminSession.watching)
        tryVerify(() => AdminSession.remaining() < 600000 - 600)
        const before = AdminSession.remaining()
        mouseClick(page, page.width / 2, page.height / 2)
        keyClick(Qt.Key_A)
        verify(AdminSession.remaining() <= before)
        verify(AdminSession.open)
    }

    Component { id: signalSpy; SignalSpy {} }
}
