#!/usr/bin/python3
"""Terminal driver of the wizard's terminal tests: runs a command in a tmux
pane of 100x40 (TERM=screen, LANG and LC_* unset), types keys, waits for
texts on the screen and reads the screen, the scrollback, the raw output and
the exit status. Runs inside the test's sandbox; one pane per sandbox.

    term.py start COMMAND...       start COMMAND in a fresh pane
    term.py shell DIR [VAR=VALUE...]  start an interactive bash (job
                                   control, prompt "shell> ") in DIR in a
                                   fresh pane, as a user's terminal
    term.py type TEXT              type TEXT, then Enter
    term.py key NAME...            send keys (Enter, C-c, C-d, q, ...)
    term.py wait REGEX [SECONDS]   wait until the screen matches REGEX
    term.py wait-gone REGEX [SECONDS]  wait until it no longer does
    term.py wait-hidden            wait until the terminal's echo is off
    term.py number LABEL           the item number shown before LABEL (waits for it)
    term.py screen | scrollback | raw
    term.py exit-status [SECONDS]  wait for the end, print the status
    term.py kill                   kill the window (the terminal closes)
    term.py cpu PID                clock ticks used by PID and its descendants

Run as the case's helper (tests/tools/case_helper.py), the driver lives as
long as the case and talks to tmux through one client in control mode
(`tmux -C`) instead of a tmux process for every look and key.

Nothing sleeps for a fixed time: every wait polls the screen and fails,
printing the screen, once the program has written nothing to the terminal
for the wait's limit (10 s unless given) and has used no processor time in
that while either, so that a program slowed down by a busy machine is
waited for as long as it is still at work.
"""

import os
import re
import subprocess
import sys
import termios
import time

SESSION = "wizard"
RAW = "/tmp/wizard.raw"
EXIT = "/tmp/wizard.exit"
# The factor of the build's time bounds (slower under sanitizers).
try:
    TIME_FACTOR = max(1, min(100, int(os.environ.get("ZIRADIZI_TIME_FACTOR", "1"))))
except ValueError:
    TIME_FACTOR = 1


