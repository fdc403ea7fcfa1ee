#!/usr/bin/python3
"""The progress page and the preferences page in headless Chromium: the
probe and the fake back end in the sandbox, the browser logged in through
the one-time secret.

    test_progress_browser.py PROBE [unittest arguments]
"""

import os
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.dirname(HERE))
import browser  # noqa: E402
import http_support as hs  # noqa: E402

PROBE = None
SECRET = "abcdefghijklmnopqrst"
BASE = "http://127.0.0.1:%d" % hs.PORT
HOSTILE = "<img src=x onerror=alert(1)>\"'\\</script>&amp;"
# What every page shows of it: a well-formed character reference such as
# "&amp;" is kept as one by the escaping, so the text checks use the rest.
SHOWN = "<img src=x onerror=alert(1)>\"'\\</script>&"
HOSTILE_ID = "tarvo-x\"'<img src=x onerror=alert(2)>"


# Installed in every document before its own scripts: counts the progress
# page's polls that are still to come, the timers set to call do_ajax that
# have not fired yet.
POLL_WATCH = """
(function () {
  var set = window.setTimeout;
  window.pendingPolls = 0;
  window.setTimeout = function (action) {
    var args = Array.prototype.slice.call(arguments);
    if (typeof action === 'function' && action === window.do_ajax) {
      window.pendingPolls++;
      args[0] = function () { window.pendingPolls--; return action.apply(this, arguments); };
    }
    return set.apply(window, args);
  };
})();
"""


def page(page_id):
    return '<ziradizi status="ok"><page id="%s" /></ziradizi>' % page_id


class BrowserCase(unittest.TestCase):
    """The probe, the fake back end (both new for each test) and the
    program's browser, reset, logged in by the secret link; the back end
    stands at `current`."""

    current = "installation"

    def setUp(self):
        self.fe = hs.FrontEnd(PROBE, extra_env={"WEB_SECRET": SECRET})
        self.addCleanup(self.fe.stop)
        self.scenario = {"get_current_page": [page(self.current)]}
        self.fe.backend(self.scenario)
        # On a busy machine the fake back end may take a while to listen;
        # the probe starts only once it does.
        backend = self.fe.start_backend()
        deadline = time.monotonic() + 60
        while not os.path.exists(hs.SOCKET):
            self.assertIsNone(backend.poll(), "the fake back end ended")
            self.assertLess(time.monotonic(), deadline, "the fake back end does not listen")
            time.sleep(0.05)
        self.fe.start_probe()
        self.b = browser.shared()

    def backend(self, **answers):
        self.scenario.update(answers)
        self.fe.backend(self.scenario)

    def login(self):
        self.b.open(BASE + "/?secret=" + SECRET)
        self.b.wait_url(lambda url: not url.endswith("secret=" + SECRET), "the refresh after login")

    def visible(self, element_id):
        return self.b.script("var e = document.getElementById(arguments[0]);"
                             "return e != null && e.offsetParent !== null;", element_id)

    def display(self, element_id):
        return self.b.script("return document.getElementById(arguments[0]).style.display;",
                             element_id)

    def assertClean(self):
        self.assertEqual(self.b.page_errors(), [])
        self.assertEqual(self.b.console_errors(), [])
        self.assertEqual(self.b.take_dialogs(), [])

    def feed_requests(self):
        return len([r for r in self.fe.requests() if "get_progress_delta" in r])

    def watch_polls(self):
        """Counts the polls still to come on the pages opened from now on
        (POLL_WATCH), for this test only."""
        added = self.b.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                              {"source": POLL_WATCH})
        self.addCleanup(self.b.driver.execute_cdp_cmd, "Page.removeScriptToEvaluateOnNewDocument",
                        {"identifier": added["identifier"]})

    def assertPollingEnded(self):
        """The page has handled its last answer: no poll is set to come and
        none is on its way (Prototype's count of requests not yet answered),
        so no feed request follows."""
        self.assertEqual(self.b.script("return [window.pendingPolls, Ajax.activeRequestCount];"),
                         [0, 0])


