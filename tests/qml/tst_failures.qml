// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtTest
import LumenoAvmesh
import Lumeno.Testing
import "finders.js" as Find

// What the panel says when things go wrong, against a real snmpd the test
// stops and starts and a Telnet peer that takes the route's lines: the
// banner while the switch does not answer, a failed route's reason on its
// display button and in a message, and the scene buttons' recall states.
// Polls are run by the test; the page starts none.
TestCase {
    id: testCase
    name: "Failures"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    Component {
        id: pageComponent
        MyHomePage { anchors.fill: parent; startsPoller: false }
    }

    // Display N sits on port N (no transmitters): port 1 in VLAN 3
    // (source 2, "Media"), port 2 in VLAN 2 ("Cable").
    readonly property var vlans: [3, 2, 2, 2, 2, 2, 2, 2, 2, 2]
    readonly property string bannerPattern:
        "^Switch not answering since \\d\\d:\\d\\d: routes wait and the displays show their last known source$"

    function init() {
        failOnWarning(/./)
        const error = TestProfile.startSnmpAgent(vlans)
        if (error !== "")
            skip(error)
        Settings.writeText("ip_mdf", "127.0.0.1")
        Settings.writeText("model", "CBS350-8FP-2G")
        Settings.writeInt("txCount", 0)
        Settings.writeInt("rxCount", 10)
        Settings.writeText("zoneInfo", JSON.stringify([{ zoneID: 1, zoneName: "Patio" }]))
        Settings.writeText("displayInfo", JSON.stringify([
            { zoneID: 1, rxID: 1, zoneName: "Patio", displayName: "Patio 1" },
            { zoneID: 1, rxID: 2, zoneName: "Patio", displayName: "Patio 2" }]))
        Settings.writeText("sourceInfo", JSON.stringify([{ sourceID: 1, sourceName: "Cable" },
                                                         { sourceID: 2, sourceName: "Media" },
                                                         { sourceID: 3, sourceName: "Camera" }]))
        Settings.writeText("sceneInfo", JSON.stringify([
            { sceneID: 1, sceneName: "Match", routes: [{ rxID: 1, sourceID: 2 }] },
            { sceneID: 2, sceneName: "Late", routes: [{ rxID: 2, sourceID: 3 }] }]))
        ZoneNamesModel.getZoneInfo()
        DisplayInfoModel.getDisplayInfo()
        StoredScenesModel.load()
        TestProfile.startTelnetRecorder()
        TestProfile.setAnswerTimeout(150)
        pollOnce()
        tryVerify(() => SnmpModel.portVlans.length === 10, 15000)
    }

    function cleanup() {
        Navigation.closeAll()
        tryVerify(() => Navigation.openPopups.length === 0)
    }

    function pollOnce() {
        tryVerify(() => !TestProfile.polling(), 15000)
        TestProfile.poll()
        tryVerify(() => !TestProfile.polling(), 15000)
    }

    // Polls, one after another, until the condition holds: a route's misses
    // count from the end of its session, which the test does not see.
    function pollUntil(condition, what) {
        tryVerify(() => {
            if (condition())
                return true
            if (!TestProfile.polling())
                TestProfile.poll()
            return false
        }, 20000, what)
    }

    function page(zoneID) {
        UserInterfaceModel.setZoneToShow(zoneID)
        const shown = createTemporaryObject(pageComponent, testCase)
        verify(waitForRendering(shown))
        return shown
    }

    // The banner and messages of the view shown now.
    function banner(root) { return Find.all(root, i => i.objectName === "switchBanner", false)[0] }
    function messages(root) { return Find.all(root, i => i.objectName === "failureMessage", true) }
    // Each check on the zone view and then on the overview, back on the zone view after.
    function onBothViews(root, check) {
        check("zone view")
        UserInterfaceModel.showHomeScreen()
        tryVerify(() => Find.first(root, i => i.objectName === "sceneRow") !== null)
        check("overview")
        UserInterfaceModel.setZoneToShow(1)
        tryVerify(() => displayNamed(root, "Patio 1") !== null)
    }
    function displayNamed(root, name) { return Find.first(root, i => i.rxID !== undefined && i.displayName === name) }
    function failureLine(display) { return Find.first(display, i => i.objectName === "routeFailure") }

    // The bartender's afternoon: the switch stops answering, a zone route
    // fails and says why, the switch comes back.
    function test_switchStoppedThenBack() {
        const zone = page(1)
        verify(!banner(zone).visible)
        compare(displayNamed(zone, "Patio 1").sourceName, "Media")

        TestProfile.stopSnmpAgent()
        pollOnce()
        onBothViews(zone, view => {
            tryVerify(() => banner(zone).visible, 5000, view)
            verify(banner(zone).height >= Theme.minimumControl, view)
            verify(new RegExp(bannerPattern).test(PanelNotices.switchBanner), PanelNotices.switchBanner)
            verify(Find.label(banner(zone), PanelNotices.switchBanner), view)
        })
        // The last known source stays on the button.
        compare(displayNamed(zone, "Patio 1").sourceName, "Media")

        SwitchingModel.selectZone(1)
        compare(RouteRequests.routeSource(3), "")
        tryVerify(() => TestProfile.telnetReceived().length === 1
                        && TestProfile.telnetReceived()[0].endsWith("switchport access vlan 4\r"), 15000)
        const reason = "Route failed: the switch did not answer the polls after the route"
        pollUntil(() => displayNamed(zone, "Patio 1").failure !== "", "the route failed")
        for (const name of ["Patio 1", "Patio 2"]) {
            const display = displayNamed(zone, name)
            compare(display.failure, reason)
            verify(failureLine(display).visible)
            compare(failureLine(display).text, reason)
        }
        onBothViews(zone, view => {
            compare(messages(zone).length, 1, view)
            compare(messages(zone)[0].Accessible.name, "Patio 1 and Patio 2: " + reason, view)
        })

        // Back: the banner goes at once, the displays show their true source.
        verify(TestProfile.startSnmpAgent(vlans) === "")
        pollOnce()
        onBothViews(zone, view => tryVerify(() => !banner(zone).visible, 5000, view))
        compare(PanelNotices.switchBanner, "")
        compare(displayNamed(zone, "Patio 1").sourceName, "Media")
        compare(displayNamed(zone, "Patio 2").sourceName, "Cable")

        // Patio 1 routed again: its reason goes; the message stays for Patio 2.
        SwitchingModel.selectDisplay(1)
        compare(RouteRequests.routeSource(2), "")
        tryCompare(displayNamed(zone, "Patio 1"), "failure", "", 15000)
        verify(!failureLine(displayNamed(zone, "Patio 1")).visible)
        compare(displayNamed(zone, "Patio 2").failure, reason)
        compare(messages(zone).length, 1)

        // Dismissed: the message goes, the display still says why.
        const dismiss = Find.first(messages(zone)[0], i => i.objectName === "dismissFailure")
        verify(dismiss.width >= Theme.minimumControl && dismiss.height >= Theme.minimumControl)
        mouseClick(dismiss)
        onBothViews(zone, view => tryVerify(() => messages(zone).length === 0, 5000, view))
        compare(displayNamed(zone, "Patio 2").failure, reason)

        // A display routed again takes its message with it.
        SwitchingModel.selectDisplay(2)
        compare(RouteRequests.routeSource(3), "")
        pollUntil(() => displayNamed(zone, "Patio 2").routeMark === RouteRequests.Failed
                        && PanelNotices.failures.length === 1, "the route failed again")
        verify(PanelNotices.failures[0].text.startsWith("Patio 2: Route failed: 3 polls after the route"),
               PanelNotices.failures[0].text)
        SwitchingModel.selectDisplay(2)
        compare(RouteRequests.routeSource(1), "")
        tryVerify(() => messages(zone).length === 0, 15000)
    }

    function sceneButton(root, name) { return Find.button(root, name) }
    function recallLine(button) { return Find.first(button, i => i.objectName === "recallState") }

    function test_sceneButtonShowsItsLatestRecall() {
        const overview = page(0)
        UserInterfaceModel.showHomeScreen()
        tryCompare(StoredScenesModel, "count", 2)
        const match = sceneButton(overview, "Match")
        const late = sceneButton(overview, "Late")
        verify(!recallLine(match).visible, "nothing before the first recall")

        // The switch shows the scene at once: Confirmed after the read-back.
        const seen = []
        const record = () => { if (seen[seen.length - 1] !== match.recallText) seen.push(match.recallText) }
        match.recallTextChanged.connect(record)
        mouseClick(match)
        tryCompare(match, "recallText", "Confirmed", 15000)
        match.recallTextChanged.disconnect(record)
        verify(seen.indexOf("Routing") >= 0 || seen.indexOf("Queued") >= 0, JSON.stringify(seen))
        verify(recallLine(match).visible)
        compare(recallLine(match).text, "Confirmed")
        compare(match.Accessible.description, "Confirmed")

        // Port 2 stays in its VLAN: three polls later the recall failed, and says why.
        mouseClick(late)
        tryVerify(() => TestProfile.telnetReceived().length === 2, 15000)
        pollUntil(() => late.failed, "the scene failed")
        verify(late.recallText.startsWith("Route failed: 3 polls after the route"), late.recallText)
        compare(recallLine(late).text, late.recallText)
        compare(match.recallText, "Confirmed", "each scene has its own state")
        verify(late.height >= Theme.minimumControl)
    }
}
