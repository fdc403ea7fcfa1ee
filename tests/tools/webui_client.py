#!/usr/bin/python3
"""The project's test client of the web interface's back end.

One connection per request: the document framed by its decimal length and a
line feed, the answer read to the end of the connection, its length line
stripped. Python 3 standard library only.

As a module:
    send(xml) -> Element          one request, the parsed answer
    exchange(xml) -> str          one request, the answer's text
    command(name, **attrs) -> str the request document of one command
    connect(), send_pieces(), hold(), close_early(), reset(), read_answer()
                                  raw helpers for misbehaving clients
    wait_for_socket()             waits until the back end listens

As a command:
    webui_client.py [--socket PATH] COMMAND [ATTR=VALUE...]
    webui_client.py [--socket PATH] --document XML
prints the answer document.
"""

import os
import socket
import stat
import struct
import sys
import time
import xml.etree.ElementTree as ET
from xml.sax.saxutils import quoteattr

SOCKET_PATH = "/tmp/zizezore_dezad_erirez"
DECLARATION = '<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>'
# The factor of the build's time bounds (slower under sanitizers).
try:
    TIME_FACTOR = max(1, min(100, int(os.environ.get("ZIRADIZI_TIME_FACTOR", "1"))))
except ValueError:
    TIME_FACTOR = 1
# How long an exchange waits for its answer to end: the back end answers a
# request at once, during an installation job too, so a wait this long is a
# fault to be reported, not waited out.
ANSWER_SECONDS = 60 * TIME_FACTOR


def frame(document):
    data = document.encode("utf-8") if isinstance(document, str) else document
    return str(len(data)).encode("ascii") + b"\n" + data


def command(name, **attrs):
    text = "".join(" %s=%s" % (key, quoteattr(str(value))) for key, value in attrs.items())
    return "%s<request><command value=%s%s/></request>" % (DECLARATION, quoteattr(name), text)


def connect(path=SOCKET_PATH):
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    sock.connect(path)
    return sock


def read_answer(sock):
    """Reads to the end of the connection; returns the bytes after the
    length line (b"" when nothing came)."""
    chunks = []
    while True:
        chunk = sock.recv(65536)
        if not chunk:
            break
        chunks.append(chunk)
    data = b"".join(chunks)
    return data.split(b"\n", 1)[1] if b"\n" in data else b""


def exchange(document, path=SOCKET_PATH, limit=ANSWER_SECONDS):
    with connect(path) as sock:
        sock.settimeout(limit)
        try:
            sock.sendall(frame(document))
            return read_answer(sock).decode("utf-8")
        except socket.timeout:
            raise TimeoutError("the answer from %s did not end within %s s" % (path, limit)) from None


def send(document, path=SOCKET_PATH):
    return ET.fromstring(exchange(document, path).encode("utf-8"))


def send_pieces(sock, data, piece=1, pause=0.005):
    """Sends the bytes `piece` at a time with `pause` seconds between."""
    for at in range(0, len(data), piece):
        if at:
            time.sleep(pause)
        sock.sendall(data[at:at + piece])


def hold(seconds, path=SOCKET_PATH, data=b""):
    """Connects, sends `data` and keeps the connection silent for a while;
    returns whether the back end closed it meanwhile."""
    with connect(path) as sock:
        sock.sendall(data)
        sock.settimeout(seconds)
        try:
            return sock.recv(1) == b""
        except socket.timeout:
            return False


def close_early(data, path=SOCKET_PATH):
    """Sends part of a frame, then closes the connection in order."""
    with connect(path) as sock:
        sock.sendall(data)


def reset(data, path=SOCKET_PATH):
    """Sends part of a frame, then resets the connection (SO_LINGER 0)."""
    sock = connect(path)
    sock.sendall(data)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    sock.close()


def wait_for_socket(path=SOCKET_PATH, timeout=30.0):
    """Waits until a socket at the path accepts a connection."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            if stat.S_ISSOCK(os.lstat(path).st_mode):
                connect(path).close()
                return True
        except OSError:
            pass
        time.sleep(0.05)
    raise TimeoutError("no back end listens on %s" % path)


def main(argv):
    path = SOCKET_PATH
    if len(argv) > 1 and argv[0] == "--socket":
        path, argv = argv[1], argv[2:]
    if len(argv) == 2 and argv[0] == "--document":
        document = argv[1]
    elif argv and not argv[0].startswith("-") and all("=" in item for item in argv[1:]):
        attrs = dict(item.split("=", 1) for item in argv[1:])
        document = command(argv[0], **attrs)
    else:
        sys.stderr.write(__doc__)
        return 2
    print(exchange(document, path))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
