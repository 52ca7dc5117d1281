#!/usr/bin/python3
"""The service's web page in a real browser: headless Chromium clicks a
crosspoint and the simulator switches; matrixctl switches the simulator and
the page follows without a reload. Pages of other sites cannot switch it: a
no-cors POST from another origin, and a script on a name that resolves to
the service (DNS rebinding), leave the routing as it was.

Usage: web_page_chromium.py MATRIX_SIM MATRIX_SERVICE MATRIXCTL
Exits 77 (skipped) when Chromium, chromedriver or Selenium is missing.
Only loopback addresses are used; the browser has no way out (a dead proxy
for everything but loopback, and no name lookups).
"""
import functools
import http.server
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

SKIP = 77


def skip(why):
    print(f"SKIP: {why}; scripts/test.sh installs chromium, chromium-driver and python3-selenium")
    sys.exit(SKIP)


try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    skip("python3-selenium is not installed")

CHROMEDRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"
CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
if not os.path.exists(CHROMEDRIVER) or not os.path.exists(CHROMIUM):
    skip("chromium or chromium-driver is not installed")


def loopback():
    return f"127.{random.randint(32, 223)}.{random.randint(0, 255)}.{random.randint(1, 199)}"


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def wait_for_line(process, prefix, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        line = process.stdout.readline()
        if not line:
            break
        if line.startswith(prefix):
            return line.strip()
    raise RuntimeError(f"no line starting {prefix!r}")


def main():
    sim_path, service_path, ctl_path = sys.argv[1:4]
    work = tempfile.mkdtemp(prefix="matrix-web-")
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"))
    tty = os.path.join(work, "tty")
    processes = []
    driver = None
    try:
        sim = subprocess.Popen([sim_path, "--no-udp", "--tcp", loopback() + ":8000", "--pty-link", tty],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=env)
        processes.append(sim)
        address = wait_for_line(sim, "tcp ").split()[1].split(":")[0]
        wait_for_line(sim, "ready")
        service = subprocess.Popen([service_path, "--tcp", address, "--listen", loopback() + ":0",
                                    "--follow-ms", "300"],
                                   stdout=subprocess.PIPE, text=True, env=env)
        processes.append(service)
        url = wait_for_line(service, "matrix-service: serving").split(" on ")[1]

        def ctl(*words):
            done = subprocess.run([ctl_path, "--serial", tty, *words], capture_output=True,
                                  text=True, env=env, timeout=30)
            assert done.returncode == 0, done.stderr
            return done.stdout

        service_ip, service_port = url.split("//")[1].rstrip("/").split(":")
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--disable-default-apps", "--no-pings",
                     "--disable-dev-shm-usage", "--window-size=390,844",
                     f"--user-data-dir={os.path.join(work, 'browser')}",
                     "--proxy-server=http://127.0.0.1:9", "--proxy-bypass-list=rebind.example",
                     f"--host-resolver-rules=MAP rebind.example {service_ip}, "
                     "MAP * ~NOTFOUND, EXCLUDE 127.*"):
            options.add_argument(flag)
        driver = webdriver.Chrome(service=Service(executable_path=CHROMEDRIVER), options=options)
        wait = WebDriverWait(driver, 20)
        driver.get(url)

        def crosspoint(output, number):
            return driver.find_element(
                By.CSS_SELECTOR, f'button.cross[data-output="{output}"][data-input="{number}"]')

        def shown(output, number):
            return lambda _: crosspoint(output, number).get_attribute("aria-pressed") == "true"

        wait.until(shown("A", 1))
        wait.until(lambda d: "up" in d.find_element(By.ID, "link").get_attribute("class"))
        driver.execute_script("window.notReloaded = true;")

        crosspoint("B", 3).click()
        wait.until(shown("B", 3))
        assert json.loads(ctl("routing", "--json"))["B"] == 3, "the simulator did not switch B"

        ctl("route", "A", "4")
        wait.until(shown("A", 4))
        assert not crosspoint("A", 1).get_attribute("aria-pressed") == "true"
        assert driver.execute_script("return window.notReloaded === true;"), "the page reloaded"
        assert driver.find_element(By.ID, "message").text == ""

        # A scene to recall, saved through the API, then the routing moved.
        urllib.request.urlopen(urllib.request.Request(url + "api/v1/scenes/Evening", method="PUT"),
                               timeout=30)
        ctl("route", "A", "1")
        before = ctl("routing", "--json")
        # A page of another site sends the recall as a form would.
        site = os.path.join(work, "site")
        os.mkdir(site)
        with open(os.path.join(site, "index.html"), "w") as page:
            page.write("<script>fetch('" + url + "api/v1/scenes/Evening/recall', {mode: 'no-cors', "
                       "method: 'POST', headers: {'Content-Type': 'text/plain'}, body: 'x'})"
                       ".finally(() => { document.title = 'sent'; });</script>")
        # Served from this process: the socket listens once it is made.
        handler = functools.partial(QuietHandler, directory=site)
        other_site = http.server.ThreadingHTTPServer((loopback(), 0), handler)
        threading.Thread(target=other_site.serve_forever, daemon=True).start()
        site_url = "http://%s:%d/" % other_site.server_address
        driver.get(site_url)
        wait.until(lambda d: d.title == "sent")
        # A name of the attacker's that resolves to the service: the page's
        # own requests land at the service.
        driver.get(f"http://rebind.example:{service_port}/")
        status = driver.execute_script(
            "return fetch('/api/v1/routing/C', {method: 'PUT', body: '{\"input\": 2}'})"
            ".then(answer => answer.status);")
        assert status == 421, f"a rebound name was answered {status}"
        assert ctl("routing", "--json") == before, "a page of another site changed the routing"
        print("PASS: a click switched the simulator; a change by matrixctl showed without a reload;"
              " pages of other sites changed nothing")
        return 0
    finally:
        if driver is not None:
            driver.quit()
        for process in reversed(processes):
            process.terminate()
            process.wait(timeout=10)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
