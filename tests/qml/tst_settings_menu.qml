// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtTest
import LumenoAvmesh
import Lumeno.Testing
import "setup_helpers.js" as Find

// The settings menu in the real settings sheet: which entries it offers and
// where they lead. Each test starts from a fresh installation's settings.
TestCase {
    id: testCase
    name: "SettingsMenu"
    when: windowShown
    visible: true // so that clicks reach the page
    width: 1280
    height: 800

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
        verify(TestProfile.setAdminPassword("avmesh"))
        page = pageComponent.createObject(testCase)
        verify(page)
    }

    function init() {
        failOnWarning(/./)
        TestProfile.removeSetting("model")
        TestProfile.removeSetting("zoneInfo")
        ZoneNamesModel.getZoneInfo()
        tryCompare(ZoneNamesModel, "count", 0)
        UserInterfaceModel.showIP()
    }

    function cleanup() {
        Navigation.closeAll()
        tryVerify(() => Navigation.openPopups.length === 0)
        AdminSession.close()
    }

    // The settings sheet past the gate; returns the menu once it has read
    // the stored model.
    function openMenu() {
        page.openSettings()
        const sheet = Navigation.openPopups[0]
        tryCompare(sheet, "opened", true)
        UserInterfaceModel.hideAdmin()
        const menu = sheet.contentItemLoaded.item
        verify(menu instanceof SettingsMenu)
        tryVerify(() => menu.modelRead)
        return menu
    }

    function test_freshInstallation() {
        const menu = openMenu()
        verify(!menu.modelStored)
        compare(Find.visibleButtonNames(menu), ["Synch Switch", "CANCEL"])
    }

    function test_afterAFailedDetection() {
        Settings.writeText("model", "No Compatible Network Switch Found")
        const menu = openMenu()
        compare(Find.visibleButtonNames(menu), ["Synch Switch", "Add Zones", "Add Video Sources", "CANCEL"])
    }

    function test_addDisplaysOnceAZoneIsStored() {
        Settings.writeText("model", "CBS350-24P-4G")
        Settings.writeText("zoneInfo", '[{"zoneID":1,"zoneName":"Lobby"}]')
        const menu = openMenu()
        tryCompare(ZoneNamesModel, "count", 1)
        compare(Find.visibleButtonNames(menu),
                ["Synch Switch", "Add Zones", "Add Displays", "Add Video Sources", "CANCEL"])
        // The entry follows the zone list while the menu is open.
        ZoneNamesModel.deleteZone(1)
        compare(Find.visibleButtonNames(menu), ["Synch Switch", "Add Zones", "Add Video Sources", "CANCEL"])
    }

    function test_synchSwitchAsksToRepowerFirst() {
        const menu = openMenu()
        const settingsSheet = Navigation.openPopups[0]
        mouseClick(Find.byName(menu, "synchSwitchButton"))
        compare(Navigation.openPopups.length, 2)
        const alert = Navigation.openPopups[1]
        compare(alert.message, "Please re-power Cisco switch before Synchronizing switch")
        compare(alert.buttonText, "Ok- I will")
        tryCompare(alert, "opened", true)
        alert.accept()

        tryVerify(() => Navigation.openPopups.length === 2 && Navigation.openPopups[1] !== alert)
        const synchSheet = Navigation.openPopups[1]
        verify(synchSheet.contentItemLoaded instanceof SynchSwitch)
        compare(Navigation.openPopups[0], settingsSheet)
        tryCompare(synchSheet, "opened", true)

        // Its Cancel (shown once a result is there) goes back to the menu.
        UserInterfaceModel.hideIP()
        const synch = synchSheet.contentItemLoaded
        tryVerify(() => Find.byName(synch, "cancelButton").visible)
        mouseClick(Find.byName(synch, "cancelButton"))
        tryVerify(() => Navigation.openPopups.length === 1)
        compare(Navigation.openPopups[0], settingsSheet)
        verify(settingsSheet.opened)
        verify(!UserInterfaceModel.ipFormVisible)
    }

    function test_editorsReplaceTheSettingsSheet_data() {
        return [
            { tag: "zones", button: "addZonesButton", editor: "CreateZone" },
            { tag: "displays", button: "addDisplaysButton", editor: "CreateDisplays" },
            { tag: "video sources", button: "addVideoSourcesButton", editor: "CreateVideoSources" },
        ]
    }

    function test_editorsReplaceTheSettingsSheet(data) {
        Settings.writeText("model", "CBS350-24P-4G")
        Settings.writeText("zoneInfo", '[{"zoneID":1,"zoneName":"Lobby"}]')
        const menu = openMenu()
        const settingsSheet = Navigation.openPopups[0]
        tryVerify(() => Find.byName(menu, data.button).visible)
        mouseClick(Find.byName(menu, data.button))
        tryVerify(() => Navigation.openPopups.length === 1 && Navigation.openPopups[0] !== settingsSheet)
        const editor = Navigation.openPopups[0].contentItemLoaded
        verify(editor.toString().startsWith(data.editor), editor.toString())
        verify(!UserInterfaceModel.adminVisible)
        // The menu is gone with its sheet; the editor still works.
        tryVerify(() => Find.gone(menu))
        const save = Find.byName(editor, "saveButton")
        verify(save.visible)
        compare(save.Accessible.name, "Save")
        const cancel = Find.byName(editor, "cancelEditsButton")
        verify(cancel.visible)
        compare(cancel.Accessible.name, "Cancel")
    }

    // The menu's Cancel leaves the settings: it ends the admin session too.
    function test_cancelReturnsToTheGateNextTime() {
        const menu = openMenu()
        AdminSession.start()
        mouseClick(Find.byName(menu, "cancelButton"))
        verify(UserInterfaceModel.adminVisible)
        verify(!AdminSession.open)
        tryVerify(() => Navigation.openPopups.length === 0)
        page.openSettings()
        verify(Navigation.openPopups[0].contentItemLoaded.item instanceof AdminAccess)
    }
}
