#!/usr/bin/python3
"""HTTP-level tests of the progress feed, the progress page, cancel and
clear, the preferences page and its form, the log and the product icons:
the probe and the fake back end inside the sandbox, a raw client.

    progress_http_test.py PROBE [unittest arguments]
"""

import json
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import http_support as hs  # noqa: E402

PROBE = None
ANSWERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "answers")

DECLARATION = '<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>\n'


def command_request(command, attributes=""):
    return DECLARATION + '<request>  <command value="%s"%s /></request>' % (command, attributes)


CURRENT_PAGE = command_request("get_current_page")
SAFE_HEADERS = ["X-Content-Type-Options: nosniff", "X-Frame-Options: DENY",
                "Referrer-Policy: no-referrer"]
FEED_CACHE_HEADERS = ["Pragma: No-cache",
                      "Cache-Control: post-check=0, pre-check=0, no-store, no-cache, "
                      "must-revalidate, post-check=0, pre-check=0"]
OK = '<ziradizi status="ok" />'
SEE_OTHER_INSTALLATION = "HTTP/1.1 303 See Other"


def answer_file(name):
    with open(os.path.join(ANSWERS, name), "rb") as f:
        return f.read()


def page(page_id):
    return '<ziradizi status="ok"><page id="%s" /></ziradizi>' % page_id


class LoggedInCase(unittest.TestCase):
    """A probe and a fake back end, logged in; the scenario of each test is
    set with self.backend before its requests."""

    def setUp(self):
        self.fe = hs.FrontEnd(PROBE)
        self.addCleanup(self.fe.stop)
        self.fe.backend({"get_current_page": [page("installation")]})
        self.fe.start()
        self.fe.login()
        self.assertIsNotNone(self.fe.cookie)

    def backend(self, scenario):
        scenario.setdefault("get_current_page", [page("installation")])
        self.fe.backend(scenario)
        self.seen = len(self.fe.requests())

    def new_requests(self):
        return self.fe.requests()[self.seen:]

    def assertHead(self, response, lines, absent=()):
        for line in lines:
            self.assertIn(line, response.header_lines, response.raw[:600])
        for line in absent:
            self.assertNotIn(line, response.header_lines, response.raw[:600])

    def assertSeeOther(self, response, location):
        self.assertEqual(response.status_line, "HTTP/1.1 303 See Other", response.raw[:400])
        self.assertEqual(response.header("location"), location)
        self.assertEqual(response.body, b"")


class FeedTest(LoggedInCase):
    def feed(self, answers):
        self.backend({"get_progress_delta": answers})
        return self.fe.get("/percentage.html", cookie=True)

    def test_feed_lines_of_the_back_end_answers(self):
        cases = [
            ("progress_feed_two.xml",
             '[[{ "prodId": "tarvo", "status": "in_progress" , "percentage": "42"}, '
             '{ "prodId": "other", "status": "waiting" , "percentage": "0"}], '
             '[{ "output": "a<br>\\n"}]]'),
            ("progress_feed_no_percentage.xml",
             '[[{ "prodId": "tarvo", "status": "waiting" }], [{ "output": ""}]]'),
            ("progress_feed_empty_products.xml", '[[], [{ "output": ""}]]'),
        ]
        for fixture, expected in cases:
            with self.subTest(fixture=fixture):
                response = self.feed([fixture])
                self.assertEqual(response.status_line, "HTTP/1.1 200 OK")
                self.assertEqual(response.text, expected)
                self.assertEqual(self.new_requests(), [command_request("get_progress_delta")])

    def test_head_keeps_its_own_cache_headers(self):
        response = self.feed(["progress_feed_two.xml"])
        self.assertHead(response, ["Content-Type: text/plain; charset=utf-8"] +
                        FEED_CACHE_HEADERS + SAFE_HEADERS,
                        absent=["Cache-Control: no-store"])
        self.assertIsNone(response.header("content-length"))

    def test_raw_console_characters_reach_the_script_as_strict_json(self):
        response = self.feed(["progress_feed_raw_console.xml"])
        # json.loads is as strict as JSON.parse: raw control characters fail.
        feed = json.loads(response.text)
        self.assertEqual(feed[1][0]["output"],
                         'tab\there esc\x1b[0m sep\u2028end "q" back\\slash<br>\n')
        self.assertNotIn(b"\t", response.body)
        self.assertNotIn("\u2028".encode(), response.body)

    def test_failures_give_an_empty_array(self):
        for answer in ["progress_error.xml", "progress_garbage.xml", "!close", "!empty",
                       "progress_self_upgrade.xml", '<answer status="ok" />']:
            with self.subTest(answer=answer):
                response = self.feed([answer])
                self.assertEqual(response.status_line, "HTTP/1.1 200 OK")
                self.assertEqual(response.body, b"[]")

    def test_bad_page_gives_the_redirect_alone(self):
        response = self.feed(["progress_bad_page_releases.xml"])
        self.assertSeeOther(response, "/install_progress.html")
        self.assertEqual(response.raw.count(b"HTTP/1.1"), 1)

    def test_worst_case_delta_arrives_whole(self):
        literal = '"' + "&lt;" * 262144 + '"'
        answer = ('<ziradizi status="ok"><products /><console>%s</console></ziradizi>'
                  % literal.replace("&", "&amp;"))
        response = self.feed([answer])
        feed = json.loads(response.text)
        self.assertEqual(feed[1][0]["output"], "&lt;" * 262144)


