#!/usr/bin/python3
"""The service's web page in a real browser: headless Chromium clicks a
crosspoint and the simulator switches; matrixctl switches the simulator and
the page follows without a reload, as it does names and scenes another
client changes; the arrow keys and Enter switch; the text has the contrast
WCAG AA asks; while the simulator is stopped the grid is stale and says so,
and recovers. An 8x8 grid fits a 390 px wide phone. Pages of other sites
cannot switch it: a no-cors POST and a text/plain PUT from another origin,
and a script on a name that resolves to the service (DNS rebinding), leave
the routing as it was.

Usage: web_page_chromium.py MATRIX_SIM MATRIX_SERVICE MATRIXCTL
Exits 77 (skipped) when Chromium, chromedriver or Selenium is missing.
Only loopback addresses are used; the browser has no way out (a dead proxy
for everything but loopback, and no name lookups).
"""
import functools
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from loopback_processes import loopback, wait_for_line  # noqa: E402

SKIP = 77


def skip(why):
    print(f"SKIP: {why}; scripts/test.sh installs chromium, chromium-driver and python3-selenium")
    sys.exit(SKIP)


try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.common.exceptions import StaleElementReferenceException
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    skip("python3-selenium is not installed")

CHROMEDRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"
CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
if not os.path.exists(CHROMEDRIVER) or not os.path.exists(CHROMIUM):
    skip("chromium or chromium-driver is not installed")


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


# Text whose contrast with what is behind it is under WCAG AA: 4.5:1, or
# 3:1 for large text. Disabled and hidden elements are exempt.
CONTRAST = """
function luminance(color) {
  const [r, g, b] = color.match(/[\\d.]+/g).slice(0, 3).map(Number).map((v) => {
    v /= 255; return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4); });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}
function behind(element) {
  for (; element; element = element.parentElement) {
    const parts = getComputedStyle(element).backgroundColor.match(/[\\d.]+/g);
    if (parts && (parts.length < 4 || Number(parts[3]) > 0))
      return getComputedStyle(element).backgroundColor;
  }
  return 'rgb(255, 255, 255)';
}
const low = [];
for (const element of document.querySelectorAll('body *')) {
  const text = [...element.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim());
  if (!text || element.disabled || element.closest('[hidden]')) continue;
  const style = getComputedStyle(element);
  const [a, b] = [luminance(style.color), luminance(behind(element))];
  const ratio = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
  const size = parseFloat(style.fontSize);
  const large = size >= 24 || (size >= 18.66 && Number(style.fontWeight) >= 700);
  if (ratio < (large ? 3 : 4.5)) low.push(element.tagName + ' "' + element.textContent.trim().slice(0, 24) + '" ' + ratio.toFixed(2));
}
return low;
"""


def api(url, method, path, body=None):
    data = None if body is None else json.dumps(body).encode()
    request = urllib.request.Request(url + "api/v1/" + path, data=data, method=method)
    with urllib.request.urlopen(request, timeout=30) as answer:
        return answer.status


