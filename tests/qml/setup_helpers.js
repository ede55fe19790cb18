// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

.pragma library
.import "finders.js" as Finders

// Shared by the setup screens' tests.

// The first item under root (root included) with this objectName, visible
// or not. Sheets keep their content in the window's overlay: pass the
// sheet's contentItemLoaded.
function byName(root, name) {
    return Finders.first(root, i => i.objectName === name)
}

// Every item under root with this objectName, in tree order.
function allByName(root, name) {
    return Finders.all(root, i => i.objectName === name)
}

// Whether the object has been destroyed: its properties read as undefined.
function gone(object) {
    return object.objectName === undefined
}

// The texts of the visible buttons that have one, in tree order.
function visibleButtonNames(root) {
    return Finders.all(root, i => typeof i.clicked === "function" && typeof i.text === "string" && i.text !== "",
                       true).map(i => i.text)
}

// The card shown in cell `index` of an editor's card grid.
function card(editor, index) {
    const grid = byName(editor, "cardGrid")
    const cell = grid.itemAtIndex(index)
    return cell ? cell.children[0] : null
}

// The titles of all cards of an editor's grid, in grid order.
function cardTitles(editor) {
    const grid = byName(editor, "cardGrid")
    const titles = []
    for (let i = 0; i < grid.count; ++i)
        titles.push(byName(card(editor, i), "cardTitle").text)
    return titles
}

function cardNames(editor) {
    const grid = byName(editor, "cardGrid")
    const names = []
    for (let i = 0; i < grid.count; ++i)
        names.push(byName(card(editor, i), "nameField").text)
    return names
}