class ProgressPageTest(LoggedInCase):
    def test_rows_console_and_request(self):
        self.backend({"get_progress": ["progress_page_full.xml"]})
        response = self.fe.get("/install_progress.html", cookie=True)
        body = response.text
        self.assertEqual(response.status_line, "HTTP/1.1 200 OK")
        self.assertEqual(self.new_requests(), [command_request("get_progress")])
        self.assertIn("<caption>Installation progress</caption>", body)
        for product in ["tarvo", "other", "done", "bad", "st"]:
            for suffix in ["_waiting", "_ok", "_error", "_inprogress", "_progress",
                           "_start_image_empty", "_start_image_filled", "_filled_part",
                           "_empty_half1", "_filled_half1", "_empty_part", "_empty_half2",
                           "_filled_half2", "_end_image_empty", "_end_image_filled"]:
                self.assertEqual(body.count('id="%s%s"' % (product, suffix)), 1, product + suffix)
        # The gauge starts empty.
        self.assertIn('<td width="0%" class="bar-filled" id="tarvo_filled_part">', body)
        self.assertIn('<td width="100%" class="bar-empty" id="tarvo_empty_part">', body)
        self.assertIn('<table width="100%" cellspacing="0" class="gauge" id="tarvo_progress">', body)
        # Only each state's note shows.
        self.assertIn('<span class="note-wait" id="other_waiting">Waiting...</span>', body)
        self.assertIn('<span class="note-ok" id="done_ok">Installed</span>', body)
        self.assertIn('<span class="note-error" id="bad_error">failed</span>', body)
        self.assertIn('<span class="note-wait" id="st_inprogress">In progress...</span>', body)
        self.assertIn('<span class="note-ok" id="bad_ok" style="display: none">Upgraded</span>',
                      body)
        # Waiting and running products hide the OK block.
        self.assertIn('id="successor" style="display:none">', body)
        # Console output is text; its line ends stay.
        self.assertIn('<div id="console_content">line one &amp; more<br />\n'
                      '&lt;script&gt;alert(1)&lt;/script&gt;<br />\nlastsecond console</div>', body)
        self.assertNotIn("<script>alert(1)", body)
        self.assertIn("background-image: url('/get_enabled_product_icon?prod_id=tarvo');", body)

    def test_started_product_leaves_the_ok_block_visible(self):
        self.backend({"get_progress": ["progress_page_started_only.xml"]})
        body = self.fe.get("/install_progress.html", cookie=True).text
        self.assertIn('id="successor" >', body)

    def test_back_end_error_shows_the_box_and_the_ok_block(self):
        for answer, text in [("progress_error.xml",
                              "The back end &lt;b&gt;failed&lt;/b&gt; &amp; said so"),
                             ("!close", None)]:
            with self.subTest(answer=answer):
                self.backend({"get_progress": [answer]})
                response = self.fe.get("/install_progress.html", cookie=True)
                body = response.text
                self.assertEqual(response.status_line, "HTTP/1.1 200 OK")
                self.assertRegex(body, r'<div class="msg-error">[^<]+')
                if text:
                    self.assertIn(text, body)
                self.assertNotIn("<caption>Installation progress</caption>", body)
                self.assertIn('id="successor" >', body)
                self.assertIn('<div id="console_content"></div>', body)

    def test_an_ended_installation_says_so_above_its_result(self):
        note = ('<div class="msg-warning">The installation has ended. '
                'Its result is shown below.</div>')
        for answer, ended in [("progress_page_full.xml", False),
                              ("progress_page_ended.xml", True)]:
            with self.subTest(answer=answer):
                self.backend({"get_progress": [answer]})
                body = self.fe.get("/install_progress.html", cookie=True).text
                self.assertEqual(note in body, ended, body[:3000])
                self.assertIn("<caption>Installation progress</caption>", body)

    def test_bad_page_redirects(self):
        self.backend({"get_progress": ["progress_bad_page_releases.xml"],
                      "get_current_page": [page("releases")]})
        self.assertSeeOther(self.fe.get("/install_progress.html", cookie=True), "/summary.html")