class Control:
    """A tmux client in control mode attached to the session: each command
    is a line on its input, its output comes back between "%begin" and
    "%end" (or "%error") lines that carry the command's number. The client
    takes no part in the window's size and gets no pane output."""

    def __init__(self):
        self.process = subprocess.Popen(
            ["tmux", "-f", "/dev/null", "-C", "attach-session", "-t", SESSION,
             "-f", "no-output,ignore-size"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.block()  # the attach command's own

    def block(self):
        """The output of the next command block and whether it succeeded."""
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise EOFError
            if line.startswith(b"%begin "):
                break
        number = line.split()[2:3]
        lines = []
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise EOFError
            words = line.split()
            if len(words) == 4 and words[0] in (b"%end", b"%error") and words[2:3] == number:
                return words[0] == b"%end", b"".join(lines).decode("utf-8", "replace")
            lines.append(line)

    def run(self, args):
        quoted = " ".join("'" + arg.replace("'", "'\\''") + "'" for arg in args)
        self.process.stdin.write(quoted.encode("utf-8") + b"\n")
        self.process.stdin.flush()
        return self.block()

    def close(self):
        try:
            self.process.stdin.close()
        except OSError:
            pass
        self.process.wait()


# The commands that go through the control client once the session runs;
# the others start a tmux of their own.
CONTROLLED = ("capture-pane", "display-message", "send-keys")
_control = []


def drop_control():
    while _control:
        _control.pop().close()


def controlled(args):
    """(succeeded, output) of the command through the control client, or
    None where it cannot go that way (no session, or a line end in it)."""
    if args[0] not in CONTROLLED or any("\n" in arg for arg in args):
        return None
    for attempt in (1, 2):
        try:
            if not _control:
                _control.append(Control())
            return _control[0].run(args)
        except (EOFError, OSError):
            # The session has ended (or never started): a new client once.
            drop_control()
    return None


def tmux(*args, check=True):
    answer = controlled(args)
    if answer is not None:
        succeeded, output = answer
        if check and not succeeded:
            sys.exit("tmux %s: %s" % (" ".join(args), output.strip()))
        return output if succeeded else ""
    result = subprocess.run(["tmux", "-f", "/dev/null"] + list(args),
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True)
    if check and result.returncode != 0:
        sys.exit("tmux %s: %s" % (" ".join(args), result.stderr.strip()))
    return result.stdout


def screen():
    return tmux("capture-pane", "-p", "-t", SESSION)


def scrollback():
    return tmux("capture-pane", "-p", "-S", "-", "-t", SESSION)


def raw_size():
    """How many bytes the program has written to the terminal so far."""
    try:
        return os.stat(RAW).st_size
    except OSError:
        return 0


def stat_fields(pid):
    """The fields of /proc/PID/stat after "(comm)": state, ppid, ...,
    utime, stime, cutime, cstime (fields 3, 4, ..., 14 to 17 of proc(5));
    None once the process is gone."""
    try:
        with open("/proc/%s/stat" % pid) as stat:
            text = stat.read()
    except OSError:
        return None
    return text[text.rfind(")") + 2:].split()


def tree_cpu(root):
    """Clock ticks used so far by the process ROOT and every process below
    it, with those of their children that ended."""
    parent, ticks = {}, {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        fields = stat_fields(entry)
        if fields is None:
            continue
        parent[int(entry)] = int(fields[1])
        ticks[int(entry)] = sum(int(value) for value in fields[11:15])
    total = 0
    for pid in ticks:
        above = pid
        while above not in (0, root) and above in parent:
            above = parent[above]
        if above == root:
            total += ticks[pid]
    return total


def pane_cpu():
    """tree_cpu of the pane's process; None without a pane."""
    try:
        return tree_cpu(int(tmux("display-message", "-p", "-t", SESSION, "#{pane_pid}", check=False)))
    except ValueError:
        return None


def poll(condition, seconds, what):
    """Waits until condition() holds, failing once the program has neither
    written to the terminal nor used the processor for SECONDS (a busy
    machine may keep a step such as "apt-get update" silent for longer while
    it works). The condition (a tmux call, mostly) is tested as soon as new
    output has come, otherwise four times a second: watching the raw log
    costs nothing, a tmux call every 50 ms would cost the busy machine a
    fifth of a core. The processor time is read only when the silence has
    lasted SECONDS."""
    size = raw_size()
    silent_since = time.monotonic()
    cpu = pane_cpu()
    tested = None
    while True:
        now = time.monotonic()
        grown = raw_size()
        if grown != size:
            size, silent_since, tested = grown, now, None
        if tested is None or now - tested >= 0.25:
            if condition():
                return
            tested = now
        if now - silent_since > seconds:
            used = pane_cpu()
            if used is not None and used != cpu:
                cpu, silent_since = used, now
                continue
            sys.stderr.write("term.py: timed out waiting for %s; the screen:\n%s\n"
                             % (what, screen()))
            sys.exit(1)
        time.sleep(0.05)


def quote(word):
    return "'" + word.replace("'", "'\\''") + "'"


def environment(*variables):
    """The pane's environment, as words for env."""
    return ["env", "-i", "PATH=" + os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME=/root", "TERM=screen"] + list(variables)


def open_pane(command):
    """A fresh session whose pane runs the shell command COMMAND, its output
    logged in RAW."""
    drop_control()
    for path in (RAW, EXIT):
        if os.path.exists(path):
            os.remove(path)
    tmux("new-session", "-d", "-x", "100", "-y", "40", "-s", SESSION, "cat")
    tmux("set-option", "-g", "remain-on-exit", "on")
    tmux("set-option", "-g", "history-limit", "50000")
    tmux("pipe-pane", "-o", "-t", SESSION, "cat >> " + RAW)
    tmux("respawn-pane", "-k", "-t", SESSION, command)


def start(command):
    # The wrapper catches SIGINT (the product gets the default action back
    # at exec) so that the interrupt key ends only the product and the
    # status is still written.
    inner = "trap : INT; %s; echo $? > %s" % (" ".join(quote(part) for part in command), EXIT)
    open_pane(" ".join(environment()) + " sh -c " + quote(inner))


def shell(directory, variables):
    """An interactive bash in DIRECTORY: it leads the terminal's session and
    gives each command line a process group of its own in the foreground,
    as the shell of a person at a terminal does."""
    words = environment("PS1=shell> ", *variables) + ["bash", "--norc", "--noprofile", "-i"]
    open_pane("cd %s && exec %s" % (quote(directory), " ".join(quote(word) for word in words)))


def gone(pid):
    """Whether the process has ended (a zombie has: nobody may reap it)."""
    fields = stat_fields(pid)
    return fields is None or fields[0] == "Z"


def kill():
    """Closes the window, and with it the session and the tmux server. The
    server exits a moment after the window is gone; a "start" that came in
    that moment would reach the exiting server ("server exited
    unexpectedly"), so the kill waits until the server has ended."""
    server = int(tmux("display-message", "-p", "#{pid}"))
    drop_control()
    tmux("kill-window", "-t", SESSION)
    deadline = time.monotonic() + 10 * TIME_FACTOR
    while not gone(server):
        if time.monotonic() > deadline:
            sys.exit("term.py: the tmux server did not end after its window was killed")
        time.sleep(0.01)


def echo_off():
    tty = tmux("display-message", "-p", "-t", SESSION, "#{pane_tty}").strip()
    with open(tty) as terminal:
        return not termios.tcgetattr(terminal.fileno())[3] & termios.ECHO


def number(label):
    """The item's number, once the item is on the screen (a page that is
    being drawn again after a message may not show it yet)."""
    found = []

    def shown():
        for line in screen().splitlines():
            match = re.match(r"\s*(\d+)\.\s*(\[.\]|\(.\)|\*)?\s*(.*)$", line)
            if match and match.group(3).strip() == label:
                found.append(match.group(1))
                return True
        return False
    poll(shown, 10, "the item %r" % label)
    return found[0]


def main(argv):
    command, args = argv[1], argv[2:]
    if command == "start":
        start(args)
    elif command == "shell":
        shell(args[0], args[1:])
    elif command == "type":
        tmux("send-keys", "-t", SESSION, "-l", args[0] if args else "")
        tmux("send-keys", "-t", SESSION, "Enter")
    elif command == "key":
        for key in args:
            tmux("send-keys", "-t", SESSION, key)
    elif command in ("wait", "wait-gone"):
        seconds = float(args[1]) if len(args) > 1 else 10
        pattern = re.compile(args[0], re.M)
        shown = command == "wait"
        poll(lambda: bool(pattern.search(screen())) == shown, seconds,
             repr(args[0]) if shown else "%r to go" % args[0])
    elif command == "wait-hidden":
        poll(echo_off, 10, "the echo to go off")
    elif command == "number":
        print(number(args[0]))
    elif command == "screen":
        sys.stdout.write(screen())
    elif command == "scrollback":
        sys.stdout.write(scrollback())
    elif command == "raw":
        with open(RAW, "rb") as raw:
            sys.stdout.buffer.write(raw.read())
    elif command == "exit-status":
        seconds = float(args[0]) if args else 10
        poll(lambda: os.path.exists(EXIT) and open(EXIT).read().endswith("\n"), seconds,
             "the program to end")
        print(open(EXIT).read().strip())
    elif command == "cpu":
        print(tree_cpu(int(args[0])))
    elif command == "kill":
        kill()
    else:
        sys.exit("term.py: unknown command " + command)


if __name__ == "__main__":
    main(sys.argv)
