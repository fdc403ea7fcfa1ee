#!/usr/bin/python3
"""Watches what another local user sees of every process in /proc.

Usage: proc_watch.py DIR SECRET... [-- PATH...]

Run as an unprivileged user. Reads /proc/PID/cmdline of every process, and
tries /proc/PID/environ and each PATH (a file, or every file below a
directory; a shell pattern stands for every path it matches, looked for
anew each round) as far as this user may open them, again and again as fast
as it can, until SIGTERM. Writes into DIR:
  ready    once the first round is done;
  leaks    a line for each process whose command line, or whose environment
           where this user may read it, holds a SECRET: "cmdline PID WORDS"
           or "environ PID", the words joined by blanks; and "file PATH" for
           each file that holds one;
  seen     at the end, every command line it read, one a line, words joined
           by blanks.
The file DIR/admin, once written, names the administrator's own command:
its process id, a NUL and the program's path. That process, while it runs
that program (until it executes another one, a restart), shows what the
administrator typed, secrets and all: that is no leak.
"""
import glob
import os
import signal
import sys
import time

DIR = sys.argv[1]
ARGS = sys.argv[2:]
SPLIT = ARGS.index("--") if "--" in ARGS else len(ARGS)
SECRETS = [s.encode() for s in ARGS[:SPLIT]]
PATHS = ARGS[SPLIT + 1:]

stopped = False


def stop(*_):
    global stopped
    stopped = True


signal.signal(signal.SIGTERM, stop)
me = str(os.getpid())
seen = set()
reported = set()
leaks = open(os.path.join(DIR, "leaks"), "a")


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def files():
    for pattern in PATHS:
        for top in glob.glob(pattern):
            if os.path.isfile(top):
                yield top
            for directory, _, names in os.walk(top):
                for name in names:
                    yield os.path.join(directory, name)


def admins(pid, cmdline):
    """Whether the command line is the administrator's own. The file is
    written before that command starts, so it is there by the time its
    process shows a secret."""
    admin = read(os.path.join(DIR, "admin"))
    if not admin:
        return False
    admin_pid, program = admin.split(b"\0", 1)
    return pid.encode() == admin_pid and cmdline.startswith(program + b"\0")


def settled(pid, cmdline):
    """The administrator's own process, read while it executes the command,
    can show a torn line: the end of the new arguments behind the start of
    the old ones. Such a line lasts a moment; the process's command line is
    judged once two reads in a row agree."""
    admin = read(os.path.join(DIR, "admin"))
    if not admin or admin.split(b"\0", 1)[0] != pid.encode():
        return cmdline
    for _ in range(50):
        again = read("/proc/%s/cmdline" % pid)
        if again is None or again == cmdline:
            return again
        cmdline = again
        time.sleep(0.0005)
    return cmdline


def note(kind, pid, text):
    key = (kind, pid, text)
    if key in reported:
        return
    reported.add(key)
    leaks.write("%s %s %s\n" % (kind, pid, text))
    leaks.flush()


rounds = 0
while not stopped:
    for pid in os.listdir("/proc"):
        if not pid.isdigit() or pid == me:
            continue
        cmdline = read("/proc/%s/cmdline" % pid)
        if cmdline:
            shown = cmdline.rstrip(b"\0").replace(b"\0", b" ").decode(errors="replace")
            seen.add(shown)
            if any(s in cmdline for s in SECRETS) and not admins(pid, cmdline):
                cmdline = settled(pid, cmdline)
                if cmdline and any(s in cmdline for s in SECRETS) and not admins(pid, cmdline):
                    shown = cmdline.rstrip(b"\0").replace(b"\0", b" ").decode(errors="replace")
                    seen.add(shown)
                    note("cmdline", pid, shown)
        environ = read("/proc/%s/environ" % pid)
        if environ and any(s in environ for s in SECRETS):
            note("environ", pid, "")
    for path in files():
        content = read(path)
        if content and any(s in content for s in SECRETS):
            note("file", path, "")
    rounds += 1
    if rounds == 1:
        open(os.path.join(DIR, "ready"), "w").close()

with open(os.path.join(DIR, "seen"), "w") as f:
    f.write("".join(line + "\n" for line in sorted(seen)))
