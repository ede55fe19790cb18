// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtTest
import LumenoAvmesh
import Lumeno.Testing
import "finders.js" as Find

// Names are shown exactly as entered: markup in a zone, display or source
// name is text, never formatting, wherever the name appears.
TestCase {
    id: testCase
    name: "PlainNames"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    Component {
        id: pageComponent
        MyHomePage { anchors.fill: parent }
    }

    readonly property string zoneName: "Bar <i>2</i>"
    readonly property string otherZone: "Menu &lt;A&gt;"
    readonly property string displayName: "<b>TV</b> 1"
    readonly property string sourceName: "Cam <font color=\"red\">A</font>"

    function init() {
        failOnWarning(/./)
        Settings.writeInt("txCount", 4)
        Settings.writeText("zoneInfo", JSON.stringify([{ zoneID: 1, zoneName: zoneName },
                                                       { zoneID: 2, zoneName: otherZone }]))
        Settings.writeText("displayInfo", JSON.stringify([{ zoneID: 1, rxID: 1, zoneName: zoneName,
                                                            displayName: displayName }]))
        Settings.writeText("sourceInfo", JSON.stringify([{ sourceID: 1, sourceName: sourceName }]))
        ZoneNamesModel.getZoneInfo()
        DisplayInfoModel.getDisplayInfo()
        SourceNamesModel.getSourceInfo()
        UserInterfaceModel.showHomeScreen()
    }

    function cleanup() {
        Navigation.closeAll()
        tryVerify(() => Navigation.openPopups.length === 0)
    }

    function isText(item) {
        return item.textFormat !== undefined && typeof item.text === "string"
    }

    // Something visible under root shows exactly `text`, and as plain text.
    function showsPlainly(root, text) {
        tryVerify(() => Find.all(root, i => isText(i) && i.text === text, true).length > 0, 5000,
                  "nothing shows " + text)
        for (const item of Find.all(root, i => isText(i) && i.text === text, true))
            compare(item.textFormat, Text.PlainText, "drawn as markup: " + text)
    }

    // No visible text under root that holds markup characters is drawn as
    // markup.
    function nothingAsMarkup(root) {
        for (const item of Find.all(root, i => isText(i) && /[<&]/.test(i.text), true))
            compare(item.textFormat, Text.PlainText, "drawn as markup: " + item.text)
    }

    function page() {
        const p = createTemporaryObject(pageComponent, testCase, { startsPoller: false })
        verify(waitForRendering(p))
        return p
    }

    function test_overviewAndZoneView() {
        let p = page()
        showsPlainly(p, zoneName)
        showsPlainly(p, otherZone)
        nothingAsMarkup(p)

        UserInterfaceModel.setZoneToShow(1)
        p = page()
        showsPlainly(p, zoneName)
        showsPlainly(p, displayName)
        nothingAsMarkup(p)
    }

    function test_picker() {
        page()
        const sheet = Navigation.openVideoInputPicker()
        tryCompare(sheet, "opened", true)
        showsPlainly(sheet.contentItem, sourceName)
        nothingAsMarkup(sheet.contentItem)
    }

    function test_editors() {
        Navigation.root = testCase
        for (const editor of [Screens.ZoneEditor, Screens.DisplayEditor, Screens.SourceEditor]) {
            const sheet = Navigation.openSheet(Screens.component(editor))
            tryCompare(sheet, "opened", true)
            verify(waitForRendering(sheet.contentItem))
            nothingAsMarkup(sheet.contentItem)
            if (editor === Screens.DisplayEditor) {
                // The zone choice: the box itself and its drop-down list.
                const box = Find.first(sheet.contentItem, i => i.objectName === "zoneBox")
                showsPlainly(box, zoneName)
                box.popup.open()
                tryCompare(box.popup, "opened", true)
                showsPlainly(box.popup.contentItem, otherZone)
                nothingAsMarkup(box.popup.contentItem)
                box.popup.close()
                tryCompare(box.popup, "visible", false)
            }
            Navigation.closeAll()
            tryVerify(() => Navigation.openPopups.length === 0)
        }
    }
}
