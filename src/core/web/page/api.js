// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Talking to the controller: the session (PIN once per device), routes,
// scene recalls, and the socket that brings every change. The socket reconnects by itself
// whenever it drops (the controller restarted, the Wi-Fi went away).

let token = "";

export class NeedPin extends Error {}

// The one thing a phone can be told when no answer comes at all: the
// browser's own words ("Failed to fetch") mean nothing to the staff.
export const unreachableText = "The controller is not reachable: is the phone on the staff network?";
export class Unreachable extends Error {
  constructor() {
    super(unreachableText);
  }
}

// fetch, with every failure to get an answer as Unreachable.
async function reach(path, options) {
  try {
    return await fetch(path, options);
  } catch {
    throw new Unreachable();
  }
}

async function send(path, options = {}) {
  const response = await reach(path, { credentials: "same-origin", cache: "no-store", ...options });
  let body = {};
  try {
    body = await response.json();
  } catch {
    body = {};
  }
  if (response.status === 401) throw new NeedPin(body.error || "PIN needed");
  if (!response.ok) throw new Error(body.error || `the controller answered ${response.status}`);
  return body;
}

// Resolves when this device has a session; NeedPin when it must give the PIN.
export async function session() {
  const body = await send("/api/session");
  token = body.csrf;
}

export async function login(pin) {
  const response = await reach("/api/login", {
    method: "POST",
    credentials: "same-origin",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ pin }),
  });
  const body = await response.json().catch(() => ({}));
  if (!response.ok) return body.error || "The PIN could not be checked";
  token = body.csrf;
  return "";
}

// target: {display: n} | {zone: n} | {all: true}
export async function route(target, source) {
  const post = () =>
    send("/api/route", {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Lumeno-Token": token },
      body: JSON.stringify({ ...target, source }),
    });
  return post();
}

// Recalls a scene: {route, skipped: [display ids], skippedWhy: [texts]}.
export async function scene(id) {
  return send("/api/scene", {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-Lumeno-Token": token },
    body: JSON.stringify({ scene: id }),
  });
}

// The socket's timings: the first retry after a drop, the longest wait
// between retries, and how often an open socket says it is still there.
const firstWait = 500;
const longestWait = 5000;
const pingEvery = 25000;

// Calls onMessage with each message, onOnline(true/false) as the link comes
// and goes, onNeedPin when the controller wants the PIN again. There is one
// socket at a time: a new one is only tried once the last has closed and no
// try is already under way; each socket has its one ping timer, cleared when
// it closes.
export function connect({ onMessage, onOnline, onNeedPin }) {
  let socket = null; // the socket, connecting or open; null once it has closed
  let checking = false; // the session check before a socket is under way
  let retry = 0; // the one timer of the next try
  let wait = firstWait;
  let stopped = false;

  const idle = () => !stopped && !checking && !socket;

  function later() {
    if (!idle() || retry) return;
    retry = setTimeout(() => {
      retry = 0;
      open();
    }, wait);
    wait = Math.min(wait * 2, longestWait);
  }

  async function open() {
    if (!idle()) return;
    clearTimeout(retry);
    retry = 0;
    checking = true;
    try {
      // A restarted controller may have a new token for this session.
      await session();
    } catch (error) {
      checking = false;
      if (stopped) return;
      if (error instanceof NeedPin) {
        stop();
        onNeedPin();
        return;
      }
      onOnline(false);
      later();
      return;
    }
    checking = false;
    if (stopped) return;
    const scheme = location.protocol === "https:" ? "wss:" : "ws:";
    const own = new WebSocket(`${scheme}//${location.host}/api/events`);
    let pinger = 0;
    socket = own;
    own.onopen = () => {
      wait = firstWait;
      pinger = setInterval(() => own.send(JSON.stringify({ type: "ping" })), pingEvery);
    };
    own.onmessage = (event) => {
      if (socket !== own) return;
      let message;
      try {
        message = JSON.parse(event.data);
      } catch {
        return;
      }
      if (message.type === "hello") onOnline(true);
      onMessage(message);
    };
    // Whatever the reason, the next try begins with the session check,
    // which asks for the PIN again when the session has ended.
    own.onclose = () => {
      clearInterval(pinger);
      pinger = 0;
      if (socket !== own) return;
      socket = null;
      onOnline(false);
      later();
    };
  }

  // A phone that wakes up or comes back to the page tries at once, unless
  // a socket or a try is already under way.
  function online() {
    if (!idle()) return;
    wait = firstWait;
    open();
  }

  function stop() {
    stopped = true;
    clearTimeout(retry);
    retry = 0;
    removeEventListener("online", online);
    const last = socket;
    socket = null;
    last?.close();
  }

  addEventListener("online", online);
  open();
  return { stop };
}
