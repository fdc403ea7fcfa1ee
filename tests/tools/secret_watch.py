#!/usr/bin/python3
"""Looks, as another local user would, for a secret while a run goes on.

Usage: secret_watch.py STOP REPORT WORD [PATH...]   (the secret on standard input)

Reads the secret from the first line of standard input (never from its own
command line, which it looks at too), then, until the file STOP exists,
reads over and over every process's command line (/proc/PID/cmdline) and
each PATH that is a file and every file under each PATH that is a directory,
as far as it may open them. It writes REPORT when it stops:
a line "cmdline PID PROGRAM" or "file PATH" for each place where the secret stood
(once each), then "saw WORD N", N the number of processes whose command line
held WORD (to show that the watch was quick enough to see them at all). It
creates REPORT.ready after its first round.
"""
import os
import sys

STOP, REPORT, WORD = sys.argv[1:4]
PATHS = sys.argv[4:]
SECRET = sys.stdin.readline().rstrip("\n").encode()
if not SECRET:
    sys.exit("secret_watch.py: no secret on standard input")

seen = set()
holding_word = set()


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return b""


def one_round():
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        line = read("/proc/%s/cmdline" % pid)
        if SECRET in line:
            program = line.split(b"\0")[0].decode(errors="replace")
            seen.add("cmdline %s %s" % (pid, program))
        if WORD.encode() in line:
            holding_word.add((pid, line))
    for top in PATHS:
        paths = [top] if os.path.isfile(top) else []
        for directory, _, files in os.walk(top):
            paths += [os.path.join(directory, name) for name in files]
        for path in paths:
            if os.path.isfile(path) and SECRET in read(path):
                seen.add("file %s" % path)


one_round()
with open(REPORT + ".ready", "w"):
    pass
while not os.path.exists(STOP):
    one_round()
one_round()
with open(REPORT, "w") as out:
    for place in sorted(seen):
        out.write(place + "\n")
    out.write("saw %s %d\n" % (WORD, len(holding_word)))