def main():
    sim_path, service_path, ctl_path = sys.argv[1:4]
    work = tempfile.mkdtemp(prefix="matrix-web-")
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"))
    tty = os.path.join(work, "tty")
    processes = []
    driver = None
    try:
        def start_sim(where, *more):
            sim = subprocess.Popen([sim_path, "--no-udp", "--tcp", where + ":8000", *more],
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=env)
            processes.append(sim)
            address = wait_for_line(sim, "tcp ").split()[1].split(":")[0]
            wait_for_line(sim, "ready")
            return sim, address

        sim, address = start_sim(loopback(), "--pty-link", tty)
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
        # The page draws its grid anew when the matrix's state comes: an
        # element found just before is then stale, and is looked up again.
        wait = WebDriverWait(driver, 20, ignored_exceptions=(StaleElementReferenceException,))
        # A phone's viewport: a desktop window cannot be made this narrow.
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": 390, "height": 844, "deviceScaleFactor": 1,
                                "mobile": True})
        driver.get(url)

        def crosspoint(output, number):
            return driver.find_element(
                By.CSS_SELECTOR, f'button.cross[data-output="{output}"][data-input="{number}"]')

        def press(output, number):
            wait.until(lambda _: crosspoint(output, number).click() or True)

        def shown(output, number):
            return lambda _: crosspoint(output, number).get_attribute("aria-pressed") == "true"

        wait.until(shown("A", 1))
        wait.until(lambda d: "up" in d.find_element(By.ID, "link").get_attribute("class"))
        driver.execute_script("window.notReloaded = true;")

        press("B", 3)
        wait.until(shown("B", 3))
        assert json.loads(ctl("routing", "--json"))["B"] == 3, "the simulator did not switch B"

        ctl("route", "A", "4")
        wait.until(shown("A", 4))
        assert not crosspoint("A", 1).get_attribute("aria-pressed") == "true"
        assert driver.execute_script("return window.notReloaded === true;"), "the page reloaded"
        assert driver.find_element(By.ID, "message").text == ""
        assert driver.execute_script(CONTRAST) == [], driver.execute_script(CONTRAST)
        assert urllib.request.urlopen(url + "favicon.ico", timeout=30).status == 204

        # Another client names a port, saves and deletes a scene: the page
        # shows each without a reload; scene buttons say their scene.
        api(url, "PUT", "names/outputs/B", {"name": "Projector"})
        wait.until(lambda d: "B Projector" in d.find_element(By.ID, "grid").text)
        api(url, "PUT", "scenes/Late")
        wait.until(lambda d: "Late" in d.find_element(By.ID, "scenes").text)
        labels = [b.get_attribute("aria-label")
                  for b in driver.find_elements(By.CSS_SELECTOR, "#scenes button")]
        assert "Recall the scene Late" in labels and "Delete the scene Late" in labels, labels
        api(url, "DELETE", "scenes/Late")
        wait.until(lambda d: "Late" not in d.find_element(By.ID, "scenes").text)
        assert driver.execute_script("return window.notReloaded === true;"), "the page reloaded"

        # The grid is one tab stop; the arrow keys move in it and Enter switches.
        assert len(driver.find_elements(By.CSS_SELECTOR, 'button.cross[tabindex="0"]')) == 1
        driver.execute_script("arguments[0].focus();", crosspoint("A", 1))
        ActionChains(driver).send_keys(Keys.ARROW_DOWN, Keys.ARROW_RIGHT).perform()
        assert driver.switch_to.active_element == crosspoint("B", 2), "the arrows did not move"
        ActionChains(driver).send_keys(Keys.ENTER).perform()
        wait.until(shown("B", 2))
        assert json.loads(ctl("routing", "--json"))["B"] == 2, "Enter did not switch B"

        # The simulator stopped: the grid is stale, not clickable, and says
        # so; back, it is live again and the error line is clear.
        sim.terminate()
        sim.wait(timeout=10)
        wait.until(lambda d: d.find_element(By.ID, "stale").is_displayed())
        assert not crosspoint("C", 1).is_enabled(), "a stale crosspoint can be clicked"
        assert "stale" in driver.find_element(By.ID, "grid").get_attribute("class")
        sim, _ = start_sim(address, "--pty-link", tty)
        wait.until(lambda d: not d.find_element(By.ID, "stale").is_displayed())
        wait.until(lambda d: crosspoint("C", 1).is_enabled())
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
            page.write("<script>Promise.allSettled(["
                       "fetch('" + url + "api/v1/scenes/Evening/recall', {mode: 'no-cors', "
                       "method: 'POST', headers: {'Content-Type': 'text/plain'}, body: 'x'}), "
                       "fetch('" + url + "api/v1/routing/D', {method: 'PUT', "
                       "headers: {'Content-Type': 'text/plain'}, body: '{" + '"input": 1' + "}'})])"
                       ".then(() => { document.title = 'sent'; });</script>")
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
        # A page of another site frames the service's page, to lure a click
        # onto it: the browser shows it no page to click.
        with open(os.path.join(site, "framed.html"), "w") as page:
            page.write(f'<iframe id="framed" src="{url}" width="900" height="700"></iframe>')
        driver.get(site_url + "framed.html")
        driver.switch_to.frame(wait.until(lambda d: d.find_element(By.ID, "framed")))
        wait.until(lambda d: d.execute_script("return location.href") not in ("", "about:blank"))
        framed = driver.execute_script("return [location.href, "
                                       "document.querySelectorAll('button.cross').length];")
        driver.switch_to.default_content()
        assert framed[1] == 0 and not framed[0].startswith(url), \
            f"a page of another site framed the service's page: {framed}"

        # An 8x8 matrix on a phone: every crosspoint, no sideways scrolling.
        _, big = start_sim(loopback(), "--size", "8x8")
        # This one wants a token: the page asks for it, and keeps it out of
        # the address.
        token_file = os.path.join(work, "token")
        with open(token_file, "w") as file:
            file.write("0123456789abcdef-page-token")
        os.chmod(token_file, 0o600)
        big_service = subprocess.Popen([service_path, "--tcp", big, "--listen", loopback() + ":0",
                                        "--token-file", token_file],
                                       stdout=subprocess.PIPE, text=True, env=env)
        processes.append(big_service)
        big_url = wait_for_line(big_service, "matrix-service: serving").split(" on ")[1]
        driver.get(big_url)
        wait.until(lambda d: d.find_element(By.ID, "token-form").is_displayed())
        driver.find_element(By.ID, "token").send_keys("0123456789abcdef-page-token", Keys.ENTER)
        wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, "button.cross")) == 64)
        assert "token" not in driver.current_url
        assert driver.execute_script("return sessionStorage.getItem('token');") == \
            "0123456789abcdef-page-token"
        wait.until(lambda d: crosspoint("H", 8).is_enabled())
        widths = driver.execute_script("return [document.documentElement.scrollWidth, "
                                       "document.documentElement.clientWidth, window.innerWidth];")
        assert widths[0] <= widths[1] and widths[2] <= 390, f"8x8 scrolls sideways: {widths}"
        assert driver.execute_script(CONTRAST) == [], driver.execute_script(CONTRAST)
        # A rack: the list of matrices, the one chosen in the address, its
        # crosspoints switching that simulator and no other.
        service.terminate()
        big_service.terminate()
        bar_tty, hall_tty = os.path.join(work, "bar-tty"), os.path.join(work, "hall-tty")
        _, bar = start_sim(loopback(), "--pty-link", bar_tty)
        _, hall = start_sim(loopback(), "--size", "8x8", "--pty-link", hall_tty)
        rack_service = subprocess.Popen([service_path, "--tcp", bar, "--name", "bar", "--tcp", hall,
                                         "--name", "hall", "--listen", loopback() + ":0"],
                                        stdout=subprocess.PIPE, text=True, env=env)
        processes.append(rack_service)
        rack_url = wait_for_line(rack_service, "matrix-service: serving").split(" on ")[1]

        def routing_at(matrix_tty):
            done = subprocess.run([ctl_path, "--serial", matrix_tty, "routing", "--json"],
                                  capture_output=True, text=True, env=env, timeout=30)
            return json.loads(done.stdout)

        driver.get(rack_url + "#/hall")
        wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, "button.cross")) == 64)
        wait.until(lambda d: d.find_element(By.ID, "rack").is_displayed())
        wait.until(lambda d: [e.text for e in d.find_elements(By.CSS_SELECTOR, "#matrices li")] ==
                   ["bar connected", "hall connected"])
        current = driver.find_element(By.CSS_SELECTOR, '#matrices a[aria-current="page"]')
        assert current.text == "hall", current.text
        wait.until(lambda d: crosspoint("H", 7).is_enabled())
        press("H", 7)
        wait.until(shown("H", 7))
        assert routing_at(hall_tty)["H"] == 7, "the hall's simulator did not switch H"
        assert routing_at(bar_tty) == {"A": 1, "B": 2, "C": 3, "D": 4}, "the bar's changed"
        driver.find_element(By.LINK_TEXT, "bar").click()
        wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, "button.cross")) == 16)
        assert driver.current_url.endswith("#/bar"), driver.current_url
        wait.until(lambda d: crosspoint("C", 1).is_enabled())
        press("C", 1)
        wait.until(shown("C", 1))
        assert routing_at(bar_tty)["C"] == 1, "the bar's simulator did not switch C"
        assert driver.execute_script(CONTRAST) == [], driver.execute_script(CONTRAST)

        print("PASS: a click and the keys switched the simulator; changes by other clients showed "
              "without a reload; the grid went stale and back; 8x8 fits 390 px; contrast holds; "
              "pages of other sites changed nothing; a rack's list chose the matrix switched")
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