class ProgressPageTest(BrowserCase):
    def test_waiting_running_and_completed(self):
        # The feed stays at 42 % (the last answer repeats) until the running
        # page has been looked at.
        self.backend(get_progress=["progress_seq_page.xml"],
                     get_progress_delta=["progress_seq_waiting.xml", "progress_seq_42.xml"])
        self.watch_polls()
        self.login()
        self.b.wait_url(lambda url: url.endswith("/install_progress.html"), "the progress page")
        self.b.wait(lambda d: self.visible("tarvo_progress"), "the gauge")
        self.b.wait(lambda d: self.b.script(
            "return document.getElementById('tarvo_filled_part').width;") == "42%", "42%")
        self.assertEqual(self.b.script("return document.getElementById('tarvo_empty_part').width;"),
                         "58%")
        for shown in ["tarvo_start_image_filled", "tarvo_filled_half1"]:
            self.assertTrue(self.visible(shown), shown)
        for hidden in ["tarvo_start_image_empty", "tarvo_empty_half1", "tarvo_end_image_filled",
                       "tarvo_filled_half2", "tarvo_waiting", "successor", "msg_success"]:
            self.assertFalse(self.visible(hidden), hidden)
        self.assertRegex(self.b.text_of("#console_content"), r"^Preparing\s+Preparing\s+Installing\s+zf-base")
        self.b.screenshot("progress-running")
        self.backend(get_progress_delta=["progress_seq_completed.xml"])
        self.b.wait(lambda d: self.visible("msg_success"), "the success message", timeout=15)
        for shown in ["tarvo_ok", "successor", "inactivity_note"]:
            self.assertTrue(self.visible(shown), shown)
        for hidden in ["console", "progress_indicator", "error_note", "tarvo_progress"]:
            self.assertFalse(self.visible(hidden), hidden)
        self.assertEqual(self.b.text_of("#successor button"), "OK")
        self.b.screenshot("progress-finished")
        # Polling has ended.
        self.assertPollingEnded()
        self.assertClean()

    def test_failed_installation(self):
        self.backend(get_progress=["progress_seq_page.xml"],
                     get_progress_delta=["progress_seq_failed.xml"])
        self.login()
        self.b.wait(lambda d: self.visible("error_note"), "the error note")
        self.assertEqual(self.b.text_of("#tarvo_error"), "failed")
        self.assertTrue(self.visible("console"))
        self.assertTrue(self.visible("successor"))
        self.assertFalse(self.visible("msg_success"))
        self.assertIn("Some errors occured during installation.", self.b.text_of("#error_note"))
        link = self.b.find("#error_note a")
        self.assertEqual(link.get_attribute("href"), BASE + "/log.html")
        self.assertEqual(link.text, "Download error log")
        self.b.screenshot("progress-failed")
        self.assertClean()

    def test_empty_feed_shows_the_ok_block_and_stops(self):
        self.backend(get_progress=["progress_seq_page.xml"],
                     get_progress_delta=["progress_seq_empty.xml"])
        self.watch_polls()
        self.login()
        self.b.wait(lambda d: self.visible("successor"), "the OK block")
        self.assertPollingEnded()
        self.assertEqual(self.feed_requests(), 1)
        self.assertTrue(self.visible("tarvo_waiting"))
        self.assertFalse(self.visible("inactivity_note"))
        self.assertClean()

    def test_hostile_values_stay_text(self):
        self.backend(get_progress=["progress_hostile_page.xml"],
                     get_progress_delta=["progress_hostile_feed_42.xml",
                                         "progress_hostile_feed_failed.xml"])
        self.login()
        self.b.wait(lambda d: self.visible("error_note"), "the end of the hostile feed")
        # The script found the row by its id and updated it.
        self.assertEqual(self.b.script("return document.getElementById(arguments[0]).width;",
                                       HOSTILE_ID + "_filled_part"), "42%")
        self.assertTrue(self.visible(HOSTILE_ID + "_error"))
        self.assertEqual(self.b.find_all("img[src=x]"), [])
        self.assertIn(SHOWN, self.b.text_of("table.product_summary"))
        console = self.b.text_of("#console_content")
        # Two lines of the page, one of each feed answer.
        self.assertEqual(console.count(SHOWN), 4, console)
        self.assertEqual(self.b.find_all("a[href^='javascript:']"), [])
        self.assertClean()

    def test_hostile_error_message(self):
        self.backend(get_progress=["progress_hostile_error.xml"],
                     get_progress_delta=["progress_seq_empty.xml"])
        self.login()
        self.b.wait(lambda d: self.b.find_all("div.msg-error"), "the error box")
        self.assertIn(SHOWN, self.b.text_of("div.msg-error"))
        self.assertEqual(self.b.find_all("img[src=x]"), [])
        self.assertClean()


