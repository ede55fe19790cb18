// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The web remote's page: PIN, scenes and zones, a zone's displays, then the sources.
// Everything shown comes from the controller's messages; what a display
// shows ("Routing", "Route failed", its source) is the controller's text.

import * as api from "./api.js";
import { keepingFocus, show, syncButtons } from "./view.js";

const state = {
  site: { zones: [], displays: [], sources: [], scenes: [], unreadable: "" },
  displays: new Map(), // id -> state
  sceneRoutes: new Map(), // scene id -> {route, state} of its latest recall seen
  switch: "unknown",
  online: null, // null until the first try: no "Offline" flash while the page starts
  loaded: false, // the first hello has come: a zone or display of the address can be looked up
  confirming: null, // the source the all-displays picker asks about once more
};
let link = null;

const $ = (id) => document.getElementById(id);

// Where the page is: "#/", "#/zone/2", "#/pick/display/3", "#/pick/zone/2", "#/pick/all".
function place() {
  const parts = location.hash.replace(/^#\/?/, "").split("/").filter(Boolean);
  return { view: parts[0] || "home", kind: parts[1], id: Number(parts[2] ?? parts[1]) };
}

function go(hash) {
  if (location.hash === hash) render();
  else location.hash = hash;
}

function notice(text) {
  $("notice").textContent = text;
  $("notice").hidden = !text;
}

// Says why a request got no result: the PIN form, or the notice.
function problem(error) {
  if (error instanceof api.NeedPin) return askPin();
  notice(error.message);
}

function zoneName(id) {
  return state.site.zones.find((z) => z.id === id)?.name ?? "";
}

// What a scene's button says under its name: its latest recall's state.
const recallTexts = {
  queued: "Queued",
  sent: "Routing",
  confirmed: "Confirmed",
  failed: "Route failed",
  superseded: "Replaced by a later route",
};

function recallText(last) {
  if (last.state === "failed" && last.reason) return `Route failed: ${last.reason}`;
  return recallTexts[last.state] ?? last.state;
}

function noteSceneRoute(id, route, routeState, reason = "") {
  const last = state.sceneRoutes.get(id);
  if (!last || route > last.route) state.sceneRoutes.set(id, { route, state: routeState, reason });
  else if (route === last.route && routeState !== "queued") Object.assign(last, { state: routeState, reason });
}

// "skipped Patio (display 8 is beyond the 6 receivers stored: …)", or "".
function skippedText(reply) {
  const items = (reply.skipped ?? []).map((id, i) => {
    const name = state.site.displays.find((d) => d.id === id)?.name ?? `display ${id}`;
    const why = reply.skippedWhy?.[i];
    return why ? `${name} (${why})` : name;
  });
  return items.length ? `skipped ${items.join(", ")}.` : "";
}

async function recall(scene) {
  notice("");
  try {
    const reply = await api.scene(scene.id);
    noteSceneRoute(scene.id, reply.route, "queued");
    const skipped = skippedText(reply);
    if (skipped) notice(`${scene.name}: ${skipped}`);
    render();
  } catch (error) {
    problem(error);
  }
}

function renderScenes() {
  const scenes = state.site.scenes ?? [];
  $("scenes-section").hidden = scenes.length === 0;
  syncButtons(
    $("scenes"),
    scenes.map((scene) => {
      const last = state.sceneRoutes.get(scene.id);
      const detail = last
        ? recallText(last)
        : scene.displays === 1 ? "1 display" : `${scene.displays} displays`;
      return {
        key: `scene-${scene.id}`,
        name: scene.name,
        detail,
        detailClass: last?.state === "failed" ? "failed" : last && last.state !== "confirmed" ? "routing" : "none",
        id: `scene-${scene.id}`,
        onClick: () => recall(scene),
      };
    }),
  );
}

function renderHome() {
  $("title").textContent = "Lumeno AVMESH";
  renderScenes();
  const zones = state.site.zones.map((zone) => {
    const count = state.site.displays.filter((d) => d.zone === zone.id).length;
    return {
      key: `zone-${zone.id}`,
      name: zone.name,
      detail: count === 1 ? "1 display" : `${count} displays`,
      onClick: () => go(`#/zone/${zone.id}`),
    };
  });
  zones.push({
    key: "all",
    name: "All displays",
    detail: "Every display of the site",
    label: "All displays, every zone",
    onClick: () => go("#/pick/all"),
  });
  syncButtons($("zones"), zones);
  show("home");
}

function renderZone(id) {
  const name = zoneName(id);
  if (!name) return go("#/");
  $("title").textContent = name;
  syncButtons($("zone-all"), [
    { key: `zone-all-${id}`, name: `${name}: all displays`, onClick: () => go(`#/pick/zone/${id}`) },
  ]);
  syncButtons(
    $("displays"),
    state.site.displays
      .filter((d) => d.zone === id)
      .map((display) => {
        const now = state.displays.get(display.id);
        return {
          key: `display-${display.id}`,
          name: display.name,
          detail: now?.shows ?? "Unknown",
          detailClass: now?.mark === "routing" ? "routing" : "none",
          note: now?.failure ?? "",
          id: `display-${display.id}`,
          onClick: () => go(`#/pick/display/${display.id}`),
        };
      }),
  );
  show("zone");
}

function countText(n) {
  return n === 1 ? "1 display" : `${n} displays`;
}

// What a display shows now, in a sentence: its source, or why none is named.
function nowOf(id) {
  const now = state.displays.get(id);
  if (now?.sourceName) return now.sourceName;
  return now?.shows === "Routing" ? "routing" : "no known source";
}

// "Cable TV on 3, Camera on 1" for a group of displays; one source alone for all.
function nowOfAll(ids) {
  const counts = new Map();
  for (const id of ids) counts.set(nowOf(id), (counts.get(nowOf(id)) ?? 0) + 1);
  if (counts.size === 1) return ids.length === 1 ? nowOf(ids[0]) : `${[...counts.keys()][0]} on all`;
  return [...counts].map(([source, n]) => `${source} on ${n}`).join(", ");
}

// Routes, then back to where the picker was opened from.
async function routeTo(target, source, back) {
  notice("");
  try {
    const reply = await api.route(target, source.id);
    go(back);
    const skipped = skippedText(reply ?? {});
    if (skipped) notice(`${source.name}: ${skipped}`);
  } catch (error) {
    problem(error);
  }
}

// Every display at once is asked about once more, in the page.
function renderConfirm(count, target, back) {
  const source = state.site.sources.find((s) => s.id === state.confirming);
  $("confirm").hidden = !source;
  if (!source) return;
  $("confirm-question").textContent = `Show ${source.name} on all ${count} displays?`;
  $("confirm-yes").textContent = `Yes, all ${count} displays`;
  $("confirm-yes").onclick = () => {
    state.confirming = null;
    routeTo(target, source, back);
  };
  $("confirm-no").onclick = () => {
    state.confirming = null;
    render();
  };
}

function renderPicker(kind, id) {
  let target;
  let forText; // the target in the sources' names: "Lounge", "Lobby: 3 displays", "All 16 displays"
  let back;
  let ids;
  if (kind === "display") {
    const display = state.site.displays.find((d) => d.id === id);
    if (!display) return go("#/");
    target = { display: id };
    forText = display.name;
    back = `#/zone/${display.zone}`;
    ids = [id];
  } else if (kind === "zone") {
    if (!zoneName(id)) return go("#/");
    target = { zone: id };
    ids = state.site.displays.filter((d) => d.zone === id).map((d) => d.id);
    forText = `${zoneName(id)}: ${countText(ids.length)}`;
    back = `#/zone/${id}`;
  } else {
    target = { all: true };
    ids = state.site.displays.map((d) => d.id);
    forText = `All ${countText(ids.length)}`;
    back = "#/";
  }
  const all = kind !== "display" && kind !== "zone";
  $("title").textContent = forText;
  $("picker-for").textContent = kind === "display" ? `${forText} — now ${nowOf(id)}` : forText;
  $("picker-now").textContent = kind === "display" ? "Choose a source" : `Now: ${nowOfAll(ids)}. Choose a source`;
  if (!all) state.confirming = null;
  renderConfirm(ids.length, target, back);
  syncButtons(
    $("sources"),
    state.site.sources.map((source) => ({
      key: `source-${source.id}`,
      name: source.name,
      label: `${source.name}: show on ${forText}`,
      primary: true,
      onClick: () => {
        if (!all) return routeTo(target, source, back);
        state.confirming = source.id;
        render();
        $("confirm-yes").focus();
      },
    })),
  );
  show("picker");
}

// Every message renders the screen again, in place: the focus stays on its
// button while the displays around it change.
function render() {
  if (!$("pin").hidden || !state.loaded) return;
  const where = place();
  $("back").hidden = where.view === "home";
  if (state.site.unreadable) notice(`The controller cannot read ${state.site.unreadable}.`);
  keepingFocus(() => {
    if (where.view === "zone") renderZone(where.id);
    else if (where.view === "pick") renderPicker(where.kind, where.id);
    else renderHome();
  });
}

function renderLink() {
  $("offline").hidden = state.online !== false;
  // In the page's own size, at the top: the same moment the panel says it.
  $("switch-down").hidden = state.online === false || state.switch !== "not answering";
  const text = state.online === false ? "Offline" : "";
  $("link").textContent = text;
  $("link").classList.toggle("down", text !== "");
}

function onMessage(message) {
  switch (message.type) {
    case "hello":
      state.loaded = true;
      state.site = message.site;
      state.switch = message.switch;
      state.displays = new Map(message.displays.map((d) => [d.id, d]));
      break;
    case "site":
      state.site = message.site;
      break;
    case "display":
      state.displays.set(message.display.id, message.display);
      break;
    case "switch":
      state.switch = message.switch;
      break;
    case "route":
      if (!message.scene) return;
      noteSceneRoute(message.scene, message.route, message.state, message.reason ?? "");
      break;
    default:
      return;
  }
  renderLink();
  render();
  // The first screen is usable from here on (the page-load bench reads it).
  if (message.type === "hello" && performance.getEntriesByName("usable").length === 0) performance.mark("usable");
}

function start() {
  link?.stop();
  link = api.connect({
    onMessage,
    onOnline: (online) => {
      state.online = online;
      // Reached again: what said it could not be is no longer true.
      if (online && $("notice").textContent === api.unreachableText) notice("");
      renderLink();
    },
    onNeedPin: askPin,
  });
}

function askPin() {
  link?.stop();
  link = null;
  $("back").hidden = true;
  $("title").textContent = "Lumeno AVMESH";
  show("pin");
  $("pin-input").value = "";
  $("pin-input").focus();
}

$("pin").addEventListener("submit", async (event) => {
  event.preventDefault();
  $("pin-open").disabled = true;
  try {
    const error = await api.login($("pin-input").value);
    $("pin-error").textContent = error;
    if (!error) {
      $("pin").hidden = true;
      start();
      render();
    }
  } catch {
    $("pin-error").textContent = api.unreachableText;
  } finally {
    $("pin-open").disabled = false;
  }
});
$("back").addEventListener("click", () => {
  const where = place();
  if (where.view === "pick" && where.kind === "display") {
    const display = state.site.displays.find((d) => d.id === where.id);
    go(display ? `#/zone/${display.zone}` : "#/");
  } else if (where.view === "pick" && where.kind === "zone") {
    go(`#/zone/${where.id}`);
  } else {
    go("#/");
  }
});
addEventListener("hashchange", () => {
  notice("");
  state.confirming = null;
  render();
});

start();
show("home");
renderLink();
