#!/usr/bin/env python3

# SPDX-FileCopyrightText: 2024-2026 Lumeno
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The real window as a screen reader sees it, over AT-SPI.

Starts, all of its own: Xvfb, a D-Bus session bus (which starts the AT-SPI
bus, at-spi-bus-launcher, when first asked for it), the simulated switch and
the real lumeno-avmesh on xcb with its accessibility bridge on and a
temporary profile holding the demo site. Once the window is on the display,
it finds the program among the accessible applications by its process id,
as a screen reader does, walks its tree and looks for the window's title,
the header's logo, the zone buttons and the scene buttons of the home
screen, and the settings and home buttons by their accessible names. Every
process it starts is ended again, on failure too.

Exit code 77 (skipped) only when Xvfb, xdotool, dbus-daemon, dbus-send, the
AT-SPI bus launcher or pyatspi is missing. LUMENO_ATSPI_SCREENSHOT=FILE saves the screen there
once the tree has been read.
"""

import argparse
import json
import os
import select
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
# Bounds of every wait; each wait ends as soon as its condition holds.
START_TIMEOUT = 90
# From the window on the screen to its objects over AT-SPI.
TREE_TIMEOUT = 30
STOP_TIMEOUT = 30
# Bounds of the walk, against a tree that never ends.
MAX_DEPTH = 64
MAX_NODES = 20000

BUS_LAUNCHER_PLACES = ("/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher")

WINDOW_TITLE = "Lumeno AVMESH Controller"


def compact(value):
    return json.dumps(value, separators=(",", ":"))


# The demo site of scripts/run-demo: three zones and two scenes.
ZONES = ["Lobby", "Restaurant", "Conference"]
DISPLAYS = [
    (1, "Entrance"), (1, "Reception"), (1, "Lounge"),
    (2, "Bar"), (2, "Dining 1"), (2, "Dining 2"),
    (3, "Projector"), (3, "Side Wall"),
]
SCENES = ["Match day", "Conference session"]
SETTINGS = {
    "ip_mdf": "127.0.0.1",
    "model": "CBS350-24P-4G",
    "rxCount": 8,
    "txCount": 4,
    "zoneInfo": compact([{"zoneID": i + 1, "zoneName": name} for i, name in enumerate(ZONES)]),
    "displayInfo": compact([
        {"zoneID": zone, "rxID": i + 1, "zoneName": ZONES[zone - 1], "displayName": name}
        for i, (zone, name) in enumerate(DISPLAYS)
    ]),
    "sourceInfo": compact([
        {"sourceID": i + 1, "sourceName": name}
        for i, name in enumerate(["Cable TV", "Media Player", "Camera", "Laptop"])
    ]),
    "sceneInfo": compact([
        {"sceneID": 1, "sceneName": SCENES[0], "routes": [{"rxID": rx, "sourceID": 1} for rx in range(1, 8)]},
        {"sceneID": 2, "sceneName": SCENES[1], "routes": [{"rxID": 7, "sourceID": 4}, {"rxID": 8, "sourceID": 3}]},
    ]),
}

# What a screen reader must find on the home screen: (role name, accessible name).
EXPECTED = [("frame", WINDOW_TITLE), ("image", "Lumeno AVMESH"),
            ("push button", "Settings"), ("push button", "Home"), ("push button", "ALL")]
EXPECTED += [("push button", zone) for zone in ZONES]
EXPECTED += [("push button", "Scene " + scene) for scene in SCENES]


class Failure(Exception):
    pass


def poll_until(condition, timeout):
    """Asks the condition until it gives a true value or the time is up (the
    accessibility tree and process groups announce nothing to wait on);
    gives its last answer."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result or time.monotonic() >= deadline:
            return result
        time.sleep(0.1)


def wait_until(condition, timeout, what):
    """Waits for the condition; fails when the time is up."""
    result = poll_until(condition, timeout)
    if not result:
        raise Failure(f"timed out after {timeout} s waiting for {what}")
    return result


