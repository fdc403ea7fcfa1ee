#!/usr/bin/python3
"""End to end with the real program in headless Chromium, one scenario per
sandbox:

  A  plain HTTP, a password login through Debian's own PAM stack, the
     language saved on the preferences page, a full installation of tarvo
     with chosen components, rejected parameters (a password too short,
     a malformed e-mail address), a boolean switched off and the setting
     of the chosen database server, which the other one declares too, and
     the log;
  B  HTTPS started by the service mode, the one-time secret link, rejected
     parameters (a password too short, a blank e-mail address), and a
     running installation cancelled while one of its scripts waits;
  C  plain HTTP, a second browser's password login while the first stands
     at the parameters page: it lands there, and so does its own choice;
  D  plain HTTP, after a finished installation the browser's Back to the
     parameters page and its Continue, which lead to the ended
     installation's result;
  E  the parameters page: a box cleared before a refusal and ticked again
     asks its settings, which the installation then receives;
  F  the parameters page: a secret field shows the "********" hint only
     while a value is stored for it;
  G  the values typed on the parameters page offered again after the
     installation failed, and the kernel module, checked on the components
     page, installed with the rest.

All run the installer over a copy of the script-package fixture, as the
system tests' `prepare_source` and `finish_source` make it.

    test_scenarios.py ScenarioA|ScenarioB|...|ScenarioG
        (ZIRADIZI_BUILD, ZIRADIZI_SOURCE set)
"""

import os
import re
import subprocess
import sys
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import browser  # noqa: E402
from selenium.webdriver.support.ui import Select  # noqa: E402

BUILD = os.environ.get("ZIRADIZI_BUILD", "")
SOURCE = os.environ.get("ZIRADIZI_SOURCE", "")
PROGRAM = os.path.join(BUILD, "zedeviduv_ozozirovi")
LOG = "/tmp/ziradizi3.log"
INSTALLED = "/opt/zf/installed.log"
PORT = 8447
SOURCE_ARGS = ["--source", "/tmp/source/products.inf3", "--override-os-arch", "i686"]

ROOT_PASSWORD = "Scn-root-Pw1"
CERT_DIR = "/etc/ssl/web-test"
SHORT_PASSWORD = "Wq3zP"
ADMIN_PASSWORD = "Scn-admin-Pw1"
ADMIN_EMAIL = "admin@web.test"
DB_USER = "fulluser"
BAD_VALUES = "Some fields are empty or contain improper values. Please specify the required information."
NOT_EMAIL = "Please specify an e-mail address in the format name@domain, for example: admin@example.com"
ENDED = "The installation has ended. Its result is shown below."
WEBROOT = "/srv/typed-www"
PASSWORD_REFUSED = ("Choose another password for the administrator account. - The specified password is too short. "
                    "The password should be at least 8 characters long.")


def shell(script):
    """Runs `script` in bash after the system tests' helpers."""
    browser.startup_shell("scenario", script)


program_env = browser.program_env


def read(path, mode="r"):
    with open(path, mode) as f:
        return f.read()


