#!/usr/bin/python3
"""HTTP-level tests of the front end's process, routing, sessions, login and
guard: the probe and the fake back end inside the sandbox, a raw client.

    core_http_test.py PROBE [unittest arguments]
"""

import asyncio
import concurrent.futures
import multiprocessing
import os
import re
import select
import signal
import socket
import subprocess
import ssl
import sys
import threading
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import http_support as hs  # noqa: E402

PROBE = None

DECLARATION = '<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>\n'
CURRENT_PAGE = DECLARATION + '<request>  <command value="get_current_page" /></request>'
SAFE_PAGE_HEADERS = ["Cache-Control: no-store", "X-Content-Type-Options: nosniff",
                     "X-Frame-Options: DENY", "Referrer-Policy: no-referrer"]
NOT_FOUND = b"HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 12\r\n\r\nError: 404\r\n"
CSRF_TEXT = ("This form was not sent from the installer's current page. "
             "Reload the page and try again.")


def page(page_id, status="ok"):
    return '<ziradizi status="%s"><page id="%s" /></ziradizi>' % (status, page_id)


# A flood's case bounds how long the administrator waits beside the flood:
# the suite's other cases that share the processors are no part of that, so
# the flood's case (the heaviest take turns with each other: front_end.cmake)
# runs ahead of them, its server, flood and probes all at this priority.
FLOOD_PRIORITY = -5


class FrontEndCase(unittest.TestCase):
    extra_env = None
    cert = None
    floods = False

    def setUp(self):
        if self.floods:
            os.setpriority(os.PRIO_PROCESS, 0, FLOOD_PRIORITY)
        self.fe = hs.FrontEnd(PROBE, tls_cert=self.cert, extra_env=self.extra_env)
        self.addCleanup(self.fe.stop)

    def assertLoginForm(self, response):
        self.assertEqual(response.status_line, "HTTP/1.1 200 OK", response.raw[:300])
        self.assertIn(b'name="password"', response.body)
        self.assertIsNotNone(response.cookie_id())