REFRESH_BODY = (b'<html>\r\n<head>\r\n<meta http-equiv="refresh" content="0; url=/summary.html">'
                b'</head><body>\r\n</body></html>\r\n')


class CancelClearTest(LoggedInCase):
    def test_outcome_table(self):
        # (page, answer, expected: "refresh" or the 303's location)
        table = [
            ("/cancel.html", "progress_ok.xml", "refresh"),
            ("/cancel.html", "progress_bad_page_installation.xml", "/install_progress.html"),
            ("/cancel.html", "progress_not_canceled.xml", "/install_progress.html"),
            ("/cancel.html", "progress_garbage.xml", "/install_progress.html"),
            ("/cancel.html", "!close", "/install_progress.html"),
            ("/clear.html", "progress_bad_page_installation.xml", "/install_progress.html"),
            ("/clear.html", "progress_ok.xml", "refresh"),
            ("/clear.html", "progress_error.xml", "refresh"),
            ("/clear.html", "progress_garbage.xml", "refresh"),
        ]
        for path, answer, expected in table:
            with self.subTest(path=path, answer=answer):
                command = path[1:-5]
                self.backend({command: [answer]})
                response = self.fe.get(path, cookie=True)
                self.assertEqual(self.new_requests()[0], command_request(command))
                if expected == "refresh":
                    self.assertEqual(response.status_line, "HTTP/1.1 200 OK")
                    self.assertIn("Content-Type: text/html; charset=utf-8", response.header_lines)
                    self.assertEqual(response.body, REFRESH_BODY)
                    self.assertEqual(response.raw.count(b"HTTP/1.1"), 1)
                else:
                    self.assertSeeOther(response, expected)

    def test_another_site_is_refused_before_any_exchange(self):
        for path in ["/cancel.html", "/clear.html"]:
            for site, refused in [("cross-site", True), ("same-site", True),
                                  ("same-origin", False), ("none", False)]:
                with self.subTest(path=path, site=site):
                    self.backend({"cancel": ["progress_ok.xml"], "clear": ["progress_ok.xml"]})
                    response = self.fe.get(path, cookie=True, headers={"Sec-Fetch-Site": site})
                    if refused:
                        self.assertEqual(response.status_line, "HTTP/1.1 403 Forbidden")
                        self.assertEqual(self.new_requests(), [])
                    else:
                        self.assertEqual(response.body, REFRESH_BODY)