class Scenario(unittest.TestCase):
    scheme = "http"

    def setUp(self):
        shell("hostname web.test && prepare_source && " +
              self.source_changes() + "finish_source")
        self.processes = []
        self.addCleanup(self.stop_processes)
        self.bodies = []

    def source_changes(self):
        return ""

    def stop_processes(self):
        for process in self.processes:
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=20)
                except subprocess.TimeoutExpired:
                    process.kill()

    def base(self):
        return "%s://127.0.0.1:%d" % (self.scheme, PORT)

    def start_program(self):
        """The web interface over plain HTTP, root's password set."""
        subprocess.run(["chpasswd"], input=("root:%s\n" % ROOT_PASSWORD).encode(), check=True)
        with open("/tmp/w.out", "wb") as out, open("/tmp/w.err", "wb") as err:
            self.processes.append(subprocess.Popen(
                [PROGRAM] + SOURCE_ARGS + ["--web-interface", "--without-ssl", "--disable-browser"],
                cwd="/tmp", env=program_env(), stdin=subprocess.DEVNULL, stdout=out, stderr=err))
        browser.wait_port(PORT, timeout=60, process=self.processes[0])

    def start_browser(self, **options):
        self.b = browser.Browser(**options)
        self.addCleanup(self.b.close)
        return self.b

    def log_in(self, lands_on="/summary.html"):
        """The password login of the current browser; it lands on the page
        where the installation stands."""
        self.b.open(self.base() + "/", wait_for="input[name=password]")
        self.b.type_into("input[name=password]", ROOT_PASSWORD)
        self.b.submit("input[name=password]")
        self.at(lands_on)

    # ---- steps

    def keep(self):
        """Keeps the current page's body for the checks at the end."""
        self.bodies.append((self.b.url(), self.b.page_source()))

    def at(self, path, timeout=browser.STEP):
        self.b.wait_url(lambda url: url.split("?")[0].endswith(path), path, timeout)
        self.b.wait(lambda d: d.execute_script("return document.readyState") == "complete",
                    path + " to load")
        self.keep()

    def click_and_load(self, css, path):
        old = self.b.find("html")
        self.b.click(css)
        self.b.wait(lambda d: self.b._stale(old), "the page after " + css)
        self.at(path)

    def visible(self, css):
        return any(e.is_displayed() for e in self.b.find_all(css))

    def choose_tarvo(self, preview=False, installation_type=None):
        self.click_and_load("a[href='iup.html']", "/iup.html")
        self.b.screenshot(self.name + "-product-selection")
        # The back end pre-checks a product that its catalogue holds
        # selected already.
        if not self.b.find("#checker_tarvo").is_selected():
            self.b.click("#checker_tarvo")
        if installation_type:
            Select(self.b.find("#itypes_tarvo")).select_by_value(installation_type)
        if preview:
            self.b.click("#preview_tarvo")
        self.click_and_load("#submitProds", "/select_components.html" if preview else "/cp.html")

    def fill_parameters(self, password, email=ADMIN_EMAIL):
        self.b.type_into("input[name$='admin_email']", email)
        self.b.type_into("input[name$='admin_password']", password)

    def field_error(self, field_id):
        """The classes of the field's label block and the text of the error
        description under it (None without one)."""
        return self.b.script(
            "var label = document.getElementById(arguments[0]).closest('div.label');"
            "var next = label.nextElementSibling;"
            "return [label.className, next && next.className == 'form-error-description' ?"
            " next.textContent : null];", field_id)

    def parameters_page(self, refused_email, clear_ssl=False):
        """Submits a password too short and a refused e-mail address, sees
        why under each field and the password field empty, then valid
        values (with the box of use_ssl cleared when `clear_ssl`)."""
        self.fill_parameters(SHORT_PASSWORD, refused_email)
        self.b.screenshot(self.name + "-parameters")
        self.click_and_load("#bottom_block button[type=submit]", "/cp.html")
        self.assertEqual(self.b.text_of("div.msg-warning"), BAD_VALUES)
        # The build description declares a message for the password; the
        # e-mail address has the type's text.
        self.assertEqual(self.field_error("tarvo_admin_password"),
                         ["label form-error", PASSWORD_REFUSED])
        self.assertEqual(self.field_error("tarvo_admin_email"), ["label form-error", NOT_EMAIL])
        self.assertEqual(self.field_error("tarvo_webroot"), ["label", None])
        self.assertEqual(self.b.find("#tarvo_admin_email").get_attribute("value"), refused_email)
        field = self.b.find("input[name$='admin_password']")
        self.assertEqual(field.get_attribute("value"), "")
        self.b.screenshot(self.name + "-parameters-field-error")
        self.fill_parameters(ADMIN_PASSWORD)
        if clear_ssl:
            self.assertTrue(self.b.find("#tarvo_use_ssl").is_selected())
            self.b.click("#tarvo_use_ssl")
        self.click_and_load("#bottom_block button[type=submit]", "/install_progress.html")

    def login_and_choose_typical(self):
        """Plain HTTP with the password: the parameters page of a typical
        installation of tarvo."""
        self.start_program()
        self.start_browser()
        self.b.open(self.base() + "/", wait_for="input[name=password]")
        self.b.type_into("input[name=password]", ROOT_PASSWORD)
        self.b.submit("input[name=password]")
        self.at("/summary.html")
        self.choose_tarvo(installation_type="Typical")

    def send_parameters(self, path="/cp.html"):
        self.click_and_load("#bottom_block button[type=submit]", path)

    def placeholder(self, css):
        """The field's placeholder attribute as the page wrote it, None
        without one."""
        return self.b.find(css).get_dom_attribute("placeholder")

    def fetch_log(self):
        status, text = self.b.fetch("/log.html")
        self.assertEqual(status, 200)
        return text

    def check_bodies_and_statuses(self):
        for url, body in self.bodies:
            for secret in (ROOT_PASSWORD, SHORT_PASSWORD, ADMIN_PASSWORD):
                self.assertNotIn(secret, body, url)
        bad = [(url, status) for url, status in self.b.responses()
               if status >= 400 and not (status == 404 and url.endswith("/favicon.ico"))]
        self.assertEqual(bad, [])
        self.assertEqual(self.b.page_errors(), [])
        self.assertEqual(self.b.take_dialogs(), [])


