#!/usr/bin/python3
"""Browser tests of the component and parameter pages' scripts, of
hostile answer values on the summary, product selection, component and
parameter pages, of the pages' frames (footers in two languages, action
tiles) and of a form answered with the back end's self-upgrade: headless
Chromium (browser/browser.py) against the probe and the fake back end,
inside the sandbox.

    pages_browser_test.py PROBE [unittest arguments]
"""

import os
import re
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "browser"))
import browser as br  # noqa: E402
import http_support as hs  # noqa: E402
from selenium.webdriver.support.ui import Select  # noqa: E402

sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "messages", "tests"))
from catalogue_texts import CatalogueTexts  # noqa: E402

PROBE = None
BUILD = os.environ.get("ZIRADIZI_BUILD", "")
BASE = "http://127.0.0.1:%d" % hs.PORT
OK = '<ziradizi status="ok" />'


class BrowserPageCase(unittest.TestCase):
    def setUp(self):
        self.fe = hs.FrontEnd(PROBE)
        self.addCleanup(self.fe.stop)

    def start(self, scenario, on_login_form=None):
        scenario.setdefault("get_current_page", ['<ziradizi status="ok"><page id="releases" /></ziradizi>'])
        scenario.setdefault("get_releases_list", ['<ziradizi status="ok"><products /></ziradizi>'])
        self.fe.backend(scenario)
        self.fe.start()
        self.b = br.shared()
        self.b.open(BASE + "/summary.html", wait_for='input[name="password"]')
        if on_login_form is not None:
            on_login_form()
        self.b.type_into('input[name="password"]', hs.ROOT_PASSWORD)
        self.b.submit('input[name="password"]')
        self.b.wait_url(lambda url: url.endswith("/summary.html"), "the summary after the login")
        self.b.wait_for("div.actions")

    def open(self, path, wait_for="form"):
        self.b.open(BASE + path, wait_for=wait_for)
        self.assertEqual([], self.b.page_errors())

    def js(self, source, *args):
        return self.b.script(source, *args)

    def click_id(self, element_id):
        # Items inside collapsed groups are hidden: the click goes to the element itself.
        self.js("document.getElementById(arguments[0]).click();", element_id)

    def checked(self, element_id):
        return self.js("return document.getElementById(arguments[0]).checked;", element_id)

    def disabled(self, element_id):
        return self.js("return document.getElementById(arguments[0]).disabled;", element_id)

    def display(self, element_id):
        return self.js("return document.getElementById(arguments[0]).style.display;", element_id)

    def numbering(self, group_key):
        return self.js("return document.getElementById(arguments[0]).innerHTML;", "numbering_" + group_key)

    def continue_enabled(self):
        return not self.disabled("continue_button")