class PreferencesTest(LoggedInCase):
    def show(self, answer):
        self.backend({"get_preferences": [answer]})
        response = self.fe.get("/preferences.html", cookie=True)
        self.assertEqual(response.status_line, "HTTP/1.1 200 OK", response.raw[:300])
        return response.text

    def submit(self, form, answer="progress_ok.xml", current="releases"):
        """Posts the form (with the page's token); returns the response and
        the set_preferences document sent."""
        self.show("progress_prefs_official.xml")
        self.fe.fetch_token("/preferences.html")
        self.backend({"set_preferences": [answer], "get_preferences": ["progress_prefs_official.xml"],
                      "get_current_page": [page(current)], "set_locale": [OK]})
        form = dict(form)
        form.setdefault("login_locale", "en_US")
        response = self.fe.post("/preferences.html", form, cookie=True, token=True)
        sent = [r for r in self.new_requests() if "set_preferences" in r]
        self.assertEqual(len(sent), 1, self.new_requests())
        return response, sent[0]

    def test_local_source_and_no_ports(self):
        body = self.show("progress_prefs_local.xml")
        self.assertEqual(self.new_requests(), [command_request("get_preferences")])
        self.assertIn('<option value="local" selected>', body)
        self.assertIn('name="source_path" value="/mnt/media/products.inf3"', body)
        self.assertRegex(body, r"<!--\s*<fieldset>\s*<legend>FreeBSD")
        self.assertNotRegex(body, r"<!--\s*<fieldset>\s*<legend>[^F]")
        self.assertNotIn(" disabled><span>", body)
        self.assertIn('name="csrf_token"', body)

    def test_not_supported_ports_comment_the_section_out(self):
        for answer in ["progress_prefs_not_supported.xml", "progress_prefs_official.xml"]:
            with self.subTest(answer=answer):
                body = self.show(answer)
                start = body.index("<!--\n      <fieldset>")
                end = body.index("-->", start)
                self.assertIn('name="snapshot"', body[start:end])
                self.assertEqual(body.count('name="snapshot"'), 3)

    def test_ports_proxy_and_readonly_directory(self):
        body = self.show("progress_prefs_ports.xml")
        self.assertIn('<option value="mirror" selected>', body)
        self.assertIn('name="mirror_url" value="http://mirror.example/holvantis/"', body)
        self.assertRegex(body, r'name="use_proxy" value="true" checked id="use_proxy"')
        self.assertRegex(body, r'name="proxy_auth" value="true" checked id="proxy_auth_ctl"')
        self.assertRegex(body, r'value="custom_ports" id="custom_ports" checked ')
        self.assertIn('name="ports_dir" value="/usr/ports" readonly="readonly" />', body)
        self.assertNotIn('name="ports_dir" value="/usr/ports" disabled', body)
        self.assertIn('name="cvsup" value="true" checked id="cvsup"', body)
        self.assertIn(">http://a.example/\nhttp://b.example/</textarea>", body)
        self.assertNotRegex(body, r"<!--\s*<fieldset>\s*<legend>FreeBSD")
        # The proxy password: a password input without value, the
        # placeholder because one is stored.
        field = re.search(r'<input type="password"[^>]*name="proxy_pwd"[^>]*>', body).group(0)
        self.assertNotIn("value=", field)
        self.assertIn('placeholder="********"', field)
        body = self.show("progress_prefs_ports_editable.xml")
        self.assertIn('name="ports_dir" value="/usr/ports" />', body)

    def test_a_stored_proxy_password_never_reaches_the_page(self):
        body = self.show("progress_prefs_leaky.xml")
        self.assertNotIn("stored-proxy-secret", body)
        field = re.search(r'<input type="password"[^>]*name="proxy_pwd"[^>]*>', body).group(0)
        self.assertIn('placeholder="********"', field)
        body = self.show("progress_prefs_auth_error.xml")
        field = re.search(r'<input type="password"[^>]*name="proxy_pwd"[^>]*>', body).group(0)
        self.assertNotIn("placeholder", field)

    def test_auth_error_marks_only_its_field(self):
        body = self.show("progress_prefs_auth_error.xml")
        self.assertIn('<div class="label form-error">Login', body)
        self.assertIn('<div class="form-error-description">The proxy refused this login.</div>',
                      body)
        self.assertIn('<div class="msg-warning">Some fields contain improper values.', body)
        self.assertIn('<div class="label">Proxy server address', body)
        self.assertEqual(body.count("label form-error"), 1)

    def test_errors_disable_saving(self):
        for answer, text in [("progress_error.xml", "The back end &lt;b&gt;failed"),
                             ("progress_prefs_two_texts.xml",
                              "There is not only text node in element &#39;master_site_override&#39;"),
                             ("progress_self_upgrade.xml", None)]:
            with self.subTest(answer=answer):
                body = self.show(answer)
                self.assertIn(" disabled><span>", body)
                self.assertRegex(body, r"<!--\s*<fieldset>\s*<legend>FreeBSD")
                if text:
                    self.assertIn('<div class="msg-error">' + text, body)
                else:
                    self.assertNotIn('class="msg-error"', body)

    def test_official_source_document(self):
        response, sent = self.submit({"srctype": "official", "target_path": "/root/holvantis"})
        self.assertEqual(sent, DECLARATION[:-1] + '<request><command value="set_preferences" />'
                         '<preferences><source type="tarvo"><mirror src="" /><source path="" />'
                         '<target path="/root/holvantis" /></source><proxy use="false" host="" '
                         'port=""><auth use="false" user="" password="" /></proxy></preferences>'
                         '</request>\n')
        self.assertSeeOther(response, "/summary.html")

    def test_trimming_line_breaks_and_ports_order(self):
        _, sent = self.submit({
            "srctype": "local", "source_path": "  /media/products.inf3 \t", "target_path": "/t",
            "use_proxy": "true", "proxy_host": "  proxy.example  ", "proxy_port": " 3128 ",
            "proxy_auth": "true", "proxy_user": " bob ", "proxy_pwd": " new secret ",
            "snapshot": "custom_ports", "tarball_url": " http://t/ports.tgz ",
            "ports_dir": "/usr/ports", "cvsup": "true", "cvsup_url": "cvsup.example",
            "master_site_override": "  http://a/\r\nhttp://b/  "})
        self.assertIn('<source type="local"><mirror src="" /><source path="/media/products.inf3" />',
                      sent)
        self.assertIn('<proxy use="true" host="proxy.example" port=" 3128 "><auth use="true" '
                      'user=" bob " password=" new secret " /></proxy>', sent)
        self.assertIn('<ports use="custom"><tarball src="http://t/ports.tgz" />'
                      '<target path="/usr/ports" /><cvsup use="true" from="cvsup.example" />'
                      '<master_site_override>http://a/&#x0D;&#x0A;http://b/</master_site_override>'
                      '</ports>', sent)
        _, sent = self.submit({"srctype": "local", "source_path": "/s"})
        self.assertNotIn("<ports", sent)

    def test_empty_proxy_password_is_sent_empty_in_one_exchange(self):
        _, sent = self.submit({"srctype": "mirror", "mirror_url": "http://m/", "use_proxy": "true",
                               "proxy_host": "p", "proxy_port": "1", "proxy_auth": "true",
                               "proxy_user": "bob", "proxy_pwd": ""})
        self.assertIn('<auth use="true" user="bob" password="" />', sent)
        self.assertEqual([r for r in self.new_requests() if "get_preferences" in r], [])

    def test_bad_values_show_the_page_again_without_the_typed_password(self):
        response, _ = self.submit({"srctype": "official", "use_proxy": "true",
                                   "proxy_host": "proxy.example", "proxy_port": "3128",
                                   "proxy_auth": "true", "proxy_user": "bob",
                                   "proxy_pwd": "typed-proxy-secret"},
                                  answer="progress_prefs_auth_error.xml")
        self.assertEqual(response.status_line, "HTTP/1.1 200 OK")
        self.assertNotIn(b"typed-proxy-secret", response.body)
        self.assertIn(b'<div class="form-error-description">The proxy refused this login.</div>',
                      response.body)
        self.assertIn(b'<div class="msg-warning">Some fields contain improper values.',
                      response.body)

    def test_language_switch_only_for_another_language(self):
        for chosen, switched in [("de_DE.UTF-8", None), ("de_DE", None), ("fr_FR", "fr_FR")]:
            with self.subTest(chosen=chosen):
                # The catalogue stands in German before each case.
                self.backend({"get_preferences": ["progress_prefs_official.xml"],
                              "set_locale": [OK]})
                self.fe.get("/preferences.html?locale=de_DE", cookie=True)
                _, _ = self.submit({"srctype": "official", "target_path": "/t",
                                    "login_locale": chosen})
                sent = [r for r in self.new_requests() if "set_locale" in r]
                if switched is None:
                    self.assertEqual(sent, [])
                else:
                    self.assertEqual(sent, [DECLARATION + '<request>  <command value="set_locale" />'
                                            '  <locale name="%s" /></request>' % switched])


