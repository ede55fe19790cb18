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

function noteSceneRoute(id, route, routeState) {
  const last = state.sceneRoutes.get(id);
  if (!last || route > last.route) state.sceneRoutes.set(id, { route, state: routeState });
  else if (route === last.route && routeState !== "queued") last.state = routeState;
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
    if (error instanceof api.NeedPin) return askPin();
    notice(error.message);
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
        ? recallTexts[last.state] ?? last.state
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
          detailClass: now?.mark ?? "none",
          id: `display-${display.id}`,
          onClick: () => go(`#/pick/display/${display.id}`),
        };
      }),
  );
  show("zone");
}

function renderPicker(kind, id) {
  let target;
  let forText;
  let back;
  if (kind === "display") {
    const display = state.site.displays.find((d) => d.id === id);
    if (!display) return go("#/");
    target = { display: id };
    forText = display.name;
    back = `#/zone/${display.zone}`;
  } else if (kind === "zone") {
    if (!zoneName(id)) return go("#/");
    target = { zone: id };
    forText = `${zoneName(id)}: all displays`;
    back = `#/zone/${id}`;
  } else {
    target = { all: true };
    forText = "All displays";
    back = "#/";
  }
  $("title").textContent = forText;
  $("picker-for").textContent = "Choose a source";
  syncButtons(
    $("sources"),
    state.site.sources.map((source) => ({
      key: `source-${source.id}`,
      name: source.name,
      label: `${source.name}: show on ${forText}`,
      primary: true,
      onClick: async () => {
        notice("");
        try {
          const reply = await api.route(target, source.id);
          go(back);
          const skipped = skippedText(reply ?? {});
          if (skipped) notice(`${source.name}: ${skipped}`);
        } catch (error) {
          if (error instanceof api.NeedPin) return askPin();
          notice(error.message);
        }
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
  const text =
    state.online === false ? "Offline" : state.switch === "not answering" ? "Switch not answering" : "";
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
      noteSceneRoute(message.scene, message.route, message.state);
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
    $("pin-error").textContent = "The controller cannot be reached";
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
  render();
});

start();
show("home");
renderLink();
