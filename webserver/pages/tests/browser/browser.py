"""Headless Chromium driven through Selenium WebDriver for the page tests.

Debian's chromium with the chromedriver built beside it (chromium-driver) and
Debian's python3-selenium: nothing is downloaded and no DevTools client of
our own is written. Every wait is explicit and bounded (STEP seconds a step).

Starting Chromium costs far more than a test's pages: a test program takes
one browser with `shared()` and gets it back, reset, for each of its tests.

What a test gets from `Browser`:
  * open(url), back() and the element helpers click, type_into, submit,
    text_of;
  * cookies() as WebDriver reports them (HttpOnly cookies included);
  * responses(): (url, status) of every response the browser received, read
    from the performance log's Network.responseReceived events;
  * page_errors() and console_errors() from the browser log;
  * dialogs: every alert, confirm or prompt is recorded and dismissed;
  * screenshot(name): a full-page PNG in the artifacts directory;
  * reset(): a blank page, no cookies, an empty cache, and no dialog, log
    entry or response left from before.

A new browser stands on a blank page, loaded under the start's own bound
(START), so that the bound of the first page under test measures that
page, not the browser's start. A browser that does not come up, dies or
stops answering fails the test with chromedriver's log attached; a missing
chromium or chromedriver fails loudly.
"""

import atexit
import base64
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.common.exceptions import (NoAlertPresentException,
                                        NoSuchElementException,
                                        TimeoutException,
                                        UnexpectedAlertPresentException,
                                        WebDriverException)
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

CHROMEDRIVER = "/usr/bin/chromedriver"
CHROMIUM = "/usr/bin/chromium"
STEP = 10
# A navigation's own bound: a page load on a busy machine (its scripts, its
# images) may take longer than one explicit wait.
PAGE_LOAD = 30
# The bound of a browser's start, up to a blank page loaded. The first page
# a browser loads carries the rest of its start (its renderer coming up),
# which on a busy machine takes longer than a page's bound: on one core
# shared with twelve busy processes, the first page of a new browser timed
# out at 30 s; loaded after a blank page (62 s from the start), it took 4.5.
START = 120
# The pauses between the questions of a wait grow from POLL_FIRST to POLL_MAX
# seconds.
POLL_FIRST = 0.05
POLL_MAX = 0.5

CHROMIUM_ARGS = [
    "--headless=new", "--no-sandbox", "--disable-gpu",
    "--disable-dev-shm-usage", "--no-first-run", "--no-default-browser-check",
    "--disable-background-networking", "--disable-component-update",
    "--disable-default-apps", "--disable-sync", "--disable-extensions",
    "--password-store=basic",
    # The address bar's pop-up pages: two renderers that no test looks at.
    "--disable-features=WebUIOmniboxPopup,WebUIOmniboxAimPopup",
    # The pages under test come from one site: one renderer for all of them
    # instead of a new one for each change between the site and a blank page.
    "--disable-site-isolation-trials", "--renderer-process-limit=1",
]


def startup_shell(case, script):
    """Runs `script` in bash after the system tests' helpers
    (driver/tests/system/startup_lib.sh, told the case name `case`), with
    the build and source trees of $ZIRADIZI_BUILD and $ZIRADIZI_SOURCE."""
    build = os.environ.get("ZIRADIZI_BUILD", "")
    source = os.environ.get("ZIRADIZI_SOURCE", "")
    lib = os.path.join(source, "driver", "tests", "system", "startup_lib.sh")
    subprocess.run(["bash", "-c", '. "$0" %s "$1" "$2" && ' % case + script, lib, build, source],
                   check=True)