class LogTest(LoggedInCase):
    def test_attachment_holds_the_log_text(self):
        self.backend({"get_log": ["progress_log.xml"]})
        response = self.fe.get("/log.html", cookie=True)
        self.assertEqual(self.new_requests(), [command_request("get_log", ' size="1000000"')])
        self.assertEqual(response.status_line, "HTTP/1.1 200 OK")
        self.assertHead(response, ["Content-Type: text/plain",
                                   "Content-Disposition: attachment; "
                                   "filename=holvantis-installation-log.txt",
                                   "Cache-Control: no-store"] + SAFE_HEADERS)
        self.assertEqual(response.body,
                         "line <1> & more\n\u00fcml\u00e4ut \u20ac\nlast line\n".encode())

    def test_a_million_bytes_arrive_whole(self):
        text = ("x" * 99 + "\n") * 10000
        self.backend({"get_log": ['<ziradizi status="ok"><log>%s</log></ziradizi>' % text]})
        response = self.fe.get("/log.html", cookie=True)
        self.assertEqual(len(response.body), 1000000)
        self.assertEqual(response.body, text.encode())

    def test_without_log_and_on_errors(self):
        for answer in ["progress_log_missing.xml", "progress_log_empty.xml",
                       "progress_self_upgrade.xml"]:
            with self.subTest(answer=answer):
                self.backend({"get_log": [answer]})
                response = self.fe.get("/log.html", cookie=True)
                self.assertEqual(response.status_line, "HTTP/1.1 200 OK")
                self.assertIn("Content-Disposition: attachment; "
                              "filename=holvantis-installation-log.txt", response.header_lines)
                self.assertEqual(response.body, b"")
        self.backend({"get_log": ["progress_error.xml"]})
        response = self.fe.get("/log.html", cookie=True)
        self.assertEqual(response.status_line, "HTTP/1.1 200 OK")
        self.assertIn("Content-Type: text/plain; charset=utf-8", response.header_lines)
        self.assertIsNone(response.header("content-disposition"))
        self.assertEqual(response.text, "The back end <b>failed</b> & said so\n")
        self.backend({"get_log": ["progress_bad_page_releases.xml"],
                      "get_current_page": [page("releases")]})
        self.assertSeeOther(self.fe.get("/log.html", cookie=True), "/summary.html")


