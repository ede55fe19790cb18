// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Window
import LumenoAvmesh

// The card grid of a catalog editor: five square cells per row in an area
// half the window wide and half the window high, scrolling when full. On a
// small screen (1024×600) the area widens so that a card keeps room for its
// touch-sized delete button and name field.
GridView {
    id: grid

    width: Math.min(Window.width - 2 * Theme.sheetSideMargin, Math.max(Window.width / 2, 5 * Theme.minimumCardSize))
    height: Window.height / 2
    cellWidth: Math.floor(width / 5)
    cellHeight: cellWidth
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    interactive: contentHeight > height
    ScrollBar.vertical: ScrollBar { policy: grid.contentHeight > grid.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }
}
