// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import LumenoAvmesh

// A modal sheet rising from the bottom edge. It closes on a tap outside, a
// drag down or Escape, and destroys itself once closed.
Drawer {
    id: sheet

    // What the sheet shows; created when the sheet is made.
    property Component sheetContent
    property real maxHeightFraction: 1.0
    property real horizontalMargin: Theme.sheetSideMargin
    property real verticalMargin: Theme.sheetMargin
    readonly property Item contentItemLoaded: loader.item as Item

    edge: Qt.BottomEdge
    modal: true
    // Takes the keyboard when it opens: Tab moves within it, Escape closes it.
    focus: true
    interactive: true
    width: parent ? parent.width : 0
    height: Math.min(loader.implicitHeight + 2 * verticalMargin,
                     (parent ? parent.height : 0) * maxHeightFraction)
    leftPadding: horizontalMargin
    rightPadding: horizontalMargin
    topPadding: verticalMargin
    bottomPadding: verticalMargin
    background: Rectangle { color: Theme.surface; radius: Theme.sheetRadius }

    // In the sheet's own content item, so that the sheet can size itself
    // from what it shows.
    Flickable {
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: loader.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        Loader {
            id: loader
            width: parent.width
            sourceComponent: sheet.sheetContent
        }
    }

    onClosed: destroy()
}