class PreferencesPageTest(BrowserCase):
    current = "releases"

    def open_preferences(self, answer):
        self.backend(get_preferences=[answer])
        self.login()
        self.b.open(BASE + "/preferences.html", wait_for="#srctype")

    def test_local_source_shows_only_the_path(self):
        self.open_preferences("progress_prefs_local.xml")
        self.assertTrue(self.visible("source_path"))
        for hidden in ["mirror_url", "target_dir", "proxy_use"]:
            self.assertFalse(self.visible(hidden), hidden)
        self.assertEqual(self.b.find_all("input[name=snapshot]"), [])
        self.b.screenshot("preferences")
        self.assertClean()

    def test_ports_proxy_and_switches(self):
        self.open_preferences("progress_prefs_ports.xml")
        for shown in ["mirror_url", "target_dir", "proxy_use", "proxyBlock", "proxy-auth",
                      "tarball", "portsdir"]:
            self.assertTrue(self.visible(shown), shown)
        self.assertFalse(self.visible("source_path"))
        self.assertTrue(self.b.find("#cvsurl").is_enabled())
        ports_dir = self.b.find("input[name=ports_dir]")
        self.assertEqual(ports_dir.get_attribute("readonly"), "true")
        password = self.b.find("input[name=proxy_pwd]")
        self.assertEqual(password.get_attribute("type"), "password")
        self.assertEqual(password.get_attribute("value"), "")
        self.assertEqual(password.get_attribute("placeholder"), "********")
        # The switches of the page's script.
        self.b.click("#cvsup")
        self.assertFalse(self.b.find("#cvsurl").is_enabled())
        self.b.click("#system_ports")
        self.assertFalse(self.visible("tarball"))
        self.assertFalse(self.visible("portsdir"))
        self.b.click("#proxy_auth_ctl")
        self.assertFalse(self.visible("proxy-auth"))
        self.b.script("var s = document.getElementById('srctype'); s.value = 'local';"
                      "doSrcType(s);")
        self.assertTrue(self.visible("source_path"))
        self.assertFalse(self.visible("proxy_use"))
        self.assertClean()

    def test_saving_sends_the_readonly_directory(self):
        self.backend(set_preferences=["progress_ok.xml"], set_locale=['<ziradizi status="ok" />'])
        self.open_preferences("progress_prefs_ports.xml")
        self.b.submit("input[name=mirror_url]")
        sent = [r for r in self.fe.requests() if "set_preferences" in r]
        self.assertEqual(len(sent), 1, self.fe.requests())
        self.assertIn('<target path="/usr/ports" />', sent[0])
        self.assertIn('<auth use="true" user="bob" password="" />', sent[0])
        self.assertClean()

    def test_hostile_values_stay_text(self):
        self.open_preferences("progress_prefs_hostile.xml")
        self.assertEqual(self.b.find_all("img[src=x]"), [])
        self.assertEqual(self.b.find("input[name=proxy_host]").get_attribute("value"), SHOWN)
        self.assertEqual(self.b.find("textarea[name=master_site_override]").get_attribute("value"),
                         SHOWN + "</textarea>" + SHOWN)
        self.assertIn(SHOWN, self.b.text_of("#mirror_url"))
        self.assertEqual(self.b.find_all("a[href^='javascript:']"), [])
        # The scripts still work.
        self.assertTrue(self.visible("mirror_url"))
        self.assertClean()


if __name__ == "__main__":
    hs.main(globals())