class ScenarioA(Scenario):
    """Plain HTTP, password, preferences, a full installation."""

    name = "scenario-a"

    def source_changes(self):
        # Both database servers, dblite first, declare db_user.
        return "declare_db_user && "

    def choose_language(self, locale):
        self.b.open(self.base() + "/preferences.html", wait_for="select[name=login_locale]")
        self.keep()
        Select(self.b.find("select[name=login_locale]")).select_by_value(locale)
        old = self.b.find("html")
        self.b.click("div.button-container button[type=submit]")
        self.b.wait(lambda d: self.b._stale(old), "the page after saving")
        self.b.open(self.base() + "/preferences.html", wait_for="select[name=login_locale]")
        self.keep()
        chosen = Select(self.b.find("select[name=login_locale]")).first_selected_option
        self.assertEqual(chosen.get_attribute("value"), locale)

    def test_full_installation_over_http(self):
        self.start_program()
        self.start_browser()
        b = self.b
        b.open(self.base() + "/", wait_for="input[name=password]")
        self.keep()
        cookie = [c for c in b.cookies() if c["name"] == "sessionID"][0]
        self.assertTrue(cookie["httpOnly"])
        self.assertEqual(cookie.get("sameSite"), "Strict")
        self.assertFalse(cookie["secure"])
        b.screenshot(self.name + "-login-form")
        b.type_into("input[name=password]", ROOT_PASSWORD)
        b.submit("input[name=password]")
        self.at("/summary.html")
        b.screenshot(self.name + "-summary-before-installation")

        self.choose_language("de_DE")
        b.screenshot(self.name + "-preferences-de")
        self.choose_language("en_US")
        b.screenshot(self.name + "-preferences")

        b.open(self.base() + "/summary.html")
        self.keep()
        self.choose_tarvo(preview=True)
        b.click("#tarvo_stats")
        # The database group's radios open with its box.
        b.click("#tarvo_db_checker")
        b.click("#tarvo_dbfull")
        self.click_and_load("#continue_button", "/select_components.html")
        # The back end warns about the components that stats needs.
        notice = b.text_of("div.msg-warning")
        self.assertIn("Log collector", notice)
        b.screenshot(self.name + "-components-dependency-notice")
        self.click_and_load("#continue_button", "/cp.html")
        # The chosen dbfull's db_user is asked, although dblite declares it
        # first.
        self.assertEqual(len(b.find_all("#tarvo_db_user")), 1)
        b.type_into("#tarvo_db_user", DB_USER)
        self.parameters_page("admin", clear_ssl=True)

        b.screenshot(self.name + "-progress-running")
        b.wait(lambda d: self.visible("#msg_success"), "the success message", timeout=120)
        self.keep()
        b.screenshot(self.name + "-progress-finished")
        log = self.fetch_log()
        # The first summary after the end tells the back end the end was
        # seen (it answers with the progress page once more).
        b.open(self.base() + "/summary.html")
        b.open(self.base() + "/summary.html")
        self.at("/summary.html")
        b.screenshot(self.name + "-summary-after-installation")

        installed = read(INSTALLED)
        for line in ["zf-base 1.0-2 installed", "zf-stats 1.0-2 installed",
                     "zf-logs 1.0-2 installed", "zf-graphs 1.0-2 installed",
                     "zf-dbfull 8.4-1 installed"]:
            self.assertIn(line, installed)
        self.assertNotIn("zf-dblite", installed)
        seen = read("/opt/zf/params.seen")
        self.assertIn(ADMIN_EMAIL, seen)
        self.assertIn('use_ssl="false"', seen)
        self.assertIn('db_user="%s"' % DB_USER, seen)
        self.assertTrue(log)
        self.assertIn(log.encode(), read(LOG, "rb"))
        self.check_bodies_and_statuses()


