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
    // The keyboard on the screen, while it shows, covers the sheet's bottom
    // padding: the sheet grows by its height, and what it shows scrolls so
    // that the field being typed into stays above it.
    readonly property real keyboardHeight: Navigation.keyboardHeight
    height: Math.min(loader.implicitHeight + 2 * verticalMargin + keyboardHeight,
                     (parent ? parent.height : 0) * Math.max(maxHeightFraction, keyboardHeight > 0 ? 1.0 : 0))
    leftPadding: horizontalMargin
    rightPadding: horizontalMargin
    topPadding: verticalMargin
    bottomPadding: verticalMargin + keyboardHeight
    background: Rectangle { color: Theme.surface; radius: Theme.sheetRadius }

    // In the sheet's own content item, so that the sheet can size itself
    // from what it shows.
    Flickable {
        id: flickable
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: loader.implicitHeight
        boundsBehavior: Flickable.StopAtBounds

        // Scrolls the focused field of this sheet into sight.
        function reveal() {
            const item = sheet.Window.activeFocusItem
            let inside = false
            for (let up = item; up && !inside; up = up.parent)
                inside = up === loader
            if (!inside)
                return
            const top = item.mapToItem(flickable.contentItem, 0, 0).y
            const bottom = top + item.height
            if (bottom > contentY + height)
                contentY = Math.min(bottom - height, Math.max(0, contentHeight - height))
            else if (top < contentY)
                contentY = Math.max(0, top)
        }
        onHeightChanged: reveal()
        Connections {
            target: sheet.Window.window
            function onActiveFocusItemChanged() { flickable.reveal() }
        }
        Loader {
            id: loader
            width: parent.width
            sourceComponent: sheet.sheetContent
        }
    }

    onClosed: destroy()
}
