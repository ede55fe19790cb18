// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Small helpers that build the page's parts.

const screens = ["pin", "home", "zone", "picker"];

// Shows one screen and hides the others.
export function show(id) {
  for (const screen of screens) document.getElementById(screen).hidden = screen !== id;
}

// Writes text only when it differs: an unchanged line keeps its text node,
// so a screen reader has nothing new to announce.
function setText(element, text) {
  if (element.textContent !== text) element.textContent = text;
}

function setAttribute(element, name, value) {
  if (element.getAttribute(name) !== value) element.setAttribute(name, value);
}

// Makes a button show one item: a name line, an optional detail line and an
// optional note line (what went wrong). Its accessible name starts with the
// name (label overrides it, and must too).
function fill(element, { key, name, detail, detailClass, note, label, id, primary, onClick }) {
  setAttribute(element, "data-key", key);
  if (id) element.id = id;
  else element.removeAttribute("id");
  element.classList.toggle("primary", !!primary);
  let nameLine = element.querySelector(".name");
  if (!nameLine) {
    nameLine = document.createElement("span");
    nameLine.className = "name";
    element.prepend(nameLine);
  }
  setText(nameLine, name);
  let detailLine = element.querySelector(".state");
  if (detail === undefined) {
    detailLine?.remove();
  } else {
    if (!detailLine) {
      detailLine = document.createElement("span");
      element.append(detailLine);
    }
    setAttribute(detailLine, "class", `state ${detailClass ?? ""}`);
    setText(detailLine, detail);
  }
  let noteLine = element.querySelector(".note");
  if (!note) {
    noteLine?.remove();
  } else {
    if (!noteLine) {
      noteLine = document.createElement("span");
      noteLine.className = "note";
      element.append(noteLine);
    }
    setText(noteLine, note);
  }
  const said = [detail, note].filter(Boolean).join(". ");
  setAttribute(element, "aria-label", label ?? (said ? `${name}: ${said}` : name));
  // The handler is replaced with the item, so it always acts on what the button shows now.
  element.onclick = onClick;
}

// Makes `list` hold one button per item, in order. Items are matched to the
// buttons already there by their key (unique in the list), and those buttons
// are updated in place: the one with the focus stays the same node. Buttons
// are only created or removed for items that come or go.
export function syncButtons(list, items) {
  const old = new Map();
  for (const element of list.children) old.set(element.dataset.key, element);
  items.forEach((item, index) => {
    let element = old.get(item.key);
    if (element) {
      old.delete(item.key);
    } else {
      element = document.createElement("button");
      element.type = "button";
    }
    fill(element, item);
    const here = list.children[index];
    if (here !== element) list.insertBefore(element, here ?? null);
  });
  for (const element of old.values()) element.remove();
}

// Runs `update` and puts the focus back where it was if the update took it
// away: on the same node when it is still shown (moving a node in the list
// drops its focus), else on the node that now has the same key.
export function keepingFocus(update) {
  const before = document.activeElement;
  const key = before?.dataset?.key;
  update();
  if (!before || before === document.body || document.activeElement === before) return;
  const target = before.isConnected
    ? before
    : key && document.querySelector(`[data-key="${CSS.escape(key)}"]`);
  if (target && target.offsetParent !== null) target.focus({ preventScroll: true });
}