def read_line(fd, timeout, what):
    """One line a child writes on the pipe `fd` (Xvfb's display, dbus-daemon's address)."""
    data = b""
    deadline = time.monotonic() + timeout
    while not data.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            break
        chunk = os.read(fd, 256)
        if not chunk:
            break
        data += chunk
    if not data.endswith(b"\n"):
        raise Failure(f"{what} did not start")
    return data.decode().strip()


class Processes:
    """Every process the test starts, ended in reverse order whatever happens."""

    def __init__(self):
        self.started = []  # (name, Popen, whether it leads a process group of its own)

    def start(self, name, command, group=False, **options):
        if group:
            options["process_group"] = 0
        process = subprocess.Popen(command, **options)
        self.started.append((name, process, group))
        return process

    def close(self):
        problems = []
        for name, process, group in reversed(self.started):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=STOP_TIMEOUT)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait(timeout=STOP_TIMEOUT)
            if group:
                # What the session bus activated (the AT-SPI registry and its
                # bus) stays in the bus's group, and goes with it.
                problems += end_group(name, process.pid)
        self.started.clear()
        return problems


def group_alive(pgid):
    try:
        os.killpg(pgid, 0)
        return True
    except ProcessLookupError:
        return False


def end_group(name, pgid):
    if not group_alive(pgid):
        return []
    os.killpg(pgid, signal.SIGTERM)
    if not poll_until(lambda: not group_alive(pgid), STOP_TIMEOUT):
        os.killpg(pgid, signal.SIGKILL)
        return [f"processes of {name}'s group had to be killed"]
    return []


# Variables that would lead the program or pyatspi to the desktop's own buses.
FOREIGN_VARIABLES = ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "QT_QPA_PLATFORM",
                     "QT_ACCESSIBILITY", "NO_AT_BRIDGE")