def program_env():
    """The environment of the program under test: no language, secret or
    proxy settings of the caller's, UTC."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("LANG", "LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANGUAGE", "WEB_SECRET",
                        "HTTP_PROXY", "FTP_PROXY", "HTTP_PROXY_AUTH")}
    env["TZ"] = "UTC"
    # An instrumented build's runtime intercepts crypt and finds the real
    # function only when libcrypt is loaded at the program's start (pam_unix
    # brings it in later, at the first login): scripts/check-sanitizers
    # names the library to load first.
    preload = os.environ.get("ZIRADIZI_SANITIZER_PRELOAD")
    if preload:
        env["LD_PRELOAD"] = " ".join(part for part in (preload, env.get("LD_PRELOAD", "")) if part)
    return env


def artifacts_dir():
    """Where screenshots go: $WEBUI_ARTIFACTS (set by CTest to the build
    tree's test-artifacts/webui), else test-artifacts/webui here."""
    path = os.environ.get("WEBUI_ARTIFACTS") or os.path.join(
        os.getcwd(), "test-artifacts", "webui")
    os.makedirs(path, exist_ok=True)
    return path


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_port(port, host="127.0.0.1", timeout=STEP, process=None):
    """Waits until something accepts connections on host:port."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if process is not None and process.poll() is not None:
            raise AssertionError("process %s ended with %s before port %d answered"
                                 % (process.args, process.returncode, port))
        try:
            with socket.create_connection((host, port), timeout=0.5):
                return
        except OSError:
            time.sleep(0.02)
    raise AssertionError("nothing answers on %s:%d after %d s" % (host, port, timeout))


class StaticServer:
    """python3's http.server over a directory on a free loopback port, as the
    system tests' `serve` starts it; reached as "localhost" or "127.0.0.1"."""

    def __init__(self, directory):
        self.port = free_port()
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            [sys.executable, "-m", "http.server", "--bind", "127.0.0.1",
             "--directory", directory, str(self.port)],
            stdout=self.log, stderr=self.log)
        wait_port(self.port, process=self.process)

    def url(self, path="/", host="127.0.0.1"):
        return "http://%s:%d%s" % (host, self.port, path)

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=STEP)
        self.log.close()


class BrowserDied(AssertionError):
    pass


_shared = {}


def shared(**options):
    """The test program's browser started with these Browser options, reset
    (see Browser.reset); started on first use, and again when an earlier
    test left it dead. It is closed when the program ends."""
    key = tuple(sorted(options.items()))
    b = _shared.get(key)
    if b is not None:
        try:
            b.reset()
            return b
        except (AssertionError, WebDriverException):
            del _shared[key]
            try:
                b.close()
            except WebDriverException:
                pass
    b = _shared[key] = Browser(**options)
    return b


@atexit.register
def _close_shared():
    while _shared:
        _shared.popitem()[1].close()


