#!/usr/bin/python3
"""HTTP-level tests of the summary, product selection, component and
component parameters pages, and of every form (the preferences' too)
answered with the back end's self-upgrade: the probe and the fake back end
inside the sandbox, a raw client, answers from
webserver/pages/tests/answers/pages_*.

    pages_http_test.py PROBE [unittest arguments]
"""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import http_support as hs  # noqa: E402

PROBE = None

DECLARATION = '<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>'
OK = '<ziradizi status="ok" />'
SECRET = "pagestestsecretwords"
HOSTILE_MARKERS = [b"<img src=x", b"<img src=\"x", b'href="javascript:', b"href='javascript:",
                   b"</script>\"", b"</script>'"]


def command_of(document):
    match = re.search(r'<command value="([^"]*)"', document)
    return match.group(1) if match else None


class PageCase(unittest.TestCase):
    def setUp(self):
        self.fe = hs.FrontEnd(PROBE, extra_env={"WEB_SECRET": SECRET})
        self.addCleanup(self.fe.stop)

    def start(self, scenario, backend=True):
        scenario.setdefault("get_current_page", ['<ziradizi status="ok"><page id="releases" /></ziradizi>'])
        self.fe.backend(scenario)
        self.fe.start(backend=backend)
        # The one-time secret logs in without PAM (the password road has tests of its own).
        self.fe.cookie = self.fe.get("/?secret=" + SECRET).cookie_id()
        self.assertIsNotNone(self.fe.cookie)
        self.mark = len(self.fe.requests())

    def new_requests(self):
        return self.fe.requests()[self.mark:]

    def commands(self):
        return [command_of(d) for d in self.new_requests()]

    def page(self, path):
        response = self.fe.get(path, cookie=True)
        self.assertEqual("HTTP/1.1 200 OK", response.status_line, response.raw[:400])
        return response

    def post(self, path, form):
        token = hs.token_of(self.fe.get(path, cookie=True).body)
        self.assertIsNotNone(token)
        self.mark = len(self.fe.requests())
        return self.fe.post(path, form, cookie=True, token=token)

    def assertNoHostileMarkup(self, body):
        for marker in HOSTILE_MARKERS:
            self.assertNotIn(marker, body)


class SummaryPageTest(PageCase):
    def test_request_rows_and_operations(self):
        self.start({"get_releases_list": ["pages_releases.xml"]})
        body = self.page("/summary.html").text
        [request] = self.new_requests()
        self.assertRegex(request, r'^' + re.escape(DECLARATION) + r'\n<request> <command value="get_releases_list" '
                         r'session_id="[a-z]{24}" /></request>$')
        self.assertIn(self.fe.cookie, request)
        self.assertIn("<span>v. 10.2 <a href=\"http://tarvo.example/10.2/\" target=\"_blank\">", body)
        self.assertIn("/get_disabled_product_icon?prod_id=other", body)
        self.assertIn('<a href="http://other.example/" target="_blank">', body)
        self.assertNotIn('href="http://tarvo.example/"', body, "an installed product shows no site link")
        for link in ['<a href="iup.html">', '<a href="add_components.html">']:
            self.assertIn(link, body)
        self.assertIn('class="update_components disabled"', body)
        self.assertNotIn('<a href="update_components.html">', body)
        self.assertIn("<caption>Products summary</caption>", body)

    def test_statuses_without_rows(self):
        cases = [
            ('<ziradizi status="prepare_self_upgrade" />',
             ['<meta http-equiv="refresh" content="5">', 'text-align: center;', '<a href="/">',
              'class="install_upgrade_product disabled"', 'class="add_remove_components disabled"',
              'class="update_components disabled"', "<tbody>\n        \n      </tbody>"]),
            ('<ziradizi status="ok"><products /></ziradizi>',
             ['<div class="msg-warning">', '<caption></caption>', 'preferences.html']),
            ('<ziradizi status="error" error_message="The &lt;catalogue&gt; is broken" />',
             ['<div class="msg-error">The &lt;catalogue&gt; is broken\n</div>', '<caption></caption>']),
        ]
        self.start({})
        for answer, pieces in cases:
            with self.subTest(answer=answer):
                self.fe.backend({"get_releases_list": [answer]})
                body = self.page("/summary.html").text
                for piece in pieces:
                    self.assertIn(piece, body)
                self.assertNotIn("<tr>", body)

    def test_bad_page_answers_with_the_redirect_alone(self):
        self.start({"get_releases_list": ['<ziradizi status="bad_page"><page id="installation" /></ziradizi>'],
                    "get_current_page": ['<ziradizi status="ok"><page id="installation" /></ziradizi>']})
        response = self.fe.get("/summary.html", cookie=True)
        self.assertEqual("HTTP/1.1 303 See Other", response.status_line)
        self.assertEqual("/install_progress.html", response.header("location"))
        self.assertEqual(b"", response.body)

    def test_hostile_values(self):
        self.start({"get_releases_list": ["pages_hostile_releases.xml"]})
        body = self.page("/summary.html").body
        self.assertNoHostileMarkup(body)
        self.assertIn(b"&lt;img src=x onerror=alert(1)&gt;", body)
        self.assertIn(b"prod_id=ev-il%27%22", body)


