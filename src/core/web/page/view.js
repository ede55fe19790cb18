// Small helpers that build the page's parts.

const screens = ["pin", "home", "zone", "picker"];

// Shows one screen and hides the others.
export function show(id) {
  for (const screen of screens) document.getElementById(screen).hidden = screen !== id;
}

// A button with a name line and an optional detail line. Its accessible name
// starts with the name (label overrides it, and must too).
export function button({ name, detail, detailClass, label, id, primary, onClick }) {
  const element = document.createElement("button");
  element.type = "button";
  if (id) element.id = id;
  if (primary) element.classList.add("primary");
  const nameLine = document.createElement("span");
  nameLine.className = "name";
  nameLine.textContent = name;
  element.append(nameLine);
  if (detail !== undefined) {
    const detailLine = document.createElement("span");
    detailLine.className = `state ${detailClass ?? ""}`;
    detailLine.textContent = detail;
    element.append(detailLine);
  }
  element.setAttribute("aria-label", label ?? (detail ? `${name}: ${detail}` : name));
  element.addEventListener("click", onClick);
  return element;
}
