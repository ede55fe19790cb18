// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtTest
import LumenoAvmesh
import Lumeno.Testing
import "setup_helpers.js" as Find
import "finders.js" as Finders

// The window without a mouse: Tab moves a visible focus ring from control
// to control, Return, Enter and Space press the control, Return submits the
// password and address forms, Escape closes the sheet or picker on top.
TestCase {
    id: testCase
    name: "Keyboard"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    readonly property string password: "avmesh"

    Component {
        id: pageComponent
        MyHomePage { anchors.fill: parent; title: "Lumeno AVMESH Controller"; startsPoller: false }
    }

    function initTestCase() {
        verify(TestProfile.setAdminPassword(password))
        TestProfile.setBusyPeriod(200)
        Settings.writeText("zoneInfo", JSON.stringify([{ zoneID: 1, zoneName: "Lobby" }, { zoneID: 2, zoneName: "Bar" }]))
        Settings.writeText("sourceInfo", JSON.stringify([{ sourceID: 1, sourceName: "Camera" }]))
        ZoneNamesModel.getZoneInfo()
        tryCompare(ZoneNamesModel, "count", 2)
    }

    function init() {
        failOnWarning(/./)
        UserInterfaceModel.showHomeScreen()
        UserInterfaceModel.showIP()
    }

    function cleanup() {
        Navigation.closeAll()
        tryVerify(() => Navigation.openPopups.length === 0)
        AdminSession.close()
    }

    function page() {
        const made = createTemporaryObject(pageComponent, testCase)
        verify(waitForRendering(made))
        return made
    }

    function focused() {
        return testCase.Window.activeFocusItem
    }

    function nameOf(item) {
        return item ? (item.Accessible.name || item.objectName) : "none"
    }

    function topSheet() {
        tryVerify(() => Navigation.openPopups.length > 0)
        const sheet = Navigation.openPopups[Navigation.openPopups.length - 1]
        tryCompare(sheet, "opened", true)
        return sheet
    }

    // Tab from the first control through the overview and back around; each
    // control shows its ring while it holds the focus, and only then.
    function test_tabOrderWithFocusRing() {
        const made = page()
        Find.byName(made, "settingsButton").forceActiveFocus(Qt.TabFocusReason)
        const order = [nameOf(focused())]
        for (let i = 0; i < 4; ++i) {
            const before = focused()
            keyClick(Qt.Key_Tab)
            const ring = Finders.first(made, item => item.control === focused() && item.border !== undefined)
            verify(ring, "a focus ring on " + nameOf(focused()))
            verify(ring.visible)
            verify(!Finders.first(made, item => item.control === before && item.border !== undefined).visible)
            order.push(nameOf(focused()))
        }
        compare(order, ["Settings", "Lobby", "Bar", "ALL", "Home"])
        keyClick(Qt.Key_Backtab)
        compare(nameOf(focused()), "ALL")
    }

    function test_returnEnterAndSpacePress_data() {
        return [{ tag: "Return", key: Qt.Key_Return }, { tag: "Enter", key: Qt.Key_Enter }, { tag: "Space", key: Qt.Key_Space }]
    }
    function test_returnEnterAndSpacePress(data) {
        const made = page()
        Finders.button(made, "Bar").forceActiveFocus(Qt.TabFocusReason)
        keyClick(data.key)
        compare(UserInterfaceModel.homeVisible, false)
        compare(UserInterfaceModel.zoneToShow, 2)
        Find.byName(made, "homeButton").forceActiveFocus(Qt.TabFocusReason)
        keyClick(data.key)
        compare(UserInterfaceModel.homeVisible, true)
    }

    function test_escapeAndCloseButtonClosePicker() {
        const made = page()
        // Escape with the keyboard in the picker; then its close button.
        Finders.button(made, "ALL").forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        topSheet()
        keyClick(Qt.Key_Escape)
        tryVerify(() => Navigation.openPopups.length === 0)

        mouseClick(Finders.button(made, "ALL"))
        const picker = topSheet()
        const close = Find.byName(picker.contentItemLoaded, "closePickerButton")
        verify(close.visible)
        compare(close.Accessible.name, "Close")
        mouseClick(close)
        tryVerify(() => Navigation.openPopups.length === 0)
    }

    function test_returnSubmitsPasswordAndEscapeClosesSheet() {
        const made = page()
        mouseClick(Find.byName(made, "settingsButton"))
        let sheet = topSheet()
        // The gate takes the keyboard at once: typing goes into the field.
        for (const c of "wrong")
            keyClick(c)
        keyClick(Qt.Key_Return)
        tryCompare(Find.byName(sheet.contentItemLoaded, "validationMessage"), "text", "Enter valid Admin Password")
        keyClick(Qt.Key_Escape)
        tryVerify(() => Navigation.openPopups.length === 0)

        mouseClick(Find.byName(made, "settingsButton"))
        sheet = topSheet()
        for (const c of password)
            keyClick(c)
        keyClick(Qt.Key_Return)
        tryCompare(UserInterfaceModel, "adminVisible", false)
        verify(sheet.contentItemLoaded.item instanceof SettingsMenu)
    }

    function test_returnSubmitsTheSwitchAddress() {
        page()
        const sheet = Navigation.openSheet(Screens.component(Screens.SynchSwitch))
        tryCompare(sheet, "opened", true)
        const field = Find.byName(sheet.contentItemLoaded, "addressField")
        field.forceActiveFocus()
        for (const c of "not an address")
            keyClick(c)
        keyClick(Qt.Key_Return)
        tryCompare(Find.byName(sheet.contentItemLoaded, "validationMessage"), "text", "Enter IP address of MDF Switch")
        compare(UserInterfaceModel.ipFormVisible, true)

        field.selectAll()
        for (const c of "127.0.0.9") // nobody answers there
            keyClick(c)
        keyClick(Qt.Key_Return)
        tryCompare(UserInterfaceModel, "ipFormVisible", false)
        // The scan ends (nobody answered) before the sheet closes.
        tryCompare(SwitchSurvey.snmp, "switchModel", "No Compatible Network Switch Found", 20000)
    }
}
