#!/usr/bin/python3
"""Termination signals at random moments of a web back end's life.

Each round starts the installer in the web-interface run mode, drives it
through one scenario (idle, the preferences, the releases list and page
commands, an installation job) and sends it SIGINT or SIGTERM at a random
moment of it. The back end must then end within the limit, with its
web-server process gone and its socket removed. Run inside the sandbox by
web_process_cli.sh:

    signal_rounds.py BIN CLIENT_DIR ROUNDS SEED LIMIT_SECONDS LOAD

ROUNDS rounds from the seed SEED (round n uses SEED * 1000 + n, so a failing
round can be run again alone); LOAD busy shell loops run meanwhile, so that
the back end's threads are preempted at unlucky moments. Prints one line per
round and exits non-zero at the first failure.
"""

import os
import random
import signal
import subprocess
import sys
import threading
import time

BIN, CLIENT_DIR = sys.argv[1], sys.argv[2]
ROUNDS, SEED = int(sys.argv[3]), int(sys.argv[4])
LIMIT, LOAD = float(sys.argv[5]), int(sys.argv[6])

sys.path.insert(0, CLIENT_DIR)
import webui_client as client  # noqa: E402

REAL_BIN = os.path.realpath(BIN)
SOCKET = client.SOCKET_PATH
ARGS = [BIN, "--web-interface", "--without-ssl", "--source", "/tmp/source/products.inf3",
        "--override-os-arch", "i686"]
CUSTOM = ('<products><product id="tarvo" release_id="TARVO_1_0" '
          'installation_type="Custom"/></products>')
COMPONENTS = ('<products><product id="tarvo"><components><component id="base"/>'
              '<component id="webmail"/></components></product></products>')
VALUES = ('<products><product id="tarvo"><settings>'
          '<setting id="admin_email" value="admin@web.test"/>'
          '<setting id="admin_password" value="Secret-123"/>'
          '<setting id="api_key" value="Zk3yQ"/></settings></product></products>')


def request(name, children="", **attrs):
    document = client.command(name, **attrs)
    if children:
        document = document.replace("/></request>", "/>%s</request>" % children)
    return document


def preferences():
    return [request("get_preferences")] * 6


def pages():
    return [request("get_releases_list", session_id="s1"), request("get_current_page"),
            request("get_preferences"), request("product_selection", CUSTOM),
            request("get_current_page"), request("get_components_list")]


def job():
    return [request("get_releases_list", session_id="s1"), request("product_selection", CUSTOM),
            request("component_selection", COMPONENTS), request("get_current_page"),
            request("set_component_params", VALUES)] + [request("get_progress")] * 20


# Scenario name, its requests, the longest random delay of the signal (s).
SCENARIOS = [("idle", list, 2.5), ("preferences", preferences, 1.0), ("pages", pages, 1.5),
             ("job", job, 3.0)]


def installers():
    """The processes of the installer's executable that still run (a zombie
    has ended): the back end and the web-server process it forks."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.readlink("/proc/%s/exe" % entry) != REAL_BIN:
                continue
            with open("/proc/%s/stat" % entry) as stat:
                if stat.read().rsplit(")", 1)[1].split()[0] != "Z":
                    found.append(int(entry))
        except OSError:
            pass
    return found


def send_all(documents, stop):
    """The requests one after another until told to stop; failures (the
    back end ending under them) end the sending."""
    for document in documents:
        if stop.is_set():
            return
        try:
            client.exchange(document)
        except (OSError, UnicodeDecodeError):
            return
        time.sleep(0.01)


def one_round(number):
    rng = random.Random(SEED * 1000 + number)
    name, documents, longest = rng.choice(SCENARIOS)
    signal_number = rng.choice([signal.SIGINT, signal.SIGTERM])
    delay = rng.uniform(0.0, longest)
    what = "round %d: %s, %s after %.3f s" % (number, name, signal.Signals(signal_number).name,
                                              delay)

    with open("/tmp/round.out", "wb") as out, open("/tmp/round.err", "wb") as err:
        backend = subprocess.Popen(ARGS, stdin=subprocess.DEVNULL, stdout=out, stderr=err)
    try:
        deadline = time.monotonic() + 60
        while not os.path.exists(SOCKET):
            if backend.poll() is not None or time.monotonic() > deadline:
                return "%s: the back end did not listen (status %s)" % (what, backend.poll())
            time.sleep(0.02)
        stop = threading.Event()
        sender = threading.Thread(target=send_all, args=(documents(), stop))
        sender.start()
        time.sleep(delay)
        backend.send_signal(signal_number)
        sent = time.monotonic()
        try:
            status = backend.wait(timeout=LIMIT)
        except subprocess.TimeoutExpired:
            status = None
        took = time.monotonic() - sent
        stop.set()
        sender.join()
        if status is None:
            return "%s: still running %.1f s after the signal" % (what, took)
        left = installers()
        if left:
            return "%s: the installer's processes %s run on" % (what, left)
        if os.path.exists(SOCKET):
            return "%s: the socket is left" % what
        print("%s: ended in %.3f s, status %d" % (what, took, status), flush=True)
        return None
    finally:
        if backend.poll() is None:
            backend.kill()
            backend.wait()
        for pid in installers():
            os.kill(pid, signal.SIGKILL)


def main():
    load = [subprocess.Popen(["/bin/sh", "-c", "while :; do /bin/true; done"])
            for _ in range(LOAD)]
    try:
        for number in range(ROUNDS):
            failure = one_round(number)
            if failure:
                print("FAIL " + failure, flush=True)
                for path in ("/tmp/round.out", "/tmp/round.err"):
                    with open(path, errors="replace") as text:
                        sys.stdout.write(text.read())
                return 1
    finally:
        for loop in load:
            loop.kill()
            loop.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