class ComponentScriptsTest(BrowserPageCase):
    P = "tar-vo.1_"

    def test_counters_group_boxes_and_required_members(self):
        self.start({"get_components_list": ["pages_browser_components.xml"]})
        self.open("/select_components.html")
        inner = self.P + "in.'3"
        middle = self.P + "mid-1"
        self.assertEqual("(0 of 2 selected)", self.numbering(inner))
        self.click_id(self.P + "a-1")
        self.assertEqual("(1 of 2 selected)", self.numbering(inner))
        self.assertFalse(self.checked(inner))
        self.click_id(self.P + "b.2")
        self.assertEqual("(2 of 2 selected)", self.numbering(inner))
        self.assertTrue(self.checked(inner))
        # The middle group counts its subtree: the required member and the two counted ones.
        self.assertEqual("(3 of 3 selected)", self.numbering(middle))
        self.assertTrue(self.checked(middle))
        self.click_id(middle)
        for key in ["a-1", "b.2"]:
            self.assertFalse(self.checked(self.P + key), key)
        self.assertTrue(self.checked(self.P + "req'1"))
        self.assertTrue(self.disabled(self.P + "req'1"))
        self.assertEqual("(1 of 3 selected)", self.numbering(middle))
        self.click_id(middle)
        self.assertTrue(self.checked(self.P + "a-1"))
        self.assertEqual([], self.b.page_errors())

    def test_select_all_none_and_the_heading(self):
        self.start({"get_components_list": ["pages_browser_components.xml"]})
        self.open("/select_components.html")
        links = self.b.find_all("div.heading span a")
        self.assertEqual(2, len(links))
        links[0].click()
        for key in ["a-1", "b.2", "db-'x_checker"]:
            self.assertTrue(self.checked(self.P + key), key)
        self.assertFalse(self.disabled(self.P + "small-1"))
        self.assertFalse(self.checked(self.P + "inst-1"))
        self.b.find_all("div.heading span a")[1].click()
        for key in ["a-1", "b.2", "db-'x_checker"]:
            self.assertFalse(self.checked(self.P + key), key)
        self.assertTrue(self.disabled(self.P + "small-1"))
        self.assertTrue(self.checked(self.P + "req'1"))
        box = "div.sh-box"
        self.assertIn("show", self.b.find(box).get_attribute("class"))
        self.b.click("div.sh-box h3")
        self.assertIn("hide", self.b.find(box).get_attribute("class"))
        self.b.click("div.sh-box h3")
        self.assertIn("show", self.b.find(box).get_attribute("class"))
        self.assertEqual([], self.b.page_errors())

    def test_continue_follows_counted_choices(self):
        self.start({"get_components_list": ["pages_browser_plain.xml"]})
        self.open("/select_components.html")
        self.assertFalse(self.continue_enabled())
        self.click_id("other_x-1")
        self.assertTrue(self.continue_enabled())
        self.click_id("other_x-1")
        self.assertFalse(self.continue_enabled())
        self.click_id("other_g")
        self.assertTrue(self.continue_enabled())

    def test_clear_checker_disables_the_radios_and_posts_nothing(self):
        self.start({"get_components_list": ["pages_browser_components.xml"], "component_selection": [OK]})
        self.open("/select_components.html")
        checker = self.P + "db-'x_checker"
        self.assertFalse(self.checked(checker))
        self.assertTrue(self.disabled(self.P + "full.2"))
        self.click_id(checker)
        self.assertFalse(self.disabled(self.P + "full.2"))
        self.click_id(self.P + "full.2")
        self.click_id(checker)
        self.assertTrue(self.disabled(self.P + "full.2"))
        self.click_id(self.P + "a-1")
        self.b.submit("#continue_button")
        [sent] = [d for d in self.fe.requests() if 'value="component_selection"' in d]
        self.assertIn('<component id="a-1" selected="true" />', sent)
        self.assertNotIn("full.2", sent)

    def test_add_page_switch_hides_present_items(self):
        self.start({"get_components_for_update": ["pages_browser_components.xml"]})
        self.open("/add_components.html")
        self.assertFalse(self.checked(self.P + "db-'x_checker"), "no member is present")
        self.b.click("div.heading label input")
        for marker in ["inst-1_marker", "full-grp_marker", "p-1_marker"]:
            self.assertEqual("none", self.display(self.P + marker), marker)
        self.assertEqual("", self.display(self.P + "a-1_marker"))
        self.b.click("div.heading label input")
        for marker in ["inst-1_marker", "full-grp_marker"]:
            self.assertEqual("block", self.display(self.P + marker), marker)
        self.assertEqual([], self.b.page_errors())