class Session:
    """Xvfb, the session bus, the AT-SPI bus, the simulated switch and the controller."""

    def __init__(self, args, folder, processes):
        self.args = args
        self.folder = folder
        self.processes = processes
        self.env = dict(os.environ)
        for name in FOREIGN_VARIABLES:
            self.env.pop(name, None)
        self.env["XDG_CONFIG_HOME"] = os.path.join(folder, "config")
        self.env["XDG_DATA_HOME"] = os.path.join(folder, "data")
        self.env["XDG_CACHE_HOME"] = os.path.join(folder, "cache")
        self.env["XDG_RUNTIME_DIR"] = os.path.join(folder, "runtime")
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        self.installation = os.path.join(self.env["XDG_CONFIG_HOME"], "lumeno-avmesh", "installation.json")
        settings = os.path.join(self.env["XDG_DATA_HOME"], "lumeno-avmesh", "settings.json")
        os.makedirs(os.path.dirname(self.installation), mode=0o700)
        os.makedirs(os.path.dirname(settings))
        with open(settings, "w") as f:
            json.dump(SETTINGS, f, indent=2)
        self.log = open(os.path.join(folder, "controller.log"), "w+")
        self.app = None

    def start_display(self):
        reader, writer = os.pipe()
        try:
            # -displayfd: Xvfb takes the first free display number and says which.
            self.processes.start("Xvfb", ["Xvfb", "-displayfd", str(writer), "-screen", "0", "1280x800x24",
                                          "-nolisten", "tcp"],
                                 pass_fds=(writer,), stdout=subprocess.DEVNULL, stderr=self.log)
            os.close(writer)
            writer = None
            self.env["DISPLAY"] = ":" + read_line(reader, START_TIMEOUT, "Xvfb")
        finally:
            if writer is not None:
                os.close(writer)
            os.close(reader)

    def start_buses(self):
        reader, writer = os.pipe()
        try:
            # Its own process group, which the AT-SPI bus and registry it
            # activates join, so that all of them can be ended together.
            self.processes.start(
                "the session bus",
                ["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--print-address={writer}",
                 f"--address=unix:dir={self.env['XDG_RUNTIME_DIR']}"],
                group=True, pass_fds=(writer,), env=self.env, stdout=subprocess.DEVNULL, stderr=self.log)
            os.close(writer)
            writer = None
            self.env["DBUS_SESSION_BUS_ADDRESS"] = read_line(reader, START_TIMEOUT, "dbus-daemon")
        finally:
            if writer is not None:
                os.close(writer)
            os.close(reader)

        # The first request for the AT-SPI bus has the session bus start it
        # (at-spi-bus-launcher), in the bus's process group.
        def a11y_bus_address():
            found = subprocess.run(
                ["dbus-send", "--session", "--print-reply=literal", "--reply-timeout=2000", "--dest=org.a11y.Bus",
                 "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                env=self.env, capture_output=True, text=True, timeout=10)
            return found.returncode == 0 and found.stdout.strip()

        wait_until(a11y_bus_address, START_TIMEOUT, "the AT-SPI bus")

    def setup(self, *words, stdin=""):
        subprocess.run(
            [self.args.setup, "--file", self.installation, *words], input=stdin, text=True, check=True,
            env=self.env, stdout=subprocess.DEVNULL, timeout=60,
        )

    def start_switch(self):
        sim = self.processes.start(
            "the simulated switch",
            [self.args.sim, "--model", SETTINGS["model"], "--tx", "4", "--rx", "8", "--listen", "127.0.0.1",
             "--cli-port", "0", "--snmp-port", "0"],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        ports = {}
        deadline = time.monotonic() + START_TIMEOUT
        while len(ports) < 2 and time.monotonic() < deadline:
            line = sim.stdout.readline()
            if not line:
                break
            if m := re.match(r"CLI \(telnet\) on 127\.0\.0\.1:(\d+)", line):
                ports["cli"] = m.group(1)
            if m := re.match(r"SNMP v2c on 127\.0\.0\.1:(\d+)", line):
                ports["snmp"] = m.group(1)
        if len(ports) < 2:
            raise Failure("the simulated switch did not start")
        sim.stdout.close()
        self.setup("set", "admin-password", stdin="demo\n")
        self.setup("set", "switch-user", "cisco")
        self.setup("set", "switch-password", stdin="cisco\n")
        self.setup("set", "telnet-port", ports["cli"])
        self.setup("set", "snmp-port", ports["snmp"])
        self.setup("set", "control-port", "0")
        self.setup("set", "web-port", "0")

    def start_controller(self):
        env = dict(self.env)
        env["QT_QPA_PLATFORM"] = "xcb"
        # As when a screen reader runs: Qt's AT-SPI bridge on from the start.
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self.app = self.processes.start("lumeno-avmesh", [self.args.app], env=env, stdout=self.log,
                                        stderr=self.log)

    def window_shown(self):
        """Whether the window is mapped on the display (xdotool finds it by its title)."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{WINDOW_TITLE}$"],
                               env=self.env, capture_output=True, timeout=10)
        return found.returncode == 0 and found.stdout.strip() != b""

    def output(self):
        self.log.flush()
        self.log.seek(0)
        return self.log.read()[-6000:]


def walk(node, found, depth=0):
    """Every (role name, name) under `node`, within the walk's bounds."""
    if depth > MAX_DEPTH or len(found) >= MAX_NODES:
        return
    try:
        found.append((node.getRoleName(), node.name))
        children = [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception as error:  # a node that went away while it was read
        found.append(("gone", str(error)))
        return
    for child in children:
        if child is not None:
            walk(child, found, depth + 1)


def find_application(pyatspi, pid):
    desktop = pyatspi.Registry.getDesktop(0)
    desktop.clearCache()
    for i in range(desktop.childCount):
        application = desktop.getChildAtIndex(i)
        try:
            if application is not None and application.get_process_id() == pid:
                return application
        except Exception:
            continue
    return None


def read_tree(pyatspi, pid, state):
    """The program's tree once it holds everything expected; None until then."""
    application = find_application(pyatspi, pid)
    if application is None:
        state["seen"] = "the program is not among the accessible applications"
        return None
    application.clearCache()
    found = []
    walk(application, found)
    missing = [entry for entry in EXPECTED if entry not in found]
    state["seen"] = (f"{application.name!r} with {application.childCount} children; missing {missing}; "
                     f"read {found[:80]}")
    return None if missing else (application, found)


def settings_button(pyatspi, application):
    return pyatspi.findDescendant(
        application, lambda node: node.getRoleName() == "push button" and node.name == "Settings")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--setup", required=True)
    args = parser.parse_args()

    launcher = next((place for place in BUS_LAUNCHER_PLACES if os.access(place, os.X_OK)), None)
    needs = {"Xvfb": shutil.which("Xvfb"), "dbus-daemon": shutil.which("dbus-daemon"),
             "dbus-send": shutil.which("dbus-send"), "xdotool": shutil.which("xdotool"),
             "at-spi-bus-launcher": launcher}
    if not all(needs.values()):
        missing = [name for name, place in needs.items() if not place]
        print(f"SKIP: {', '.join(missing)} not installed (scripts/install-deps installs them)")
        return SKIP

    # ctest's timeout and ^C end the test through its clean-up too.
    def stop(signum, _frame):
        raise Failure(f"stopped by signal {signum}")

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)

    processes = Processes()
    with tempfile.TemporaryDirectory() as folder:
        session = Session(args, folder, processes)
        try:
            session.start_display()
            session.start_buses()
            # pyatspi reaches the AT-SPI bus through the session bus and the
            # display it finds in the environment when it is first loaded.
            for name in FOREIGN_VARIABLES:
                os.environ.pop(name, None)
            os.environ.update({name: session.env[name] for name in
                               ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")})
            try:
                import pyatspi
            except ImportError:
                print("SKIP: python3-pyatspi is not installed (scripts/install-deps installs it)")
                return SKIP

            session.start_switch()
            session.start_controller()

            def running():
                if session.app.poll() is not None:
                    raise Failure(f"lumeno-avmesh ended with {session.app.returncode}")
                return True

            wait_until(lambda: running() and session.window_shown(), START_TIMEOUT, "the window on the display")
            state = {"seen": "nothing yet"}
            try:
                application, found = wait_until(lambda: running() and read_tree(pyatspi, session.app.pid, state),
                                                TREE_TIMEOUT, "the window's accessible objects")
            except Failure as failure:
                raise Failure(f"{failure}; last seen: {state['seen']}") from None

            if application.name != WINDOW_TITLE:
                raise Failure(f"the application is named {application.name!r}, not {WINDOW_TITLE!r}")
            # Reachable and usable as a control, not only a name in the tree.
            button = settings_button(pyatspi, application)
            actions = button.queryAction()
            names = [actions.getName(i) for i in range(actions.nActions)]
            if not any(name.lower() in ("press", "click", "activate") for name in names):
                raise Failure(f"the Settings button offers no press action, only {names}")
            if not button.getState().contains(pyatspi.STATE_FOCUSABLE):
                raise Failure("the Settings button cannot take the keyboard focus")
            print(f"read {len(found)} accessible objects; found {EXPECTED}")

            if shot := os.environ.get("LUMENO_ATSPI_SCREENSHOT"):
                subprocess.run(["import", "-window", "root", shot], env=session.env, check=True, timeout=60)
        except (Failure, subprocess.SubprocessError) as error:
            print(f"FAIL: {error}", file=sys.stderr)
            print(session.output(), file=sys.stderr)
            return 1
        finally:
            signal.signal(signal.SIGTERM, signal.SIG_IGN)
            signal.signal(signal.SIGINT, signal.SIG_IGN)
            problems = processes.close()
            for problem in problems:
                print(f"clean-up: {problem}", file=sys.stderr)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
