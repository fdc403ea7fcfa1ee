"""Shared helpers of the front end's HTTP-level tests (python3 unittest,
run inside the test sandbox: own /tmp, own loopback, port 8447 free).

    env = FrontEnd(probe_path)          # scratch dir, PAM wrapper set up
    env.backend({"get_current_page": ["core_page_releases.xml"]})
    env.start()                         # fake back end + probe, waits for 8447
    r = env.get("/summary.html")        # raw client: r.status, r.headers, r.body
    env.login()                         # password login; env.cookie, env.token
    r = env.get("/", cookie=True)
    env.requests()                      # exact request documents the back end got
    env.stop()                          # SIGTERM to both

The probe runs with libpam-wrapper preloaded and a pam_matrix service
"common-auth" whose password database accepts root with ROOT_PASSWORD (its
account lines too: pam_matrix lets root use "common-auth").
"""

import json
import os
import re
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import time
import urllib.parse

PORT = 8447
ROOT_PASSWORD = "probe-secret-1"
HERE = os.path.dirname(os.path.abspath(__file__))
PAM_MODULES = "/usr/lib/x86_64-linux-gnu/pam_wrapper"
SYSTEM_PAM_MODULES = "/usr/lib/x86_64-linux-gnu/security"
SOCKET = "/tmp/zizezore_dezad_erirez"


class Response:
    def __init__(self, raw):
        self.raw = raw
        head, _, self.body = raw.partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        self.status_line = lines[0]
        parts = self.status_line.split(" ", 2)
        self.status = int(parts[1]) if len(parts) > 1 and parts[1].isdigit() else 0
        self.header_lines = lines[1:]
        self.headers = {}
        for line in self.header_lines:
            name, _, value = line.partition(":")
            self.headers.setdefault(name.strip().lower(), []).append(value.strip())

    def header(self, name):
        values = self.headers.get(name.lower())
        return values[0] if values else None

    @property
    def text(self):
        return self.body.decode("utf-8", "replace")

    def cookie_id(self):
        value = self.header("set-cookie")
        if value is None:
            return None
        match = re.match(r"sessionID=([a-z]+)", value)
        return match.group(1) if match else None

    def cookie(self, name):
        """The value that a Set-Cookie line of the answer gives `name`."""
        for value in self.headers.get("set-cookie", []):
            match = re.match(r"%s=([^;]*)" % re.escape(name), value)
            if match:
                return match.group(1)
        return None


def raw_request(data, port=PORT, tls=False, timeout=20, read=True, source=None):
    """Sends bytes, returns everything read until the server closes. With
    `source`, the client's address (another 127.x.y.z)."""
    sock = socket.create_connection(("127.0.0.1", port), timeout=timeout,
                                    source_address=(source, 0) if source else None)
    if tls:
        context = ssl.create_default_context()
        context.check_hostname = False
        context.verify_mode = ssl.CERT_NONE
        sock = context.wrap_socket(sock)
    try:
        sock.sendall(data)
        return read_to_close(sock) if read else b""
    finally:
        sock.close()


def read_to_close(sock):
    """Everything the server sends until it closes the connection."""
    chunks = []
    while True:
        chunk = sock.recv(65536)
        if not chunk:
            break
        chunks.append(chunk)
    return b"".join(chunks)


def build_request(method, path, headers=None, body=None):
    lines = ["%s %s HTTP/1.1" % (method, path), "Host: 127.0.0.1:%d" % PORT]
    for name, value in (headers or {}).items():
        lines.append("%s: %s" % (name, value))
    data = body if isinstance(body, bytes) else (body or "").encode("utf-8")
    if body is not None:
        lines.append("Content-Length: %d" % len(data))
    lines.append("Connection: close")
    return ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1") + data


def wait_port(port=PORT, seconds=10):
    deadline = time.time() + seconds
    while time.time() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return True
        except OSError:
            time.sleep(0.05)
    return False


def read_record(path):
    """The request documents of a fake back end's record file, in order."""
    if not os.path.exists(path):
        return []
    with open(path, "rb") as f:
        data = f.read()
    documents = []
    while data:
        header, _, rest = data.partition(b"\n")
        length = int(header)
        documents.append(rest[:length].decode("utf-8"))
        data = rest[length:]
    return documents


def token_of(body):
    match = re.search(rb'name="csrf_token" value="([a-z]*)"', body)
    return match.group(1).decode() if match else None