class ProductSelectionPageTest(PageCase):
    def test_rows_consent_and_scripts(self):
        self.start({"get_releases_list": ["pages_releases.xml"]})
        body = self.page("/iup.html").text
        self.assertEqual([DECLARATION + '\n<request>  <command value="get_releases_list" /></request>'],
                         self.new_requests())
        self.assertIn('<option value="tarvo-10.2" selected="">Tarvo 10.2</option></select>', body)
        self.assertNotIn("tarvo-9.5", body)
        self.assertNotIn('value="tarvo-10.0"', body)
        self.assertIn('<option value="other-1.0" selected="">1.0</option>', body)
        self.assertIn("new Option('Typical', 'Typical');", body)
        self.assertIn('name="customer_feedback_required" value="1"', body)
        self.assertIn('name="csrf_token"', body)
        self.assertIn("\tprodSelect('tarvo');\n", body)

    def test_messages_of_empty_lists(self):
        cases = [("pages_releases_uptodate.xml", "You already have the latest versions of the products installed.\nInstallation will not continue."),
                 ('<ziradizi status="ok" />', "There are no suitable product versions")]
        self.start({})
        for answer, text in cases:
            with self.subTest(answer=answer):
                self.fe.backend({"get_releases_list": [answer]})
                body = self.page("/iup.html").text
                self.assertIn('<div class="msg-warning">' + text + "</div>", body)
                self.assertNotIn("customer_feedback_block", body)
                self.assertNotIn("<tr id=", body)

    def test_warning_shows_hint_and_text(self):
        self.start({"get_releases_list": ["pages_releases_warning.xml"]})
        body = self.page("/iup.html").text
        self.assertIn("Tarvo 10.2 needs more disk space.", body)
        self.assertIn("<li>Tarvo v.10.2", body)
        self.assertIn('id="row_other"', body)
        # A warning that is not one text is the answer's fault: its reader's
        # text stands in the error box and the page is still served.
        self.fe.backend({"get_releases_list": ['<ziradizi status="warning"><warning>a<b/>c</warning></ziradizi>']})
        body = self.page("/iup.html").text
        self.assertIn('<div class="msg-error">', body)
        self.assertIn('id="submitProds" disabled="disabled"', body)

    def test_post_sends_the_selection(self):
        self.start({"get_releases_list": ["pages_releases.xml"], "product_selection": [OK]})
        cases = [
            ({"preview_tarvo": "true", "customer_feedback_enabled": "1"}, 'customize="true"', "true"),
            ({"preview_tarvo": "TRUE"}, 'customize="false"', "false"),
            ({"preview_tarvo": "true"}, 'customize="true"', "false"),
        ]
        for extra, customize, consent in cases:
            with self.subTest(extra=extra):
                form = {"selected_products": "tarvo other", "rel_tarvo": "tarvo-1.0", "itypes_tarvo": "Typical",
                        "customer_feedback_required": "1"}
                form.update(extra)
                response = self.post("/iup.html", form)
                self.assertEqual("HTTP/1.1 303 See Other", response.status_line)
                self.assertEqual("/summary.html", response.header("location"))
                sent = self.new_requests()[0]
                self.assertEqual(DECLARATION + '<request><command value="product_selection" /><products '
                                 'customer_feedback_enabled="%s"><product id="tarvo" release_id="tarvo-1.0" '
                                 'installation_type="Typical" %s /></products></request>\n' % (consent, customize),
                                 sent)

    def test_post_answered_with_bad_values_and_errors(self):
        self.start({"get_releases_list": ["pages_releases.xml"],
                    "product_selection": ['<ziradizi status="error" error_message="Nope &lt;b&gt;" />']})
        body = self.post("/iup.html", {"selected_products": "'a'b"}).text
        self.assertIn('<div class="msg-error">', body)
        self.assertEqual([], self.new_requests(), "a broken list is refused before any exchange")
        body = self.post("/iup.html", {"selected_products": "tarvo", "rel_tarvo": "x"}).text
        self.assertIn('<div class="msg-error">Nope &lt;b&gt;\n</div>', body)
        self.assertIn('id="submitProds" disabled="disabled"', body)

    def test_hostile_values(self):
        self.start({"get_releases_list": ["pages_hostile_releases.xml"]})
        self.assertNoHostileMarkup(self.page("/iup.html").body)