class Browser:
    def __init__(self, ignore_certificate_errors=False):
        for program in (CHROMIUM, CHROMEDRIVER):
            if not os.access(program, os.X_OK):
                raise AssertionError("%s is missing: install chromium and chromium-driver"
                                     % program)
        self.profile = tempfile.mkdtemp(prefix="chromium-profile-")
        self.driver_log = os.path.join(self.profile, "chromedriver.log")
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for arg in CHROMIUM_ARGS + ["--user-data-dir=" + os.path.join(self.profile, "data"),
                                    "--window-size=1280,900"]:
            options.add_argument(arg)
        if ignore_certificate_errors:
            options.add_argument("--ignore-certificate-errors")
        options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
        # responses() reads only the network events.
        options.add_experimental_option("perfLoggingPrefs",
                                        {"enableNetwork": True, "enablePage": False})
        # Dialogs stay open until the test takes them (recorded, dismissed).
        options.set_capability("unhandledPromptBehavior", "ignore")
        service = Service(CHROMEDRIVER, log_path=self.driver_log, service_args=["--verbose"])
        try:
            self.driver = webdriver.Chrome(service=service, options=options)
        except WebDriverException as e:
            raise BrowserDied("chromium did not start: %s\n%s" % (e.msg, self._driver_log()))
        self.driver.set_page_load_timeout(START)
        try:
            self.driver.get("about:blank")
        except WebDriverException as e:
            why = "chromium did not load a blank page within %d s of its start: %s\n%s" % (
                START, e.msg, self._driver_log())
            self.close()
            raise BrowserDied(why)
        self.driver.set_page_load_timeout(PAGE_LOAD)
        self.driver.set_script_timeout(STEP)
        self.dialogs = []
        self._responses = []
        self._browser_log = []

    # ---- life

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def reset(self):
        """Leaves the browser as a new one would start a test: the current
        page (and whatever it still runs) replaced by a blank one, cookies
        and cache cleared, earlier dialogs, log entries and responses
        dropped."""
        self.take_dialogs()
        self._call(lambda: self.driver.get("about:blank"))
        self._call(lambda: self.driver.execute_cdp_cmd("Network.clearBrowserCookies", {}))
        self._call(lambda: self.driver.execute_cdp_cmd("Network.clearBrowserCache", {}))
        self._drain()
        self.dialogs = []
        self._responses = []
        self._browser_log = []

    def _driver_log(self):
        try:
            with open(self.driver_log, errors="replace") as f:
                text = f.read()
        except OSError:
            return "(no chromedriver log)"
        return "---- chromedriver log (last 20000 bytes)\n" + text[-20000:]

    def _call(self, action):
        """Runs one WebDriver step; takes any dialog that blocks it and a dead
        browser becomes a failure with chromedriver's log."""
        for _ in range(5):
            try:
                return action()
            except UnexpectedAlertPresentException:
                self.take_dialogs()
            except TimeoutException:
                raise
            except WebDriverException as e:
                if self._alive():
                    raise
                raise BrowserDied("the browser stopped answering: %s\n%s"
                                  % (e.msg, self._driver_log()))
        return action()

    def _alive(self):
        try:
            self.driver.execute_script("return 1")
            return True
        except UnexpectedAlertPresentException:
            return True
        except Exception:
            return False

    # ---- dialogs

    def take_dialogs(self):
        """Records and dismisses the open dialog, if any; returns the list of
        all dialog texts seen so far."""
        while True:
            try:
                alert = self.driver.switch_to.alert
                self.dialogs.append(alert.text)
                alert.dismiss()
            except NoAlertPresentException:
                return self.dialogs

    # ---- navigation and waits

    def open(self, url, wait_for=None, timeout=PAGE_LOAD):
        """Loads url and waits until the document is complete (and the CSS
        selector wait_for matches, when given); `timeout` bounds a load
        that the server answers slowly."""
        self.driver.set_page_load_timeout(timeout)
        try:
            self._call(lambda: self.driver.get(url))
        finally:
            self.driver.set_page_load_timeout(PAGE_LOAD)
        self.wait(lambda d: d.execute_script("return document.readyState") == "complete",
                  "page %s to load" % url)
        if wait_for:
            self.wait_for(wait_for)

    def back(self):
        """The browser's Back button; waits until the page it goes to is
        complete."""
        old = self.find("html")
        self._call(self.driver.back)
        self.wait(lambda d: self._stale(old), "the page before " + self.url())
        self.wait(lambda d: d.execute_script("return document.readyState") == "complete",
                  "the page before to load")

    def wait(self, condition, what, timeout=STEP):
        """Returns condition(driver) once it is true. It is asked often at
        first, then less and less often (up to every POLL_MAX s): each
        question is a round trip through chromedriver and the page, and a
        long wait would otherwise keep both busy."""
        deadline = time.monotonic() + timeout
        pause = POLL_FIRST
        while True:
            try:
                value = condition(self.driver)
                if value:
                    return value
            except UnexpectedAlertPresentException:
                self.take_dialogs()
            except NoSuchElementException:
                pass
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("waited %d s for %s; page %s" % (timeout, what, self.url()))
            time.sleep(min(pause, left))
            pause = min(pause * 1.5, POLL_MAX)

    def wait_for(self, css, timeout=STEP):
        return self.wait(lambda d: d.find_elements(By.CSS_SELECTOR, css), "element " + css,
                         timeout)[0]

    def wait_visible(self, css, timeout=STEP):
        return self.wait(lambda d: any(e.is_displayed() for e in d.find_elements(By.CSS_SELECTOR, css)),
                         "visible " + css, timeout)

    def wait_url(self, predicate, what, timeout=STEP):
        return self.wait(lambda d: predicate(d.current_url), what, timeout)

    def url(self):
        try:
            return self.driver.current_url
        except WebDriverException:
            return "(unknown)"

    # ---- elements

    def find(self, css):
        return self._call(lambda: self.driver.find_element(By.CSS_SELECTOR, css))

    def find_all(self, css):
        return self._call(lambda: self.driver.find_elements(By.CSS_SELECTOR, css))

    def click(self, css):
        self._call(lambda: self.wait_for(css).click())

    def type_into(self, css, text, clear=True):
        element = self.wait_for(css)
        if clear:
            self._call(element.clear)
        self._call(lambda: element.send_keys(text))

    def submit(self, css):
        """Submits the form of the element css through WebDriver and waits for
        the next page."""
        old = self.find("html")
        self._call(lambda: self.wait_for(css).submit())
        self.wait(lambda d: self._stale(old), "the next page after submitting " + css)
        self.wait(lambda d: d.execute_script("return document.readyState") == "complete",
                  "the next page to load")

    @staticmethod
    def _stale(element):
        try:
            element.tag_name
            return False
        except WebDriverException:
            return True

    def text_of(self, css):
        return self._call(lambda: self.find(css).text)

    def script(self, source, *args):
        return self._call(lambda: self.driver.execute_script(source, *args))

    def page_source(self):
        return self._call(lambda: self.driver.page_source)

    def fetch(self, path):
        """A same-origin fetch from the current page with the browser's
        cookies; returns (status, body as text)."""
        result = self._call(lambda: self.driver.execute_async_script(
            "var done = arguments[arguments.length - 1];"
            "fetch(arguments[0], {credentials: 'same-origin'})"
            ".then(function (r) { return r.text().then(function (t) { done([r.status, t]); }); })"
            ".catch(function (e) { done([0, String(e)]); });", path))
        return result[0], result[1]

    def cookies(self):
        return self._call(self.driver.get_cookies)

    # ---- logs

    def _drain(self):
        for entry in self._call(lambda: self.driver.get_log("performance")):
            message = json.loads(entry["message"])["message"]
            if message.get("method") == "Network.responseReceived":
                response = message["params"]["response"]
                self._responses.append((response["url"], response["status"]))
        self._browser_log.extend(self._call(lambda: self.driver.get_log("browser")))

    def responses(self):
        """(url, status) of every response received so far, in order."""
        self._drain()
        return list(self._responses)

    def browser_log(self):
        self._drain()
        return list(self._browser_log)

    def page_errors(self):
        """Uncaught exceptions and script errors of the pages."""
        return [e["message"] for e in self.browser_log()
                if e["level"] == "SEVERE" and e.get("source") == "javascript"]

    def console_errors(self):
        """console.error lines of the pages."""
        return [e["message"] for e in self.browser_log()
                if e["level"] == "SEVERE" and e.get("source") == "console-api"]

    # ---- screenshots

    def screenshot(self, name):
        """Writes a full-page PNG <name>.png into the artifacts directory and
        returns its path."""
        metrics = self._call(lambda: self.driver.execute_cdp_cmd("Page.getLayoutMetrics", {}))
        size = metrics.get("cssContentSize") or metrics["contentSize"]
        shot = self._call(lambda: self.driver.execute_cdp_cmd("Page.captureScreenshot", {
            "format": "png", "captureBeyondViewport": True,
            "clip": {"x": 0, "y": 0, "width": size["width"], "height": size["height"],
                     "scale": 1}}))
        path = os.path.join(artifacts_dir(), name + ".png")
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot["data"]))
        return path