class ScenarioB(Scenario):
    """HTTPS from the service mode, the secret link, a cancelled run."""

    name = "scenario-b"
    scheme = "https"

    def source_changes(self):
        # The script outlives the cancellation's SIGTERM (ignored, also by
        # its sleeps) and waits for /tmp/zf-release, so it ends the way the
        # test chooses.
        return r"""replace_script zf-webmail '#!/bin/sh
trap "" TERM
echo "zf-webmail started"
i=0; while [ ! -e /tmp/zf-release ] && [ $i -lt 1200 ]; do sleep 0.1; i=$((i+1)); done
mkdir -p /opt/zf && echo "zf-webmail 1.0-2 installed" | tee -a /opt/zf/installed.log' && """

    def test_cancelled_installation_over_https(self):
        # The service mode serves HTTPS even when "--without-ssl" is given,
        # as the README says: the secret link never crosses in the clear.
        launcher = subprocess.run([PROGRAM] + SOURCE_ARGS + ["--without-ssl", "--service-mode"],
                                  cwd="/tmp",
                                  env=program_env(), stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=120)
        match = re.fullmatch(rb"Holvantis Products Installer daemon launched.\n"
                             rb"The secret is valid for 30 minutes.\nSecret: ([a-z]{20})",
                             launcher.stdout)
        self.assertIsNotNone(match, launcher.stdout + launcher.stderr)
        secret = match.group(1).decode()
        browser.wait_port(PORT, timeout=60)
        self.start_browser(ignore_certificate_errors=True)
        b = self.b
        b.open(self.base() + "/?secret=" + secret)
        self.at("/summary.html")
        cookie = [c for c in b.cookies() if c["name"] == "sessionID"][0]
        self.assertTrue(cookie["secure"])
        self.assertTrue(cookie["httpOnly"])

        self.choose_tarvo(installation_type="Typical")
        # A blank e-mail address is refused and marked as well.
        self.parameters_page("")
        b.wait(lambda d: "zf-webmail started" in b.text_of("#console_content"),
               "zf-webmail to start", timeout=120)
        b.screenshot(self.name + "-progress-while-running")
        # The back end answers a cancel once the run has stopped (it waits up
        # to 20 s): the script is let go while the cancel waits, so the run
        # stops after zf-webmail and before zf-spam.
        # The progress page is left first: a last feed request of its own
        # would otherwise take the run's final state before the summary
        # does, and the browser would stay on the summary.
        b.open("about:blank")
        releaser = threading.Timer(3.0, lambda: open("/tmp/zf-release", "w").close())
        releaser.start()
        self.addCleanup(releaser.cancel)
        b.open(self.base() + "/cancel.html", timeout=60)
        self.at("/install_progress.html", timeout=30)
        b.wait(lambda d: self.visible("#tarvo_error"), "the failed state", timeout=120)
        b.wait(lambda d: self.visible("#error_note"), "the error note")
        self.keep()
        link = b.find("#error_note a")
        self.assertTrue(link.get_attribute("href").endswith("/log.html"))
        b.screenshot(self.name + "-progress-cancelled")
        log = self.fetch_log()
        self.assertIn("Interrupted by user", log)
        installed = read(INSTALLED)
        self.assertIn("zf-webmail 1.0-2 installed", installed)
        self.assertNotIn("zf-spam", installed)
        self.check_bodies_and_statuses()