class ParameterScriptsTest(BrowserPageCase):
    def test_boolean_and_enum_switches(self):
        self.start({"get_components_settings": ["pages_settings.xml"], "set_component_params": [OK]})
        self.open("/cp.html")
        # The note that every field is required stands apart from the cancel
        # link beside it.
        gap = self.js("var note = document.querySelector('#bottom_block .all-required').getBoundingClientRect();"
                      "var link = document.querySelector('#bottom_block a').getBoundingClientRect();"
                      "return note.width > 0 ? link.left - note.right : -1;")
        self.assertGreaterEqual(gap, 8, "the note runs into the cancel link")
        self.assertFalse(self.checked("tarvo_use_ssl"))
        self.assertTrue(self.disabled("tarvo_ssl_port"))
        self.assertTrue(self.disabled("tarvo_ssl_cert"))
        self.click_id("tarvo_use_ssl")
        self.assertFalse(self.disabled("tarvo_ssl_port"))
        self.click_id("tarvo_use_ssl")
        self.assertTrue(self.disabled("tarvo_ssl_cert"))
        self.assertEqual("block", self.display("tarvo_db_mysql"))
        self.js("var s = document.getElementById('tarvo_db'); s.value = 'sqlite'; s.onclick();")
        self.assertEqual("none", self.display("tarvo_db_mysql"))
        self.assertEqual("", self.b.find("#tarvo_admin_password").get_attribute("value"))
        self.assertEqual("********", self.b.find("#tarvo_admin_password").get_attribute("placeholder"))
        self.b.type_into("#tarvo_api_key", "typed-key")
        self.b.submit("#tarvo_api_key")
        [sent] = [d for d in self.fe.requests() if 'value="set_component_params"' in d]
        self.assertIn('<setting id="use_ssl" value="" /><setting id="ssl_port" value="" />', sent)
        self.assertIn('<setting id="admin_password" value="" /><setting id="api_key" value="typed-key" />', sent)
        self.assertEqual([], self.b.page_errors())


class HostileValuesTest(BrowserPageCase):
    def check_page(self, path, marker):
        self.open(path, wait_for=marker)
        self.assertEqual([], self.b.take_dialogs(), path)
        self.assertEqual([], self.b.page_errors(), path)
        self.assertEqual(0, self.js("return document.querySelectorAll('img[src=x]').length;"), path)
        self.assertEqual(0, self.js("return document.querySelectorAll('a[href^=\"javascript:\" i]').length;"), path)
        self.assertEqual(0, self.js("return document.querySelectorAll('script').length - "
                                    "document.querySelectorAll('head script').length;"), path)
        self.assertIn("<img src=x onerror=alert(1)>", self.js("return document.body.innerText;"), path)

    def test_every_page(self):
        self.start({"get_releases_list": ["pages_hostile_releases.xml"],
                    "get_components_list": ["pages_hostile_components.xml"],
                    "get_components_for_update": ["pages_hostile_components.xml"],
                    "get_components_settings": ["pages_hostile_settings.xml"]})
        self.check_page("/summary.html", "div.actions")
        self.b.screenshot("pages-hostile-summary")
        self.check_page("/iup.html", "form")
        # The page's scripts still work: the row's box enables its release list.
        box = self.b.find_all("td.select input")[1]
        box.click()
        self.assertFalse(self.js("return document.getElementsByTagName('select')[2].disabled;"))
        self.assertTrue(self.js("return !document.getElementById('submitProds').disabled;"))
        for path in ["/select_components.html", "/update_components.html", "/add_components.html"]:
            self.check_page(path, "form")
            self.assertTrue(re.match(r"\(\d+ of \d+ selected\)",
                                     self.js("return document.querySelector('[id^=numbering_]').innerHTML;")),
                            path)
        self.b.screenshot("pages-hostile-components")
        self.check_page("/cp.html", "form")
        self.fe.backend({"get_components_settings": [
            '<ziradizi status="error" error_message="&lt;img src=x onerror=alert(1)&gt;&lt;/script&gt;\\" />']})
        self.check_page("/cp.html", "div.msg-error")
        self.fe.backend({"get_components_settings": ["pages_hostile_settings.xml"]})
        self.check_page("/cp.html", "form")
        self.assertFalse(self.disabled("ev-il'_sub'"))
        self.click_id("ev-il'_b-1'")
        self.assertTrue(self.disabled("ev-il'_sub'"))


# Where the first text of an element lies, its box, the window's width and
# the element's background picture.
GEOMETRY = """
var e = document.querySelector(arguments[0]);
var walker = document.createTreeWalker(e, NodeFilter.SHOW_TEXT);
var node = walker.nextNode();
while (node && !node.data.trim()) node = walker.nextNode();
var range = document.createRange();
range.selectNodeContents(node);
var t = range.getBoundingClientRect(), b = e.getBoundingClientRect();
return {text: [t.left, t.right], box: [b.left, b.right],
        clipped: e.scrollWidth > e.clientWidth, window: window.innerWidth,
        picture: getComputedStyle(e).backgroundImage};
"""
ICON = 32