class ComponentPagesTest(PageCase):
    def test_command_legend_and_back_button_per_mode(self):
        # The legend's entries per mode: not installed, updates available.
        cases = [("/select_components.html", "get_components_list", (True, True), "inline"),
                 ("/update_components.html", "get_components_for_update", (False, False), "none"),
                 ("/add_components.html", "get_components_for_update", (True, False), "none")]
        self.start({"get_components_list": ["pages_components.xml"],
                    "get_components_for_update": ["pages_components.xml"]})
        for path, command, legend, back in cases:
            with self.subTest(path=path):
                self.mark = len(self.fe.requests())
                body = self.page(path).text
                self.assertEqual([hs_request(command)], self.new_requests())
                head = body.split("sh-box")[0]
                self.assertEqual(legend, ('<span class="not-installed">' in head,
                                          '<span class="updates_available">' in head))
                self.assertIn('style="display: %s">&lt; Back</button>' % back, body)

    def test_tree_of_the_select_page(self):
        self.start({"get_components_list": ["pages_components.xml"]})
        body = self.page("/select_components.html").text
        self.assertIn('id="tarvo_base" checked="" disabled=""', body)
        self.assertIn('id="tarvo_broken" disabled=""', body)
        self.assertNotIn("Broken one (", body)
        self.assertIn('id="tarvo_mail" checked=""', body)
        self.assertIn('<input type="hidden" name="product_list" value="tarvo other" />', body)
        self.assertIn("function renumberGroup_tarvo_extras(excCtl)", body)
        self.assertIn("function checkAltGroup_tarvo_db(ctl)", body)
        self.assertIn('<div class="sh-box show">', body)

    def test_dependency_notice_on_warning(self):
        self.start({"get_components_list": ["pages_components_warning.xml"]})
        body = self.page("/select_components.html").text
        self.assertIn("Statistics: Database, Web server</li>", body)

    def test_refused_choice_shows_its_reason_with_the_tree(self):
        # A choice the back end does not take is answered with the tree as
        # chosen and the reason, which the page shows escaped.
        refused = ('<ziradizi status="warning"><products><product id="tarvo" name="Tarvo" action="install">'
                   '<components><component id="kmod" action="install" selected="true">'
                   '<description>Kernel module</description></component></components></product></products>'
                   '<warning>No kernels here: the component Kernel &lt;b&gt;module (tarvo/kmod).</warning>'
                   '</ziradizi>')
        self.start({"get_components_list": ["pages_components.xml"], "component_selection": [refused]})
        response = self.post("/select_components.html",
                             {"product_list": "tarvo", "tarvo_components": "kmod ", "tarvo_kmod": "true"})
        self.assertEqual("HTTP/1.1 200 OK", response.status_line)
        body = response.text
        self.assertIn('<div class="msg-warning">No kernels here: the component Kernel &lt;b&gt;module '
                      '(tarvo/kmod).</div>', body)
        self.assertIn('id="tarvo_kmod" checked=""', body)
        self.assertIn('id="continue_button" >', body)

    def test_post_sends_the_checked_components_and_chosen_members(self):
        self.start({"get_components_list": ["pages_components.xml"], "component_selection": [OK]})
        cases = [("true", '<component id="base" selected="true" />'), ("on", ""), ("True", "")]
        for value, base in cases:
            with self.subTest(value=value):
                response = self.post("/select_components.html", {
                    "product_list": "tarvo other", "tarvo_components": "base ", "tarvo_base": value,
                    "tarvo_altcomponents": "db ", "tarvo_db": "dbfull", "other_components": "core "})
                self.assertEqual("HTTP/1.1 303 See Other", response.status_line)
                self.assertEqual(DECLARATION + '<request><command value="component_selection" /><products>'
                                 '<product id="tarvo"><components>' + base +
                                 '<component id="dbfull" selected="true" /></components></product>'
                                 '<product id="other"><components /></product></products></request>\n',
                                 self.new_requests()[0])

    def test_no_back_end(self):
        self.start({}, backend=False)
        for path in ["/select_components.html", "/add_components.html"]:
            with self.subTest(path=path):
                body = self.page(path).text
                self.assertIn('<div class="msg-error">Can&#39;t connect to backend: ', body)
                self.assertIn('<p></p>', body)
                self.assertIn('id="continue_button" disabled="disabled"', body)
                self.assertIn('<a href="clear.html"', body)
                self.assertIn('<span class="not-installed">', body)
                self.assertIn("&lt; Back</button>", body)
                self.assertIn("<h1>", body)

    def test_hostile_values(self):
        self.start({"get_components_list": ["pages_hostile_components.xml"],
                    "get_components_for_update": ["pages_hostile_components.xml"]})
        for path in ["/select_components.html", "/update_components.html", "/add_components.html"]:
            with self.subTest(path=path):
                self.assertNoHostileMarkup(self.page(path).body)


