#!/usr/bin/env python3

# SPDX-FileCopyrightText: 2024-2026 Lumeno
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""web-page-bench: page load to the first usable screen, in headless Chromium.

Opens the web remote's page N times in a fresh browser (no cache, a session
already given) against a running controller and reads, for each load, the
time from the start of navigation to the page's "usable" mark (set when the
first screen has been drawn from the controller's hello).

    bench/web-page-bench.py --url http://127.0.0.1:8080/ --pin 123456 [--loads N]

The last line: usable_median_ms=<…> usable_max_ms=<…>
"""

import argparse
import shutil
import statistics
import sys
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--url", required=True)
    parser.add_argument("--pin", default="")
    parser.add_argument("--loads", type=int, default=20)
    args = parser.parse_args()

    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=360,640"):
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service(executable_path=shutil.which("chromedriver")), options=options)
    driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
    try:
        # The PIN once, as a device gives it; then its session cookie serves every load.
        driver.get(args.url)
        deadline = time.monotonic() + 30
        pin_given = False
        while time.monotonic() < deadline:
            if driver.execute_script("return performance.getEntriesByName('usable').length > 0;"):
                break
            if not pin_given and driver.execute_script("return !document.getElementById('pin').hidden;"):
                field = driver.execute_script("return document.getElementById('pin-input');")
                field.send_keys(args.pin)
                driver.execute_script("document.getElementById('pin-open').click();")
                pin_given = True
            time.sleep(0.05)
        else:
            print("the first screen did not come after the PIN", file=sys.stderr)
            return 1
        times = []
        for load in range(args.loads):
            driver.get(f"{args.url}?load={load}")
            deadline = time.monotonic() + 30
            mark = None
            while time.monotonic() < deadline and mark is None:
                mark = driver.execute_script(
                    "const m = performance.getEntriesByName('usable'); return m.length ? m[0].startTime : null;")
                if mark is None:
                    time.sleep(0.01)
            if mark is None:
                print("a load did not reach its first screen in 30 s", file=sys.stderr)
                return 1
            times.append(mark)
            print(f"load usable_ms={mark:.1f}")
        print(f"usable_median_ms={statistics.median(times):.1f} usable_max_ms={max(times):.1f}")
        return 0
    finally:
        driver.quit()


if __name__ == "__main__":
    sys.exit(main())