# The picture an element shows as its background (its address and, once the
# page has loaded it, its size; null when it does not load), the element's box
# and where its first words lie, all in page coordinates.
PICTURE = """
function place(b) { return [b.left + scrollX, b.top + scrollY, b.right + scrollX, b.bottom + scrollY]; }
var e = document.querySelector(arguments[0]);
var s = getComputedStyle(e);
var found = /^url\\("(.*)"\\)$/.exec(s.backgroundImage);
var words = null;
var walker = document.createTreeWalker(e, NodeFilter.SHOW_TEXT);
for (var node = walker.nextNode(); node && words == null; node = walker.nextNode()) {
  if (!node.data.trim()) continue;
  var range = document.createRange();
  range.selectNodeContents(node);
  words = place(range.getBoundingClientRect());
}
var result = {box: place(e.getBoundingClientRect()), words: words, url: found ? found[1] : null,
              repeat: s.backgroundRepeat, clips: s.overflow != "visible", natural: null};
if (!found) return result;
return new Promise(function (done) {
  var picture = new Image();
  picture.onload = function () { result.natural = [picture.naturalWidth, picture.naturalHeight]; done(result); };
  picture.onerror = function () { done(result); };
  picture.src = found[1];
});
"""

# The boxes of the elements (null for a missing one) and of the words of each
# element of the second selector, in page coordinates; the window's height.
BOXES = """
function place(b) { return [b.left + scrollX, b.top + scrollY, b.right + scrollX, b.bottom + scrollY]; }
var boxes = arguments[0].map(function (css) {
  var e = document.querySelector(css);
  return e ? place(e.getBoundingClientRect()) : null;
});
var words = Array.from(document.querySelectorAll(arguments[1] || "none")).map(function (e) {
  var range = document.createRange();
  range.selectNodeContents(e);
  return place(range.getBoundingClientRect());
});
return {boxes: boxes, words: words, window: innerHeight};
"""


def overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def inside(inner, outer):
    return outer[0] <= inner[0] and inner[2] <= outer[2] and outer[1] <= inner[1] and inner[3] <= outer[3]


def size_of(box):
    return [round(box[2] - box[0], 1), round(box[3] - box[1], 1)]


