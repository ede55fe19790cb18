// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtTest
import LumenoAvmesh
import Lumeno.Testing
import "setup_helpers.js" as Find

// Switch synchronisation on the real models, against Net-SNMP snmpd on
// 127.0.0.1 as the switch. Each test starts from a fresh installation's
// settings; a detection keeps the screen busy for `busyPeriod` ms instead
// of 20 s (the model's tests check the 20 s). What the screen shows comes
// from its survey of the submitted address; only Save stores it.
TestCase {
    id: testCase
    name: "SynchSwitch"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    readonly property string failureText: "No Compatible Network Switch Found"
    readonly property int busyPeriod: 1500
    // How long the survey waits for a silent switch's answer (and once more).
    readonly property int answerTimeout: 300
    property var screen: null
    property var stored: null

    Component { id: formComponent; IpEntryForm {} }
    Component { id: screenComponent; SynchSwitch {} }

    function initTestCase() {
        Navigation.root = testCase
        TestProfile.setBusyPeriod(busyPeriod)
    }

    // No settings, no switch answering, the address form shown and no
    // detection under way.
    function init() {
        failOnWarning(/./)
        for (const key of ["ip_mdf", "model", "rxCount", "txCount", "displayInfo"])
            TestProfile.removeSetting(key)
        TestProfile.stopSnmpAgent()
        TestProfile.resetSurvey(answerTimeout)
        SiteRules.refresh()
        UserInterfaceModel.showIP()
        tryVerify(() => !SnmpModel.scanning && !TestProfile.polling(), 15000)
    }

    function cleanup() {
        Navigation.closeAll()
        tryVerify(() => Navigation.openPopups.length === 0)
    }

    // Opens the screen in a sheet over whatever is open, as the re-power
    // alert does.
    function openScreen() {
        const sheet = Navigation.openSheet(Screens.component(Screens.SynchSwitch))
        tryCompare(sheet, "opened", true)
        screen = sheet.contentItemLoaded
        verify(screen instanceof SynchSwitch)
        return screen
    }

    function storedValue(key, integer) {
        stored = null
        ;(integer ? Settings.readInt(key) : Settings.readText(key)).then(v => stored = v)
        tryVerify(() => stored !== null)
        return stored
    }

    // Ports 1 to tx transmitters (port 1 in VLAN 2, port k in VLAN k + 1),
    // then rx receivers in VLAN 2, then the network in VLAN 1.
    function layout(tx, rx) {
        const vlans = []
        for (let port = 1; port <= 28; ++port)
            vlans.push(port === 1 ? 2 : port <= tx ? port + 1 : port <= tx + rx ? 2 : 1)
        return vlans
    }

    // What the site holds of its switch, as one text to compare.
    function storedSwitch() {
        return JSON.stringify([storedValue("ip_mdf"), storedValue("model"),
                               storedValue("txCount", true), storedValue("rxCount", true)])
    }

    // A synchronised site on the switch at 127.0.0.1 with four transmitters,
    // sixteen receivers and two displays on ports 5 and 6.
    function storeSite() {
        Settings.writeText("ip_mdf", "127.0.0.1")
        Settings.writeText("model", "CBS350-24P-4G")
        Settings.writeInt("txCount", 4)
        Settings.writeInt("rxCount", 16)
        Settings.writeText("displayInfo", JSON.stringify([
            { zoneID: 1, rxID: 1, zoneName: "Bar", displayName: "Bar TV" },
            { zoneID: 1, rxID: 2, zoneName: "Bar", displayName: "Lounge" }]))
        SiteRules.refresh()
        tryCompare(SiteRules, "txCount", 4)
        return storedSwitch()
    }

    function item(name) { return Find.byName(screen, name) }
    function shown(name) { const i = item(name); return i !== null && i.visible }
    function form() { return item("ipEntryFormLoader").item }

    // Presses a button of the question. The survey's polls go on meanwhile
    // and may lay the sheet out anew between finding the button and a click
    // at its place, so the button is pressed as the keyboard would.
    function pressDialogButton(name) {
        const button = Find.byName(screen.movesQuestion.footer, name)
        tryVerify(() => button.visible && button.enabled)
        button.forceActiveFocus()
        keyClick(Qt.Key_Space)
    }

    function submit(address) {
        const field = Find.byName(form(), "addressField")
        field.text = address
        mouseClick(Find.byName(form(), "submitButton"))
    }

    function test_freshForm() {
        openScreen()
        verify(UserInterfaceModel.ipFormVisible)
        verify(form())
        const field = Find.byName(form(), "addressField")
        tryCompare(field, "text", "")
        compare(Find.byName(form(), "fieldLabel").text, "")
        compare(field.placeholderText, "Enter IP Address of MDF Switch")
        compare(field.Accessible.name, "Enter IP Address of MDF Switch")
        compare(Find.visibleButtonNames(screen), ["Submit"])
        for (const name of ["switchModelLine", "frontPanelLoader", "spinner", "scanningLine"])
            verify(!shown(name), name)
    }

    function test_addressPattern_data() {
        const accepted = ["192.168.1.254", "10.0.0.1", "255.255.255.255", "192.168.01.1",
                          "1.2.3.4", "127.0.0.1", "9.99.199.249", "1.0.0.0"]
        const refused = ["0.1.2.3", "192.168.1.", "192.168.1.256", "192.168.001.1", "1.2.3",
                         "1.2.3.4.5", "1..2.3", "256.1.1.1", "01.2.3.4", "a.b.c.d", "",
                         " 1.2.3.4", "1.2.3.4 ", "1.2. 3.4",
                         "192.168.1.1\n", "192.168.1.1\n1", "1.2.3.4\n5.6.7.8"]
        return accepted.map(t => ({ tag: JSON.stringify(t), text: t, valid: true }))
            .concat(refused.map(t => ({ tag: JSON.stringify(t), text: t, valid: false })))
    }

    // Refused texts also go through Submit: the message, and nothing starts.
    function test_addressPattern(data) {
        const form = createTemporaryObject(formComponent, testCase)
        compare(form.isValidAddress(data.text), data.valid)
        if (data.valid)
            return
        const message = Find.byName(form, "validationMessage")
        verify(!message.visible)
        Find.byName(form, "addressField").text = data.text
        mouseClick(Find.byName(form, "submitButton"))
        verify(message.visible)
        compare(message.text, "Enter IP address of MDF Switch")
        compare(form.ipAddress, "")
        verify(UserInterfaceModel.ipFormVisible)
        verify(!SnmpModel.scanning)
        compare(storedValue("ip_mdf"), undefined)
    }

    function test_showNetworkSwitch_data() {
        return [
            { tag: "CBS350-24P-4G", view: "CBS_250_350_24port" },
            { tag: "CBS250-24T-4G", view: "CBS_250_350_24port" },
            { tag: "C1200-24P-4X", view: "CBS_250_350_24port" },
            { tag: "CBS350-48FP-4X", view: "CBS_250_350_48port" },
            { tag: "C1200-48T-4G", view: "CBS_250_350_48port" },
            { tag: "CBS250-16T-2G", view: "CBS_250_350_16port" },
            { tag: "C1200-16P-2G", view: "CBS_250_350_16port" },
            { tag: "CBS350-8FP-2G", view: "CBS_250_350_8port" },
            { tag: "C1200-8T-D", view: "CBS_250_350_8port" },
            { tag: "CBS,50-16", view: "CBS_250_350_16port" }, // the class admits a comma
            { tag: " CBS350-24P-4G", view: "" },
            { tag: "Cisco CBS350-24", view: "" },
            { tag: "cbs350-24p-4g", view: "" },
            { tag: "CBS450-24", view: "" },
            { tag: "SG350-28", view: "" },
            { tag: "No Compatible Network Switch Found", view: "" },
            { tag: "empty", model: "", view: "" },
        ]
    }

    function test_showNetworkSwitch(data) {
        const screen = createTemporaryObject(screenComponent, testCase)
        compare(screen.showNetworkSwitch(data.model !== undefined ? data.model : data.tag), data.view)
    }

    // A typo'd address on a synchronised site: the scan finds nothing there,
    // says so and why, and the site keeps its switch, whether the sheet is
    // closed (Escape) mid-scan or the administrator goes back with Exit.
    function test_typoChangesNothingStored() {
        const error = TestProfile.startSnmpAgent(layout(4, 16), "CBS350-24P-4G")
        if (error !== "")
            skip(error)
        const site = storeSite()

        openScreen()
        submit("127.0.0.9") // nobody answers there
        compare(item("scanningLine").text, "Scanning Network Switch | 127.0.0.9")
        compare(storedSwitch(), site)
        // Escape closes the sheet while the scan goes on.
        keyClick(Qt.Key_Escape)
        tryVerify(() => Navigation.openPopups.length === 0)
        tryCompare(SwitchSurvey.snmp, "switchModel", failureText, 15000)
        tryCompare(SwitchSurvey.snmp, "scanning", false, 15000)
        compare(storedSwitch(), site)
        // The program's poller still reads the stored switch.
        TestProfile.poll()
        tryVerify(() => !TestProfile.polling() && SnmpModel.status === SnmpModel.Found, 15000)
        compare(SnmpModel.switchAddress, "127.0.0.1")
        compare(SnmpModel.switchModel, "CBS350-24P-4G")

        // Opened again: the failure, why, and Exit back to the form, which
        // holds the typo to correct under the stored address.
        openScreen()
        verify(!form())
        tryVerify(() => shown("exitButton"))
        compare(item("switchModelLine").text, failureText)
        verify(shown("failureReason"))
        verify(item("failureReason").text.includes("127.0.0.9"), item("failureReason").text)
        compare(Find.visibleButtonNames(screen), ["Exit"])
        mouseClick(item("exitButton"))
        tryVerify(() => form() !== null)
        tryCompare(Find.byName(form(), "addressField"), "text", "127.0.0.9")
        tryCompare(Find.byName(form(), "fieldLabel"), "text", "127.0.0.1")
        compare(storedSwitch(), site)
    }

    // The whole road from a fresh installation against a switch that answers
    // at once: the scan lasts its busy period, the front panel shows the
    // survey's counts, Cancel goes back with nothing stored and the result
    // is there again, Save stores address, model and counts and closes
    // everything, and the program's poller moves to the saved switch.
    function test_detectShowAndSave() {
        const error = TestProfile.startSnmpAgent(layout(4, 16), "CBS350-24P-4G")
        if (error !== "")
            skip(error)
        const nothing = storedSwitch()

        openScreen()
        submit("127.0.0.1")
        const submitted = Date.now()
        verify(shown("spinner"))
        verify(!form())
        compare(item("scanningLine").text, "Scanning Network Switch | 127.0.0.1")
        compare(Find.visibleButtonNames(screen), [])

        // The switch answers at once; the spinner stays, nothing is stored.
        tryCompare(SwitchSurvey.snmp, "switchModel", "CBS350-24P-4G", 15000)
        verify(shown("spinner"))
        compare(storedSwitch(), nothing)

        tryVerify(() => !shown("spinner"), 10000)
        verify(Date.now() - submitted >= busyPeriod * 0.95, "scanning ended after " + (Date.now() - submitted) + " ms")
        verify(shown("saveButton"))
        compare(item("switchModelLine").text, "CBS350-24P-4G")
        const panel = item("frontPanelLoader").item
        verify(panel instanceof CBS_250_350_24port)
        tryVerify(() => !panel.detecting, 15000)
        compare(panel.ports, SwitchSurvey.ports)
        const dashboard = Find.byName(panel, "dashboard")
        compare(Find.byName(dashboard, "receivers").text, "Receivers = 16")
        compare(Find.byName(dashboard, "transmitters").text, "Transmitters = 4")
        compare(Find.byName(dashboard, "network").text, "Network = 8")
        compare(Find.visibleButtonNames(screen), ["Cancel", "Save"])

        // Cancel closes this sheet only and stores nothing; the next opening
        // shows the result at once.
        mouseClick(item("cancelButton"))
        tryVerify(() => Navigation.openPopups.length === 0)
        verify(!UserInterfaceModel.ipFormVisible)
        compare(storedSwitch(), nothing)
        openScreen()
        verify(!form())
        verify(shown("switchModelLine"))
        verify(shown("saveButton"))

        mouseClick(item("saveButton"))
        tryVerify(() => Navigation.openPopups.length === 0, 15000)
        verify(UserInterfaceModel.ipFormVisible)
        compare(storedSwitch(), JSON.stringify(["127.0.0.1", "CBS350-24P-4G", 4, 16]))
        compare(SiteRules.rxCount, 16)
        tryCompare(SnmpModel, "switchAddress", "127.0.0.1", 15000)

        // The next synchronisation starts at the form, holding the address.
        openScreen()
        verify(form())
        tryCompare(Find.byName(form(), "addressField"), "text", "127.0.0.1")
        compare(Find.byName(form(), "fieldLabel").text, "127.0.0.1")
    }

    // The model text is the switch's own: shown as it came, never as markup.
    function test_modelTextShownPlainly() {
        const model = "CBS350-24P-4G <b>X</b> &amp;"
        const error = TestProfile.startSnmpAgent(layout(4, 16), model)
        if (error !== "")
            skip(error)
        openScreen()
        submit("127.0.0.1")
        tryVerify(() => shown("switchModelLine"), 15000)
        compare(item("switchModelLine").text, model)
        compare(item("switchModelLine").textFormat, Text.PlainText)
    }

    // A switch whose transmitter ports were moved (a routed site, not
    // re-powered): Save names the ports out of place and what to do, stores
    // nothing and keeps the sheet.
    function test_saveRefusedKeepsTheSheet() {
        const vlans = layout(4, 16)
        vlans[0] = 3 // port 1 routed to source 2
        const error = TestProfile.startSnmpAgent(vlans, "CBS350-24P-4G")
        if (error !== "")
            skip(error)
        const site = storeSite()

        openScreen()
        submit("127.0.0.1")
        tryVerify(() => shown("saveButton"), 15000)
        mouseClick(item("saveButton"))
        tryVerify(() => shown("saveMessage"), 15000)
        const message = item("saveMessage").text
        verify(message.includes("port 1 is in VLAN 3") && message.includes("Re-power the switch"), message)
        compare(Navigation.openPopups.length, 1)
        verify(!UserInterfaceModel.ipFormVisible)
        compare(storedSwitch(), site)
    }

    // Re-synchronising with other counts moves stored displays: Save asks and
    // names them; Cancel stores nothing; a confirmation stores only when the
    // switch still shows what was asked about.
    function test_resyncAsksBeforeMovingDisplays() {
        let error = TestProfile.startSnmpAgent(layout(5, 15), "CBS350-24P-4G")
        if (error !== "")
            skip(error)
        const site = storeSite()

        openScreen()
        submit("127.0.0.1")
        tryVerify(() => shown("saveButton"), 15000)
        const ask = () => {
            mouseClick(item("saveButton"))
            tryVerify(() => screen.movesQuestion.opened, 15000)
            return screen.movesQuestion.question
        }
        compare(ask(), "Saving these counts moves 2 displays: Bar TV (display 1) from port 5 to port 6; "
                + "Lounge (display 2) from port 6 to port 7. Routes then set those ports. Save anyway?")
        pressDialogButton("cancelMovesButton")
        tryVerify(() => !screen.movesQuestion.visible, 10000)
        compare(storedSwitch(), site)
        compare(Navigation.openPopups.length, 1)
        verify(!shown("saveMessage"))

        // The switch changes while the question is open: the confirmation
        // stores nothing and says why.
        ask()
        error = TestProfile.startSnmpAgent(layout(6, 14), "CBS350-24P-4G")
        compare(error, "")
        pressDialogButton("confirmMovesButton")
        tryVerify(() => shown("saveMessage"), 15000)
        verify(item("saveMessage").text.includes("changed after the question"), item("saveMessage").text)
        compare(storedSwitch(), site)

        verify(ask().startsWith("Saving these counts moves 2 displays: Bar TV (display 1) from port 5 to port 7;"))
        pressDialogButton("confirmMovesButton")
        tryVerify(() => Navigation.openPopups.length === 0, 15000)
        compare(storedSwitch(), JSON.stringify(["127.0.0.1", "CBS350-24P-4G", 6, 14]))
        tryCompare(SiteRules, "txCount", 6)
    }
}