class FormTokenTest(PageCase):
    def test_posts_without_the_session_token_are_refused_before_any_exchange(self):
        self.start({"*": [OK]})
        for path in ["/iup.html", "/select_components.html", "/update_components.html",
                     "/add_components.html", "/cp.html"]:
            for token in [False, "a" * 24]:
                with self.subTest(path=path, token=token):
                    self.mark = len(self.fe.requests())
                    response = self.fe.post(path, {"product_list": "tarvo", "selected_products": "tarvo"},
                                            cookie=True, token=token)
                    self.assertEqual("HTTP/1.1 403 Forbidden", response.status_line)
                    self.assertIn(b"This form was not sent from the installer's current page.", response.body)
                    self.assertEqual([], self.new_requests())


class SelfUpgradeFormTest(PageCase):
    def test_forms_answered_with_the_self_upgrade_show_its_note(self):
        # The back end answers a form with its self-upgrade: the reply is the
        # summary page's self-upgrade note, which goes on to the summary by
        # itself, made from that one answer; never an error box.
        pages = [("/iup.html", "product_selection"),
                 ("/select_components.html", "component_selection"),
                 ("/update_components.html", "component_selection"),
                 ("/cp.html", "set_component_params"),
                 ("/preferences.html", "set_preferences")]
        headings = [("prepare_self_upgrade", "Downloading new Holvantis Products Installer version..."),
                    ("start_self_upgrade", "Holvantis Products Installer was updated.")]
        scenario = {"get_releases_list": ["pages_releases.xml"],
                    "get_components_list": ["pages_components.xml"],
                    "get_components_for_update": ["pages_components.xml"],
                    "get_components_settings": ["pages_settings.xml"],
                    "get_preferences": ["progress_prefs_local.xml"]}
        self.start(dict(scenario))
        for path, command in pages:
            for status, heading in headings:
                with self.subTest(path=path, status=status):
                    scenario[command] = ['<ziradizi status="%s" />' % status]
                    self.fe.backend(scenario)
                    response = self.post(path, {"product_list": "tarvo", "selected_products": "tarvo",
                                                "rel_tarvo": "tarvo-10.2", "srctype": "local",
                                                "source_path": "/tmp/source"})
                    self.assertEqual("HTTP/1.1 200 OK", response.status_line)
                    body = response.text
                    self.assertNotIn("Unknown error occured in backend.", body)
                    self.assertNotIn('class="msg-error"', body)
                    self.assertIn('<div class="msg-warning"><h2 style="margin-top: 10%; margin-bottom: 10%; '
                                  'text-align: center;">' + heading + '</h2><p style="text-align: center;">',
                                  body)
                    self.assertIn('<a href="/">link</a>', body)
                    self.assertIn('<meta http-equiv="refresh" content="5; url=/summary.html">', body)
                    for operation in ["install_upgrade_product", "add_remove_components", "update_components"]:
                        self.assertIn('class="%s disabled"' % operation, body)
                    self.assertEqual([command], self.commands())