class ScreenshotsTest(BrowserPageCase):
    def assert_readable(self, css):
        # The style sheet may still be on its way when the element is there.
        self.b.wait(lambda d: d.execute_script("return document.readyState;") == "complete", "the page loaded")
        g = self.js(GEOMETRY, css)
        with self.subTest(element=css, geometry=g):
            self.assertGreaterEqual(g["text"][0], max(g["box"][0], 0))
            self.assertLessEqual(g["text"][1], min(g["box"][1], g["window"]))
            self.assertFalse(g["clipped"])
            # Words drawn over a picture of the same colour cannot be read.
            self.assertEqual(g["picture"], "none")

    def picture(self, css):
        self.b.wait(lambda d: d.execute_script("return document.readyState;") == "complete", "the page loaded")
        return self.js(PICTURE, css)

    def assert_picture(self, css, image, size):
        """The element shows the picture images/<image>, which loads with
        (width, height) `size`, drawn once and not tiled."""
        p = self.picture(css)
        with self.subTest(element=css, check="the picture", picture=p):
            self.assertTrue(p["url"] and p["url"].endswith("/images/" + image))
            self.assertEqual(list(size), p["natural"])
            self.assertEqual("no-repeat", p["repeat"])
        return p

    def assert_picture_link(self, css, image, size):
        """The link is the whole picture, and its words are hidden: they lie
        outside its box, which clips them."""
        p = self.assert_picture(css, image, size)
        with self.subTest(element=css, check="the picture's size", picture=p):
            self.assertEqual(list(size), size_of(p["box"]))
        with self.subTest(element=css, check="words hidden", picture=p):
            self.assertTrue(p["clips"])
            self.assertFalse(overlap(p["words"], p["box"]))
        return p

    def assert_logo(self):
        # The maker's logo in the header, clear of the heading's words and of the tabs.
        logo = self.assert_picture_link("#header h2 a", "holvantis_logo.gif", (113, 35))["box"]
        frame = self.js(BOXES, ["#header", "#header ul"], "#header h1")
        with self.subTest(check="the logo's place", logo=logo, frame=frame):
            self.assertTrue(inside(logo, frame["boxes"][0]))
            self.assertFalse(overlap(logo, frame["words"][0]))
            if frame["boxes"][1] is not None:
                self.assertFalse(overlap(logo, frame["boxes"][1]))

    def assert_login_footer(self):
        # The maker's name in the footer line under the form.
        name = self.assert_picture_link("#footer a", "holvantis.gif", (90, 19))["box"]
        frame = self.js(BOXES, ["#login .wrapper", "#login form"])
        with self.subTest(check="the name's place", name=name, frame=frame):
            self.assertTrue(inside(name, frame["boxes"][0]))
            self.assertGreaterEqual(name[1], frame["boxes"][1][3])

    def assert_footer_bar(self):
        # A grey bar 29 px high across the bottom of the page, which fills
        # the window at least, below the content; its lines of text all fit
        # into it.
        frame = self.js(BOXES, ["#page #footer", "#page", ".wrapper table"], "#page #footer p")
        bar, page, content = frame["boxes"]
        colour = self.js("return getComputedStyle(document.querySelector('#page #footer')).backgroundColor;")
        with self.subTest(check="the bar's height", bar=bar):
            self.assertEqual(29, size_of(bar)[1])
        with self.subTest(check="the bar's place", frame=frame):
            self.assertEqual([page[0], page[2], page[3]], [bar[0], bar[2], bar[3]])
            self.assertGreaterEqual(page[3], frame["window"])
            self.assertGreaterEqual(bar[1], content[3])
        with self.subTest(check="the bar's colour", colour=colour):
            shade = re.fullmatch(r"rgb\((\d+), (\d+), (\d+)\)", colour)
            self.assertTrue(shade and len(set(shade.groups())) == 1 and 0 < int(shade.group(1)) < 255)
        with self.subTest(check="the bar's lines", frame=frame):
            self.assertEqual(2, len(frame["words"]))
            for line in frame["words"]:
                self.assertTrue(inside(line, bar), line)

    def assert_action_tiles(self):
        # Each operation is a tile with no list bullet: its icon (the
        # disabled one for an operation that does not apply) in the 40 px
        # left padding, the words after it.
        for tile, image in [("install_upgrade_product", "icon_install_upgrade_product_bg.gif"),
                            ("add_remove_components", "icon_add_remove_components_bg.gif"),
                            ("update_components", "icon_update_components_disabled_bg.gif")]:
            css = "div.actions li." + tile
            style = self.js("var s = getComputedStyle(document.querySelector(arguments[0]));"
                            "return [s.listStyleType, s.paddingLeft];", css)
            with self.subTest(tile=tile, check="no bullet, the padding", style=style):
                self.assertEqual(["none", "40px"], style)
            p = self.assert_picture(css, image, (ICON, ICON))
            with self.subTest(tile=tile, check="the icon in the padding", picture=p):
                self.assertGreaterEqual(p["words"][0], p["box"][0] + 40)
                self.assertGreaterEqual(size_of(p["box"])[1], ICON)

    def assert_group_arrows(self):
        # A group title shows the open arrow; folding the group shut shows
        # the closed one, opening it again the open one.
        title = "div.sh-box .heading h3"
        for clicks, image, size in [(0, "arr_collapse.gif", (7, 6)), (1, "arr_expand.gif", (6, 7)),
                                    (1, "arr_collapse.gif", (7, 6))]:
            for _ in range(clicks):
                self.b.click(title)
            p = self.assert_picture(title, image, size)
            with self.subTest(check="the title beside its arrow", image=image, picture=p):
                # The title's words stay shown, after the arrow, and the
                # title is high enough for the whole arrow.
                self.assertGreater(size_of(p["words"])[1], 0)
                self.assertGreaterEqual(p["words"][0], p["box"][0] + size[0])
                self.assertGreaterEqual(size_of(p["box"])[1], size[1])

    def assert_beside_icon(self, text_css, icon_css):
        text = self.js(GEOMETRY, text_css)["text"]
        icon = self.js(GEOMETRY, icon_css)["box"]
        with self.subTest(name=text_css):
            self.assertGreaterEqual(text[0], icon[0] + ICON)

    def test_main_pages(self):
        def login_form():
            self.assert_login_footer()
            # The short login page fits into the window without scrolling.
            self.assertLessEqual(*self.js("return [document.documentElement.scrollHeight, innerHeight];"))
            self.b.screenshot("pages-login")

        self.start({"get_releases_list": ["pages_releases.xml"],
                    "get_components_list": ["pages_components_warning.xml"],
                    "get_components_settings": ["pages_settings.xml"],
                    "set_component_params": ["pages_settings_bad_values.xml"]},
                   on_login_form=login_form)
        self.open("/summary.html", wait_for="div.actions")
        self.assert_logo()
        self.assert_footer_bar()
        self.assert_action_tiles()
        # The terms link shows its words inside the window; product names start after their icons.
        self.assert_readable("#footer a")
        for row in (1, 2):
            css = "table.product_summary tr:nth-child(%d) div.product" % row
            self.assert_beside_icon(css, css)
        self.b.screenshot("pages-summary")
        self.open("/iup.html")
        self.assert_logo()
        # On load the script fills the installation types of the chosen release.
        self.assertEqual(["Typical", "Full"],
                         self.js("return Array.from(document.getElementById('itypes_other').options)"
                                 ".map(function (o) { return o.value; });"))
        self.assertEqual("The usual components", self.b.text_of("#other_itypes_desc"))
        # The pre-checked product's controls are enabled and it is in the posted list.
        self.assertFalse(self.disabled("rels_tarvo"))
        self.assertTrue(self.disabled("rels_other"))
        self.assertEqual("tarvo", self.js("return document.getElementById('selected_products').value;"))
        # A ticked product's row is marked by its colour alone: its icon stays one picture.
        self.assertEqual(["no-repeat", "rgb(255, 244, 170)"],
                         self.js("var s = getComputedStyle(document.querySelector('#row_tarvo td.product'));"
                                 "return [s.backgroundRepeat, s.backgroundColor];"))
        # The check box column stays narrow; the names start after the icons.
        self.assertLess(self.js("return document.querySelector('td.select').offsetWidth;"), 3 * ICON)
        for row in ("row_tarvo", "row_other"):
            self.assert_beside_icon("#%s td.product h3" % row, "#%s td.product" % row)
        self.b.screenshot("pages-product-selection")
        self.open("/select_components.html")
        self.assertIn("Statistics: Database, Web server", self.b.text_of("form"))
        self.assert_logo()
        self.assert_group_arrows()
        self.b.screenshot("pages-components-dependencies")
        self.open("/cp.html")
        self.assert_logo()
        self.b.type_into("#tarvo_admin_password", "short")
        self.b.submit("#tarvo_admin_password")
        self.b.wait_for("div.form-error-description")
        self.assertEqual("", self.b.find("#tarvo_admin_password").get_attribute("value"))
        self.assertNotIn("short", self.b.page_source().replace("Password is too short.", ""))
        self.b.screenshot("pages-parameters-field-error")
        self.assertEqual([], self.b.page_errors())


