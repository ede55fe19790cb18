// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtTest
import LumenoAvmesh
import Lumeno.Testing
import "setup_helpers.js" as Find

// Qt's keyboard on the screen of a touch-only 1024×600 panel (this test runs
// with the input method the controller picks for kiosk mode): a tap on a
// field brings it up, and the sheet rises so that the field stays in sight.
TestCase {
    id: testCase
    name: "OnScreenKeyboard"
    when: windowShown
    visible: true
    width: 1024
    height: 600

    property var page: null
    property var keyboard: null

    Component {
        id: pageComponent
        MyHomePage {
            anchors.fill: parent
            title: "Lumeno AVMESH Controller"
            startsPoller: false
        }
    }

    function initTestCase() {
        verify(TestProfile.setAdminPassword("avmesh-admin"))
        page = pageComponent.createObject(testCase)
        verify(page)
        keyboard = Screens.component(Screens.OnScreenKeyboard).createObject(testCase)
        verify(keyboard)
        compare(Navigation.keyboardHeight, 0)
    }

    function cleanup() {
        Qt.inputMethod.hide()
        Navigation.closeAll()
        tryVerify(() => Navigation.openPopups.length === 0)
    }

    // The bottom edge of an item in window coordinates.
    function bottomOf(item) {
        return item.mapToItem(null, 0, item.height).y
    }

    function test_passwordFieldStaysAboveTheKeyboard() {
        mouseClick(Find.byName(page, "settingsButton"))
        const sheet = Navigation.openPopups[0]
        tryCompare(sheet, "opened", true)
        const field = Find.byName(sheet.contentItemLoaded.item, "passwordField")
        verify(field)
        mouseClick(field)
        tryVerify(() => field.activeFocus)
        tryVerify(() => keyboard.active, 5000, "the keyboard comes up for the field")
        tryVerify(() => Navigation.keyboardHeight > 0)
        verify(keyboard.height > 0 && keyboard.height < testCase.height)
        tryVerify(() => bottomOf(field) <= testCase.height - keyboard.height, 5000,
                  "the field is above the keyboard")
        Qt.inputMethod.hide()
        tryCompare(Navigation, "keyboardHeight", 0)
    }
}