class ScenarioC(Scenario):
    """A second login while the first browser stands at the parameters
    page: the second browser lands where the installation stands, and its
    own choice of the product leads there again."""

    name = "scenario-c"

    def test_second_login_reaches_the_pending_page(self):
        self.start_program()
        self.start_browser()
        self.log_in()
        self.choose_tarvo()
        # Another browser logs in, which logs the first out: it reaches the
        # parameters page where the installation stands, and a new choice
        # of the product from the summary leads there again.
        self.start_browser()
        self.log_in(lands_on="/cp.html")
        self.b.screenshot(self.name + "-second-login")
        self.b.open(self.base() + "/summary.html")
        self.at("/summary.html")
        self.choose_tarvo()
        self.b.screenshot(self.name + "-second-browser-parameters")
        self.fill_parameters(ADMIN_PASSWORD)
        self.click_and_load("#bottom_block button[type=submit]", "/install_progress.html")
        self.b.wait(lambda d: self.visible("#msg_success"), "the success message", timeout=120)
        self.assertIn("zf-base 1.0-2 installed", read(INSTALLED))
        self.check_bodies_and_statuses()


class ScenarioE(Scenario):
    """A box cleared, then ticked again on the parameters page."""

    name = "scenario-e"

    def test_ticked_box_asks_its_settings(self):
        self.login_and_choose_typical()
        b = self.b
        # use_ssl starts ticked, its certificate directory open below it.
        self.assertTrue(b.find("#tarvo_use_ssl").is_selected())
        self.assertTrue(b.find("#tarvo_cert_dir").is_enabled())
        b.click("#tarvo_use_ssl")
        self.assertFalse(b.find("#tarvo_cert_dir").is_enabled())
        # A refused e-mail address brings the page back with the box clear.
        self.fill_parameters(ADMIN_PASSWORD, "admin")
        self.send_parameters()
        self.assertEqual(b.text_of("div.msg-warning"), BAD_VALUES)
        self.assertFalse(b.find("#tarvo_use_ssl").is_selected())
        cert = b.find_all("#tarvo_cert_dir")
        self.assertEqual(len(cert), 1, "the box's certificate directory is on the page")
        self.assertFalse(cert[0].is_enabled())
        # Ticking the box asks the directory, offered with its default.
        b.click("#tarvo_use_ssl")
        self.assertTrue(cert[0].is_displayed())
        self.assertTrue(cert[0].is_enabled())
        self.assertEqual(cert[0].get_attribute("value"), "/etc/ssl/zf")
        b.screenshot(self.name + "-parameters-box-ticked-again")
        b.type_into("#tarvo_cert_dir", CERT_DIR)
        self.b.type_into("input[name$='admin_email']", ADMIN_EMAIL)
        self.send_parameters("/install_progress.html")
        b.wait(lambda d: self.visible("#msg_success"), "the success message", timeout=120)
        self.keep()
        seen = read("/opt/zf/params.seen")
        self.assertIn('use_ssl="true"', seen)
        self.assertIn('cert_dir="%s"' % CERT_DIR, seen)
        self.check_bodies_and_statuses()


class ScenarioD(Scenario):
    """After a finished installation, the browser's Back to the parameters
    page and its Continue again."""

    name = "scenario-d"

    def test_back_and_continue_after_the_installation(self):
        self.start_program()
        b = self.start_browser()
        self.log_in()
        self.choose_tarvo()
        self.fill_parameters(ADMIN_PASSWORD)
        self.click_and_load("#bottom_block button[type=submit]", "/install_progress.html")
        b.wait(lambda d: self.visible("#msg_success"), "the success message", timeout=120)
        b.back()
        self.at("/cp.html")
        self.click_and_load("#bottom_block button[type=submit]", "/install_progress.html")
        b.screenshot(self.name + "-continue-after-the-end")
        self.assertEqual(b.find_all("div.msg-error"), [])
        self.assertEqual(b.text_of("div.wrapper > div.msg-warning:not(#error_note)"), ENDED)
        b.wait(lambda d: self.visible("#msg_success"), "the result")
        self.check_bodies_and_statuses()


