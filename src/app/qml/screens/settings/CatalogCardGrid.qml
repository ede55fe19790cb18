pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Window

// The card grid of a catalog editor: five square cells per row in an area
// half the window wide and half the window high, scrolling when full.
GridView {
    id: grid

    width: Window.width / 2
    height: Window.height / 2
    cellWidth: Math.floor(width / 5)
    cellHeight: cellWidth
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    interactive: contentHeight > height
    ScrollBar.vertical: ScrollBar { policy: grid.contentHeight > grid.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }
}
