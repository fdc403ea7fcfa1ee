#!/usr/bin/python3
"""A loopback update server, or a proxy in front of one, for the
command-line system tests.

Usage: fixture_server.py [--proxy-auth] [--drip PATH] ROOT REQUEST_LOG [PORT]

Answers GET with the file under ROOT that the request's path names (404 when
there is none), both for origin-form targets ("/products.inf3") and for the
absolute-form targets a proxy receives ("http://127.0.0.2:9/products.inf3"),
whose host is ignored. Every request appends its target and a line feed to
REQUEST_LOG before the answer. Binds 127.0.0.1 on PORT (0, the default,
lets the OS choose) and prints the port on the first line of standard output.

--proxy-auth  after the target of a request that carries a
              Proxy-Authorization header, logs "Proxy-Authorization: " and the
              header's value on a line of its own, and the same for an
              Authorization header (the login of the URL a proxy is asked
              for);
--drip PATH   answers the requests whose path is PATH one byte a second, so
              that a client stays in the middle of that download.
"""
import sys

# The server speaks plain HTTP. Importing http.server imports http.client,
# which would load the ssl module too: a third of the server's start, which
# many cases pay.
sys.modules.setdefault("ssl", None)

import http.server  # noqa: E402
import os  # noqa: E402
import socketserver  # noqa: E402
import threading  # noqa: E402
import time  # noqa: E402
import urllib.parse  # noqa: E402

ARGS = sys.argv[1:]
PROXY_AUTH = "--proxy-auth" in ARGS
DRIP = None
if "--drip" in ARGS:
    DRIP = ARGS[ARGS.index("--drip") + 1]
    ARGS.remove("--drip")
    ARGS.remove(DRIP)
ARGS = [a for a in ARGS if a != "--proxy-auth"]
ROOT = os.path.realpath(ARGS[0])
REQUEST_LOG = ARGS[1]
PORT = int(ARGS[2]) if len(ARGS) > 2 else 0
LOCK = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, code, body):
        self.send_response(code)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        with LOCK:
            with open(REQUEST_LOG, "a") as log:
                log.write(self.path + "\n")
                for header in ("Proxy-Authorization", "Authorization"):
                    auth = self.headers.get(header)
                    if PROXY_AUTH and auth is not None:
                        log.write(header + ": " + auth + "\n")
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        name = os.path.realpath(os.path.join(ROOT, path.lstrip("/")))
        if not name.startswith(ROOT + os.sep) or not os.path.isfile(name):
            self.answer(404, b"not found\n")
            return
        with open(name, "rb") as f:
            body = f.read()
        if path != DRIP:
            self.answer(200, body)
            return
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        for i in range(len(body)):
            self.wfile.write(body[i:i + 1])
            self.wfile.flush()
            time.sleep(1)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


server = Server(("127.0.0.1", PORT), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
