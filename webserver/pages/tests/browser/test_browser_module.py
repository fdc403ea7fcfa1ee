#!/usr/bin/python3
"""The browser module against a static site served by python3's http.server:
what the page tests rely on (statuses, page errors, dialogs, cookies, forms,
same-origin fetches, full-page screenshots, the shared browser's reset) is
seen to work, and to report what went wrong."""

import os
import struct
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

PAGES = {
    "index.html": """<!DOCTYPE html><html><head><title>index</title>
<script>document.cookie = "seen=1; path=/";</script></head>
<body><button id="hello" onclick="alert('hello ' + 'there')">hello</button>
<form action="result.html" method="get"><input id="q" name="q" /><input type="submit" id="go" /></form>
<div style="height: 3000px; background: #cde;">tall</div><p id="bottom">bottom</p></body></html>
""",
    "error.html": """<!DOCTYPE html><html><head><title>error</title></head><body>
<script>console.error("bad thing"); undefinedFunction();</script></body></html>
""",
    "result.html": """<!DOCTYPE html><html><head><title>result</title></head>
<body><p id="marker">result page</p></body></html>
""",
}


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        raise AssertionError("%s is not a PNG" % path)
    return struct.unpack(">II", head[16:24])


class BrowserModuleTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.site = tempfile.mkdtemp()
        for name, text in PAGES.items():
            with open(os.path.join(cls.site, name), "w") as f:
                f.write(text)
        cls.server = browser.StaticServer(cls.site)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def setUp(self):
        self.browser = browser.shared()

    def test_statuses_of_the_responses_received(self):
        b = self.browser
        b.open(self.server.url("/index.html"))
        b.open(self.server.url("/missing.html"))
        statuses = dict(b.responses())
        self.assertEqual(statuses.get(self.server.url("/index.html")), 200)
        self.assertEqual(statuses.get(self.server.url("/missing.html")), 404)

    def test_page_and_console_errors_are_told_apart(self):
        b = self.browser
        b.open(self.server.url("/index.html"))
        self.assertEqual(b.page_errors(), [])
        b.open(self.server.url("/error.html"))
        errors = b.page_errors()
        self.assertEqual(len(errors), 1, errors)
        self.assertIn("undefinedFunction", errors[0])
        self.assertTrue(any("bad thing" in e for e in b.console_errors()), b.console_errors())
        self.assertFalse(any("bad thing" in e for e in errors))

    def test_a_dialog_is_recorded_dismissed_and_the_page_goes_on(self):
        b = self.browser
        b.open(self.server.url("/index.html"))
        before = len(b.dialogs)
        b.click("#hello")
        b.wait(lambda d: len(b.take_dialogs()) > before, "the dialog")
        self.assertEqual(b.dialogs[before:], ["hello there"])
        self.assertEqual(b.text_of("#bottom"), "bottom")

    def test_cookies_forms_and_fetches(self):
        b = self.browser
        b.open(self.server.url("/index.html"))
        self.assertIn(("seen", "1"), [(c["name"], c["value"]) for c in b.cookies()])
        b.type_into("#q", "a b")
        b.submit("#q")
        self.assertTrue(b.url().endswith("/result.html?q=a+b"), b.url())
        status, body = b.fetch("/result.html")
        self.assertEqual(status, 200)
        self.assertIn("result page", body)
        status, _ = b.fetch("/nowhere.html")
        self.assertEqual(status, 404)

    def test_the_screenshot_holds_the_whole_page(self):
        b = self.browser
        b.open(self.server.url("/index.html"))
        path = b.screenshot("browser-module-selftest")
        self.assertEqual(os.path.dirname(path), browser.artifacts_dir())
        width, height = png_size(path)
        self.assertGreater(width, 1000)
        self.assertGreater(height, 3000)

    def test_reset_leaves_nothing_of_the_test_before(self):
        b = self.browser
        b.open(self.server.url("/error.html"))
        self.assertTrue(b.page_errors())
        b.open(self.server.url("/index.html"))
        # The next test starts while this dialog is still open.
        b.click("#hello")
        self.assertIs(browser.shared(), b)
        self.assertEqual(b.url(), "about:blank")
        self.assertEqual((b.dialogs, b.responses(), b.browser_log()), ([], [], []))
        b.open(self.server.url("/result.html"))
        self.assertEqual(b.cookies(), [])
        self.assertEqual([url for url, _ in b.responses()], [self.server.url("/result.html")])

    def test_a_wait_that_never_ends_fails_with_what_it_waited_for(self):
        b = self.browser
        b.open(self.server.url("/result.html"))
        with self.assertRaises(AssertionError) as caught:
            b.wait_for("#never-there", timeout=1)
        self.assertIn("#never-there", str(caught.exception))


if __name__ == "__main__":
    unittest.main()
