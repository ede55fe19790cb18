// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtTest
import LumenoAvmesh
import Lumeno.Testing
import "setup_helpers.js" as Find
import "finders.js" as Finders

// A fresh installation explains itself in the window: no admin password and
// no switch address yet, then each step done in turn. The functions run in
// one process on one profile, so each sets the state it looks at.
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

    // Named to run first: the profile has no password until a later function sets one.
    function test_1_withoutAdminPassword() {
        verify(!AdminGate.isPasswordSet())
        const page = createTemporaryObject(pageComponent, testCase)
        verify(Finders.label(page, "Welcome. Goto Settings To Start").visible, "the welcome stays")
        verify(firstStep(page).includes("lumeno-avmesh-setup set admin-password"), firstStep(page))

        const gate = openGate(page)
        verify(gate instanceof AdminAccess)
        const hint = Find.byName(gate, "noPasswordHint")
        verify(hint.visible)
        verify(hint.text.includes("lumeno-avmesh-setup set admin-password"), hint.text)
        // Submit still answers as the gate always does.
        Find.byName(gate, "passwordField").forceActiveFocus()
        keyClick(Qt.Key_A)
        keyClick(Qt.Key_Return)
        tryCompare(Find.byName(gate, "validationMessage"), "text", "Enter valid Admin Password")
        verify(UserInterfaceModel.adminVisible)
    }

    function test_2_withoutSwitchAddress() {
        verify(TestProfile.setAdminPassword("avmesh"))
        TestProfile.removeSetting("ip_mdf")
        tryCompare(SwitchSettings, "addressStored", false)
        const page = createTemporaryObject(pageComponent, testCase)
        verify(firstStep(page).includes("Synch Switch"), firstStep(page))
        verify(!firstStep(page).includes("admin-password"))
        verify(!Find.byName(openGate(page), "noPasswordHint").visible)

        // Saving an address (as the synchronisation form does) ends the hint
        // on the page that shows it.
        SwitchSettings.saveAddress("127.0.0.1")
        tryCompare(SwitchSettings, "addressStored", true)
        compare(firstStep(page), "")
        verify(Finders.label(page, "Welcome. Goto Settings To Start").visible, "no zones yet")
    }
}
