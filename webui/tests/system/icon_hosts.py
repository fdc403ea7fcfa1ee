#!/usr/bin/python3
"""Icon hosts that hold a download, and anonymous visitors asking for icons.

Run inside the sandbox by web_process_cli.sh (case icon_hosts):

    icon_hosts.py SOURCE_DIR TIME_FACTOR

Four loopback icon hosts: "stall" accepts and never answers, "drop" drops
every SYN (its listening socket's queue is full), "trickle" sends its icon
one byte every half second (about 20 s in all), "fast" answers at once. The
script prints their ports on one line in that order and waits for a line
on standard input (the web interface runs by then, its catalogue naming
these hosts' icons). Then, for 40 s, it asks the web server on port 8447
for the product icons twice a second without a session, in turn, and for
the login page twice a second between them; the stalling host's icon only
in the second half, so that its download still stalls when the web
interface is told to exit. It prints "ok" or "FAIL: " and the reasons on
one line (the details on standard error) and keeps its hosts until the
next line on standard input.
"""

import http.client
import socket
import sys
import threading
import time

SOURCE, FACTOR = sys.argv[1], float(sys.argv[2])
DURATION = 40.0
INTERVAL = 0.5
LOGIN_BOUND = 1.0 * FACTOR
# Each request gives up after this; the back end's own download limit is
# 30 s, so a request held by a download still ends within it.
REQUEST_TIMEOUT = 35.0

TRICKLED = b"GIF89a trickled icon, one byte at a time"
FAST = b"GIF89a the icon of a host that answers at once"
IMAGES = SOURCE + "/webserver/resources/images/"
with open(IMAGES + "icon_default_product.gif", "rb") as f:
    BUILTIN_ENABLED = f.read()
with open(IMAGES + "icon_default_product_disabled.gif", "rb") as f:
    BUILTIN_DISABLED = f.read()

LOCK = threading.Lock()
accepted = {"stall": 0, "trickle": 0, "fast": 0}
trickle_done = []
kept = []


def listener(backlog=8):
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(backlog)
    return s


def read_head(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(4096)
        if not chunk:
            break
        data += chunk


def serve(name, s, answer):
    while True:
        conn, _ = s.accept()
        with LOCK:
            accepted[name] += 1
            kept.append(conn)
        threading.Thread(target=answer, args=(conn,), daemon=True).start()


def stall(conn):
    pass  # kept open, never answered


def trickle(conn):
    read_head(conn)
    conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(TRICKLED))
    for byte in TRICKLED:
        time.sleep(INTERVAL)
        conn.sendall(bytes([byte]))
    with LOCK:
        trickle_done.append(time.monotonic())


def fast(conn):
    read_head(conn)
    conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % len(FAST)
                 + FAST)
    conn.close()


def get(path, due=None):
    """(start, seconds taken since `due` or the start, status, body) of a GET
    without a session; None for the status when the request failed."""
    started = time.monotonic()
    due = started if due is None else due
    connection = http.client.HTTPConnection("127.0.0.1", 8447, timeout=REQUEST_TIMEOUT)
    try:
        connection.request("GET", path)
        answer = connection.getresponse()
        status, body = answer.status, answer.read()
    except OSError:
        status, body = None, b""
    finally:
        connection.close()
    return started, time.monotonic() - due, status, body


def main():
    hosts = {}
    for name, answer in [("stall", stall), ("trickle", trickle), ("fast", fast)]:
        hosts[name] = listener()
        threading.Thread(target=serve, args=(name, hosts[name], answer), daemon=True).start()
    # A queue of one, filled by a connection nobody accepts: every later SYN
    # is dropped.
    hosts["drop"] = listener(0)
    filler = socket.socket()
    filler.setblocking(False)
    filler.connect_ex(hosts["drop"].getsockname())
    print(" ".join(str(hosts[n].getsockname()[1]) for n in ["stall", "drop", "trickle", "fast"]),
          flush=True)
    sys.stdin.readline()

    icons = {  # path -> (host, built-in picture)
        "/get_enabled_product_icon?prod_id=tarvo": ("stall", BUILTIN_ENABLED),
        "/get_disabled_product_icon?prod_id=tarvo": ("drop", BUILTIN_DISABLED),
        "/get_enabled_product_icon?prod_id=other": ("trickle", BUILTIN_ENABLED),
        "/get_disabled_product_icon?prod_id=other": ("fast", BUILTIN_DISABLED),
    }
    order = list(icons)
    logins, answers = [], []
    start = time.monotonic()

    def probe_login():
        n = 0
        while True:
            at = start + INTERVAL / 2 + n * INTERVAL
            if at - start >= DURATION:
                return
            time.sleep(max(0.0, at - time.monotonic()))
            # A try that had to wait for the one before it counts from when
            # it was due, as a visitor's click would.
            logins.append(get("/", at))
            n += 1

    prober = threading.Thread(target=probe_login)
    prober.start()
    n = 0
    while n * INTERVAL < DURATION:
        time.sleep(max(0.0, start + n * INTERVAL - time.monotonic()))
        path = order[n % len(order)]
        if icons[path][0] == "stall" and n * INTERVAL < DURATION / 2:
            path = order[1]
        answers.append((path,) + get(path))
        n += 1
    prober.join()

    failures = []
    slow = [(round(at - start, 1), round(took, 2), status) for at, took, status, _ in logins
            if status != 200 or took > LOGIN_BOUND]
    print("login page: %d tries, slow or failed: %s" % (len(logins), slow), file=sys.stderr)
    if len(slow) > 0.05 * len(logins):
        failures.append("the login page took over %.1f s in %d of %d tries"
                        % (LOGIN_BOUND, len(slow), len(logins)))
    with LOCK:
        done = trickle_done[0] if trickle_done else None
        counts = dict(accepted)
    arrived = 0
    for path, at, took, status, body in answers:
        host, builtin = icons[path]
        if host == "fast" or (host == "trickle" and done is not None and at > done + 1.0):
            expected = FAST if host == "fast" else TRICKLED
            arrived += host == "trickle"
        elif host == "trickle" and done is not None and at > done - 1.0:
            continue  # asked just as the icon arrived: either answer is right
        else:
            expected = builtin
        if status != 200 or body != expected:
            what = ("the built-in picture" if expected == builtin else "the host's icon")
            failures.append("%s at %.1f s: status %s, %d bytes, not %s"
                            % (path, at - start, status, len(body), what))
    if done is None:
        failures.append("the trickled icon never arrived")
    elif not arrived:
        failures.append("the trickled icon was never served after it had arrived")
    print("connections accepted: %s" % counts, file=sys.stderr)
    if counts != {"stall": 1, "trickle": 1, "fast": 1}:
        failures.append("connections to the icon hosts: %s, not one each" % counts)
    print("ok" if not failures else "FAIL: " + "; ".join(failures[:6]), flush=True)
    sys.stdin.readline()


main()