# The nodes of an element: (name, text) of each child, text nodes stripped
# and those of blanks alone left out.
NODES = """
return Array.from(document.querySelector(arguments[0]).childNodes).map(function (n) {
  return [n.nodeName, n.textContent.trim()];
}).filter(function (n) { return n[0] != "#text" || n[1] != ""; });
"""


class FootersTest(BrowserPageCase):
    def test_copyright_lines_in_two_languages(self):
        # The login page's footer: the maker's name as a link, the copyright
        # sign, the copyright line, a line break and the trademark notice.
        # The summary page's second footer line: the sign, the copyright
        # line, a blank and the notice. The language is chosen on the login
        # form and followed by the summary after the login.
        self.start({"set_locale": [OK]})
        german = CatalogueTexts.of(BUILD, "de")
        for code, locale, text in [("en", "en_US", german.english), ("de", "de_DE", german.T)]:
            copyright = "\u00a9" + text("web_copyright")
            self.b.reset()
            self.b.open(BASE + "/summary.html", wait_for='input[name="password"]')
            if self.js("return document.querySelector('select[name=login_locale]').value;") != locale:
                old = self.b.find("html")
                Select(self.b.find("select[name=login_locale]")).select_by_value(locale)
                self.b.wait(lambda d: self.b._stale(old), "the login form in " + locale)
                self.b.wait_for('input[name="password"]')
            with self.subTest(language=code, page="login"):
                self.assertEqual([["A", "Holvantis"], ["#text", copyright.strip()], ["BR", ""],
                                  ["#text", text("web_copyright_notice").strip()]],
                                 self.js(NODES, "#login #footer"))
            self.b.screenshot("pages-login-footer-" + code)
            self.b.type_into('input[name="password"]', hs.ROOT_PASSWORD)
            self.b.submit('input[name="password"]')
            self.b.wait_url(lambda url: url.endswith("/summary.html"), "the summary after the login")
            self.b.wait_for("div.actions")
            with self.subTest(language=code, page="summary"):
                self.assertEqual(copyright + " " + text("web_copyright_notice"),
                                 self.js("return document.querySelectorAll('#page #footer p')[1].textContent;"))
            self.b.screenshot("pages-summary-footer-" + code)
            self.assertEqual([], self.b.page_errors())


