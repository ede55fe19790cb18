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
// of 20 s (the model's tests check the 20 s).
TestCase {
    id: testCase
    name: "SynchSwitch"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    readonly property string failureText: "No Compatible Network Switch Found"
    readonly property int busyPeriod: 1500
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
        for (const key of ["ip_mdf", "model", "rxCount", "txCount"])
            TestProfile.removeSetting(key)
        TestProfile.stopSnmpAgent()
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

    function item(name) { return Find.byName(screen, name) }
    function shown(name) { const i = item(name); return i !== null && i.visible }
    function form() { return item("ipEntryFormLoader").item }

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

    // A failed poll (no address stored) puts the failure text in place.
    function test_notFoundAndExit() {
        openScreen()
        UserInterfaceModel.hideIP()
        TestProfile.poll()
        tryCompare(SnmpModel, "switchModel", failureText)
        tryVerify(() => shown("exitButton"))
        compare(item("switchModelLine").text, failureText)
        compare(item("switchModelLine").Accessible.description, "No switch address is stored")
        verify(shown("switchNotDetected"))
        verify(!shown("frontPanelLoader"))
        compare(Find.visibleButtonNames(screen), ["Exit"])
        mouseClick(item("exitButton"))
        verify(UserInterfaceModel.ipFormVisible)
        tryVerify(() => form() !== null)
        verify(!shown("exitButton"))
        compare(Navigation.openPopups.length, 1)
    }

    // The whole road against a switch that answers at once: the scan lasts
    // its busy period, the front panel shows the poll's counts, Cancel goes
    // back and the result is there again, Save stores the counts and closes
    // everything.
    function test_detectShowAndSave() {
        // 28 ports: transmitters on 1 to 4, receivers on 5 to 20, network after.
        const vlans = []
        for (let port = 1; port <= 28; ++port)
            vlans.push(port === 1 ? 2 : port <= 4 ? port + 1 : port <= 20 ? 2 : 1)
        const error = TestProfile.startSnmpAgent(vlans, "CBS350-24P-4G")
        if (error !== "")
            skip(error)

        openScreen()
        submit("127.0.0.1")
        const submitted = Date.now()
        verify(shown("spinner"))
        verify(!form())
        compare(item("scanningLine").text, "Scanning Network Switch | 127.0.0.1")
        compare(Find.visibleButtonNames(screen), [])

        // The switch answers at once; the spinner stays.
        tryCompare(SnmpModel, "switchModel", "CBS350-24P-4G", 15000)
        compare(storedValue("model"), "CBS350-24P-4G")
        compare(storedValue("ip_mdf"), "127.0.0.1")
        verify(shown("spinner"))
        TestProfile.poll() // the poller's next tick

        tryVerify(() => !shown("spinner"), 10000)
        verify(Date.now() - submitted >= busyPeriod * 0.95, "scanning ended after " + (Date.now() - submitted) + " ms")
        verify(shown("saveButton"))
        compare(item("switchModelLine").text, "CBS350-24P-4G")
        const panel = item("frontPanelLoader").item
        verify(panel instanceof CBS_250_350_24port)
        tryVerify(() => !panel.detecting, 15000)
        const dashboard = Find.byName(panel, "dashboard")
        compare(Find.byName(dashboard, "receivers").text, "Receivers = 16")
        compare(Find.byName(dashboard, "transmitters").text, "Transmitters = 4")
        compare(Find.byName(dashboard, "network").text, "Network = 8")
        compare(Find.visibleButtonNames(screen), ["Cancel", "Save"])

        // Cancel closes this sheet only; the next opening shows the result at once.
        mouseClick(item("cancelButton"))
        tryVerify(() => Navigation.openPopups.length === 0)
        verify(!UserInterfaceModel.ipFormVisible)
        openScreen()
        verify(!form())
        verify(shown("switchModelLine"))
        verify(shown("saveButton"))

        mouseClick(item("saveButton"))
        tryVerify(() => Navigation.openPopups.length === 0)
        verify(UserInterfaceModel.ipFormVisible)
        compare(storedValue("rxCount", true), 16)
        compare(storedValue("txCount", true), 4)

        // The next synchronisation starts at the form, holding the address.
        openScreen()
        verify(form())
        tryCompare(Find.byName(form(), "addressField"), "text", "127.0.0.1")
        compare(Find.byName(form(), "fieldLabel").text, "127.0.0.1")
    }

    // The model text is the switch's own: shown as it came, never as markup.
    function test_modelTextShownPlainly() {
        const model = "CBS350-24P-4G <b>X</b> &amp;"
        const vlans = []
        for (let port = 1; port <= 28; ++port)
            vlans.push(port === 1 ? 2 : port <= 4 ? port + 1 : port <= 20 ? 2 : 1)
        const error = TestProfile.startSnmpAgent(vlans, model)
        if (error !== "")
            skip(error)
        openScreen()
        submit("127.0.0.1")
        tryCompare(SnmpModel, "switchModel", model, 15000)
        TestProfile.poll()
        tryVerify(() => shown("switchModelLine"), 15000)
        compare(item("switchModelLine").text, model)
        compare(item("switchModelLine").textFormat, Text.PlainText)
    }

    // The switch is re-powered into a layout with no receiver in VLAN 2:
    // Save stores nothing, the sheet stays open and says why.
    function test_saveRefusedKeepsTheSheet() {
        const vlans = []
        for (let port = 1; port <= 28; ++port)
            vlans.push(port <= 4 ? port + 2 : 1)
        const error = TestProfile.startSnmpAgent(vlans, "CBS350-24P-4G")
        if (error !== "")
            skip(error)
        Settings.writeText("ip_mdf", "127.0.0.1")
        Settings.writeText("model", "CBS350-24P-4G")
        TestProfile.poll()
        tryCompare(SnmpModel, "rxCount", -1, 15000)
        const rxBefore = storedValue("rxCount", true)

        openScreen()
        UserInterfaceModel.hideIP()
        tryVerify(() => shown("saveButton"))
        mouseClick(item("saveButton"))
        tryVerify(() => shown("saveMessage"))
        verify(item("saveMessage").text.includes("No receiver"), item("saveMessage").text)
        compare(Navigation.openPopups.length, 1)
        verify(!UserInterfaceModel.ipFormVisible)
        compare(storedValue("rxCount", true), rxBefore)
    }
}