class FrontEnd:
    def __init__(self, probe, tls_cert=None, extra_env=None, workdir=None):
        self.probe = probe
        self.cert = tls_cert
        self.dir = tempfile.mkdtemp(prefix="frontend-")
        self.workdir = workdir or os.path.join(self.dir, "work")
        os.makedirs(self.workdir, exist_ok=True)
        self.scenario_path = os.path.join(self.dir, "scenario.json")
        self.record_path = os.path.join(self.dir, "record")
        self.log_path = os.path.join(self.dir, "probe.log")
        self.extra_env = dict(extra_env or {})
        self.processes = []
        self.cookie = None
        self.token = None
        self.device = None
        self.pam_dir = os.path.join(self.dir, "pam")
        self.write_login_service(ROOT_PASSWORD)
        self.backend({})

    # ---- set-up

    def passdb(self, user, password, service):
        path = os.path.join(self.dir, "passdb-" + service)
        with open(path, "w") as f:
            f.write("%s:%s:%s\n" % (user, password, service))
        return path

    def write_login_service(self, password, first_auth=None, account=None):
        """The service "common-auth": pam_matrix accepts root with `password`,
        after the auth line `first_auth` when given; the account line is
        pam_matrix's unless `account` is given."""
        db = self.passdb("root", password, "common-auth")
        lines = ["auth %s" % first_auth] if first_auth else []
        lines.append("auth required %s/pam_matrix.so passdb=%s" % (PAM_MODULES, db))
        lines.append("account %s" % (account or "required %s/pam_matrix.so passdb=%s" % (PAM_MODULES, db)))
        self.write_pam_service("common-auth", "\n".join(lines))

    def write_pam_service(self, service, text):
        os.makedirs(self.pam_dir, exist_ok=True)
        with open(os.path.join(self.pam_dir, service), "w") as f:
            f.write(text + "\n")

    def backend(self, scenario):
        """Sets the fake back end's scenario (read again at each request)."""
        with open(self.scenario_path + ".new", "w") as f:
            json.dump(scenario, f)
        os.replace(self.scenario_path + ".new", self.scenario_path)

    def start_backend(self):
        process = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "fake_backend.py"), "--scenario", self.scenario_path,
             "--record", self.record_path])
        self.processes.append(process)
        deadline = time.time() + 10
        while not os.path.exists(SOCKET) and time.time() < deadline:
            time.sleep(0.02)
        return process

    def probe_env(self):
        env = dict(os.environ)
        env.update({
            "LD_PRELOAD": "libpam_wrapper.so",
            "PAM_WRAPPER": "1",
            "PAM_WRAPPER_SERVICE_DIR": self.pam_dir,
            "ZIRADIZI_PROBE_LOG": self.log_path,
        })
        env.update(self.extra_env)
        return env

    def start_probe(self, wait=True):
        args = [self.probe, str(PORT)] + ([self.cert] if self.cert else [])
        self.stderr_path = os.path.join(self.dir, "probe.stderr")
        with open(self.stderr_path, "wb") as err:
            process = subprocess.Popen(args, cwd=self.workdir, env=self.probe_env(),
                                       stdout=subprocess.DEVNULL, stderr=err)
        self.processes.append(process)
        if wait and not wait_port():
            raise AssertionError("the probe does not answer on %d" % PORT)
        return process

    def start(self, backend=True):
        if backend:
            self.start_backend()
        return self.start_probe()

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self.processes = []
        if os.path.lexists(SOCKET):
            os.unlink(SOCKET)
        shutil.rmtree(self.dir, ignore_errors=True)

    # ---- requests

    def request(self, method, path, headers=None, body=None, cookie=False, form=None,
                token=False, read=True, source=None, device=None):
        """`device`: the browser's login device mark, sent as its cookie."""
        headers = dict(headers or {})
        cookies = []
        if cookie:
            cookies.append("sessionID=" + (cookie if isinstance(cookie, str) else self.cookie))
        if device:
            cookies.append("loginDevice=" + device)
        if cookies:
            headers["Cookie"] = "; ".join(cookies)
        if form is not None:
            form = dict(form)
            if token:
                form["csrf_token"] = token if isinstance(token, str) else self.token
            body = urllib.parse.urlencode(form)
            headers["Content-Type"] = "application/x-www-form-urlencoded"
        raw = raw_request(build_request(method, path, headers, body), tls=bool(self.cert),
                          read=read, source=source)
        return Response(raw)

    def get(self, path, **kw):
        return self.request("GET", path, **kw)

    def post(self, path, form, **kw):
        return self.request("POST", path, form=form, **kw)

    def login(self, password=ROOT_PASSWORD, locale="en_US", source=None):
        """Password login through the login form; sets self.cookie and
        self.device (the login device mark the login gave, else None). The
        login's refresh page carries no form, so self.token (the logged-in
        session's form token) is read later with fetch_token()."""
        first = self.get("/summary.html", source=source)
        answer = self.post("/summary.html", {"login_locale": locale, "login": "root",
                                              "password": password},
                           cookie=first.cookie_id(), token=token_of(first.body), source=source)
        self.cookie = answer.cookie_id()
        self.device = answer.cookie("loginDevice")
        self.token = None
        return answer

    def fetch_token(self, path):
        """Reads the form token from a logged-in page that carries a form
        (the fake back end must answer that page's request)."""
        self.token = token_of(self.get(path, cookie=True).body)
        return self.token

    def probe_stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read()

    def requests(self):
        return read_record(self.record_path)

    def log(self):
        if not os.path.exists(self.log_path):
            return ""
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()


def main(module_globals):
    """The entry of an HTTP-level test program run as "program.py PROBE
    [unittest arguments]": sets the module's PROBE and runs its tests."""
    import unittest
    module_globals["PROBE"] = sys.argv.pop(1)
    unittest.main(module=module_globals["__name__"], verbosity=2)
