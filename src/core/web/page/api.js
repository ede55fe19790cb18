// Talking to the controller: the session (PIN once per device), routes,
// scene recalls, and the socket that brings every change. The socket reconnects by itself
// whenever it drops (the controller restarted, the Wi-Fi went away).

let token = "";

export class NeedPin extends Error {}

async function send(path, options = {}) {
  const response = await fetch(path, { credentials: "same-origin", cache: "no-store", ...options });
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
  const response = await fetch("/api/login", {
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

// Recalls a scene: {route, skipped: [display ids]}.
export async function scene(id) {
  return send("/api/scene", {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-Lumeno-Token": token },
    body: JSON.stringify({ scene: id }),
  });
}

// Calls onMessage with each message, onOnline(true/false) as the link comes
// and goes, onNeedPin when the controller wants the PIN again.
export function connect({ onMessage, onOnline, onNeedPin }) {
  let socket = null;
  let wait = 500;
  let pinger = 0;
  let stopped = false;

  const retry = () => {
    if (stopped) return;
    setTimeout(open, wait);
    wait = Math.min(wait * 2, 5000);
  };

  async function open() {
    if (stopped) return;
    try {
      // A restarted controller may have a new token for this session.
      await session();
    } catch (error) {
      if (error instanceof NeedPin) {
        stopped = true;
        onNeedPin();
        return;
      }
      onOnline(false);
      retry();
      return;
    }
    const scheme = location.protocol === "https:" ? "wss:" : "ws:";
    socket = new WebSocket(`${scheme}//${location.host}/api/events`);
    socket.onopen = () => {
      wait = 500;
      pinger = setInterval(() => socket.send(JSON.stringify({ type: "ping" })), 25000);
    };
    socket.onmessage = (event) => {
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
    socket.onclose = () => {
      clearInterval(pinger);
      onOnline(false);
      retry();
    };
  }

  // A phone that wakes up or comes back to the page checks at once.
  addEventListener("online", () => {
    if (!stopped && (!socket || socket.readyState === WebSocket.CLOSED)) {
      wait = 500;
      open();
    }
  });
  open();
  return { stop: () => { stopped = true; socket?.close(); } };
}
