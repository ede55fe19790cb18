#!/usr/bin/env python3

# SPDX-FileCopyrightText: 2024-2026 Lumeno
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The web remote's page in a real browser.

Starts the simulated switch and the real lumeno-avmesh (offscreen) on a
profile of its own with a web port and PIN, then drives headless Chromium
through Selenium: a phone (360x640) gives the PIN, taps a zone, a display
and a source, and sees "Routing" and then the source's name once a poll has
read it; a tablet (1024x768) open beside it sees the change without a
reload; a scene tapped on the first screen is confirmed and its displays
show their sources on both; the focus stays on its button while another
display changes; the page reconnects by itself after its socket is closed
and after the controller is restarted, never with more than one socket open.
The picker names its target and asks once more before routing every display;
with the controller down a route says so in the staff's words; with the
switch stopped the page says so at the top, a route fails with its reason
beside the last known source, and once the switch is back the display shows
its true source.

Exit code 77 (skipped) only when Chromium, its driver or Selenium is
missing. LUMENO_WEB_SCREENSHOTS=DIR saves the phone and tablet pages there.
"""

import argparse
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

SKIP = 77
PIN = "246813"
# Bounds of every wait; each wait ends as soon as its condition holds.
START_TIMEOUT = 90
ROUTE_TIMEOUT = 40

SETTINGS = {
    "ip_mdf": "127.0.0.1",
    "model": "CBS350-24P-4G",
    "rxCount": 8,
    "txCount": 4,
    "zoneInfo": json.dumps(
        [{"zoneID": 1, "zoneName": "Lobby"}, {"zoneID": 2, "zoneName": "Restaurant"}], separators=(",", ":")
    ),
    "displayInfo": json.dumps(
        [
            {"zoneID": 1, "rxID": 1, "zoneName": "Lobby", "displayName": "Entrance"},
            {"zoneID": 1, "rxID": 2, "zoneName": "Lobby", "displayName": "Reception"},
            {"zoneID": 1, "rxID": 3, "zoneName": "Lobby", "displayName": "Lounge"},
            {"zoneID": 2, "rxID": 4, "zoneName": "Restaurant", "displayName": "Bar"},
        ],
        separators=(",", ":"),
    ),
    "sourceInfo": json.dumps(
        [
            {"sourceID": 1, "sourceName": "Cable TV"},
            {"sourceID": 2, "sourceName": "Media Player"},
            {"sourceID": 3, "sourceName": "Camera"},
        ],
        separators=(",", ":"),
    ),
    "sceneInfo": json.dumps(
        [
            {"sceneID": 1, "sceneName": "Opening", "routes": [
                {"rxID": 1, "sourceID": 2}, {"rxID": 2, "sourceID": 2}, {"rxID": 4, "sourceID": 3}]},
        ],
        separators=(",", ":"),
    ),
}


# Put into a page before its own scripts: counts the WebSockets it makes and
# the most it ever had connecting or open at once (only a new one can raise
# that count, so counting at each new one is enough).
SOCKET_WATCH = """
(() => {
  const Native = window.WebSocket;
  const sockets = [];
  const watch = { sockets, made: 0, most: 0,
                  live: () => sockets.filter((s) => s.readyState <= Native.OPEN).length };
  window.socketWatch = watch;
  window.WebSocket = class extends Native {
    constructor(...args) {
      super(...args);
      sockets.push(this);
      watch.made += 1;
      watch.most = Math.max(watch.most, watch.live());
    }
  };
})();
"""


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    raise SystemExit(1)


def wait_until(condition, timeout, what):
    """Polls the condition until it holds; fails when the time is up."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.05)
    fail(f"timed out waiting for {what}")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Controller:
    """The simulated switch and lumeno-avmesh on a temporary profile."""

    def __init__(self, args, folder):
        self.args = args
        self.env = dict(os.environ)
        self.env["XDG_CONFIG_HOME"] = os.path.join(folder, "config")
        self.env["XDG_DATA_HOME"] = os.path.join(folder, "data")
        self.installation = os.path.join(self.env["XDG_CONFIG_HOME"], "lumeno-avmesh", "installation.json")
        settings = os.path.join(self.env["XDG_DATA_HOME"], "lumeno-avmesh", "settings.json")
        os.makedirs(os.path.dirname(self.installation), mode=0o700)
        os.makedirs(os.path.dirname(settings))
        with open(settings, "w") as f:
            json.dump(SETTINGS, f, indent=2)
        self.log = open(os.path.join(folder, "controller.log"), "w+")
        self.sim = None
        self.app = None
        self.port = free_port()

    def setup(self, *words, stdin=""):
        subprocess.run(
            [self.args.setup, "--file", self.installation, *words], input=stdin, text=True, check=True,
            env=self.env, stdout=subprocess.DEVNULL, timeout=60,
        )

    def start_switch(self, cli_port="0", snmp_port="0"):
        self.sim = subprocess.Popen(
            [self.args.sim, "--model", SETTINGS["model"], "--tx", "4", "--rx", "8", "--listen", "127.0.0.1",
             "--cli-port", cli_port, "--snmp-port", snmp_port],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
        )
        ports = {}
        deadline = time.monotonic() + START_TIMEOUT
        while len(ports) < 2 and time.monotonic() < deadline:
            line = self.sim.stdout.readline()
            if not line:
                break
            if m := re.match(r"CLI \(telnet\) on 127\.0\.0\.1:(\d+)", line):
                ports["cli"] = m.group(1)
            if m := re.match(r"SNMP v2c on 127\.0\.0\.1:(\d+)", line):
                ports["snmp"] = m.group(1)
        if len(ports) < 2:
            fail("the simulated switch did not start")
        self.switch_ports = ports
        if cli_port != "0":
            return
        self.setup("set", "switch-user", "cisco")
        self.setup("set", "switch-password", stdin="cisco\n")
        self.setup("set", "telnet-port", ports["cli"])
        self.setup("set", "snmp-port", ports["snmp"])
        self.setup("set", "web-port", str(self.port))
        self.setup("set", "web-pin", stdin=PIN + "\n")

    def start(self):
        self.app = subprocess.Popen([self.args.app], env=self.env, stdout=self.log, stderr=self.log)

        def serving():
            if self.app.poll() is not None:
                fail(f"lumeno-avmesh ended: {self.output()}")
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                    return True
            except OSError:
                return False

        wait_until(serving, START_TIMEOUT, "the web remote to listen")

    def stop_switch(self):
        self.sim.terminate()
        self.sim.wait(timeout=30)

    def restart_switch(self):
        """The switch comes back on the ports the controller knows."""
        self.start_switch(self.switch_ports["cli"], self.switch_ports["snmp"])

    def stop(self):
        if self.app and self.app.poll() is None:
            self.app.terminate()
            try:
                self.app.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.app.kill()
                self.app.wait(timeout=30)

    def close(self):
        self.stop()
        if self.sim and self.sim.poll() is None:
            self.sim.terminate()
            self.sim.wait(timeout=30)

    def output(self):
        self.log.flush()
        self.log.seek(0)
        return self.log.read()[-4000:]