class ListeningTest(FrontEndCase):
    def test_plain_http_and_only_registered_urls(self):
        (open(os.path.join(self.fe.workdir, "secret.txt"), "w")).write("do not serve")
        (open(os.path.join(self.fe.workdir, ".htpasswd"), "w")).write("root:x:y\n")
        (open(os.path.join(self.fe.workdir, "shttpd.conf"), "w")).write("ports 9999\nthreads 4\n")
        probe = self.fe.start()
        for path in ["/etc/passwd", "/secret.txt", "/x.cgi", "/index.shtml", "/.htpasswd",
                     "/images/gauge/", "/CSS/STYLE.CSS", "/summary.htm"]:
            with self.subTest(path=path):
                self.assertEqual(hs.raw_request(hs.build_request("GET", path)), NOT_FOUND)
        for method in ["PUT", "DELETE"]:
            with self.subTest(method=method):
                answer = hs.raw_request(hs.build_request(method, "/secret.txt", body="x"))
                # The server closes the connection of a refused body.
                self.assertEqual(answer.replace(b"Connection: close\r\n", b""), NOT_FOUND)
        self.assertFalse(hs.wait_port(9999, seconds=0.5), "shttpd.conf was read")
        threads = os.listdir("/proc/%d/task" % probe.pid)
        self.assertEqual(len(threads), 1)
        # No page answers 401 although a password file lies there.
        self.assertLoginForm(self.fe.get("/summary.html"))

    def test_bad_uri_keeps_the_connection(self):
        self.fe.start()
        sock = socket.create_connection(("127.0.0.1", hs.PORT), timeout=10)
        sock.sendall(b"GET ./ HTTP/1.1\r\nHost: x\r\n\r\n")
        data = b""
        while b"Error: 400\r\n" not in data:
            chunk = sock.recv(4096)
            self.assertTrue(chunk, data)
            data += chunk
        self.assertTrue(data.startswith(b"HTTP/1.1 400 Bad URI"), data)
        sock.sendall(b"GET /nothing HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
        rest = hs.read_to_close(sock)
        sock.close()
        self.assertIn(b"Error: 404", data + rest)

    def test_port_taken(self):
        holder = socket.socket()
        holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        holder.bind(("0.0.0.0", hs.PORT))
        holder.listen(1)
        self.addCleanup(holder.close)
        process = self.fe.start_probe(wait=False)
        process.wait(timeout=10)
        self.assertEqual(process.returncode, 1)
        self.assertIn(b"cannot open port 8447", self.fe.probe_stderr())


class HttpDetailsTest(FrontEndCase):
    def test_pages_say_connection_close_head_gets_no_body_and_a_tab_separates(self):
        self.fe.start()
        # Requests without a "Connection" header of their own: the server
        # closes the connection after a page, and its reply says so.
        get = hs.Response(hs.raw_request(b"GET /summary.html HTTP/1.1\r\nHost:\t127.0.0.1\r\n\r\n"))
        self.assertEqual(get.status, 200, get.raw[:200])
        self.assertEqual(get.headers.get("connection"), ["close"])
        self.assertIn(b"<html", get.body)
        head = hs.Response(hs.raw_request(b"HEAD /summary.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"))
        self.assertEqual(head.status_line, get.status_line)
        self.assertEqual(head.headers.get("connection"), ["close"])
        self.assertEqual(head.body, b"")
        # A control byte other than the tab is still refused.
        refused = hs.Response(hs.raw_request(b"GET /summary.html HTTP/1.1\r\nHost:\x0b127.0.0.1\r\n\r\n"))
        self.assertEqual(refused.status, 400)


def use_tls(fe):
    """Makes a certificate for the probe and serves TLS with it."""
    pem = os.path.join(fe.dir, "web.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                    "-subj", "/CN=localhost", "-keyout", pem, "-out", pem + ".crt"],
                   check=True, capture_output=True)
    with open(pem, "a") as out, open(pem + ".crt") as crt:
        out.write(crt.read())
    fe.cert = pem


class TlsTest(FrontEndCase):
    def setUp(self):
        super().setUp()
        use_tls(self.fe)

    def test_the_device_mark_is_secure_over_tls(self):
        self.fe.start()
        answer = self.fe.login()
        self.assertRegex([line for line in answer.headers["set-cookie"] if line.startswith("loginDevice=")][0],
                         r"; HttpOnly; SameSite=Strict; Secure$")

    def test_tls_listener_and_secure_cookie(self):
        self.fe.start()
        answer = self.fe.get("/summary.html")
        self.assertLoginForm(answer)
        self.assertTrue(answer.header("set-cookie").endswith(
            "; Path=/; HttpOnly; SameSite=Strict; Secure"), answer.header("set-cookie"))
        # Plain HTTP on the TLS port gets no HTTP answer.
        try:
            plain = hs.raw_request(hs.build_request("GET", "/summary.html"), timeout=5)
        except ConnectionResetError:
            plain = b""
        self.assertFalse(plain.startswith(b"HTTP/"), plain[:100])


class SessionsAndLoginTest(FrontEndCase):
    def test_login_form_cookie_and_token(self):
        self.fe.start()
        answer = self.fe.get("/summary.html")
        self.assertLoginForm(answer)
        cookie = answer.header("set-cookie")
        self.assertRegex(cookie, r"^sessionID=[a-z]{24}; Path=/; HttpOnly; SameSite=Strict$")
        for header in SAFE_PAGE_HEADERS + ["Content-Type: text/html; charset=utf-8"]:
            self.assertIn(header, answer.header_lines)
        self.assertTrue(answer.body.startswith(b"\r\n"), answer.body[:20])
        self.assertIn(b'name="login" value="root"', answer.body)
        self.assertRegex(answer.text, r'name="csrf_token" value="[a-z]{24}"')
        self.assertRegex(answer.text, r'<input type="password" name="password" />')
        self.assertNotIn("Content-Length", answer.raw.decode("latin-1").split("\r\n\r\n")[0])

    def test_password_login_moves_the_session(self):
        self.fe.backend({"get_current_page": [page("installation")], "*": ["<ziradizi status=\"ok\" />"]})
        self.fe.start()
        first = self.fe.get("/summary.html")
        old = first.cookie_id()
        token = hs.token_of(first.body)
        # The selector's change of language first, then the login in it.
        self.fe.post("/summary.html", {"login_locale": "de_DE", "login": "root", "password": ""},
                     cookie=old, token=token)
        answer = self.fe.post("/summary.html",
                              {"login_locale": "de_DE", "login": "root",
                               "password": hs.ROOT_PASSWORD}, cookie=old, token=token)
        self.assertEqual(answer.status_line, "HTTP/1.1 200 OK")
        new = answer.cookie_id()
        self.assertIsNotNone(new)
        self.assertNotEqual(new, old)
        # On to the page where the back end stands.
        self.assertEqual(
            answer.body,
            b"\r\n<html>\r\n<head>\r\n<meta http-equiv=\"refresh\" "
            b"content=\"0; url=/install_progress.html\"></head><body>\r\n</body></html>\r\n")
        # Both processes switched to the chosen language.
        self.assertIn(DECLARATION + '<request>  <command value="set_locale" />  '
                      '<locale name="de_DE" /></request>', self.fe.requests())
        # The new identifier is logged in, the old one is not.
        self.assertEqual(self.fe.get("/", cookie=new).status_line, "HTTP/1.1 303 See Other")
        self.assertEqual(self.fe.get("/", cookie=new).header("location"), "/install_progress.html")
        self.assertLoginForm(self.fe.get("/", cookie=old))
        self.assertNotIn(hs.ROOT_PASSWORD, self.fe.log())

    def test_a_second_login_tells_the_first_browser_that_its_session_ended(self):
        self.fe.backend({"get_current_page": [page("params")], "*": ['<ziradizi status="ok" />']})
        self.fe.start()
        self.fe.login()
        # The first browser's next Continue, or its next page, meets the
        # login page with the reason; its next request after that does not.
        for what in ["continue", "page"]:
            with self.subTest(what):
                first, token = self.fe.cookie, self.fe.fetch_token("/cp.html")
                self.fe.login()
                if what == "continue":
                    answer = self.fe.post("/cp.html", {"x": "1"}, cookie=first, token=token)
                else:
                    answer = self.fe.get("/cp.html", cookie=first)
                self.assertLoginForm(answer)
                self.assertIn(b'<div class="msg-warning">' + DISPLACED, answer.body)
                self.assertIn(b'name="login" value="root"', answer.body)
                again = self.fe.get("/cp.html", cookie=answer.cookie_id())
                self.assertLoginForm(again)
                self.assertNotIn(DISPLACED, again.body)
        # Neither a browser without a session nor one with an unknown
        # identifier is told so.
        self.assertNotIn(DISPLACED, self.fe.get("/cp.html").body)
        self.assertNotIn(DISPLACED, self.fe.get("/cp.html", cookie="unknownunknownunknownunk").body)

    def test_a_login_gives_the_browser_a_device_mark_of_this_installation(self):
        self.fe.start()
        answer = self.fe.login()
        marks = [line for line in answer.headers["set-cookie"] if line.startswith("loginDevice=")]
        self.assertEqual(len(marks), 1, answer.header_lines)
        self.assertRegex(marks[0], r"^loginDevice=[a-z]{56}; Path=/; Max-Age=31536000; HttpOnly; "
                                   r"SameSite=Strict$")
        # Its key is kept in the state directory, for its owner alone; a
        # new login gives a new mark.
        key = os.path.join(os.path.expanduser("~root"), ".ziradizi", "web-login.key")
        self.assertEqual(os.stat(key).st_mode & 0o777, 0o600)
        with open(key) as f:
            self.assertRegex(f.read(), r"^[a-z]{48}\n$")
        self.assertNotEqual(self.fe.login().cookie("loginDevice"), answer.cookie("loginDevice"))
        # A failed login gives none.
        self.assertIsNone(self.fe.login(password="wrong").cookie("loginDevice"))

    def test_anonymous_requests_flush_neither_a_login_form_nor_a_login(self):
        self.fe.backend({"get_current_page": [page("installation")], "*": ['<ziradizi status="ok" />']})
        self.fe.start()
        self.fe.login()
        earlier = self.fe.cookie
        form = self.fe.get("/summary.html")
        # More cookie-less visitors of pages than the session table has
        # places, and some of static files.
        paths = ["/summary.html", "/", "/css/style.css", "/log.html", "/iup.html", "/cp.html",
                 "/images/ok.gif", "/install_progress.html", "/percentage.html", "/preferences.html"]
        for i in range(40):
            answer = self.fe.get(paths[i % len(paths)])
            self.assertEqual(answer.status_line, "HTTP/1.1 200 OK", paths[i % len(paths)])
        self.assertEqual(self.fe.get("/", cookie=earlier).status, 303, "the earlier login stays")
        answer = self.fe.post("/summary.html", {"login_locale": "en_US", "login": "root",
                                                 "password": hs.ROOT_PASSWORD},
                              cookie=form.cookie_id(), token=hs.token_of(form.body))
        self.assertIn(b'content="0; url=/install_progress.html"', answer.body)
        self.assertNotIn(answer.cookie_id(), (None, form.cookie_id()))
        self.assertEqual(self.fe.get("/", cookie=answer.cookie_id()).status, 303, "logged in")

    def test_login_form_table(self):
        self.fe.start()
        first = self.fe.get("/summary.html")
        cookie, token = first.cookie_id(), hs.token_of(first.body)
        other = self.fe.get("/summary.html")
        other_token = hs.token_of(other.body)
        cases = [
            # (form, with token, expected: "bad" bad-login form / "plain" plain form)
            ({"login_locale": "en_US", "login": " root ", "password": "wrong"}, token, "bad"),
            ({"login_locale": "en_US", "login": "Root", "password": hs.ROOT_PASSWORD}, token, "bad"),
            ({"login_locale": "en_US", "login": "", "password": hs.ROOT_PASSWORD}, token, "bad"),
            ({"login_locale": "en_US", "login": "root", "password": hs.ROOT_PASSWORD}, None, "plain"),
            ({"login_locale": "en_US", "login": "root", "password": hs.ROOT_PASSWORD}, other_token,
             "plain"),
            ({"login": "root", "password": "wrong"}, token, "bad"),
        ]
        for form, form_token, expected in cases:
            with self.subTest(form=form, token=form_token == token):
                answer = self.fe.post("/summary.html", form, cookie=cookie,
                                      token=form_token if form_token else False)
                self.assertEqual(answer.status_line, "HTTP/1.1 200 OK")
                self.assertEqual(answer.cookie_id(), cookie, "not logged in")
                self.assertEqual(b"Unable to log you in." in answer.body, expected == "bad")
                self.assertNotIn(hs.ROOT_PASSWORD.encode(), answer.body)
                self.assertIn(b'<input type="password" name="password" />', answer.body)
        wrong = self.fe.post("/summary.html", {"login_locale": "en_US", "login": "<b>x",
                                                "password": "p"}, cookie=cookie, token=token)
        self.assertIn(b'name="login" value="&lt;b&gt;x"', wrong.body)
        self.assertEqual(self.fe.requests(), [], "the back end was never told")
        self.assertIn("DEBUG: pam_authenticate failed. facilyty=common-auth: ", self.fe.log())
        self.assertNotIn(hs.ROOT_PASSWORD, self.fe.log())

    def test_a_login_without_the_language_field_logs_in_in_english(self):
        # A script's post, or a browser that left the selector out, chooses
        # the empty name: English, whatever the front end showed before.
        self.fe.backend({"get_current_page": [page("releases")], "*": ['<ziradizi status="ok" />']})
        self.fe.start()
        cookie, token = login_form_of(self.fe)
        self.fe.post("/summary.html", {"login_locale": "de_DE", "login": "root", "password": ""},
                     cookie=cookie, token=token)
        answer = self.fe.post("/summary.html", {"login": "root", "password": hs.ROOT_PASSWORD},
                              cookie=cookie, token=token)
        self.assertTrue(logged_in(self.fe, answer, cookie), answer.raw[:300])
        self.assertIn(b'content="0; url=/summary.html"', answer.body)
        self.assertEqual([r for r in self.fe.requests() if "set_locale" in r],
                         [DECLARATION + '<request>  <command value="set_locale" />  '
                          '<locale name="en_US" /></request>'])
        self.assertIn(b'<option value="en_US" selected>', self.fe.get("/summary.html").body)

    def test_language_change_on_the_login_form(self):
        self.fe.backend({"get_current_page": [page("releases")], "*": ['<ziradizi status="ok" />']})
        self.fe.start()
        first = self.fe.get("/summary.html")
        cookie, token = first.cookie_id(), hs.token_of(first.body)

        def post(locale, login, password):
            return self.fe.post("/summary.html", {"login_locale": locale, "login": login, "password": password},
                                cookie=cookie, token=token)
        # Only the listed languages: a forged line end never reaches the log
        # raw, and the language stays. The first choice of the address is
        # told at once, the rest are counted.
        for forged in ["fr_FR\r\nERROR: forged line", "xx_XX", "de_DE;x", "../de_DE"]:
            with self.subTest(forged=forged):
                answer = post(forged, "admin", "")
                self.assertEqual(answer.status_line, "HTTP/1.1 200 OK")
                self.assertIn(b'<option value="en_US" selected>', answer.body)
        log = self.fe.log()
        self.assertNotIn("\nERROR: forged line", log)
        self.assertIn('Web interface: refused the language "fr_FR\\x0d\\x0aERROR: forged line"\n', log)
        # Another language with a name that is not the running user's, or
        # with the running user's name and no password (the selector's own
        # post): only the language changes, PAM is not asked.
        for locale, login in [("de_DE", "admin"), ("en_US", "root")]:
            with self.subTest(locale=locale, login=login):
                answer = post(locale, login, hs.ROOT_PASSWORD if login == "admin" else "")
                self.assertIn(('<option value="%s" selected>' % locale).encode(), answer.body)
                self.assertIn(('name="login" value="%s"' % login).encode(), answer.body)
                self.assertNotIn(hs.ROOT_PASSWORD.encode(), answer.body)
                self.assertNotIn(b"msg-error", answer.body)
        self.assertNotIn("pam_authenticate", self.fe.log())
        self.assertEqual(self.fe.requests(), [], "the back end was never told")
        # A typed password is checked first, whatever the language: a wrong
        # one fails and the language changes; the right one logs in, and
        # both processes switch to the chosen language.
        answer = post("de_DE", "root", "wrong")
        self.assertIn(b'<option value="de_DE" selected>', answer.body)
        self.assertIn("Web interface: failed login from 127.0.0.1\n", self.fe.log())
        answer = post("fr_FR", "root", hs.ROOT_PASSWORD)
        self.assertTrue(logged_in(self.fe, answer, cookie), answer.raw[:300])
        self.assertIn(DECLARATION + '<request>  <command value="set_locale" />  <locale name="fr_FR" /></request>',
                      self.fe.requests())

    def test_long_password_reaches_pam_whole_and_untrimmed(self):
        # pam_matrix drops the leading white space of its password field, so
        # the fixture shows the trailing blank and the length.
        password = "p" * 100 + " " + "q" * 98 + " "
        self.fe.write_login_service(password)
        self.fe.start()
        for typed, logged_in in [(password.rstrip(), False), (password[:19], False),
                                 (password, True)]:
            with self.subTest(typed=len(typed)):
                self.fe.login(password=typed)
                self.assertEqual(self.fe.get("/", cookie=True).status == 303, logged_in)

    def test_post_in_pieces_and_too_large(self):
        self.fe.start()
        first = self.fe.get("/summary.html")
        cookie, token = first.cookie_id(), hs.token_of(first.body)
        body = ("login_locale=en_US&login=root&password=%s&csrf_token=%s"
                % (hs.ROOT_PASSWORD, token)).encode()
        head = ("POST /summary.html HTTP/1.1\r\nHost: x\r\nCookie: sessionID=%s\r\n"
                "Content-Length: %d\r\nConnection: close\r\n\r\n" % (cookie, len(body))).encode()
        sock = socket.create_connection(("127.0.0.1", hs.PORT), timeout=10)
        sock.sendall(head + body[:10])
        time.sleep(0.3)
        sock.sendall(body[10:20])
        time.sleep(0.3)
        sock.sendall(body[20:])
        data = b""
        while True:
            chunk = sock.recv(65536)
            if not chunk:
                break
            data += chunk
        sock.close()
        self.assertEqual(data.count(b"HTTP/1.1 200 OK"), 1, data[:200])
        self.assertIn(b"url=/summary.html", data)

        sock = socket.create_connection(("127.0.0.1", hs.PORT), timeout=20)
        sock.sendall(b"POST /summary.html HTTP/1.1\r\nHost: x\r\nContent-Length: 2000000\r\n\r\n")
        # The body goes in pieces, and sending stops once the answer is
        # there: the server closes with body bytes unread, and the reset that
        # follows would drop an answer still waiting unread in this socket.
        sent = 0
        try:
            while sent < 1100000 and not select.select([sock], [], [], 0)[0]:
                sock.sendall(b"a" * 16384)
                sent += 16384
        except OSError:
            pass
        data = b""
        sock.settimeout(20)
        try:
            while True:
                chunk = sock.recv(65536)
                if not chunk:
                    break
                data += chunk
        except OSError:
            pass
        sock.close()
        self.assertTrue(data.startswith(b"HTTP/1.1 413 Request Entity Too Large\r\n"), data[:200])

    def test_pam_that_cannot_start_gives_the_500_page_and_serving_goes_on(self):
        # A service directory without the service: pam_start fails.
        os.unlink(os.path.join(self.fe.pam_dir, "common-auth"))
        self.fe.start()
        first = self.fe.get("/summary.html")
        answer = self.fe.post("/summary.html", {"login_locale": "en_US", "login": "root",
                                                 "password": "x"},
                              cookie=first.cookie_id(), token=hs.token_of(first.body))
        self.assertEqual(answer.status_line, "HTTP/1.1 500 Internal Server Error")
        self.assertRegex(answer.text, r"\r\nInternal error occured:<br>\r\nunable to start PAM "
                         r"facility common-auth: \d+ - [^<]+<br>\r\n<hr>\r\n")
        self.assertIn("unable to start PAM facility common-auth: ", self.fe.log())
        self.assertLoginForm(self.fe.get("/summary.html"))


    def test_barred_account_cannot_log_in(self):
        self.fe.write_login_service(hs.ROOT_PASSWORD,
                                    account="required %s/pam_deny.so" % hs.SYSTEM_PAM_MODULES)
        self.fe.start()
        answer = self.fe.login()
        self.assertLoginForm(answer)
        self.assertIn(b"Unable to log you in.", answer.body)
        self.assertLoginForm(self.fe.get("/", cookie=answer.cookie_id()))
        log = self.fe.log()
        self.assertIn("DEBUG: pam_acct_mgmt failed. facilyty=common-auth: ", log)
        self.assertIn("Web interface: failed login from 127.0.0.1\n", log)
        self.assertNotIn(hs.ROOT_PASSWORD, log)


def login_form_of(fe, **kw):
    """A fresh login form: (cookie, token); `kw` go to the request."""
    first = fe.get("/summary.html", **kw)
    return first.cookie_id(), hs.token_of(first.body)


def failed_login(fe, cookie, token, password, source=None):
    return fe.post("/summary.html", {"login_locale": "en_US", "login": "root", "password": password},
                   cookie=cookie, token=token, source=source)


BAD_LOGIN = b"Unable to log you in."
BUSY_LOGIN = b"The server is busy checking other logins."
THROTTLED_LOGIN = (b"This login was not checked because there were too many failed logins. "
                   b"Please try again in %d s.")


def refused(body):
    """Whether the answer refuses the login: checked and wrong, or not
    checked after earlier failures."""
    return BAD_LOGIN in body or re.search(re.escape(THROTTLED_LOGIN).replace(b"%d", rb"\d+"), body) is not None
DISPLACED = b"Your session was ended by a login from another browser."

# The period of the refused logins' log in the tests that read its counts.
LOG_PERIOD_SECONDS = 2
REFUSAL_LINES = [("failed", r"failed login from {0}$"),
                 ("unchecked", r"refused the login from {0} unchecked, .*$"),
                 ("busy", r"too many logins in progress, refused the login from {0}$")]
COUNT_KINDS = [("failed", "failed"), ("unchecked", "refused unchecked after earlier failures"),
               ("busy", "refused while too many logins were in progress")]


def told(log, address, own_lines, noun, count_kinds):
    """What one bounded log tells of the events of `address`: the count of
    each kind, from its own lines (`own_lines`: kind and pattern) and its
    count lines ("N [more] <noun>s from ADDRESS in the last S s: ..." with
    the texts of `count_kinds`), and its lines."""
    counts = {kind: 0 for kind, _ in own_lines}
    lines = 0
    quoted = re.escape(address)
    for line in log.splitlines():
        if not line.startswith("Web interface: "):
            continue
        line = line[len("Web interface: "):]
        for kind, pattern in own_lines:
            if re.match(pattern.format(quoted), line):
                counts[kind] += 1
                lines += 1
        match = re.match(r"\d+ (more )?%ss? from %s in the last \d+ s: (.*)$" % (noun, quoted), line)
        if match:
            lines += 1
            for part in match.group(2).split(", "):
                number, _, what = part.partition(" ")
                kind = [k for k, text in count_kinds if text == what][0]
                counts[kind] += int(number)
    return counts, lines


def refusals(log, address):
    """What the log tells of the refused logins of `address`."""
    return told(log, address, REFUSAL_LINES, "refused login", COUNT_KINDS)


def wait_for_refusals(fe, address, expected, seconds=LOG_PERIOD_SECONDS + 3):
    """The refusals of `address` once the log tells `expected` of them (or
    the time is up)."""
    deadline = time.monotonic() + seconds
    while True:
        counts, lines = refusals(fe.log(), address)
        if sum(counts.values()) >= expected or time.monotonic() > deadline:
            return counts, lines
        time.sleep(0.2)


def logged_in(fe, answer, cookie):
    """Whether the login's answer opened a session of its own."""
    opened = answer.cookie_id()
    return opened not in (None, cookie) and fe.get("/", cookie=opened).status == 303


def slow_failures(fe, microseconds):
    """pam_faildelay makes each failed check take 0.75 to 1.25 times
    `microseconds`; a right password is accepted at once."""
    fe.write_login_service(hs.ROOT_PASSWORD, first_auth="optional %s/pam_faildelay.so delay=%d"
                           % (hs.SYSTEM_PAM_MODULES, microseconds))


def login_burst(fe, addresses, count, password="wrong"):
    """`count` concurrent logins from each address, each on a connection of
    its own: (threads, answers by (address, i)), the threads started."""
    answers = {}
    forms = {address: login_form_of(fe) for address in addresses}

    def attempt(address, i):
        cookie, token = forms[address]
        answers[(address, i)] = failed_login(fe, cookie, token, password, source=address)

    threads = [threading.Thread(target=attempt, args=(address, i))
               for address in addresses for i in range(count)]
    for thread in threads:
        thread.start()
    return threads, answers


def pending_login(fe, password, source):
    """A login posted from `source` whose answer is not read: the socket."""
    cookie, token = login_form_of(fe)
    body = "login_locale=en_US&login=root&password=%s&csrf_token=%s" % (password, token)
    sock = socket.create_connection(("127.0.0.1", hs.PORT), timeout=10, source_address=(source, 0))
    sock.sendall(hs.build_request("POST", "/summary.html",
                                  {"Cookie": "sessionID=" + cookie,
                                   "Content-Type": "application/x-www-form-urlencoded"}, body))
    return sock


class LoginThrottleTest(FrontEndCase):
    extra_env = {"ZIRADIZI_PROBE_LOGIN_LOG_SECONDS": str(LOG_PERIOD_SECONDS)}

    def test_repeated_failures_are_refused_at_once_until_their_delay_has_passed(self):
        self.fe.start()
        cookie, token = login_form_of(self.fe)
        for i in range(3):
            self.assertIn(BAD_LOGIN, failed_login(self.fe, cookie, token, "wrong-%d" % i).body)
        # Three failures are free; then an address may try again only 1 s,
        # 2 s ... after its last failure. Before that, even the right
        # password is refused at once, without a check, and the answer says
        # so and when to try again.
        for delay, wrong in [(1, "wrong-3"), (2, None)]:
            start = time.monotonic()
            answer = failed_login(self.fe, cookie, token, hs.ROOT_PASSWORD)
            self.assertLess(time.monotonic() - start, 0.5)
            self.assertIn(b'<div class="msg-warning">' + THROTTLED_LOGIN % delay + b"</div>", answer.body)
            self.assertNotIn(BAD_LOGIN, answer.body)
            self.assertFalse(logged_in(self.fe, answer, cookie))
            time.sleep(delay + 0.1)
            if wrong:
                self.assertIn(BAD_LOGIN, failed_login(self.fe, cookie, token, wrong).body)
        # The right password logs in once the delay has passed.
        answer = failed_login(self.fe, cookie, token, hs.ROOT_PASSWORD)
        self.assertTrue(logged_in(self.fe, answer, cookie), answer.raw[:300])
        # The first failure is told at once, the rest by one count line
        # once the log's period has passed.
        counts, lines = wait_for_refusals(self.fe, "127.0.0.1", 6)
        log = self.fe.log()
        self.assertEqual(counts, {"failed": 4, "unchecked": 2, "busy": 0}, log)
        self.assertEqual(lines, 2, log)
        self.assertIn("Web interface: failed login from 127.0.0.1\n", log)
        for i in range(4):
            self.assertNotIn("wrong-%d" % i, log)


# Bursts of failing logins from four addresses while the checks fail slowly.
ATTACKERS = ["127.0.0.%d" % i for i in range(2, 6)]
ADMINISTRATOR = "127.0.0.6"


class LoginFloodTest(FrontEndCase):
    floods = True

    def administrator_login(self):
        """The administrator's login with the right password: (answer,
        whether it logged in)."""
        cookie, token = login_form_of(self.fe)
        answer = failed_login(self.fe, cookie, token, hs.ROOT_PASSWORD, source=ADMINISTRATOR)
        return answer, logged_in(self.fe, answer, cookie)

    def test_bursts_from_four_addresses_leave_room_for_the_administrator(self):
        slow_failures(self.fe, 2000000)
        self.fe.start()
        for round in range(2):
            with self.subTest(round=round):
                threads, answers = login_burst(self.fe, ATTACKERS, 6)
                time.sleep(0.5)
                answer, ok = self.administrator_login()
                self.assertTrue(ok, answer.raw[:300])
                for thread in threads:
                    thread.join()
                for key, attacker in answers.items():
                    self.assertTrue(refused(attacker.body), key)
                # The burst is repeated once the delay its failures earned
                # has passed.
                time.sleep(1.5)
        self.assertNotIn("too many logins in progress", self.fe.log())

    def test_a_refusal_for_load_says_busy_not_wrong_password(self):
        slow_failures(self.fe, 3000000)
        self.fe.start()
        threads, _ = login_burst(self.fe, ATTACKERS, 4)
        time.sleep(0.5)
        # An address without failures has room for its first check, but
        # not for a second one while the others hold the rest.
        first, _ = login_burst(self.fe, [ADMINISTRATOR], 1, hs.ROOT_PASSWORD)
        time.sleep(0.3)
        answer, ok = self.administrator_login()
        self.assertFalse(ok)
        self.assertEqual(answer.status, 200)
        self.assertIn(BUSY_LOGIN, answer.body)
        self.assertNotIn(BAD_LOGIN, answer.body)
        self.assertIn('name="password"', answer.text)
        for thread in threads + first:
            thread.join()
        self.assertIn("Web interface: too many logins in progress, refused the login from %s\n"
                      % ADMINISTRATOR, self.fe.log())

    def test_a_check_whose_client_has_gone_is_dropped(self):
        slow_failures(self.fe, 3000000)
        self.fe.start()
        # One slow failure from each attacker holds each check thread.
        threads, _ = login_burst(self.fe, ATTACKERS, 1)
        time.sleep(0.5)
        gone = [pending_login(self.fe, "wrong-%d" % i, ADMINISTRATOR) for i in range(3)]
        time.sleep(0.3)
        for sock in gone:
            self.assertEqual(select.select([sock], [], [], 0)[0], [], "answered before its check")
            sock.close()
        time.sleep(0.3)
        # Their checks went with them: the address has no failures and
        # nothing in flight, and PAM never saw those passwords.
        answer, ok = self.administrator_login()
        self.assertTrue(ok, answer.raw[:300])
        for thread in threads:
            thread.join()
        # A check that had still run would have failed by now.
        time.sleep(4)
        self.assertNotIn("failed login from %s" % ADMINISTRATOR, self.fe.log())


def proven_login(fe, mark, password=hs.ROOT_PASSWORD, source=None):
    """A login through the form by a browser that carries the login device
    mark `mark`: (answer, whether it logged in)."""
    cookie, token = login_form_of(fe, source=source, device=mark)
    answer = fe.post("/summary.html", {"login_locale": "en_US", "login": "root", "password": password},
                     cookie=cookie, token=token, source=source, device=mark)
    return answer, logged_in(fe, answer, cookie)


def restart_probe(fe):
    probe = fe.processes.pop()
    probe.send_signal(signal.SIGTERM)
    probe.wait(timeout=10)
    fe.start_probe()


class ProvenBrowserTest(FrontEndCase):
    def test_a_proven_browser_counts_by_its_mark_not_by_its_address(self):
        self.fe.start()
        self.fe.login()
        mark = self.fe.device
        # The mark holds for the next run of the web interface too.
        restart_probe(self.fe)
        # Five failures from the address earn it a wait of 4 s.
        cookie, token = login_form_of(self.fe)
        for delay in [0, 0, 0, 1.1, 2.1]:
            time.sleep(delay)
            self.assertIn(BAD_LOGIN, failed_login(self.fe, cookie, token, "wrong").body)
        forged = mark[:-1] + ("a" if mark[-1] != "a" else "b")
        # The address must wait; a forged mark changes nothing, the
        # browser's own mark lets the right password in at once.
        for what, device, ok in [("no mark", None, False), ("forged", forged, False), ("proven", mark, True)]:
            with self.subTest(what):
                start = time.monotonic()
                answer, logged = proven_login(self.fe, device)
                self.assertEqual(logged, ok, answer.raw[:300])
                self.assertLess(time.monotonic() - start, 1.0)
        # A proven browser's own failures slow it down wherever it is.
        mark = answer.cookie("loginDevice")
        for i in range(3):
            self.assertIn(BAD_LOGIN, proven_login(self.fe, mark, "wrong", source="127.0.0.%d" % (10 + i))[0].body)
        start = time.monotonic()
        answer, logged = proven_login(self.fe, mark, source="127.0.0.20")
        self.assertFalse(logged)
        self.assertLess(time.monotonic() - start, 0.5, "refused unchecked")
        # Its owner is told that the login was not checked, not that the
        # password was wrong.
        self.assertIn(THROTTLED_LOGIN % 1, answer.body)
        self.assertNotIn(BAD_LOGIN, answer.body)
        self.assertIn("refused the login from 127.0.0.20 unchecked", self.fe.log())


# Many fresh addresses post wrong passwords in a loop, as stock tools do,
# while the checks fail as slowly as pam_unix's do. The administrator's
# browser, which logged in before, logs in meanwhile from another address,
# and so does the one-time secret link. ZIRADIZI_LOGIN_FLOOD_ADDRESSES and
# ZIRADIZI_LOGIN_FLOOD_SECONDS size the flood (300 addresses for 30 s; the
# attack it answers ran for 240 s).
LOGIN_FLOOD_ADDRESSES = int(os.environ.get("ZIRADIZI_LOGIN_FLOOD_ADDRESSES", "300"))
LOGIN_FLOOD_SECONDS = float(os.environ.get("ZIRADIZI_LOGIN_FLOOD_SECONDS", "30"))
# A 240 s flood adds less than 1 MB to the log; a shorter one its share.
LOGIN_FLOOD_LOG_BYTES = 1000000 * LOGIN_FLOOD_SECONDS / 240
# A right password is accepted at once: a try may take this long.
ADMINISTRATOR_BOUND_SECONDS = 2.0
FLOOD_SECRET = "floodfloodfloodflood"


# An address refused as busy tries again after this pause. The checks take
# 2 s each, so 300 addresses asking again every half second keep every place
# taken (each place that frees is asked for again within milliseconds); going
# on at once would only spend the processors on refusals, and the machine's
# other cases with them.
BUSY_RETRY_SECONDS = 0.5


class AddressFlood:
    """`count` fresh addresses, each posting wrong passwords in a loop, a
    new connection each (after BUSY_RETRY_SECONDS when refused as busy),
    until stop(). `answers` counts what they got. The flood runs in a
    process of its own: its threads would otherwise hold the interpreter
    that times the administrator's logins, and the bound would measure this
    client instead of the server."""

    KINDS = ("bad", "busy", "other")

    def __init__(self, fe, count):
        self.fe = fe
        self.addresses = ["127.1.%d.%d" % (i // 250, i % 250 + 1) for i in range(count)]
        self.stopping = multiprocessing.Event()
        self.counts = {kind: multiprocessing.Value("l", 0) for kind in self.KINDS}
        self.process = multiprocessing.Process(target=self.flood)

    @property
    def answers(self):
        return {kind: count.value for kind, count in self.counts.items()}

    def start(self):
        self.process.start()

    def flood(self):
        # The flood's own processing is this machine's only because client and
        # server share it: it yields the processors to the server and to the
        # administrator's client, whose waits the case bounds.
        os.nice(10)
        threads = [threading.Thread(target=self.run, args=(address,)) for address in self.addresses]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()

    def run(self, address):
        try:
            cookie, token = login_form_of(self.fe, source=address)
        except OSError:
            return
        while not self.stopping.is_set():
            try:
                body = failed_login(self.fe, cookie, token, "wrong", source=address).body
            except OSError:
                body = b""
            kind = "bad" if refused(body) else "busy" if BUSY_LOGIN in body else "other"
            with self.counts[kind].get_lock():
                self.counts[kind].value += 1
            if kind == "busy":
                self.stopping.wait(BUSY_RETRY_SECONDS)

    def stop(self):
        self.stopping.set()
        if self.process.pid is not None:
            self.process.join()


class LoginAddressFloodTest(FrontEndCase):
    floods = True
    extra_env = {"WEB_SECRET": FLOOD_SECRET}

    def test_the_administrator_and_the_secret_log_in_and_the_log_stays_small(self):
        slow_failures(self.fe, 2000000)
        self.fe.backend({"get_current_page": [page("params")]})
        self.fe.start()
        self.fe.login(source="127.2.0.1")
        mark = self.fe.device
        self.assertIsNotNone(mark)
        log_before = os.path.getsize(self.fe.log_path)
        flood = AddressFlood(self.fe, LOGIN_FLOOD_ADDRESSES)
        self.addCleanup(flood.stop)
        flood.start()
        started = time.monotonic()
        tries, secret_used = [], False
        time.sleep(2)
        while time.monotonic() - started < LOGIN_FLOOD_SECONDS:
            if not secret_used and time.monotonic() - started > LOGIN_FLOOD_SECONDS / 2:
                secret_used = True
                answer = self.fe.get("/?secret=" + FLOOD_SECRET, source="127.2.0.2")
                self.assertIn(b'content="0; url=/cp.html"', answer.body, answer.raw[:300])
                self.assertEqual(self.fe.get("/", cookie=answer.cookie_id()).status, 303, "secret logged in")
                continue
            begun = time.monotonic()
            answer, ok = proven_login(self.fe, mark, source="127.2.0.1")
            elapsed = time.monotonic() - begun
            tries.append((ok, elapsed))
            self.assertTrue(ok, "try %d: %s" % (len(tries), answer.raw[:400]))
            self.assertLess(elapsed, ADMINISTRATOR_BOUND_SECONDS, "try %d" % len(tries))
            mark = answer.cookie("loginDevice") or mark
            time.sleep(2)
        flood.stop()
        self.assertTrue(secret_used)
        self.assertGreaterEqual(len(tries), LOGIN_FLOOD_SECONDS // 5)
        # The flood stood: the checks were full, and refused for load.
        self.assertGreater(flood.answers["busy"], LOGIN_FLOOD_ADDRESSES, flood.answers)
        grown = os.path.getsize(self.fe.log_path) - log_before
        sys.stderr.write("flood of %d addresses for %.0f s: %s; %d tries, the slowest %.2f s; the log grew "
                         "by %d bytes\n" % (LOGIN_FLOOD_ADDRESSES, LOGIN_FLOOD_SECONDS, flood.answers,
                                            len(tries), max(elapsed for _, elapsed in tries), grown))
        self.assertLess(grown, LOGIN_FLOOD_LOG_BYTES, "the log grew by %d bytes: %s" % (grown, flood.answers))
        if LOGIN_FLOOD_ADDRESSES <= 300:
            # Every address that was refused is named.
            log = self.fe.log()
            named = set(re.findall(r"from (127\.1\.\d+\.\d+)( |$)", log, re.M))
            self.assertEqual({n for n, _ in named}, set(flood.addresses))


LANGUAGES = ["en_US", "de_DE", "es_ES", "fr_FR", "it_IT", "ja_JP", "nl_NL", "ru_RU", "zh_CN", "zh_TW"]


class LanguageSwitcher:
    """Anonymous clients from `source`, `threads` of them, each posting the
    login form as its language selector does (the running user's name, no
    password) with the next of `languages` every `interval` seconds (0: at
    once again), until stop(). `switched` counts the answers that show the
    posted language and no box (the posts that switched it)."""

    def __init__(self, fe, interval, languages=LANGUAGES, threads=1, source="127.0.0.7"):
        self.fe, self.interval, self.languages, self.source = fe, interval, languages, source
        self.stopping = threading.Event()
        self.posts = self.switched = 0
        self.lock = threading.Lock()
        self.threads = [threading.Thread(target=self.run, args=(i,)) for i in range(threads)]
        for thread in self.threads:
            thread.start()

    def run(self, first):
        cookie, token = login_form_of(self.fe, source=self.source)
        i = first
        while not self.stopping.wait(self.interval):
            locale = self.languages[i % len(self.languages)]
            i += 1
            try:
                body = self.fe.post("/summary.html", {"login_locale": locale, "login": "root", "password": ""},
                                    cookie=cookie, token=token, source=self.source).body
            except OSError:
                continue
            shown = ('<option value="%s" selected>' % locale).encode() in body
            with self.lock:
                self.posts += 1
                self.switched += shown and b'class="msg-' not in body

    def stop(self):
        self.stopping.set()
        for thread in self.threads:
            thread.join()


class LanguageSwitchFloodTest(FrontEndCase):
    """A visitor who switches the login page's language keeps no password
    from being checked."""
    floods = True

    def test_the_administrator_logs_in_while_a_visitor_switches_the_language(self):
        self.fe.start()
        switcher = LanguageSwitcher(self.fe, 0.1)
        self.addCleanup(switcher.stop)
        results = []
        for _ in range(10):
            form = self.fe.get("/summary.html", source=ADMINISTRATOR)
            shown = re.search(rb'<option value="(\w+)" selected>', form.body).group(1).decode()
            time.sleep(1)  # the password is typed
            answer = self.fe.post("/summary.html", {"login_locale": shown, "login": "root",
                                                     "password": hs.ROOT_PASSWORD},
                                  cookie=form.cookie_id(), token=hs.token_of(form.body), source=ADMINISTRATOR)
            results.append(logged_in(self.fe, answer, form.cookie_id()))
        switcher.stop()
        sys.stderr.write("%d language posts, %d switches; the logins: %s\n"
                         % (switcher.posts, switcher.switched, results))
        self.assertGreater(switcher.switched, 30, "the switches stood")
        self.assertEqual(results, [True] * 10)


class LanguageSwitchFloodTlsTest(LanguageSwitchFloodTest):
    def setUp(self):
        super().setUp()
        use_tls(self.fe)


LANGUAGE_LINES = [("switched", r"login page language switched from {0}$"),
                  ("refused", r"login page language refused from {0}$")]
LANGUAGE_KINDS = [("switched", "switched"), ("refused", "refused")]
LANGUAGE_FLOOD_SECONDS = float(os.environ.get("ZIRADIZI_LANGUAGE_FLOOD_SECONDS", "30"))
LANGUAGE_FLOOD_LOG_BYTES = 256 * 1024


# How often each of the language log flood's clients posts: four of them
# make up to 400 posts a second (about 10,000 in 30 s on two cores), whose
# lines would grow the log by twice its bound if each were written.
LANGUAGE_FLOOD_INTERVAL = 0.01


class LanguageLogFloodTest(FrontEndCase):
    """Language switches posted by four clients of one address, each every
    LANGUAGE_FLOOD_INTERVAL, add a bounded number of lines to the log, and
    every switch is told."""
    floods = True
    extra_env = {"ZIRADIZI_PROBE_LOGIN_LOG_SECONDS": str(LOG_PERIOD_SECONDS)}

    def test_the_log_grows_little_and_counts_every_switch(self):
        self.fe.start()
        before = os.path.getsize(self.fe.log_path)
        switcher = LanguageSwitcher(self.fe, LANGUAGE_FLOOD_INTERVAL, ["de_DE", "en_US"], threads=4,
                                    source="127.0.0.8")
        self.addCleanup(switcher.stop)
        time.sleep(LANGUAGE_FLOOD_SECONDS)
        switcher.stop()
        grown = os.path.getsize(self.fe.log_path) - before
        sys.stderr.write("%d language posts, %d switches in %.0f s: the log grew by %d bytes\n"
                         % (switcher.posts, switcher.switched, LANGUAGE_FLOOD_SECONDS, grown))
        self.assertGreater(switcher.switched, 1000, "the flood stood")
        self.assertLess(grown, LANGUAGE_FLOOD_LOG_BYTES)
        # The first switch is told at once with the catalogue's own line,
        # the rest by count lines.
        self.assertIn("Messages::setLocale: try to create object for locale: ", self.fe.log())
        deadline = time.monotonic() + LOG_PERIOD_SECONDS + 3
        while True:
            counts, lines = told(self.fe.log(), "127.0.0.8", LANGUAGE_LINES, "login page language choice",
                                 LANGUAGE_KINDS)
            if counts["switched"] >= switcher.switched or time.monotonic() > deadline:
                break
            time.sleep(0.2)
        self.assertEqual(counts, {"switched": switcher.switched, "refused": 0})
        self.assertLessEqual(lines, 2 * (LANGUAGE_FLOOD_SECONDS / LOG_PERIOD_SECONDS + 2))


LONG_LANGUAGE_ADDRESSES = 300
LONG_LANGUAGE_BYTES = 65000
LONG_LANGUAGE_LOG_BYTES = 1024 * 1024


class LongLanguageLogTest(FrontEndCase):
    """What a visitor posts as the login page's language is written into
    the log cut short: one 65,000-byte post from each of 300 addresses
    (each told at once) adds little to it."""

    def post_long_language(self, address):
        cookie, token = login_form_of(self.fe, source=address)
        body = (b"login_locale=" + b"\x01" * LONG_LANGUAGE_BYTES + b"&login=root&password=&csrf_token="
                + token.encode())
        return self.fe.request("POST", "/summary.html", body=body, cookie=cookie, source=address,
                               headers={"Content-Type": "application/x-www-form-urlencoded"})

    def test_300_addresses_of_long_languages_grow_the_log_little(self):
        self.fe.start()
        before = os.path.getsize(self.fe.log_path)
        addresses = ["127.0.%d.%d" % (10 + i // 200, 1 + i % 200) for i in range(LONG_LANGUAGE_ADDRESSES)]
        with concurrent.futures.ThreadPoolExecutor(16) as pool:
            answers = list(pool.map(self.post_long_language, addresses))
        self.assertEqual([a.status for a in answers], [200] * len(addresses))
        grown = os.path.getsize(self.fe.log_path) - before
        log = self.fe.log()
        sys.stderr.write("%d posts of %d bytes: the log grew by %d bytes\n"
                         % (len(addresses), LONG_LANGUAGE_BYTES, grown))
        self.assertLess(grown, LONG_LANGUAGE_LOG_BYTES)
        # Every address's refusal is told at once, with the start of what it
        # posted and its length.
        shown = '"' + "\\x01" * 64 + '"... (%d bytes)' % LONG_LANGUAGE_BYTES
        self.assertEqual(log.count("Web interface: refused the language " + shown + "\n"), len(addresses))
        for address in addresses:
            self.assertIn("login page language refused from %s\n" % address, log)


# pam_faildelay makes each failure take 3.75 to 6.25 s, as pam_unix's delay
# does; a client served while a failure waits in the poll loop waits longer
# than the bound.
FAIL_DELAY_MICROSECONDS = 5000000
SERVED_BOUND_SECONDS = 3.0


class BusyServerTest(FrontEndCase):
    """Clients that hold half a request head, and logins that fail slowly,
    never keep the others waiting."""
    extra_env = {"ZIRADIZI_PROBE_LOGIN_LOG_SECONDS": str(LOG_PERIOD_SECONDS)}

    def half_heads(self, count):
        context = ssl.create_default_context()
        context.check_hostname = False
        context.verify_mode = ssl.CERT_NONE
        heads = []
        for _ in range(count):
            sock = socket.create_connection(("127.0.0.1", hs.PORT), timeout=20)
            if self.fe.cert:
                sock = context.wrap_socket(sock)
            self.addCleanup(sock.close)
            sock.sendall(b"GET /summary.html HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: ha")
            heads.append(sock)
        return heads

    def test_others_are_served_while_half_heads_and_failed_logins_wait(self):
        self.fe.write_login_service(hs.ROOT_PASSWORD, first_auth="optional %s/pam_faildelay.so delay=%d"
                                    % (hs.SYSTEM_PAM_MODULES, FAIL_DELAY_MICROSECONDS))
        self.fe.start()
        forms = [login_form_of(self.fe) for _ in range(6)]
        self.half_heads(40)
        answers = {}
        done = threading.Event()

        def fail(i):
            cookie, token = forms[i]
            # Three from each of two addresses: none waits for the throttle.
            answers[i] = failed_login(self.fe, cookie, token, "wrong-%d" % i,
                                      source="127.0.0.%d" % (1 + i % 2))

        logins = [threading.Thread(target=fail, args=(i,)) for i in range(6)]
        for login in logins:
            login.start()
        served = 0
        while not done.is_set():
            start = time.monotonic()
            answer = self.fe.get("/css/style.css")
            elapsed = time.monotonic() - start
            self.assertEqual(answer.status, 200)
            self.assertLess(elapsed, SERVED_BOUND_SECONDS, "served after %.2f s" % elapsed)
            served += 1
            if not any(login.is_alive() for login in logins):
                done.set()
            done.wait(0.2)
        for login in logins:
            login.join()
        self.assertGreater(served, 3)
        for i in range(6):
            self.assertIn(b"Unable to log you in.", answers[i].body)
        for address in ("127.0.0.1", "127.0.0.2"):
            counts, _ = wait_for_refusals(self.fe, address, 3)
            self.assertEqual(counts, {"failed": 3, "unchecked": 0, "busy": 0}, self.fe.log())


class BusyServerTlsTest(BusyServerTest):
    def setUp(self):
        super().setUp()
        use_tls(self.fe)


class SecretLoginTest(FrontEndCase):
    extra_env = {"WEB_SECRET": "abcdefghijklmnopqrst"}

    def test_secret_works_once(self):
        self.fe.backend({"get_current_page": [page("params")]})
        self.fe.start()
        for wrong in ["abcdefghijklmnopqrsu", "", "ABCDEFGHIJKLMNOPQRST"]:
            with self.subTest(secret=wrong):
                self.assertLoginForm(self.fe.get("/?secret=" + wrong))
        answer = self.fe.get("/?secret=abcdefghijklmnopqrst")
        self.assertEqual(answer.status_line, "HTTP/1.1 200 OK")
        self.assertIn(b'content="0; url=/cp.html"', answer.body)
        cookie = answer.cookie_id()
        redirect = self.fe.get("/", cookie=cookie)
        self.assertEqual((redirect.status, redirect.header("location")), (303, "/cp.html"))
        self.assertLoginForm(self.fe.get("/?secret=abcdefghijklmnopqrst"))


class EmptySecretTest(FrontEndCase):
    extra_env = {"WEB_SECRET": ""}

    def test_empty_secret_never_logs_in(self):
        self.fe.start()
        self.assertLoginForm(self.fe.get("/?secret="))
        self.assertLoginForm(self.fe.get("/?secret=x"))


class TakeOverTest(FrontEndCase):
    extra_env = {"RK_WEB_UI_SESSION_ID": "recordedrecordedrecorded"}

    def test_recorded_session_taken_over_once(self):
        self.fe.backend({"get_current_page": [page("releases")]})
        self.fe.start()
        recorded = "recordedrecordedrecorded"
        answer = self.fe.get("/summary.html", cookie=recorded)
        self.assertEqual(answer.status_line, "HTTP/1.1 303 See Other")
        self.assertEqual(answer.cookie_id(), recorded)
        self.assertEqual(self.fe.get("/", cookie=recorded).status, 303, "logged in")
        # Another login logs it out, and the identifier is not used again.
        self.fe.login()
        answer = self.fe.get("/", cookie=recorded)
        self.assertLoginForm(answer)
        self.assertNotEqual(answer.cookie_id(), recorded)


class GuardTest(FrontEndCase):
    URLS = ["/", "/summary.html", "/preferences.html", "/iup.html", "/select_components.html",
            "/update_components.html", "/add_components.html", "/cp.html",
            "/install_progress.html", "/percentage.html", "/log.html", "/cancel.html",
            "/clear.html"]

    # The product icons answer any visitor (progress_http_test.py, IconTest).
    def test_every_page_url_needs_a_login(self):
        self.fe.start()
        for url in self.URLS:
            with self.subTest(url=url):
                self.assertLoginForm(self.fe.get(url))
                self.assertLoginForm(self.fe.get(url, cookie="unknownunknownunknownunk"))
        self.assertEqual(self.fe.requests(), [])

    def test_logged_in_post_without_the_token_is_refused(self):
        self.fe.start()
        self.fe.login()
        other = self.fe.get("/summary.html")
        foreign = hs.token_of(other.body)
        login_exchanges = len(self.fe.requests())
        for url in ["/iup.html", "/select_components.html", "/update_components.html",
                    "/add_components.html", "/cp.html", "/preferences.html"]:
            for token in [False, foreign]:
                with self.subTest(url=url, token=token):
                    answer = self.fe.post(url, {"x": "1"}, cookie=True, token=token)
                    self.assertEqual(answer.status_line, "HTTP/1.1 403 Forbidden")
                    self.assertIn(CSRF_TEXT.replace("'", "'").encode(), answer.body)
        self.assertEqual(self.fe.requests()[login_exchanges:], [])


class CurrentPageTest(FrontEndCase):
    def test_page_ids_and_failures(self):
        cases = [(page("releases"), "/summary.html"),
                 (page("components"), "/select_components.html"),
                 (page("params"), "/cp.html"),
                 (page("installation"), "/install_progress.html"),
                 (page("update_components"), "/update_components.html"),
                 (page("Installation"), "/summary.html"),
                 (page("installation", status="warning"), "/summary.html"),
                 ('<ziradizi status="ok"><other /><page id="params" /></ziradizi>', "/cp.html"),
                 ("!close", "/summary.html"),
                 ("!garbage", "/summary.html")]
        self.fe.start()
        self.fe.login()
        for answer, url in cases:
            with self.subTest(answer=answer):
                self.fe.backend({"get_current_page": [answer]})
                reply = self.fe.get("/", cookie=True)
                self.assertEqual(reply.status_line, "HTTP/1.1 303 See Other")
                self.assertEqual(reply.header("location"), url)
                self.assertEqual(reply.body, b"")
        self.assertEqual(self.fe.requests()[-1], CURRENT_PAGE)

    def test_no_back_end(self):
        self.fe.start(backend=False)
        self.fe.login()
        self.assertEqual(self.fe.get("/", cookie=True).header("location"), "/summary.html")


class LanguageSwitchTest(FrontEndCase):
    def test_locale_query_switches_both_processes_and_refuses_unlisted_names(self):
        self.fe.backend({"get_current_page": [page("releases")], "set_locale": ["<ziradizi status=\"ok\" />"]})
        self.fe.start()
        self.fe.login()
        self.fe.get("/?locale=de_DE", cookie=True)
        # The front end's catalogue is German now: its selector says so.
        self.assertIn(b'<option value="de_DE" selected>', self.fe.get("/summary.html").body)
        # A name that is no listed language reaches neither the back end nor
        # the log raw, and the language stays.
        self.fe.get('/?locale=x%22/%3E%3Ccommand%20value=%22clear%22', cookie=True)
        self.fe.get('/?locale=de_DE%0AERROR:%20forged', cookie=True)
        switches = [r for r in self.fe.requests() if "set_locale" in r]
        self.assertEqual(switches[-1], DECLARATION + '<request>  <command value="set_locale" />  '
                         '<locale name="de_DE" /></request>')
        self.assertEqual([r for r in switches if "clear" in r or "forged" in r], [])
        self.assertIn(b'<option value="de_DE" selected>', self.fe.get("/summary.html").body)
        log = self.fe.log()
        self.assertIn('Web interface: refused the language "x\\"/><command value=\\"clear\\""\n', log)
        self.assertIn('Web interface: refused the language "de_DE\\x0aERROR: forged"\n', log)
        self.assertNotIn("\nERROR: forged", log)

    def test_switch_without_back_end(self):
        self.fe.start(backend=False)
        self.fe.login()
        self.fe.get("/?locale=fr_FR", cookie=True)
        form = self.fe.get("/summary.html")
        self.assertIn(b'<option value="fr_FR" selected>', form.body)


# Sanitizer builds run slower: their time bounds grow by this factor.
TIME_FACTOR = 4 if os.environ.get("ASAN_OPTIONS") or os.environ.get("TSAN_OPTIONS") else 1
PROBE_BOUND_SECONDS = 2.0 * TIME_FACTOR


class BodyTrickle:
    """Connections that post to the login page, announce `length` body bytes,
    send `first` of them at once and then one byte each every `interval`
    seconds, from a thread of their own, until stopped: `count` from each
    address of `sources` (IPv4 or IPv6)."""

    def __init__(self, count, sources=("127.0.0.1",), length=60000, interval=0.5, first=0):
        self.socks = []
        for source in sources:
            target = "::1" if ":" in source else "127.0.0.1"
            for _ in range(count):
                sock = socket.create_connection((target, hs.PORT), timeout=5, source_address=(source, 0))
                self.socks.append(sock)
                try:
                    sock.sendall(("POST /summary.html HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                  "Content-Type: application/x-www-form-urlencoded\r\n"
                                  "Content-Length: %d\r\n\r\n" % length).encode() + b"a" * first)
                except OSError:
                    pass  # refused and closed
        self.interval = interval
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self.run)
        self.thread.start()

    def run(self):
        while not self.stopped.wait(self.interval):
            for sock in self.socks:
                try:
                    sock.send(b"a")
                except OSError:
                    pass

    def stop(self):
        self.stopped.set()
        self.thread.join()
        for sock in self.socks:
            sock.close()


class SlowBodyCase(FrontEndCase):
    def probe_login_page(self, go_on, source="127.0.0.2"):
        """Fetches the login page from `source` every 0.5 s while go_on()
        holds; each must be answered within the bound. Returns the count."""
        served = 0
        while go_on():
            start = time.monotonic()
            try:
                raw = hs.raw_request(hs.build_request("GET", "/summary.html"), tls=bool(self.fe.cert),
                                     timeout=PROBE_BOUND_SECONDS + 1, source=source)
            except OSError as e:  # a timeout, a reset or a failed handshake
                raw = repr(e).encode()
            elapsed = time.monotonic() - start
            answer = hs.Response(raw)
            self.assertEqual(answer.status, 200, "after %.2f s: %r" % (elapsed, raw[:200]))
            self.assertLess(elapsed, PROBE_BOUND_SECONDS, "served after %.2f s" % elapsed)
            served += 1
            time.sleep(0.5)
        return served

    def slowhttptest(self, *args, path="/"):
        """Starts slowhttptest with `args` against the front end's `path` (its
        report in a file): the process, stopped at the end of the test."""
        self.report = os.path.join(self.fe.dir, "slowhttptest.out")
        url = "%s://127.0.0.1:%d%s" % ("https" if self.fe.cert else "http", hs.PORT, path)
        with open(self.report, "wb") as out:
            attack = subprocess.Popen(["slowhttptest"] + list(args) + ["-u", url],
                                      stdout=out, stderr=subprocess.STDOUT)

        def stop_attack():
            if attack.poll() is None:
                attack.kill()
            attack.wait()
        self.addCleanup(stop_attack)
        return attack

    def most_connected(self):
        """The most connections that slowhttptest's report says it held."""
        with open(self.report, errors="replace") as f:
            text = re.sub(r"\x1b\[[0-9;]*[A-Za-z]", "", f.read())  # its colours
        return max([int(n) for n in re.findall(r"connected:\s+(\d+)", text)] or [0])


class SlowBodyTest(SlowBodyCase):
    """Request bodies that trickle in hold nothing that other clients need."""

    def test_login_page_is_served_while_bodies_trickle(self):
        self.fe.start()
        flood = BodyTrickle(48)
        self.addCleanup(flood.stop)
        end = time.monotonic() + 12
        self.probe_login_page(lambda: time.monotonic() < end)

    def test_honest_slow_login_is_answered(self):
        self.fe.start()
        cookie, token = login_form_of(self.fe, source="127.0.0.2")
        body = urllib.parse.urlencode({"login_locale": "en_US", "login": "root",
                                       "password": hs.ROOT_PASSWORD, "csrf_token": token}).encode()
        sock = socket.create_connection(("127.0.0.1", hs.PORT), timeout=30, source_address=("127.0.0.2", 0))
        self.addCleanup(sock.close)
        sock.sendall(("POST /summary.html HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: sessionID=%s\r\n"
                      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: %d\r\n"
                      "Connection: close\r\n\r\n" % (cookie, len(body))).encode() + body[:-8])
        flood = BodyTrickle(40)
        self.addCleanup(flood.stop)
        # The rest one byte a second, with one pause of 2.5 s.
        try:
            for i, byte in enumerate(body[-8:]):
                time.sleep(2.5 if i == 3 else 1.0)
                sock.sendall(bytes([byte]))
        except OSError as e:
            self.fail("the upload was cut off: %s" % e)
        raw = hs.read_to_close(sock)
        answer = hs.Response(raw)
        self.assertEqual(answer.status, 200, raw[:300])
        self.assertIn(b'content="0; url=', answer.body)


class SlowHttpTestBodyTest(SlowBodyCase):
    """slowhttptest's slow-body mode with 1000 connections for 60 s."""
    floods = True

    def test_login_page_is_served_throughout_the_attack(self):
        self.fe.start()
        attack = self.slowhttptest("-B", "-c", "1000", "-r", "200", "-i", "1", "-s", "8192", "-l", "60",
                                   path="/summary.html")
        self.probe_login_page(lambda: attack.poll() is None)
        self.assertEqual(attack.returncode, 0)
        self.assertGreaterEqual(self.most_connected(), 200, "the attack never stood")


# The floods below last this long (the full slowhttptest run of the
# connection flood is 100 s): ZIRADIZI_FLOOD_SECONDS sets it.
FLOOD_SECONDS = int(os.environ.get("ZIRADIZI_FLOOD_SECONDS", "30"))


class ConnectionFloodTest(SlowBodyCase):
    """slowhttptest's slow-body mode with 4,000 connections from one address:
    the connection table never fills with one client's connections."""
    floods = True

    def test_login_page_is_served_throughout_the_attack(self):
        self.fe.start()
        attack = self.slowhttptest("-B", "-c", "4000", "-r", "300", "-s", "65536", "-i", "10", "-x", "10",
                                   "-l", str(FLOOD_SECONDS))
        self.probe_login_page(lambda: attack.poll() is None)
        self.assertEqual(attack.returncode, 0)
        self.assertGreaterEqual(self.most_connected(), 200, "the attack never stood")


class ConnectionFloodTlsTest(ConnectionFloodTest):
    def setUp(self):
        super().setUp()
        use_tls(self.fe)


# The body flood's four clients: four addresses, or four /64 networks with
# two addresses each (an IPv6 client is its /64, whichever address it uses).
BODY_FLOOD_V4 = ["127.0.0.%d" % i for i in range(3, 7)]
BODY_FLOOD_V6 = ["fd00:0:0:%d::%d" % (net, host) for net in range(1, 5) for host in (1, 2)]


class LargeBodyFloodTest(SlowBodyCase):
    """Four clients post bodies larger than any form of the pages, eight
    connections each: 70,000 bytes at once, then a byte a second."""
    floods = True
    sources = BODY_FLOOD_V4
    per_source = 8

    def test_pages_are_served_throughout_the_flood(self):
        for address in self.sources:
            if ":" in address:
                subprocess.run(["ip", "addr", "add", address + "/64", "dev", "lo", "nodad"], check=True)
        self.fe.start()
        flood = BodyTrickle(self.per_source, sources=self.sources, length=900000, interval=1.0, first=70000)
        self.addCleanup(flood.stop)
        end = time.monotonic() + FLOOD_SECONDS
        self.probe_login_page(lambda: time.monotonic() < end)


class LargeBodyFloodV6Test(LargeBodyFloodTest):
    sources = BODY_FLOOD_V6
    per_source = 4


# More addresses than the server's connection table has places, each holding
# one request head open over TLS: a header line every 10 s, and a new
# connection a second after the server has closed one. The flood stands
# while it holds nearly the whole table.
CONNECTION_TABLE = 2048
HEAD_FLOOD_ADDRESSES = ["127.10.%d.%d" % (i // 250, i % 250 + 1) for i in range(2200)]
HEAD_FLOOD_STOOD = 2000


def hold_slow_heads(addresses, held, most, closed):
    """The head flood, in a process of its own: `held` counts the heads open
    now, `most` the most at once, `closed` those that the server closed."""
    context = ssl.create_default_context()
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE

    def count(value, step):
        with value.get_lock():
            value.value += step
            return value.value

    async def head(address):
        while True:
            try:
                reader, writer = await asyncio.wait_for(asyncio.open_connection(
                    "127.0.0.1", hs.PORT, ssl=context, local_addr=(address, 0)), 10)
            except (OSError, asyncio.TimeoutError):
                await asyncio.sleep(1)
                continue
            now = count(held, 1)
            with most.get_lock():
                most.value = max(most.value, now)
            try:
                writer.write(b"GET /summary.html HTTP/1.1\r\nHost: 127.0.0.1\r\n")
                while True:
                    try:
                        if not await asyncio.wait_for(reader.read(4096), 10):
                            break
                    except asyncio.TimeoutError:
                        writer.write(b"X-Wait: 1\r\n")
            except OSError:
                pass
            count(held, -1)
            count(closed, 1)
            writer.close()
            await asyncio.sleep(1)

    async def flood():
        tasks = []
        for address in addresses:
            tasks.append(asyncio.ensure_future(head(address)))
            if len(tasks) % 100 == 0:
                await asyncio.sleep(0.05)
        await asyncio.gather(*tasks)

    asyncio.run(flood())


class HeadAddressFloodTest(SlowBodyCase):
    """The administrator's browser, which opens a connection for every page,
    keeps being served while slow heads from more addresses than the
    connection table has places fill it."""
    floods = True

    def setUp(self):
        super().setUp()
        use_tls(self.fe)

    def fetch_every_half_second(self, path, cookie, expected, go_on, results):
        """Fetches `path` from the administrator's address every 0.5 s while
        go_on() holds; appends to `results` whether each was answered
        with `expected` within the bound."""
        while go_on():
            start = time.monotonic()
            try:
                raw = hs.raw_request(hs.build_request("GET", path, {"Cookie": "sessionID=" + cookie} if cookie
                                                      else None), tls=True, timeout=PROBE_BOUND_SECONDS + 1,
                                     source=ADMINISTRATOR)
            except OSError as e:  # a timeout, a reset or a failed handshake
                raw = repr(e).encode()
            elapsed = time.monotonic() - start
            results.append(expected in raw and elapsed < PROBE_BOUND_SECONDS)
            time.sleep(0.5)

    def test_the_administrator_is_served_while_heads_fill_the_table(self):
        self.fe.backend({"get_current_page": [page("releases")], "get_releases_list": ["pages_releases.xml"]})
        self.fe.start()
        self.fe.login(source=ADMINISTRATOR)
        page_mark = b'class="install_upgrade_product'
        self.assertIn(page_mark, self.fe.get("/summary.html", cookie=True, source=ADMINISTRATOR).body)
        held, most, closed = (multiprocessing.Value("i", 0) for _ in range(3))
        flood = multiprocessing.Process(target=hold_slow_heads, args=(HEAD_FLOOD_ADDRESSES, held, most, closed))
        flood.start()

        def stop_flood():
            flood.terminate()
            flood.join()
        self.addCleanup(stop_flood)
        deadline = time.monotonic() + 60
        while most.value < HEAD_FLOOD_STOOD and time.monotonic() < deadline:
            time.sleep(0.2)
        self.assertGreaterEqual(most.value, HEAD_FLOOD_STOOD, "the flood never stood")
        closed_before = closed.value
        end = time.monotonic() + FLOOD_SECONDS
        pages, forms = [], []
        fetches = [threading.Thread(target=self.fetch_every_half_second,
                                    args=(path, cookie, expected, lambda: time.monotonic() < end, results))
                   for path, cookie, expected, results in [("/summary.html", self.fe.cookie, page_mark, pages),
                                                           ("/summary.html", None, b'name="password"', forms)]]
        for fetch in fetches:
            fetch.start()
        for fetch in fetches:
            fetch.join()
        sys.stderr.write("heads held at most %d, closed by the server %d; the page answered %d of %d in time, "
                         "the login page %d of %d\n" % (most.value, closed.value, sum(pages), len(pages),
                                                        sum(forms), len(forms)))
        # The flood stood while the pages were fetched: the server closed
        # heads to make room, which it does only in a full table (how many the
        # flood holds at the very end says more about the machine's load: each
        # head it lost comes back a second later).
        self.assertGreater(closed.value, closed_before, "no head was closed while the pages were fetched")
        self.assertGreater(closed.value, len(HEAD_FLOOD_ADDRESSES) - CONNECTION_TABLE)
        for name, results in [("page", pages), ("login page", forms)]:
            self.assertGreaterEqual(sum(results), 0.95 * len(results), "%s: %s" % (name, results))


if __name__ == "__main__":
    hs.main(globals())