# The part of the page that the element showing the picture images/<name>
# as its background paints with it, in page coordinates, and the element's
# id. A body whose background the root does not cover paints over the whole
# canvas, placed as for the root.
BAND = """
function place(b) { return [b.left + scrollX, b.top + scrollY, b.right + scrollX, b.bottom + scrollY]; }
var root = document.documentElement;
var name = "/images/" + arguments[0];
var e = [root, document.body].concat(Array.from(document.body.querySelectorAll("*"))).find(function (x) {
  return getComputedStyle(x).backgroundImage.indexOf(name) >= 0;
});
if (!e) return null;
var s = getComputedStyle(e), r = getComputedStyle(root);
var area = e == document.body && r.backgroundImage == "none" && r.backgroundColor == "rgba(0, 0, 0, 0)" ? root : e;
var box = place(area.getBoundingClientRect());
var found = /^url\\("(.*)"\\)$/.exec(s.backgroundImage);
return new Promise(function (done) {
  var picture = new Image();
  picture.onload = function () {
    var size = s.backgroundSize.split(" "), width = size[0], height = size[1] || "auto";
    var drawn = picture.naturalHeight;
    if (/%$/.test(height)) drawn = (box[3] - box[1]) * parseFloat(height) / 100;
    else if (/px$/.test(height)) drawn = parseFloat(height);
    else if (/px$/.test(width)) drawn = picture.naturalHeight * parseFloat(width) / picture.naturalWidth;
    var top = box[1];
    var bottom = /repeat$|repeat-y/.test(s.backgroundRepeat) ? box[3] : top + drawn;
    done({id: e.id || e.nodeName, band: [box[0], top, box[2], area == root ? bottom : Math.min(bottom, box[3])],
          position: s.backgroundPositionY});
  };
  picture.onerror = function () { done(null); };
  picture.src = found[1];
});
"""