class Page:
    """One browser, as a device of a given size."""

    def __init__(self, webdriver, service, chromium, driver, name, width, height, mobile):
        self.name = name
        options = webdriver.ChromeOptions()
        options.binary_location = chromium
        for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                         f"--window-size={width},{height}"):
            options.add_argument(argument)
        self.driver = webdriver.Chrome(service=service(executable_path=driver), options=options)
        self.driver.execute_cdp_cmd(
            "Emulation.setDeviceMetricsOverride",
            {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": mobile},
        )
        self.width = width

    def until(self, condition, what, timeout=ROUTE_TIMEOUT):
        """Waits (WebDriverWait) until the condition holds; fails when the time is up."""
        from selenium.common.exceptions import TimeoutException
        from selenium.webdriver.support.ui import WebDriverWait
        try:
            return WebDriverWait(self.driver, timeout, poll_frequency=0.05).until(lambda _: condition())
        except TimeoutException:
            fail(f"{self.name}: timed out waiting for {what}")

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def visible(self, element_id):
        return self.js("const e = document.getElementById(arguments[0]); return !!e && !e.hidden;", element_id)

    def click(self, label):
        """Clicks the button whose accessible name is `label`."""
        def found():
            return self.js(
                "return [...document.querySelectorAll('button')].find("
                "b => b.offsetParent && b.getAttribute('aria-label') === arguments[0]) || null;", label)
        wait_until(found, ROUTE_TIMEOUT, f'a button "{label}"').click()

    def state_of(self, rx_id):
        return self.js("const e = document.querySelector(`#display-${arguments[0]} .state`);"
                       "return e ? e.textContent : null;", rx_id)

    def note_of(self, rx_id):
        return self.js("const e = document.querySelector(`#display-${arguments[0]} .note`);"
                       "return e ? e.textContent : null;", rx_id)

    def text(self, element_id):
        return self.js("return document.getElementById(arguments[0]).textContent;", element_id)

    def scene_state(self, scene_id):
        return self.js("const e = document.querySelector(`#scene-${arguments[0]} .state`);"
                       "return e ? e.textContent : null;", scene_id)

    def give_pin(self, pin):
        wait_until(lambda: self.visible("pin"), ROUTE_TIMEOUT, "the PIN form")
        field = self.js("return document.getElementById('pin-input');")
        field.clear()
        field.send_keys(pin)
        self.js("document.getElementById('pin-open').click();")

    def quit(self):
        self.driver.quit()


def check_layout(page, min_columns, max_columns):
    """One column on a phone, a grid on a tablet; thumb-sized targets, no sideways scrolling."""
    columns = page.js("return getComputedStyle(document.getElementById('zones')).gridTemplateColumns"
                      ".split(' ').length;")
    if not min_columns <= columns <= max_columns:
        fail(f"{page.width} px wide: {columns} columns of zones")
    smallest = page.js("return Math.min(...[...document.querySelectorAll('button')].filter(b => b.offsetParent)"
                       ".map(b => b.getBoundingClientRect().height));")
    if smallest < 48:
        fail(f"{page.width} px wide: a button only {smallest} px tall")
    if page.js("return document.documentElement.scrollWidth > innerWidth;"):
        fail(f"{page.width} px wide: the page scrolls sideways")


def check_names(page):
    """Every button's accessible name starts with the name it shows."""
    wrong = page.js(
        "return [...document.querySelectorAll('button')].filter(b => b.offsetParent && b.querySelector('.name'))"
        ".filter(b => !b.getAttribute('aria-label').startsWith(b.querySelector('.name').textContent))"
        ".map(b => b.getAttribute('aria-label'));")
    if wrong:
        fail(f"accessible names not starting with the shown name: {wrong}")


def check_focus_kept(phone, tablet):
    """A display's button keeps the focus, as the very same node, while a
    state message for another display of the zone comes in."""
    phone.js("location.hash = '#/zone/1';")
    phone.until(lambda: phone.state_of(1) not in (None, "Unknown") and phone.state_of(3) == "Camera",
                "the Lobby's displays")
    focused = phone.js("const b = document.getElementById('display-1'); b.focus();"
                       "window.focusLeft = false; b.addEventListener('blur', () => { window.focusLeft = true; });"
                       "window.lounge = document.getElementById('display-3');"
                       "return document.activeElement;")
    if focused.get_attribute("id") != "display-1":
        fail(f"could not focus display 1: {focused.get_attribute('id')}")
    tablet.js("location.hash = '#/pick/display/3';")
    tablet.click("Cable TV: show on Lounge")
    phone.until(lambda: phone.state_of(3) == "Cable TV", "Cable TV on the phone's Lounge")
    now = phone.js("return document.activeElement;")
    if now != focused or now.get_attribute("id") != "display-1":
        fail(f"the focus moved from display 1 to {now.get_attribute('id')!r} while display 3 changed")
    if phone.js("return window.focusLeft;"):
        fail("display 1's button lost the focus for a moment while display 3 changed")
    if not phone.js("return window.lounge === document.getElementById('display-3');"):
        fail("display 3's button was built again instead of updated")


def check_list_keeps_focus(page):
    """The page's list helper: a focused button that moves in its list keeps
    the focus; one built again gets it back by its key."""
    result = page.driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        import("./view.js").then(({ syncButtons, keepingFocus }) => {
          const list = document.createElement("div");
          document.body.append(list);
          const item = (key, detail) => ({ key, name: key, detail, onClick: () => {} });
          syncButtons(list, [item("a", "1"), item("b", "1"), item("c", "1")]);
          const b = list.children[1];
          b.focus();
          keepingFocus(() => syncButtons(list, [item("c", "1"), item("b", "2"), item("a", "1")]));
          const moved = { same: document.activeElement === b, order: [...list.children].map((e) => e.dataset.key),
                          label: b.getAttribute("aria-label") };
          keepingFocus(() => { list.replaceChildren(); syncButtons(list, [item("a", "1"), item("b", "3")]); });
          const built = { key: document.activeElement.dataset.key, fresh: document.activeElement !== b };
          list.remove();
          done({ moved, built });
        }, (error) => done({ error: String(error) }));
    """)
    expected = {"moved": {"same": True, "order": ["c", "b", "a"], "label": "b: 2"}, "built": {"key": "b", "fresh": True}}
    if result != expected:
        fail(f"the list helper lost the focus: {result}")


def check_one_socket_after_close(page):
    """The page's socket is closed under it and the device says it is online
    again, three times over: one new socket, never two at once."""
    made = page.js("return window.socketWatch.made;")
    page.js("const s = window.socketWatch.sockets.at(-1);"
            "s.addEventListener('close', () => { for (let i = 0; i < 3; i++) dispatchEvent(new Event('online')); });"
            "s.close();")
    page.until(lambda: page.js("const w = window.socketWatch;"
                               "return w.made > arguments[0] && w.sockets.at(-1).readyState === WebSocket.OPEN;", made)
               and not page.visible("offline"), "the page to reconnect after its socket was closed")
    watch = page.js("const w = window.socketWatch; return {made: w.made, most: w.most, live: w.live()};")
    if watch != {"made": made + 1, "most": 1, "live": 1}:
        fail(f"after its socket closed the page made {watch['made'] - made} sockets, "
             f"{watch['live']} open now, at most {watch['most']} open at once")


UNREACHABLE = "The controller is not reachable: is the phone on the staff network?"


def check_picker_targets(phone):
    """The picker names its target and what it shows now; every display at
    once is asked about once more, in the page."""
    phone.js("location.hash = '#/pick/display/3';")
    phone.until(lambda: phone.visible("picker") and phone.text("picker-for") == "Lounge — now Cable TV",
                "the display's picker to name it and its source")
    phone.js("location.hash = '#/pick/zone/1';")
    phone.until(lambda: phone.text("picker-for") == "Lobby: 3 displays", "the zone's picker to name it")
    if not phone.text("picker-now").startswith("Now: "):
        fail(f"the zone's picker does not say what its displays show: {phone.text('picker-now')!r}")
    phone.js("location.hash = '#/pick/all';")
    phone.until(lambda: phone.text("picker-for") == "All 4 displays", "the all-displays picker to count them")
    phone.js("window.confirmAsked = false; window.confirm = () => { window.confirmAsked = true; return true; };")
    phone.click("Camera: show on All 4 displays")
    phone.until(lambda: phone.visible("confirm"), "the question before routing every display")
    if phone.text("confirm-question") != "Show Camera on all 4 displays?":
        fail(f"the question says {phone.text('confirm-question')!r}")
    if phone.text("confirm-yes") != "Yes, all 4 displays" or phone.js("return window.confirmAsked;"):
        fail("the question is not the page's own")
    phone.js("document.getElementById('confirm-no').click();")
    phone.until(lambda: not phone.visible("confirm"), "the question to go on Cancel")
    if phone.js("return location.hash;") != "#/pick/all":
        fail("Cancel left the picker")
    phone.click("Media Player: show on All 4 displays")
    phone.until(lambda: phone.visible("confirm") and "Media Player" in phone.text("confirm-question"),
                "the question again")
    phone.js("document.getElementById('confirm-yes').click();")
    phone.until(lambda: phone.visible("home"), "the first screen after routing every display")
    phone.js("location.hash = '#/zone/1';")
    phone.until(lambda: all(phone.state_of(rx) == "Media Player" for rx in (1, 2, 3)), "every display routed")


def check_controller_down(phone, controller):
    """A route tried while the controller is down says so in words, and the
    words go once the page reaches the controller again."""
    phone.js("location.hash = '#/pick/display/3';")
    phone.until(lambda: phone.visible("picker"), "the picker")
    controller.stop()
    phone.click("Camera: show on Lounge")
    phone.until(lambda: phone.visible("notice") and phone.text("notice") == UNREACHABLE, "the unreachable notice")
    body = phone.js("return document.body.innerText;")
    if "Failed to fetch" in body or "NetworkError" in body:
        fail(f"the page shows the browser's error text: {body!r}")
    controller.start()
    phone.until(lambda: not phone.visible("notice") and not phone.visible("offline"), "the notice to go",
                START_TIMEOUT)


def check_switch_down(phone, tablet, controller):
    """The switch stops: the page says so at the top in its own size, a
    route fails with its reason beside the last known source; the switch
    comes back: the display shows its true source, and a new route clears
    the failure."""
    phone.js("location.hash = '#/zone/1';")
    phone.until(lambda: phone.state_of(3) == "Media Player", "the zone")
    controller.stop_switch()
    phone.until(lambda: phone.visible("switch-down"), "the switch-down banner", ROUTE_TIMEOUT * 2)
    if not phone.text("switch-down").startswith("Switch not answering"):
        fail(f"the banner says {phone.text('switch-down')!r}")
    size = phone.js("return [getComputedStyle(document.getElementById('switch-down')).fontSize,"
                    " getComputedStyle(document.body).fontSize];")
    if size[0] != size[1]:
        fail(f"the switch-down banner is {size[0]}, the page's text {size[1]}")
    if phone.js("return document.getElementById('switch-down').getBoundingClientRect().top;") > 80:
        fail("the switch-down banner is not at the top")
    tablet.js("location.hash = '#/pick/display/3';")
    tablet.click("Camera: show on Lounge")
    phone.until(lambda: (phone.note_of(3) or "").startswith("Route failed: "), "the failure's reason")
    if phone.state_of(3) != "Media Player":
        fail(f"the failure hides what the display was last seen to show: {phone.state_of(3)!r}")
    controller.restart_switch()
    phone.until(lambda: not phone.visible("switch-down"), "the banner to go", ROUTE_TIMEOUT * 2)
    shown = phone.state_of(3)
    if shown in ("Route failed", "Routing", "Unknown") or (shown or "").startswith("Route failed"):
        fail(f"after the switch came back display 3 shows {shown!r}")
    tablet.js("location.hash = '#/pick/display/3';")
    tablet.click("Camera: show on Lounge")
    phone.until(lambda: phone.state_of(3) == "Camera" and phone.note_of(3) is None, "the display routed again")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--setup", required=True)
    args = parser.parse_args()

    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError:
        print("SKIP: python3-selenium is not installed (scripts/install-deps installs it)")
        return SKIP
    chromium = shutil.which("chromium")
    driver = shutil.which("chromedriver")
    if not chromium or not driver:
        print("SKIP: chromium or chromium-driver is not installed (scripts/install-deps installs them)")
        return SKIP

    with tempfile.TemporaryDirectory() as folder:
        controller = Controller(args, folder)
        pages = []
        try:
            controller.start_switch()
            controller.start()
            base = f"http://127.0.0.1:{controller.port}/"

            phone = Page(webdriver, Service, chromium, driver, "phone", 360, 640, True)
            pages.append(phone)
            phone.driver.get(base)
            phone.give_pin("1111")
            wait_until(lambda: phone.js("return document.getElementById('pin-error').textContent;") == "Wrong PIN",
                       ROUTE_TIMEOUT, '"Wrong PIN"')
            phone.give_pin(PIN)
            wait_until(lambda: phone.visible("home"), ROUTE_TIMEOUT, "the zones after the PIN")
            phone.click("Lobby: 3 displays")
            wait_until(lambda: phone.state_of(3) not in (None, "Unknown"), ROUTE_TIMEOUT, "the first poll")

            tablet = Page(webdriver, Service, chromium, driver, "tablet", 1024, 768, True)
            pages.append(tablet)
            tablet.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": SOCKET_WATCH})
            tablet.driver.get(base + "#/zone/1")
            tablet.give_pin(PIN)
            wait_until(lambda: tablet.state_of(3) not in (None, "Unknown"), ROUTE_TIMEOUT, "the tablet's zone")
            tablet.js("window.notReloaded = true;")

            # Everything the zone's display 3 shows, in order, from before the press on.
            phone.js("window.seen = [];"
                     "const record = () => { const e = document.querySelector('#display-3 .state');"
                     "  if (e && window.seen[window.seen.length - 1] !== e.textContent) window.seen.push(e.textContent); };"
                     "new MutationObserver(record).observe(document.getElementById('main'),"
                     "  {subtree: true, childList: true, characterData: true});")
            before = phone.state_of(3)
            phone.click(f"Lounge: {before}")
            wait_until(lambda: phone.visible("picker"), ROUTE_TIMEOUT, "the sources")
            check_names(phone)
            phone.click("Camera: show on Lounge")
            wait_until(lambda: phone.state_of(3) == "Camera", ROUTE_TIMEOUT, "Camera on the phone")
            seen = phone.js("return window.seen;")
            if "Routing" not in seen or seen.index("Routing") > seen.index("Camera"):
                fail(f'the phone did not show "Routing" before "Camera": {seen}')
            wait_until(lambda: tablet.state_of(3) == "Camera", ROUTE_TIMEOUT, "Camera on the tablet")
            if not tablet.js("return window.notReloaded === true;"):
                fail("the tablet reloaded its page")
            check_names(tablet)

            # A scene from the first screen: one tap, and each of its displays
            # shows its own source, on this page and on the tablet beside it.
            phone.js("location.hash = '#/';")
            wait_until(lambda: phone.visible("home") and phone.visible("scenes-section"), ROUTE_TIMEOUT,
                       "the scenes on the first screen")
            check_names(phone)
            phone.click("Opening: 3 displays")
            wait_until(lambda: phone.scene_state(1) == "Confirmed", ROUTE_TIMEOUT, "the scene confirmed")
            wait_until(lambda: tablet.state_of(1) == "Media Player" and tablet.state_of(2) == "Media Player",
                       ROUTE_TIMEOUT, "the scene's displays on the tablet")
            tablet.js("location.hash = '#/';")
            wait_until(lambda: tablet.scene_state(1) == "Confirmed", ROUTE_TIMEOUT, "the scene on the tablet")
            phone.js("location.hash = '#/zone/2';")
            wait_until(lambda: phone.state_of(4) == "Camera", ROUTE_TIMEOUT, "the scene's display in zone 2")
            if not tablet.js("return window.notReloaded === true;"):
                fail("the tablet reloaded its page")

            check_focus_kept(phone, tablet)
            check_list_keeps_focus(phone)

            # Sizes, and light or dark as the device says.
            for page, columns in ((phone, (1, 1)), (tablet, (3, 8))):
                if (shots := os.environ.get("LUMENO_WEB_SCREENSHOTS")):
                    page.driver.save_screenshot(os.path.join(shots, f"web-remote-{page.name}.png"))
                page.driver.get(base + "#/")
                wait_until(lambda p=page: p.visible("home") and p.js(
                    "return document.querySelectorAll('#zones button').length;") > 0, ROUTE_TIMEOUT, "the zones")
                check_layout(page, *columns)
            light = phone.js("return getComputedStyle(document.body).backgroundColor;")
            phone.driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                                         {"features": [{"name": "prefers-color-scheme", "value": "dark"}]})
            if phone.js("return getComputedStyle(document.body).backgroundColor;") == light:
                fail("the page does not follow a dark device")

            # The controller restarts: the page says it is offline, then comes
            # back by itself, without the PIN.
            tablet.driver.get(base + "#/zone/1")
            wait_until(lambda: tablet.state_of(3) == "Cable TV", ROUTE_TIMEOUT, "the tablet's zone again")
            check_one_socket_after_close(tablet)
            controller.stop()
            wait_until(lambda: tablet.visible("offline"), ROUTE_TIMEOUT, "the offline notice")
            controller.start()
            wait_until(lambda: not tablet.visible("offline") and tablet.state_of(3) == "Cable TV",
                       START_TIMEOUT, "the page to come back")
            if tablet.visible("pin"):
                fail("the page asked for the PIN again after a restart")
            if (most := tablet.js("return window.socketWatch.most;")) != 1:
                fail(f"the page had {most} sockets open at once")

            # When things go wrong, the phone says so in its staff's words.
            phone.driver.get(base + "#/")
            phone.until(lambda: phone.visible("home"), "the phone's first screen")
            check_picker_targets(phone)
            check_controller_down(phone, controller)
            check_switch_down(phone, tablet, controller)
        except SystemExit:
            print(controller.output(), file=sys.stderr)
            raise
        finally:
            for page in pages:
                page.quit()
            controller.close()
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