def hs_request(command):
    return DECLARATION + '\n<request>  <command value="%s" /></request>' % command


class ComponentParamsPageTest(PageCase):
    def test_fields_and_request(self):
        self.start({"get_components_settings": ["pages_settings.xml"]})
        body = self.page("/cp.html").text
        self.assertEqual([hs_request("get_components_settings")], self.new_requests())
        self.assertIn('<input type="hidden" name="product_list" value="tarvo other " />', body)
        self.assertIn('name="tarvo_admin_password" id="tarvo_admin_password" placeholder="********" />', body)
        self.assertIn('name="tarvo_api_key" id="tarvo_api_key" value="" placeholder="********" />', body)
        self.assertIn('<input type="hidden" name="other_parameters" value="" />', body)
        self.assertNotIn("secret_token", body)

    def test_post_sends_every_listed_setting(self):
        self.start({"get_components_settings": ["pages_settings.xml"], "set_component_params": [OK]})
        response = self.post("/cp.html", {"product_list": "tarvo", "tarvo_parameters": "webroot use_ssl",
                                          "tarvo_webroot": "/var/www/vhosts"})
        self.assertEqual("HTTP/1.1 303 See Other", response.status_line)
        self.assertEqual(DECLARATION + '<request><command value="set_component_params" /><products><product '
                         'id="tarvo"><settings><setting id="webroot" value="/var/www/vhosts" /><setting '
                         'id="use_ssl" value="" /></settings></product></products></request>\n',
                         self.new_requests()[0])

    def test_secrets_long_values_and_one_exchange(self):
        self.start({"get_components_settings": ["pages_settings.xml"], "set_component_params": [OK]})
        long_value = "v" * 5000
        self.post("/cp.html", {"product_list": "tarvo other", "tarvo_parameters": "admin_password api_key admin_email",
                               "tarvo_admin_password": "", "tarvo_api_key": "new-key",
                               "tarvo_admin_email": long_value})
        self.assertEqual(["set_component_params", "get_current_page"], self.commands())
        sent = self.new_requests()[0]
        self.assertIn('<setting id="admin_password" value="" /><setting id="api_key" value="new-key" />', sent)
        self.assertIn('value="%s"' % long_value, sent)
        self.assertIn('<product id="other"><settings /></product>', sent)

    def test_bad_values_show_the_page_text_and_field_errors(self):
        self.start({"get_components_settings": ["pages_settings.xml"],
                    "set_component_params": ["pages_settings_bad_values.xml"]})
        body = self.post("/cp.html", {"product_list": "tarvo", "tarvo_parameters": "admin_password",
                                      "tarvo_admin_password": "typed-secret"}).text
        self.assertIn('<div class="msg-warning">Some fields are empty or contain improper values.', body)
        self.assertNotIn("Some fields contain improper values.", body)
        self.assertIn('<div class="form-error-description">Password is too short.</div>', body)
        self.assertNotIn("typed-secret", body)
        self.assertNotIn("stored-key", body)

    def test_product_without_name_and_failures(self):
        self.start({"get_components_settings": ["pages_settings_noname.xml"]})
        response = self.fe.get("/cp.html", cookie=True)
        self.assertEqual("HTTP/1.1 500 Internal Server Error", response.status_line)
        self.assertIn(b"Bad response from backend: product name is missing.", response.body)
        self.assertNotIn(b"<h3>Tarvo", response.body)
        self.fe.backend({"get_components_settings": ['<ziradizi status="error" error_message="down" />']})
        body = self.page("/cp.html").text
        self.assertIn('<div class="msg-error">down\n</div>', body)
        self.assertIn('<button type="submit" disabled="disabled">', body)
        self.assertIn('<span class="all-required"></span>', body)

    def test_hostile_values(self):
        self.start({"get_components_settings": ["pages_hostile_settings.xml"]})
        self.assertNoHostileMarkup(self.page("/cp.html").body)


def main():
    global PROBE
    PROBE = sys.argv.pop(1)
    unittest.main(verbosity=2)


if __name__ == "__main__":
    main()
