// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

.pragma library

// Lookups over the window's items for the Qt Quick tests. Sheets and alerts
// are popups whose content lives in the window's overlay, so pass a
// sheet's contentItem to search inside it.

// Every item under root (root included) that satisfies test, in tree order.
// With `visibleOnly`, an invisible item and everything under it are passed over.
function all(root, test, visibleOnly) {
    const found = []
    const walk = item => {
        if (!item || (visibleOnly && !item.visible))
            return
        if (test(item))
            found.push(item)
        const children = item.children || []
        for (let i = 0; i < children.length; ++i)
            walk(children[i])
        // A Loader's item is among its children; a Flickable's content sits
        // under contentItem, which is among its children as well.
    }
    walk(root)
    return found
}

function first(root, test) {
    const found = all(root, test)
    return found.length > 0 ? found[0] : null
}

function isButton(item) {
    return typeof item.clicked === "function" && item.text !== undefined
}

// The visible button with this text.
function button(root, text) {
    return first(root, i => isButton(i) && i.text === text && i.visible)
}

// The text item (not a button) showing exactly this text.
function label(root, text) {
    return first(root, i => !isButton(i) && i.text === text)
}

function zoneButtons(root) { return all(root, i => i.zoneID !== undefined && isButton(i)) }
function displayButtons(root) { return all(root, i => i.rxID !== undefined && i.displayName !== undefined) }
function inputButtons(root) { return all(root, i => i.vlan !== undefined && isButton(i)) }
