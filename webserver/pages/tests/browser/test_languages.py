#!/usr/bin/python3
"""The web pages in translated languages, end to end: the real program in
the sandbox over a copy of the script-package fixture, a password login in
headless Chromium, then the session switched through the "locale" query
parameter to one language and then to another. Under each language:

  * the summary, product-selection, components and preferences pages carry
    the title T(web_caption) and show no English text where the language has
    its own (texts read from the linked tables by the tool catalogue_texts);
  * the product-selection page's cancel link asks T(web_iup_cancel_confirm)
    as two lines; declining stays on the page, accepting follows the link;
  * the components page arrives whole and its group counter reads
    "(" + T(web_compcount1) + selected + T(web_compcount2) + total +
    T(web_compcount3) + ")";
  * an error that the back end sends (a source that cannot be read) is in
    the language too, so both processes switched.

    test_languages.py ItalianGermanTest|RussianChineseTest
                                        (ZIRADIZI_BUILD, ZIRADIZI_SOURCE set)
"""

import os
import re
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import browser  # noqa: E402
from selenium.common.exceptions import NoAlertPresentException  # noqa: E402
from selenium.webdriver.support.ui import Select  # noqa: E402

BUILD = os.environ.get("ZIRADIZI_BUILD", "")
SOURCE = os.environ.get("ZIRADIZI_SOURCE", "")
sys.path.insert(0, os.path.join(SOURCE, "messages", "tests"))
from catalogue_texts import CatalogueTexts  # noqa: E402

PROGRAM = os.path.join(BUILD, "zedeviduv_ozozirovi")
PORT = 8447
SOURCE_PATH = "/tmp/source/products.inf3"
MISSING_SOURCE = "/tmp/no-source/products.inf3"
ROOT_PASSWORD = "Lang-root-Pw1"


def shell(script):
    """Runs `script` in bash after the system tests' helpers."""
    browser.startup_shell("languages", script)


program_env = browser.program_env


def script_string(text):
    """The text of a single-quoted JavaScript string as the browser reads it."""
    return re.sub(r"\\(.)", lambda m: "\n" if m.group(1) == "n" else m.group(1), text)