class RussianLayoutTest(BrowserPageCase):
    """The login and parameter pages with the long Russian texts."""

    def setUp(self):
        super().setUp()
        self.russian = CatalogueTexts.of(BUILD, "ru")

    def test_login_band_holds_the_form_after_a_wrong_password(self):
        # The blue band at the top of the login page lies behind the whole
        # form, however long its texts: here the Russian form with the
        # bad-login box above the fields.
        self.fe.backend({})
        self.fe.start()
        self.b = br.shared()
        self.b.open(BASE + "/", wait_for='input[name="password"]')
        old = self.b.find("html")
        Select(self.b.find("select[name=login_locale]")).select_by_value("ru_RU")
        self.b.wait(lambda d: self.b._stale(old), "the login form in Russian")
        self.b.wait_for('input[name="password"]')
        self.b.type_into('input[name="password"]', "not-" + hs.ROOT_PASSWORD)
        self.b.submit('input[name="password"]')
        self.assertEqual(self.russian.T("web_bad_login"), self.b.text_of("div.msg-error"))
        band = self.js(BAND, "top_login_bg.gif")
        fields = self.js(BOXES, ['input[name="password"]', "#submitter", "#login h1"])["boxes"]
        self.b.screenshot("pages-login-bad-login-ru")
        self.assertIsNotNone(band, "no element shows the band")
        self.assertIn(band["position"], ["0px", "0%"], "the band starts at its box's top")
        for name, box in zip(["the password box", "the button", "the heading"], fields):
            with self.subTest(element=name, band=band, box=box):
                self.assertTrue(inside(box, band["band"]))
        self.assertEqual([], self.b.page_errors())

    def test_parameters_note_clear_of_the_cancel_link(self):
        self.start({"get_components_settings": ["pages_settings.xml"], "set_locale": [OK]})
        self.open("/cp.html?locale=ru_RU", wait_for="#bottom_block .all-required")
        self.assertEqual(self.russian.T("web_params_note"), self.b.text_of("#bottom_block .all-required"))
        self.assertEqual(self.russian.T("web_cancel_installation"), self.b.text_of("#bottom_block a"))
        frame = self.js(BOXES, ["#bottom_block .all-required", "#bottom_block a", "#bottom_block"]
                        + ["#bottom_block button:nth-of-type(%d)" % n for n in (1, 2)])
        note, link, row = frame["boxes"][:3]
        self.b.screenshot("pages-parameters-ru")
        with self.subTest(note=note, link=link):
            self.assertFalse(overlap(note, link))
        # Everything of the row is shown inside it, and the note stays clear
        # of the buttons too.
        for box in frame["boxes"][:2] + frame["boxes"][3:]:
            with self.subTest(box=box, row=row):
                self.assertTrue(inside(box, row))
        for button in frame["boxes"][3:]:
            with self.subTest(note=note, button=button):
                self.assertFalse(overlap(note, button))
        self.assertEqual([], self.b.page_errors())


class SelfUpgradeTest(BrowserPageCase):
    def test_form_posted_while_the_back_end_upgrades_itself(self):
        # The back end answers the product selection with the start of its
        # self-upgrade: the reply is the summary's self-upgrade note, which
        # goes on to the summary page by itself.
        upgrading = '<ziradizi status="prepare_self_upgrade" />'
        self.start({"get_releases_list": ["pages_releases.xml"]})
        self.open("/iup.html")
        self.fe.backend({"get_releases_list": [upgrading], "product_selection": [upgrading],
                         "get_current_page": ['<ziradizi status="ok"><page id="releases" /></ziradizi>']})
        self.b.submit("#selected_products")
        self.assertEqual([], self.b.find_all("div.msg-error"))
        self.assertEqual(CatalogueTexts.of(BUILD, "de").english("web_selfupgrade_prepare"),
                         self.b.text_of("div.msg-warning h2"))
        self.assertEqual(BASE + "/", self.b.find("div.msg-warning p a").get_attribute("href"))
        self.b.screenshot("pages-self-upgrade-after-form")
        self.b.wait_url(lambda url: url.endswith("/summary.html"), "the summary", timeout=15)
        self.b.wait_for("div.msg-warning h2")
        self.assertEqual([], self.b.page_errors())


def main():
    global PROBE
    PROBE = sys.argv.pop(1)
    unittest.main(verbosity=2)


if __name__ == "__main__":
    main()
