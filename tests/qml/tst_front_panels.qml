// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtTest
import LumenoAvmesh
import "setup_helpers.js" as Find

// The four front-panel views and the counts strip, drawn from a port list
// filled with lists the way SnmpModel's last poll gives them.
TestCase {
    id: testCase
    name: "FrontPanels"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    Component { id: view8; CBS_250_350_8port {} }
    Component { id: view16; CBS_250_350_16port {} }
    Component { id: view24; CBS_250_350_24port {} }
    Component { id: view48; CBS_250_350_48port {} }
    Component { id: portList; PortListModel {} }

    function init() {
        failOnWarning(/./)
    }

    readonly property var views: ({ 8: view8, 16: view16, 24: view24, 48: view48 })

    // The lists after a complete poll of `ports` ports: port 1
    // transmitter, then receivers, the last quarter network; every link up
    // unless listed in `down`.
    function polled(ports, down) {
        const vlans = [], links = []
        for (let p = 1; p <= ports; ++p) {
            vlans.push(p === 1 ? "2" : p > ports * 3 / 4 ? "1" : "2")
            links.push((down || []).includes(p) ? 2 : 1)
        }
        return { vlans: vlans, linkStates: links, present: [] }
    }

    // A view drawn from `lists` (and the counts they hold). Set after
    // creation: Qt 6.4 drops value lists handed to createObject.
    function viewOf(component, lists) {
        const ports = createTemporaryObject(portList, testCase)
        ports.setPorts(lists.vlans, lists.linkStates, lists.present)
        const view = createTemporaryObject(component, testCase)
        view.ports = ports
        for (const key of ["txCount", "rxCount", "networkCount"]) {
            if (lists[key] !== undefined)
                view[key] = lists[key]
        }
        return view
    }

    function rowLabels(view, rowName) {
        const row = Find.byName(view, rowName)
        if (!row || !row.visible)
            return null
        const labels = []
        for (let i = 0; i < row.children.length; ++i) {
            const cell = row.children[i]
            if (cell.port !== undefined)
                labels.push(cell.port > 0 ? cell.label : "")
        }
        return labels
    }

    function range(first, last, step) {
        const out = []
        for (let p = first; p <= last; p += step)
            out.push(String(p))
        return out
    }

    function test_cellLayout_data() {
        return [
            { tag: "8 ports", size: 8, ports: 10,
              top: range(1, 10, 1), bottom: null },
            { tag: "16 ports", size: 16, ports: 18,
              top: range(1, 15, 2).concat(["", ""]),
              bottom: range(2, 16, 2).concat(["17SFP", "18SFP"]) },
            { tag: "24 ports", size: 24, ports: 28,
              top: range(1, 23, 2).concat(["", "", "", ""]),
              bottom: range(2, 24, 2).concat(["25SFP", "26SFP", "27SFP", "28SFP"]) },
            { tag: "48 ports", size: 48, ports: 52,
              top: range(1, 47, 2).concat(["49SFP", "51SFP"]),
              bottom: range(2, 48, 2).concat(["50SFP", "52SFP"]) },
        ]
    }

    function test_cellLayout(data) {
        const view = viewOf(views[data.size], polled(data.ports))
        verify(!view.detecting)
        compare(view.highestPort, data.ports)
        compare(rowLabels(view, "topRow"), data.top)
        compare(rowLabels(view, "bottomRow"), data.bottom)
        // SFP cells carry the other glyph; numbered cells, 9 and 10 of the
        // 8-port view included, the copper one.
        for (const cell of Find.allByName(view, "glyph"))
            compare(cell.sfp, cell.parent.parent.label.endsWith("SFP"))
    }

    function test_detectingSwitch_data() {
        return [
            { tag: "before the first poll", vlans: 0, links: 0 },
            { tag: "poll filling the lists", vlans: 20, links: 0 },
            { tag: "link states behind", vlans: 28, links: 27 },
            { tag: "larger switch detected", vlans: 18, links: 18 },
        ]
    }

    function test_detectingSwitch(data) {
        const lists = polled(28)
        lists.vlans = lists.vlans.slice(0, data.vlans)
        lists.linkStates = lists.linkStates.slice(0, data.links)
        const view = viewOf(view24, lists)
        verify(view.detecting)
        verify(Find.byName(view, "detectingLabel").visible)
        compare(Find.byName(view, "detectingLabel").text, "Detecting Switch")
        verify(!Find.byName(view, "panelContent").visible, "no grid, no counts strip")

        // The next complete poll draws the panel in place.
        const full = polled(28)
        view.ports.setPorts(full.vlans, full.linkStates, full.present)
        verify(!view.detecting)
        verify(Find.byName(view, "panelContent").visible)
        verify(!Find.byName(view, "detectingLabel").visible)
    }

    function cellOf(view, label) {
        for (const cell of Find.allByName(view, "glyph")) {
            if (cell.parent.parent.label === label)
                return cell.parent.parent
        }
        return null
    }

    function test_colourAndLink() {
        const lists = polled(10, [3])
        lists.vlans[4] = "6" // port 5 in a VLAN of its own: a transmitter
        lists.linkStates[6] = 7 // any state but 1 is not up
        const view = viewOf(view8, lists)
        const expected = [
            { label: "1", color: "orange", opacity: 1 },
            { label: "2", color: "blue", opacity: 1 },
            { label: "3", color: "blue", opacity: 0.5 },
            { label: "5", color: "orange", opacity: 1 },
            { label: "7", color: "blue", opacity: 0.5 },
            { label: "9", color: "black", opacity: 1 },
        ]
        for (const e of expected) {
            const cell = cellOf(view, e.label)
            verify(cell, e.label)
            const glyph = Find.byName(cell, "glyph")
            verify(Qt.colorEqual(glyph.color, e.color), e.label + " " + glyph.color)
            compare(glyph.opacity, e.opacity, e.label)
        }
    }

    // Ports 9 and 10 of a C1200-8T-D do not exist: their cells keep their
    // number, dimmed, with no glyph, and say so to assistive technology.
    function test_absentPorts() {
        const lists = polled(10)
        lists.linkStates[8] = 6
        lists.linkStates[9] = 6
        lists.present = [true, true, true, true, true, true, true, true, false, false]
        const view = viewOf(view8, lists)
        verify(!view.detecting)
        for (const label of ["9", "10"]) {
            const cell = cellOf(view, label)
            verify(cell, label)
            compare(cell.present, false)
            compare(Find.byName(cell, "glyph").opacity, 0)
            compare(Find.byName(cell, "portLabel").text, label)
            compare(cell.Accessible.name, "Port " + label + ", absent")
            verify(!Qt.colorEqual(cell.color, "white"))
        }
        const present = cellOf(view, "8")
        compare(present.present, true)
        compare(present.Accessible.name, "Port 8")
        compare(Find.byName(present, "glyph").opacity, 1)
    }

    function test_dashboard() {
        const lists = polled(28)
        lists.txCount = 4
        lists.rxCount = -1
        lists.networkCount = 23
        const view = viewOf(view24, lists)
        const dashboard = Find.byName(view, "dashboard")
        compare(Find.byName(dashboard, "transmitters").text, "Transmitters = 4")
        compare(Find.byName(dashboard, "receivers").text, "Receivers = -1")
        compare(Find.byName(dashboard, "network").text, "Network = 23")
        // Live counts: the next poll's numbers show at once.
        view.rxCount = 16
        compare(Find.byName(dashboard, "receivers").text, "Receivers = 16")
    }
}
