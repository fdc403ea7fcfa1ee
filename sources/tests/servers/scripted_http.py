#!/usr/bin/python3
"""A loopback HTTP/1.1 server for the download tests.

Usage: scripted_http.py ROOT REQUEST_LOG [CERT KEY]

Serves ROOT; behaviour by path prefix:
  /files/<name>          the file with Content-Length
  /status/<code>/<any>   that status, with a short body
  /redirect/<n>/<name>   a redirect to /redirect/<n-1>/<name>; n == 0 serves
  /goto/<port>/<name>    a redirect to http://127.0.0.1:<port>/files/<name>
  /moved/<scheme>/<port>/<name>
                         a redirect to <scheme>://127.0.0.1:<port>/<name>
  /cut/<name>            first request: half the body, then the connection closes
  /cutafter/<n>/<name>   every request: announces the whole body, sends its
                         first n bytes, then closes the connection
  /stallafter/<n>/<name> every request: announces the whole body, sends its
                         first n bytes, then sends nothing more and keeps the
                         connection open until the client closes it (at most
                         10 minutes)
  /overlong/<name>       first request: announces 1000 bytes more than the body,
                         sends the body and 500 bytes more, then closes
  /slow/<name>           the body in 1 KiB pieces, 50 ms apart
  /chunked/<name>        chunked, without Content-Length
  /auth/<name>           Basic credentials required: "user:password" from the
                         environment variable SCRIPTED_HTTP_CREDENTIALS,
                         "user:secret" when it is not set
  absolute-form request  proxy: answers with the Proxy-Authorization header
HEAD is answered for /files/ and /auth/ alone (zypper asks for a file's head
first): the head of the GET answer, without its body.
Every request appends its target and a line feed to REQUEST_LOG before the
answer. The chosen port is printed on the first line of standard output.
"""
import base64
import http.server
import os
import select
import socketserver
import ssl
import sys
import threading
import time

ROOT = sys.argv[1]
CREDENTIALS = os.environ.get("SCRIPTED_HTTP_CREDENTIALS", "user:secret")
REQUEST_LOG = sys.argv[2]
LOCK = threading.Lock()
CUT_DONE = set()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    with_body = True

    def log_message(self, *args):
        pass

    def record(self):
        with LOCK:
            with open(REQUEST_LOG, "a") as log:
                log.write(self.path + "\n")
                log.flush()

    def body_of(self, name):
        path = os.path.join(ROOT, name)
        if not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def answer(self, code, body, headers=()):
        self.send_response(code)
        for key, value in headers:
            self.send_header(key, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.with_body:
            self.wfile.write(body)

    def send_head_of(self, name, n):
        """Announces the whole body of `name` and sends its first n bytes."""
        body = self.body_of(name)
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body[:n])
        self.wfile.flush()

    def wait_for_client_close(self, limit=600):
        """Sends nothing until the client closes the connection."""
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.connection], [], [], 0.2)
            if not ready:
                continue
            try:
                if not self.connection.recv(4096):
                    break
            except OSError:
                break
        self.close_connection = True

    def serve(self, name):
        body = self.body_of(name)
        if body is None:
            self.answer(404, b"not found\n")
        else:
            self.answer(200, body)

    def do_HEAD(self):
        if self.path.split("/")[1] not in ("files", "auth"):
            self.record()
            self.answer(501, b"")
            return
        # One handler serves a connection's every request.
        self.with_body = False
        try:
            self.do_GET()
        finally:
            self.with_body = True

    def do_GET(self):
        self.record()
        path = self.path
        if path.startswith("http://"):
            auth = self.headers.get("Proxy-Authorization", "none")
            self.answer(200, ("proxied " + path + " " + auth + "\n").encode())
            return
        parts = path.lstrip("/").split("/", 2)
        kind = parts[0]
        if kind == "files":
            self.serve(path[len("/files/"):])
        elif kind == "status":
            self.answer(int(parts[1]), b"status\n")
        elif kind == "redirect":
            n = int(parts[1])
            if n == 0:
                self.serve(parts[2])
            else:
                self.answer(302, b"", [("Location", "/redirect/%d/%s" % (n - 1, parts[2]))])
        elif kind == "goto":
            target = "http://127.0.0.1:%s/files/%s" % (parts[1], parts[2])
            self.answer(302, b"", [("Location", target)])
        elif kind == "moved":
            scheme, port, name = path[len("/moved/"):].split("/", 2)
            self.answer(302, b"", [("Location", "%s://127.0.0.1:%s/%s" % (scheme, port, name))])
        elif kind == "cut":
            name = path[len("/cut/"):]
            body = self.body_of(name)
            with LOCK:
                first = name not in CUT_DONE
                CUT_DONE.add(name)
            if first:
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body[: len(body) // 2])
                self.wfile.flush()
                self.close_connection = True
            else:
                self.answer(200, body)
        elif kind == "cutafter":
            self.send_head_of(parts[2], int(parts[1]))
            self.close_connection = True
        elif kind == "stallafter":
            self.send_head_of(parts[2], int(parts[1]))
            self.wait_for_client_close()
        elif kind == "overlong":
            name = path[len("/overlong/"):]
            body = self.body_of(name)
            with LOCK:
                first = ("overlong", name) not in CUT_DONE
                CUT_DONE.add(("overlong", name))
            if first:
                self.send_response(200)
                self.send_header("Content-Length", str(len(body) + 1000))
                self.end_headers()
                self.wfile.write(body + b"x" * 500)
                self.wfile.flush()
                self.close_connection = True
            else:
                self.answer(200, body)
        elif kind == "slow":
            body = self.body_of(path[len("/slow/"):])
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            for i in range(0, len(body), 1024):
                self.wfile.write(body[i:i + 1024])
                self.wfile.flush()
                time.sleep(0.05)
        elif kind == "chunked":
            body = self.body_of(path[len("/chunked/"):])
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for i in range(0, len(body), 4096):
                piece = body[i:i + 4096]
                self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
            self.wfile.write(b"0\r\n\r\n")
        elif kind == "auth":
            expected = "Basic " + base64.b64encode(CREDENTIALS.encode()).decode()
            if self.headers.get("Authorization") != expected:
                self.answer(401, b"who are you\n", [("WWW-Authenticate", 'Basic realm="t"')])
            else:
                self.serve(path[len("/auth/"):])
        else:
            self.answer(404, b"unknown\n")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        pass  # clients that abort (cancellation tests) are expected


server = Server(("127.0.0.1", 0), Handler)
if len(sys.argv) > 4:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[3], sys.argv[4])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