class LanguagesTest(unittest.TestCase):
    languages = ()  # (code, locale name) in the order the session switches

    def setUp(self):
        # A plain group of components beside the radio group, for its counter.
        shell("hostname web.test && prepare_source && "
              "sed -i 's|<component_groups>|&<group name=\"reports\" description=\"Reports\">"
              "<component name=\"logs\"/><component name=\"graphs\"/></group>|' "
              "/tmp/source/tarvo/1.0/debian-i386.build.inf3 && "
              "grep -q 'group name=\"reports\"' /tmp/source/tarvo/1.0/debian-i386.build.inf3 && "
              "finish_source")
        subprocess.run(["chpasswd"], input=("root:%s\n" % ROOT_PASSWORD).encode(), check=True)
        with open("/tmp/w.out", "wb") as out, open("/tmp/w.err", "wb") as err:
            self.program = subprocess.Popen(
                [PROGRAM, "--source", SOURCE_PATH, "--override-os-arch", "i686",
                 "--web-interface", "--without-ssl", "--disable-browser"],
                cwd="/tmp", env=program_env(), stdin=subprocess.DEVNULL, stdout=out, stderr=err)
        self.addCleanup(self.stop_program)
        browser.wait_port(PORT, timeout=60, process=self.program)
        self.b = browser.Browser()
        self.addCleanup(self.b.close)

    def stop_program(self):
        if self.program.poll() is None:
            self.program.terminate()
            try:
                self.program.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.program.kill()

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (PORT, path)

    # ---- steps

    def at(self, path, timeout=browser.STEP):
        self.b.wait_url(lambda url: url.split("?")[0].endswith(path), path, timeout)
        self.b.wait(lambda d: d.execute_script("return document.readyState") == "complete",
                    path + " to load")

    def click_and_load(self, css, path):
        old = self.b.find("html")
        self.b.click(css)
        self.b.wait(lambda d: self.b._stale(old), "the page after " + css)
        self.at(path)

    def alert(self):
        def present(driver):
            try:
                return driver.switch_to.alert
            except NoAlertPresentException:
                return False
        return self.b.wait(present, "the confirmation")

    def check_page(self, name, screenshot=False):
        """The page's title and its text (and a screenshot, when asked)."""
        self.assertEqual(self.b.driver.title, self.T("web_caption"), name)
        shown = self.b.script("return document.body.innerText")
        self.assertEqual(self.texts.english_left(shown), [],
                         "English texts on the %s page under %s" % (name, self.texts.locale))
        if screenshot:
            self.b.screenshot("languages-%s-%s" % (self.code, name))

    def T(self, key):
        return self.texts.T(key)

    def login(self):
        self.b.open(self.url("/"), wait_for="input[name=password]")
        self.b.type_into("input[name=password]", ROOT_PASSWORD)
        self.b.submit("input[name=password]")
        self.at("/summary.html")

    def walk(self, code, locale):
        self.code = code
        self.texts = CatalogueTexts.of(BUILD, code)
        b = self.b
        b.open(self.url("/summary.html?locale=" + locale))
        self.at("/summary.html")
        self.check_page("summary")

        # The product selection's cancel link: declined, then accepted.
        self.click_and_load("a[href='iup.html']", "/iup.html")
        self.check_page("product-selection")
        confirmation = script_string(self.T("web_iup_cancel_confirm"))
        self.assertEqual(len(confirmation.split("\n")), 2, confirmation)
        cancel = "a[href='summary.html'][onclick]"
        b.click(cancel)
        alert = self.alert()
        self.assertEqual(alert.text, confirmation)
        alert.dismiss()
        self.assertTrue(b.url().split("?")[0].endswith("/iup.html"), b.url())
        self.assertTrue(b.find_all("#checker_tarvo"))
        old = b.find("html")
        b.click(cancel)
        self.alert().accept()
        b.wait(lambda d: b._stale(old), "the page after accepting")
        self.at("/summary.html")

        # The components of Tarvo: the whole page and a group's counter.
        self.click_and_load("a[href='iup.html']", "/iup.html")
        b.click("#checker_tarvo")
        b.click("#preview_tarvo")
        self.click_and_load("#submitProds", "/select_components.html")
        status, raw = b.fetch("/select_components.html")
        self.assertEqual(status, 200)
        self.assertTrue(raw.rstrip().endswith("</html>"), raw[-200:])
        counter = re.compile(r"\(%s(\d+)%s(\d+)%s\)" % tuple(
            re.escape(self.T("web_compcount%d" % n)) for n in (1, 2, 3)))
        b.click("#tarvo_reports")
        shown = b.text_of("#numbering_tarvo_reports")
        match = counter.fullmatch(shown)
        self.assertIsNotNone(match, "the counter %r under %s" % (shown, locale))
        self.assertEqual(match.group(1), match.group(2), shown)
        self.assertNotEqual(match.group(1), "0", shown)
        self.check_page("components", screenshot=True)

        # A source that cannot be read: the back end's error, in the language.
        b.open(self.url("/preferences.html"), wait_for="select[name=srctype]")
        self.check_page("preferences", screenshot=True)
        self.save_source(MISSING_SOURCE)
        b.open(self.url("/iup.html"))
        error = b.text_of("div.msg-error")
        b.screenshot("languages-%s-source-error" % code)
        self.assertIn(self.T("err_read_prodsinfo").strip(), error)
        self.assertIn(self.T("err_misfile") % MISSING_SOURCE, error)
        self.save_source(SOURCE_PATH)

    def save_source(self, path):
        b = self.b
        b.open(self.url("/preferences.html"), wait_for="select[name=srctype]")
        Select(b.find("select[name=srctype]")).select_by_value("local")
        b.type_into("input[name=source_path]", path)
        old = b.find("html")
        b.click("div.button-container button[type=submit]")
        b.wait(lambda d: b._stale(old), "the page after saving the source")

    def check_statuses(self):
        bad = [(url, status) for url, status in self.b.responses()
               if status >= 400 and not (status == 404 and url.endswith("/favicon.ico"))]
        self.assertEqual(bad, [])
        self.assertEqual(self.b.page_errors(), [])
        self.assertEqual(self.b.take_dialogs(), [])


class ItalianGermanTest(LanguagesTest):
    def test_italian_then_german(self):
        self.login()
        self.walk("it", "it_IT")
        self.assertTrue(script_string(self.texts.T("web_iup_cancel_confirm"))
                        .startswith("L'installazione"))
        self.walk("de", "de_DE")
        self.check_statuses()


class RussianChineseTest(LanguagesTest):
    def test_russian_then_simplified_chinese(self):
        self.login()
        self.walk("ru", "ru_RU")
        self.walk("zh_CN", "zh_CN")
        self.check_statuses()


if __name__ == "__main__":
    unittest.main(verbosity=2)
