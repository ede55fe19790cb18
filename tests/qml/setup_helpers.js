.pragma library

// Shared by the setup screens' tests.

// The first item under root (root included) with this objectName, visible
// or not. Sheets keep their content in the window's overlay: pass the
// sheet's contentItemLoaded.
function byName(root, name) {
    if (!root)
        return null
    if (root.objectName === name)
        return root
    const children = root.children || []
    for (let i = 0; i < children.length; ++i) {
        const found = byName(children[i], name)
        if (found)
            return found
    }
    return null
}

// Every item under root with this objectName, in tree order.
function allByName(root, name) {
    const found = []
    const walk = item => {
        if (!item)
            return
        if (item.objectName === name)
            found.push(item)
        const children = item.children || []
        for (let i = 0; i < children.length; ++i)
            walk(children[i])
    }
    walk(root)
    return found
}

// The texts of the visible buttons that have one, in tree order.
function visibleButtonNames(root) {
    const names = []
    const walk = item => {
        if (!item || !item.visible)
            return
        if (typeof item.clicked === "function" && typeof item.text === "string" && item.text !== "")
            names.push(item.text)
        const children = item.children || []
        for (let i = 0; i < children.length; ++i)
            walk(children[i])
    }
    walk(root)
    return names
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
