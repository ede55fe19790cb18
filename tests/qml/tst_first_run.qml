// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtTest
import LumenoAvmesh
import Lumeno.Testing
import "setup_helpers.js" as Find
import "finders.js" as Finders

// A fresh installation explains itself in the window: no admin password
// (chosen in the window) and no switch address yet, then each step done in
// turn. The functions run in one process on one profile, so each sets the
// state it looks at.
TestCase {
    id: testCase
    name: "FirstRun"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    Component {
        id: pageComponent
        MyHomePage { anchors.fill: parent; title: "Lumeno AVMESH Controller"; startsPoller: false }
    }

    function init() {
        failOnWarning(/./)
        UserInterfaceModel.showHomeScreen()
        TestProfile.clearAdminPassword()
    }

    function cleanup() {
        Navigation.closeAll()
        tryVerify(() => Navigation.openPopups.length === 0)
    }

    function firstStep(page) {
        const hint = Find.byName(page, "firstStep")
        return hint.visible ? hint.text : ""
    }

    function openGate(page) {
        mouseClick(Find.byName(page, "settingsButton"))
        tryVerify(() => Navigation.openPopups.length === 1)
        const sheet = Navigation.openPopups[0]
        tryCompare(sheet, "opened", true)
        return sheet.contentItemLoaded.item
    }

    function typeInto(field, text) {
        field.forceActiveFocus()
        field.selectAll()
        keyClick(Qt.Key_Backspace)
        for (const c of text)
            keyClick(c)
    }

    // Without an admin password the gear opens the form that sets one; what
    // it refuses it says under the fields, and stores nothing.
    function test_passwordChosenInTheWindow_data() {
        return [
            { tag: "too short", first: "seven77", second: "seven77", message: "The password needs at least 8 characters." },
            { tag: "empty", first: "", second: "", message: "The password needs at least 8 characters." },
            { tag: "mismatched", first: "barstaff1", second: "barstaff2",
              message: "The two entries differ: type the same password twice." }
        ]
    }

    function test_passwordChosenInTheWindow(data) {
        const page = createTemporaryObject(pageComponent, testCase)
        verify(firstStep(page).includes("choose an admin password"), firstStep(page))
        const form = openGate(page)
        verify(form instanceof FirstPassword)
        const first = Find.byName(form, "newPasswordField")
        const second = Find.byName(form, "repeatPasswordField")
        compare(first.echoMode, TextInput.Password)
        compare(second.echoMode, TextInput.Password)

        typeInto(first, data.first)
        typeInto(second, data.second)
        mouseClick(Find.byName(form, "setPasswordButton"))
        tryCompare(form, "validationMessage", data.message)
        verify(Find.allByName(form, "validationMessage").some(l => l.visible && l.text === data.message))
        verify(!AdminGate.passwordSet)
        verify(UserInterfaceModel.adminVisible)
        compare(Navigation.openPopups.length, 1, "still the form")
    }

    // Stored as the setup tool stores it, then on to Synch Switch through
    // the menu's own way (the re-power alert first).
    function test_passwordStoredThenSynchSwitch() {
        const page = createTemporaryObject(pageComponent, testCase)
        const form = openGate(page)
        verify(form instanceof FirstPassword)
        typeInto(Find.byName(form, "newPasswordField"), "bar staff 1")
        typeInto(Find.byName(form, "repeatPasswordField"), "bar staff 1")
        keyClick(Qt.Key_Return)

        tryVerify(() => Navigation.openPopups.length === 2, 20000)
        const alert = Navigation.openPopups[1]
        compare(alert.message, "Please re-power Cisco switch before Synchronizing switch")
        verify(AdminGate.passwordSet)
        verify(!UserInterfaceModel.adminVisible, "the settings menu is behind it")
        const stored = TestProfile.storedAdminPassword("bar staff 1")
        verify(stored.loaded)
        verify(stored.matches)
        compare(stored.algorithm, "pbkdf2-sha256")
        compare(stored.iterations, 100000, "the setup tool's count")
        verify(!stored.plainText, "never the password itself")
        verify(!TestProfile.storedAdminPassword("bar staff 2").matches)
        // Once set, the home screen asks for the switch, not the password.
        verify(!firstStep(page).includes("choose an admin password"), firstStep(page))

        tryCompare(alert, "opened", true)
        alert.accept()
        tryVerify(() => Navigation.openPopups.length === 2 && Navigation.openPopups[1] !== alert)
        verify(Navigation.openPopups[1].contentItemLoaded instanceof SynchSwitch)
        verify(Navigation.openPopups[0].contentItemLoaded.item instanceof SettingsMenu)
    }

    // Once a password is set the form is gone: the gate asks for it.
    function test_setPasswordIsNotReplacedByTheForm() {
        verify(TestProfile.setAdminPassword("avmesh-admin"))
        const page = createTemporaryObject(pageComponent, testCase)
        verify(openGate(page) instanceof AdminAccess)
        // Nor can it be changed without the old one.
        let answer = null
        AdminGate.setFirstPassword("intruder1", "intruder1").then(problem => { answer = problem })
        tryVerify(() => answer !== null)
        verify(answer.includes("set already"), answer)
        verify(!TestProfile.storedAdminPassword("intruder1").matches)
    }

    function test_withoutSwitchAddress() {
        verify(TestProfile.setAdminPassword("avmesh"))
        TestProfile.removeSetting("ip_mdf")
        tryCompare(SwitchSettings, "addressStored", false)
        const page = createTemporaryObject(pageComponent, testCase)
        verify(firstStep(page).includes("Synch Switch"), firstStep(page))
        verify(!firstStep(page).includes("choose an admin password"))

        // Saving an address (as the synchronisation form does) ends the hint
        // on the page that shows it.
        SwitchSettings.saveAddress("127.0.0.1")
        tryCompare(SwitchSettings, "addressStored", true)
        compare(firstStep(page), "")
        verify(Finders.label(page, "Welcome. Goto Settings To Start").visible, "no zones yet")
    }
}