class IconTest(LoggedInCase):
    def icon(self, path, answers, cookie=True):
        self.backend({"get_product_icon": answers})
        return self.fe.get(path, cookie=cookie)

    def builtin(self, enabled):
        name = "icon_default_product.gif" if enabled else "icon_default_product_disabled.gif"
        return self.fe.get("/images/" + name).body

    def assertGif(self, response, body):
        self.assertEqual(response.status_line, "HTTP/1.1 200 OK")
        self.assertIn("Content-Type: image/gif", response.header_lines)
        self.assertEqual(response.header("content-length"), str(len(body)))
        self.assertEqual(response.body, body)

    def test_request_and_decoded_icon(self):
        icon = answer_file("progress_icon.bin")
        for path, flag in [("/get_enabled_product_icon?prod_id=tarvo", "true"),
                           ("/get_disabled_product_icon?prod_id=tarvo", "false")]:
            for fixture in ["progress_icon_lines.xml", "progress_icon_unbroken.xml"]:
                with self.subTest(path=path, fixture=fixture):
                    response = self.icon(path, [fixture])
                    self.assertEqual(self.new_requests(), [
                        DECLARATION[:-1] + '<request><command value="get_product_icon" '
                        'prod_id="tarvo" enabled="%s" /></request>' % flag])
                    self.assertGif(response, icon)

    def test_padding_and_short_data(self):
        self.assertGif(self.icon("/get_enabled_product_icon?prod_id=a",
                                 ["progress_icon_after_padding.xml"]), b"AB")
        self.assertGif(self.icon("/get_enabled_product_icon?prod_id=a",
                                 ["progress_icon_one_character.xml"]), b"")

    def test_builtin_picture_when_no_icon_is_obtained(self):
        for enabled, path in [(True, "/get_enabled_product_icon"),
                              (False, "/get_disabled_product_icon?prod_id="),
                              (True, "/get_enabled_product_icon?other=1")]:
            with self.subTest(path=path):
                response = self.icon(path, ["progress_icon_lines.xml"])
                self.assertEqual(self.new_requests(), [])
                self.assertGif(response, self.builtin(enabled))
        for answer in ["progress_error.xml", "progress_self_upgrade.xml", "!close",
                       "progress_garbage.xml", "progress_bad_page_releases.xml"]:
            for enabled, path in [(True, "/get_enabled_product_icon?prod_id=x"),
                                  (False, "/get_disabled_product_icon?prod_id=x")]:
                with self.subTest(answer=answer, path=path):
                    self.assertGif(self.icon(path, [answer]), self.builtin(enabled))

    def test_any_visitor_gets_the_icon_and_reaches_nothing_else(self):
        # An answer file in the front end's working directory, which a
        # page's "unit" parameter would read instead of asking the back end.
        with open(os.path.join(self.fe.workdir, "unit.xml"), "w") as f:
            f.write('<ziradizi status="ok"><data encoding="base64">UFdORUQ=</data></ziradizi>')
        icon = answer_file("progress_icon.bin")
        for cookie in [False, "unknownunknownunknownunk"]:
            for path, flag in [("/get_enabled_product_icon?prod_id=tarvo", "true"),
                               ("/get_disabled_product_icon?prod_id=tarvo&unit=unit.xml", "false")]:
                with self.subTest(cookie=cookie, path=path):
                    response = self.icon(path, ["progress_icon_lines.xml"], cookie=cookie)
                    self.assertGif(response, icon)
                    self.assertIsNone(response.header("set-cookie"), "no session is opened")
                    self.assertEqual(self.new_requests(), [
                        DECLARATION[:-1] + '<request><command value="get_product_icon" '
                        'prod_id="tarvo" enabled="%s" /></request>' % flag])
            with self.subTest(cookie=cookie, answer="bad_page"):
                # No redirect tells the back end's current page.
                response = self.icon("/get_enabled_product_icon?prod_id=x",
                                     ["progress_bad_page_releases.xml"], cookie=cookie)
                self.assertGif(response, self.builtin(True))
                self.assertEqual(len(self.new_requests()), 1, self.new_requests())
        # The visitors logged nobody out.
        self.assertEqual(self.fe.get("/", cookie=True).status, 303)

    def test_two_text_nodes_give_the_internal_error_page(self):
        response = self.icon("/get_enabled_product_icon?prod_id=x", ["progress_icon_two_texts.xml"])
        self.assertEqual(response.status_line, "HTTP/1.1 500 Internal Server Error")
        self.assertIn(b"Internal error occured:<br>", response.body)
        # The next request is served normally.
        self.assertGif(self.icon("/get_enabled_product_icon?prod_id=x",
                                 ["progress_icon_after_padding.xml"]), b"AB")


if __name__ == "__main__":
    hs.main(globals())