class ScenarioF(Scenario):
    """The secret fields of the parameters page."""

    name = "scenario-f"

    def test_secret_hint_only_for_a_stored_value(self):
        self.login_and_choose_typical()
        b = self.b
        for field in ("#tarvo_admin_password", "#tarvo_api_key"):
            self.assertIsNone(self.placeholder(field), field)
        # The key left empty, the password too short: nothing is stored for
        # either, so neither field hints at a stored value.
        self.fill_parameters(SHORT_PASSWORD, "admin")
        self.send_parameters()
        self.assertEqual(b.text_of("div.msg-warning"), BAD_VALUES)
        for field in ("#tarvo_admin_password", "#tarvo_api_key"):
            self.assertEqual(b.find(field).get_attribute("value"), "", field)
            self.assertIsNone(self.placeholder(field), field)
        b.screenshot(self.name + "-parameters-no-secret-stored")
        # A good password is stored: its field hints at it, empty; the key
        # still has none.
        self.fill_parameters(ADMIN_PASSWORD, "admin")
        self.send_parameters()
        self.assertEqual(b.find("#tarvo_admin_password").get_attribute("value"), "")
        self.assertEqual(self.placeholder("#tarvo_admin_password"), "********")
        self.assertIsNone(self.placeholder("#tarvo_api_key"))
        self.check_bodies_and_statuses()



class ScenarioG(Scenario):
    """The kernel module taken where it is chosen; typed values kept over a
    failed installation."""

    name = "scenario-g"

    def source_changes(self):
        # zf-base fails on its first run and installs on the next.
        return r"""replace_script zf-base '#!/bin/sh
if [ ! -e /tmp/zf-base-failed ]; then : >/tmp/zf-base-failed; echo "zf-base fails once"; exit 1; fi
mkdir -p /opt/zf && echo "zf-base 1.0-2 installed" | tee -a /opt/zf/installed.log
if [ -f /usr/local/zf/etc/params ]; then cp /usr/local/zf/etc/params /opt/zf/params.seen; fi' && """

    def test_kernel_taken_where_chosen_and_typed_values_kept(self):
        self.start_program()
        b = self.start_browser()
        self.log_in()
        self.choose_tarvo(installation_type="Typical")
        b.type_into("#tarvo_webroot", WEBROOT)
        self.fill_parameters(ADMIN_PASSWORD)
        self.click_and_load("#bottom_block button[type=submit]", "/install_progress.html")
        b.wait(lambda d: self.visible("#tarvo_error"), "the failed state", timeout=120)
        self.keep()
        # The summary after the end, then the product again, all of it
        # customised: the components page takes the kernel module checked,
        # and the parameters page offers what was typed, the password as
        # stored.
        b.open(self.base() + "/summary.html")
        b.open(self.base() + "/summary.html")
        self.at("/summary.html")
        self.choose_tarvo(preview=True, installation_type="Full")
        self.assertTrue(b.find("#tarvo_kmod").is_selected())
        b.screenshot(self.name + "-kernel-module-chosen")
        self.click_and_load("#continue_button", "/cp.html")
        self.assertEqual(b.find("#tarvo_webroot").get_attribute("value"), WEBROOT)
        self.assertEqual(b.find("#tarvo_admin_email").get_attribute("value"), ADMIN_EMAIL)
        self.assertEqual(b.find("#tarvo_admin_password").get_attribute("value"), "")
        self.assertEqual(self.placeholder("#tarvo_admin_password"), "********")
        b.screenshot(self.name + "-parameters-kept")
        self.click_and_load("#bottom_block button[type=submit]", "/install_progress.html")
        b.wait(lambda d: self.visible("#msg_success"), "the success message", timeout=120)
        self.keep()
        seen = read("/opt/zf/params.seen")
        self.assertIn(WEBROOT, seen)
        self.assertIn(ADMIN_EMAIL, seen)
        self.assertIn(ADMIN_PASSWORD, seen)
        self.assertIn("kernel 2.6.18-1 installed", read(INSTALLED))
        self.check_bodies_and_statuses()


if __name__ == "__main__":
    unittest.main(verbosity=2)
