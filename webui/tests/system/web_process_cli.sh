#!/usr/bin/env bash
# The web-interface run mode of the executable in the sandbox: its socket,
# the web-server process it forks and announces, the browser it opens, its
# end by "exit", by SIGINT, by the README's stop line and by a port already
# taken, the launcher that prints no secret for a web interface that did not
# start and stops the one whose secret it could not print, the web interface
# whose launcher gave up, the requests it refuses, the self-upgrade that
# restarts it (handing on only an unused login secret), and icon hosts that
# hold their downloads. One case per call, each in its own sandbox:
#   web_process_cli.sh CASE BUILD_DIR SOURCE_DIR

. "${0%/*}/../../../driver/tests/system/startup_lib.sh"

WEBUI_SEND=$BUILD/tests/tools/webui_send
# The web interface over the script-package source, for the i386 builds.
W_ARGS=(--without-ssl --source /tmp/source/products.inf3 --override-os-arch i686)

# await_web_server: waits (bounded) for the back end's log line of its
# web-server process, which comes after its socket listens; WEB_SERVER is
# that process's id.
await_web_server() {
    wait_until "$WEB_PID" 10 "the web server's log line" yields web_server_pid
    WEB_SERVER=$(web_server_pid)
}

# parent_of PID
parent_of() {
    ps -o ppid= -p "$1" | tr -d ' '
}

# mode_is MODE PATH
mode_is() {
    [ "$(stat -c '%a' "$2" 2>/dev/null)" = "$1" ]
}

# The socket, its mode and owner, the umask, and a stale file in its place.
case_socket() {
    set_up_web
    # A regular file where the socket goes is replaced.
    echo stale >"$WEBUI_SOCKET"
    umask 0022
    start_web "${W_ARGS[@]}"
    [ "$(stat -c '%A %U' "$WEBUI_SOCKET")" = "srw------- root" ] ||
        fail "socket $(stat -c '%A %U' "$WEBUI_SOCKET")"
    has "/proc/$WEB_PID/status" $'Umask:\t0022\n' "the umask after the socket"
    # The listener and a connection being served are close-on-exec (once
    # the first pass waits for requests).
    webui get_current_page >/dev/null
    /usr/bin/python3 - "$WEB_PID" <<'EOF' || fail "close-on-exec"
import os, socket, sys, time
pid = sys.argv[1]
client = socket.socket(socket.AF_UNIX)
client.connect("/tmp/zizezore_dezad_erirez")
client.send(b"5")  # part of a frame: the back end serves this connection
time.sleep(0.3)
sockets = []
for fd in os.listdir("/proc/%s/fd" % pid):
    if os.readlink("/proc/%s/fd/%s" % (pid, fd)).startswith("socket:"):
        with open("/proc/%s/fdinfo/%s" % (pid, fd)) as info:
            flags = int(info.read().split("flags:")[1].split()[0], 8)
        sockets.append(flags & 0o2000000)
client.close()
sys.exit(0 if len(sockets) >= 2 and all(sockets) else 1)
EOF
    stop_web
    expect_rc 0 "exit"
    [ ! -e "$WEBUI_SOCKET" ] || fail "the socket is removed at the end"
    # An old socket is replaced too.
    /usr/bin/python3 -c 'import socket; socket.socket(socket.AF_UNIX).bind("/tmp/zizezore_dezad_erirez")'
    [ "$(stat -c '%A' "$WEBUI_SOCKET")" = "srwxr-xr-x" ] || fail "old socket"
    start_web "${W_ARGS[@]}"
    wait_until "$WEB_PID" 30 "the new socket" mode_is 600 "$WEBUI_SOCKET"
    webui get_current_page >/dev/null
    stop_web
    expect_rc 0 "exit after an old socket"
}

# planted_by_nobody: what stands at the socket's name is the other user's.
planted_by_nobody() {
    [ "$(stat -c %u "$WEBUI_SOCKET" 2>/dev/null)" = 65534 ]
}

# segment_of UID: the status segment under the key 321456 is that user's.
segment_of() {
    local key _id _perms _size _cpid _lpid _nattch uid
    while read -r key _id _perms _size _cpid _lpid _nattch uid _; do
        [[ $key == 321456 && $uid == "$1" ]] && return 0
    done </proc/sysvipc/shm
    return 1
}

# Another user who, whenever they are free, plants things at the socket's
# name (a directory with a file in it, an empty one, a link, a file) and
# makes a status segment under its key, in one loop, no longer keeps the web
# interface from starting nor root's run from its status: the socket takes
# its name in one step whatever stands there (the user's directory moved
# aside whole, a link or a file replaced, the link not followed), and the
# run replaces the user's segment, told at most once, without the error
# text. Ten starts, two of them through --service-mode, each while the
# user's things stand at both names (root's segment removed by a cleaner
# before), all start, answer "exit" and end well.
case_starts_beside_a_planting_loop() {
    set_up_web
    printf 'precious\n' >/tmp/precious
    setpriv --reuid=65534 --regid=65534 --clear-groups /usr/bin/python3 -c 'import ctypes, os, sys, time
name = sys.argv[1]
libc = ctypes.CDLL(None)
os.nice(19)
open("/tmp/planter.ready", "w").close()
def tries(*steps):
    for step in steps:
        try:
            step()
        except OSError:
            pass
# Each state stands a while (the directory with its file longest), and
# between them a segment is made under the key whenever it is free.
states = (
    (0.005, lambda: os.mkdir(name), lambda: open(name + "/x", "x").close()),
    (0.001, lambda: os.unlink(name + "/x")),
    (0.001, lambda: os.rmdir(name), lambda: os.symlink("/tmp/precious", name)),
    (0.001, lambda: os.unlink(name), lambda: open(name, "x").close()),
    (0, lambda: os.unlink(name)),
)
while True:
    for pause, *steps in states:
        libc.shmget(321456, 20564, 0o1000 | 0o666)
        tries(*steps)
        time.sleep(pause)
' "$WEBUI_SOCKET" &
    local planter=$! i
    wait_until - 60 "the planter's start" test -e /tmp/planter.ready
    for ((i = 1; i <= 10; i++)); do
        rm -f "$LOG"
        ipcrm -M 321456 2>/dev/null
        wait_until - 30 "start $i: the loop's segment" segment_of 65534
        wait_until - 30 "start $i: the loop's plant" planted_by_nobody
        if ((i % 5 == 0)); then
            run "$BIN" --service-mode "${W_ARGS[@]}"
            expect_rc 0 "start $i: the launcher"
            wait_until - 60 "start $i: the background run's socket" test -S "$WEBUI_SOCKET"
            webui exit >/tmp/exit.answer
            has /tmp/exit.answer '<ziradizi status="ok" />' "start $i: exit is answered"
            wait_until - 30 "start $i: the background run's end" no_leftovers
        else
            start_web "${W_ARGS[@]}"
            stop_web
            expect_rc 0 "start $i"
        fi
        lacks "$LOG" "Can't create/access to shm segment" "start $i: the status segment"
        lacks "$LOG" "bind socket failed" "start $i: the socket"
        [ "$(awk '$1 == 321456 { print $3, $4, $8, $10 }' /proc/sysvipc/shm)" = "600 20564 0 0" ] ||
            fail "start $i: root's status segment"
        [ "$(grep -c '^Warning: the status segment 321456 belonged to another user' "$LOG")" = 1 ] ||
            fail "start $i: one warning for the segment"
        [ "$(grep -c '^Warning: the socket /tmp/zizezore_dezad_erirez was made anew (' "$LOG")" -le 1 ] ||
            fail "start $i: at most one warning for the socket"
    done
    kill "$planter"
    wait "$planter" 2>/dev/null
    same /tmp/precious $'precious\n' "the links' target"
}

# The web-server process: a child of the installer listening on 8447,
# announced on standard error, nothing after it; "exit" ends both.
case_announce() {
    set_up_web
    start_web "${W_ARGS[@]}"
    local server
    await_web_server
    server=$WEB_SERVER
    [ "$(parent_of "$server")" = "$WEB_PID" ] || fail "the web server is the installer's child"
    wait_until "$WEB_PID" 10 "the web server's port" listens_on 8447
    webui get_current_page >/tmp/page.answer
    has /tmp/page.answer '<page id="releases" />' "the first page"
    webui get_releases_list session_id=s1 >/dev/null
    same /tmp/t.err $'\nWeb interface is now started.\n  Please visit http://web.test:8447/ in your browser.\n\n' "the announcement, and nothing after it"
    stop_web
    expect_rc 0 "exit"
    same /tmp/t.out $'\n\n' "the success report"
    ! kill -0 "$server" 2>/dev/null || fail "the web server ended"
    [ -z "$(leftovers)" ] || { leftovers >&2; fail "processes left"; }
    [ ! -e "$WEBUI_SOCKET" ] || fail "the socket is removed"
    has "$LOG" "DEBUG: web server PID=$server was stopped." "the stop"
}

# environ_lacks PID TEXT: the environment that /proc shows of the process
# holds no TEXT.
environ_lacks() {
    ! tr '\0' '\n' <"/proc/$1/environ" | grep -qF -- "$2"
}

# The login secret is read once: after start-up neither the back end nor
# its web server shows it in /proc/PID/environ.
case_secret_out_of_proc() {
    set_up_web
    WEB_SECRET=abcdefghijabcdefghij start_web "${W_ARGS[@]}"
    wait_until "$WEB_PID" 10 "the web server's port" listens_on 8447
    local server
    await_web_server
    server=$WEB_SERVER
    environ_lacks "$server" abcdefghijabcdefghij || fail "the secret in the web server's environment"
    wait_until "$WEB_PID" 10 "the secret's removal from the back end's environment" \
        environ_lacks "$WEB_PID" abcdefghijabcdefghij
    stop_web
    expect_rc 0 "exit"
}

# A localhost name: the address of the first interface outside the
# loopback, else the name itself.
case_announce_localhost() {
    set_up_web
    hostname localhost
    start_web "${W_ARGS[@]}"
    stop_web
    has /tmp/t.err 'Please visit http://localhost:8447/ in your browser.' "only the loopback"
    # A dummy link where the kernel has them, else the address on the
    # loopback link, which counts as well: the address is outside 127/8.
    if ip link add dummy0 type dummy 2>/dev/null; then
        ip addr add 203.0.113.5/24 dev dummy0 || fail "dummy address"
        ip link set dummy0 up || fail "dummy link up"
    else
        ip addr add 203.0.113.5/24 dev lo || fail "address on the loopback link"
    fi
    start_web "${W_ARGS[@]}"
    stop_web
    has /tmp/t.err 'Please visit http://203.0.113.5:8447/ in your browser.' "a link's address"
}

case_xml_output() {
    set_up_web
    start_web --enable-xml-output "${W_ARGS[@]}"
    webui get_current_page >/dev/null
    same /tmp/t.out $'<?xml version="1.0" encoding="UTF-8" standalone="yes" ?><ziradizi status="ok" />\n' "the XML announcement"
    same /tmp/t.err "" "no announcement text"
    stop_web
    expect_rc 0 "exit in XML mode"
}

# xdg-open with DISPLAY, once, with the address alone, not waited for: the
# stand-in stays until it is released, and the first answer comes while it
# still runs.
case_browser() {
    set_up_web
    cp "$STANDINS/xdg-open" /usr/bin/xdg-open
    DISPLAY=:0 start_web "${W_ARGS[@]}"
    webui get_current_page >/dev/null
    wait_for_file /tmp/xdg-open.pid
    kill -0 "$(</tmp/xdg-open.pid)" 2>/dev/null ||
        fail "the first answer came only after xdg-open had ended"
    touch /tmp/xdg-open.release
    wait_for_file /tmp/xdg-open.calls
    same /tmp/xdg-open.calls $'1\nhttp://web.test:8447/\n' "xdg-open's arguments"
    stop_web
    expect_rc 0 "exit"
    rm /tmp/xdg-open.calls
    DISPLAY=:0 start_web --disable-browser "${W_ARGS[@]}"
    stop_web
    start_web "${W_ARGS[@]}"
    stop_web
    [ ! -e /tmp/xdg-open.calls ] || fail "xdg-open without DISPLAY or with --disable-browser"
}

case_port_taken() {
    set_up_web
    start_server holder /usr/bin/python3 -c '
import socket, time
s = socket.socket()
s.bind(("0.0.0.0", 8447))
s.listen()
print(8447, flush=True)
time.sleep(120)'
    local begin end
    begin=$(date +%s%N)
    run "$BIN" --web-interface "${W_ARGS[@]}"
    end=$(date +%s%N)
    expect_rc 1 "port taken"
    [ $(((end - begin) / 1000000)) -lt $((3000 * TIME_FACTOR)) ] || fail "the failure took $(((end - begin) / 1000000)) ms"
    same /tmp/t.out $'\nERROR: Can\'t start build-in web-server\ncannot open port 8447: Address already in use\n'"$STABLE"$'\nPlease try installing packages again later.\n'"$MAYBE"$'\n' "the report"
    [ ! -e "$WEBUI_SOCKET" ] || fail "the socket is removed"
    [ -z "$(leftovers)" ] || { leftovers >&2; fail "processes left"; }
}

# hold_port_as_nobody FAMILY: another user, nobody, listens on port 8447 of
# every IPv4 address (inet) or of every IPv6 address alone (inet6): no
# privilege needed. PORT_HOLDER is its process.
hold_port_as_nobody() {
    start_server holder setpriv --reuid=65534 --regid=65534 --clear-groups /usr/bin/python3 -c '
import socket, sys, time
if sys.argv[1] == "inet6":
    s = socket.socket(socket.AF_INET6)
    s.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
    s.bind(("::", 8447))
else:
    s = socket.socket()
    s.bind(("0.0.0.0", 8447))
s.listen()
print(8447, flush=True)
time.sleep(120)' "$1"
    PORT_HOLDER=$!
}

# launch_fails WHAT REASON: the launcher ran (text mode, then in XML mode)
# while its web interface could not start for REASON (the lines that the
# web interface's own report gives): neither run says "launched" nor prints
# a secret; the text run exits 1 with the reason under "The web interface
# did not start.", the XML run exits 0, as every XML answer, with a report
# of an error status. The web interface has ended when the launcher ends.
launch_fails() {
    local what=$1 reason=$2
    run "$BIN" --service-mode "${W_ARGS[@]}"
    expect_rc 1 "$what: the launcher"
    same /tmp/t.out $'\nERROR: The web interface did not start.\n'"$reason"$'\n'"$STABLE"$'\nPlease try installing packages again later.\n'"$MAYBE"$'\n' "$what: the report"
    lacks /tmp/t.out 'Secret' "$what: a secret"
    run "$BIN" --enable-xml-output --service-mode "${W_ARGS[@]}"
    expect_rc 0 "$what: the launcher in XML mode"
    has /tmp/t.out '<ziradizi status="error" error_message="The web interface did not start.&#x0A;' "$what: the XML report"
    lacks /tmp/t.out 'secret' "$what: a secret in XML"
    lacks /tmp/t.out 'launched' "$what: launched in XML"
    wait_until - 10 "$what: the web interface's end" eval '[ -z "$(pgrep -f -- --web-interface)" ]'
}

# Another user's listener on the web interface's port, at every address of
# either family that the web server serves: the launcher gives the web
# server's own words, naming the port.
case_launcher_port_taken() {
    set_up_web
    local family
    for family in inet inet6; do
        hold_port_as_nobody "$family"
        launch_fails "$family" $'Can\'t start build-in web-server\ncannot open port 8447: Address already in use'
        kill "$PORT_HOLDER"
        wait "$PORT_HOLDER" 2>/dev/null
        has /tmp/ziradizi3.log "Can't start build-in web-server" "$family: the web interface's log"
    done
    [ -z "$(leftovers)" ] || { leftovers >&2; fail "processes left"; }
}

# A certificate that cannot be made (a directory stands at its name): the
# web interface ends in its option check, and the launcher gives its reason.
case_launcher_certificate_not_made() {
    set_up_web
    mkdir -p /root/.ziradizi/ziradizi.pem/x
    local advice
    advice=$(HOME=/root "$BIN" --web-interface --source /tmp/source/products.inf3 </dev/null 2>/dev/null)
    advice=${advice#$'\nERROR: '}
    advice=${advice%%$'\nIs a directory\n'*}
    [[ $advice == Warning:* ]] || fail "the web interface's own report: $advice"
    launch_fails "certificate" "$advice"$'\nIs a directory\nUnable to create the file /root/.ziradizi/ziradizi.pem'
    [ -z "$(leftovers)" ] || { leftovers >&2; fail "processes left"; }
}

# The report that a web interface owes the launcher named in its
# environment: a run that finds another installer working says so on the
# launcher's pipe, once, and holds it no longer.
case_launcher_told_of_a_busy_run() {
    set_up_web
    hold_slot0
    { ZIRADIZI_START_REPORT=3 "$BIN" --web-interface "${W_ARGS[@]}" 3>&1 </dev/null >/tmp/t.out 2>/tmp/t.err; } |
        cat >/tmp/report
    same /tmp/report $'failed Update operation was locked by another update process.\n' "the report"
    release_slot0
}

# readerless FD PROGRAM ARGS...: runs PROGRAM (found on PATH) with its
# descriptor FD the write end of a pipe whose reader has gone, and SIGPIPE's
# default action: a write there raises SIGPIPE, and fails when the program
# blocks it. The other descriptors are the caller's.
readerless() {
    /usr/bin/python3 -c 'import os, signal, sys
fd = int(sys.argv[1])
r, w = os.pipe()
os.close(r)
os.dup2(w, fd)
if w != fd:
    os.close(w)
os.set_inheritable(fd, True)
signal.signal(signal.SIGPIPE, signal.SIG_DFL)
os.execvp(sys.argv[2], sys.argv[2:])' "$@"
}

# gone_without_a_trace WHAT: nothing is left of a web interface: no process,
# no listener on port 8447, no socket.
gone_without_a_trace() {
    [ -z "$(leftovers)" ] || { leftovers >&2; fail "$1: processes left"; }
    ! listens_on 8447 || fail "$1: port 8447 is still listened on"
    [ ! -e "$WEBUI_SOCKET" ] || fail "$1: the socket is left"
}

# A web interface whose web server listens only after its launcher gave up
# waiting (the launcher's pipe has no reader any more) ends in order, in
# either report mode: its web server stopped, its socket removed, the reason
# in the log, and exit status 1, not SIGPIPE's end.
case_web_interface_after_its_launcher_gave_up() {
    set_up_web
    local mode xml
    for mode in text xml; do
        xml=()
        [ "$mode" = xml ] && xml=(--enable-xml-output)
        rm -f "$LOG"
        readerless 3 env ZIRADIZI_START_REPORT=3 "$BIN" --web-interface "${xml[@]}" "${W_ARGS[@]}" \
            </dev/null >/tmp/t.out 2>/tmp/t.err
        rc=$?
        expect_rc 1 "$mode: the web interface"
        has "$LOG" $'\nError: The --service-mode run that started the web interface stopped waiting before its web server listened; the web interface ends.\n' "$mode: the reason in the log"
        matches "$LOG" '^DEBUG: web server PID=[0-9]+ was stopped\.$' || fail "$mode: the web server's stop in the log"
        gone_without_a_trace "$mode"
    done
}

# A launcher whose secret cannot be printed whole (standard output on
# /dev/full, or a pipe whose reader has gone), in either report mode,
# stops the web interface that it started before it ends with status 1:
# once it has ended, nothing of that web interface is left. Standard error
# says why (in XML mode as the error report's line there).
case_launcher_secret_not_printed() {
    set_up_web
    local sink mode xml
    local unprinted='The secret could not be printed in full; the web interface started for it was stopped.'
    for sink in full readerless; do
        for mode in text xml; do
            xml=()
            [ "$mode" = xml ] && xml=(--enable-xml-output)
            : >/tmp/t.out
            if [ "$sink" = full ]; then
                "$BIN" --service-mode "${xml[@]}" "${W_ARGS[@]}" </dev/null >/dev/full 2>/tmp/t.err
            else
                readerless 1 "$BIN" --service-mode "${xml[@]}" "${W_ARGS[@]}" </dev/null 2>/tmp/t.err
            fi
            rc=$?
            expect_rc 1 "$sink, $mode: the launcher"
            if [ "$mode" = text ]; then
                same /tmp/t.err "$unprinted"$'\n' "$sink, $mode: the reason"
            else
                has /tmp/t.err "ERROR: $unprinted"$'\n' "$sink, $mode: the reason"
            fi
            gone_without_a_trace "$sink, $mode"
        done
    done
}

# held_output GATE COMMAND...: runs COMMAND with its standard output on a
# pipe that is full before it starts, so that COMMAND's first write there
# waits; once the file GATE exists, the pipe's reader goes and that write
# fails (EPIPE). Exits with COMMAND's status. In a subshell: the holder
# takes its place.
held_output() {
    exec /usr/bin/python3 -c 'import fcntl, os, sys, time
gate = sys.argv[1]
r, w = os.pipe()
fcntl.fcntl(w, fcntl.F_SETFL, os.O_NONBLOCK)
try:
    while True:
        os.write(w, b"x" * 4096)
except BlockingIOError:
    pass
fcntl.fcntl(w, fcntl.F_SETFL, 0)
child = os.fork()
if child == 0:
    os.close(r)
    os.dup2(w, 1)
    os.execvp(sys.argv[2], sys.argv[2:])
os.close(w)
while not os.path.exists(gate):
    time.sleep(0.05)
os.close(r)
_, status = os.waitpid(child, 0)
sys.exit(os.waitstatus_to_exitcode(status) % 256)' "$@"
}

# writing_out PID: PID waits in a write to a pipe.
writing_out() {
    [[ $(cat "/proc/$1/wchan" 2>/dev/null) == *pipe_write ]]
}

# launch_held GATE: starts the launcher with its standard output held
# (held_output), in the background as $LAUNCHER, and waits until its web
# interface ($WEB_INTERFACE) listens and the launcher (the holder's child)
# waits to print the secret: it has read the web interface's pid back by
# then.
launch_held() {
    (held_output "$1" "$BIN" --service-mode "${W_ARGS[@]}" </dev/null >/dev/null 2>/tmp/t.err) &
    LAUNCHER=$!
    wait_until - 20 "the launcher's write" eval 'writing_out "$(pgrep -P "$LAUNCHER")"'
    WEB_INTERFACE=$(pgrep -o -f -- '--web-interface --with-ssl')
    [ -n "$WEB_INTERFACE" ] || fail "no web interface"
}

# The launcher whose secret cannot be printed stops its web interface by a
# handle on that process, never by its pid number: a web interface that has
# ended meanwhile, whose number another process then got, takes nothing
# with it; one that does not end on SIGTERM (stopped, here) gets SIGKILL.
# Both end the launcher with status 1 and leave no process of the web
# interface and no listener (its socket stays, as after any SIGKILL).
case_launcher_stop_reaches_only_its_web_interface() {
    set_up_web
    rm -f /tmp/gate
    launch_held /tmp/gate
    kill -KILL "$WEB_INTERFACE"
    wait_until - 10 "the web interface's end" eval '! kill -0 "$WEB_INTERFACE" 2>/dev/null && ! listens_on 8447'
    echo $((WEB_INTERFACE - 1)) >/proc/sys/kernel/ns_last_pid
    sleep 300 &
    local other=$!
    [ "$other" = "$WEB_INTERFACE" ] || fail "the pid number was not taken again ($other, not $WEB_INTERFACE)"
    touch /tmp/gate
    wait "$LAUNCHER"
    rc=$?
    expect_rc 1 "ended: the launcher"
    kill -0 "$other" 2>/dev/null || fail "the process that got the web interface's pid was signalled"
    kill "$other"
    wait "$other" 2>/dev/null
    # A web interface ended by SIGKILL leaves its socket.
    rm -f "$WEBUI_SOCKET"
    gone_without_a_trace "ended"

    rm -f /tmp/gate
    launch_held /tmp/gate
    kill -STOP "$WEB_INTERFACE"
    touch /tmp/gate
    wait "$LAUNCHER"
    rc=$?
    expect_rc 1 "stopped: the launcher"
    ! kill -0 "$WEB_INTERFACE" 2>/dev/null || fail "the stopped web interface runs on"
    rm -f "$WEBUI_SOCKET"
    gone_without_a_trace "stopped"
}

# The README's line that stops the web interface of --service-mode, run as
# it is written there: it ends that web interface (its web server and
# socket with it) and no older root process whose command line also holds
# "--web-interface" (a shell, an editor).
case_readme_stop() {
    set_up_web
    local line
    line=$(sed -n '/^### Stopping the web interface there/,/^#/s/^    //p' "$SOURCE/README.md")
    [ -n "$line" ] || fail "the README's stop line"
    python3 -c 'import time; time.sleep(300)' --web-interface &
    local decoy=$!
    run "$BIN" --service-mode "${W_ARGS[@]}"
    expect_rc 0 "the launcher"
    has /tmp/t.out 'Secret: ' "the secret"
    eval "$line" || fail "the README's stop line: status $?"
    wait_until - 10 "the web interface's end" eval '[ -z "$(pgrep -f -- --with-ssl)" ]'
    kill -0 "$decoy" 2>/dev/null || fail "the README's stop line ended another process"
    kill "$decoy"
    wait "$decoy" 2>/dev/null
    gone_without_a_trace "the README's stop"
}

case_sigint() {
    set_up_web
    start_web "${W_ARGS[@]}"
    local server
    await_web_server
    server=$WEB_SERVER
    # The back end waits for a request once it has answered one.
    webui get_current_page >/dev/null
    kill -INT "$WEB_PID"
    wait "$WEB_PID"
    rc=$?
    expect_rc 1 "SIGINT"
    same /tmp/t.out $'\nERROR: Interrupted by user\n\n' "the report"
    [ ! -e "$WEBUI_SOCKET" ] || fail "the socket is removed"
    ! kill -0 "$server" 2>/dev/null || fail "the web server ended"
    [ -z "$(leftovers)" ] || { leftovers >&2; fail "processes left"; }
}

# SIGINT or SIGTERM at random moments: idle, while it answers the
# preferences, the releases and page commands, during an installation job
# (its first package's script takes a while), with busy loops loading the
# machine. Every time the back end ends within 2 s, its web-server process
# with it, and the socket is removed. SIGNAL_ROUNDS (default 12) and
# SIGNAL_SEED (default 1) choose the rounds, SIGNAL_LOAD (default 2) the
# busy loops, for longer runs by hand.
case_signals_at_random() {
    hostname web.test || fail "hostname"
    mkdir -p /usr/local/zf/etc
    prepare_source
    replace_script zf-base $'#!/bin/sh\nsleep 5\nmkdir -p /opt/zf'
    finish_source
    /usr/bin/python3 "$SOURCE/webui/tests/system/signal_rounds.py" "$BIN" "$SOURCE/tests/tools" \
        "${SIGNAL_ROUNDS:-12}" "${SIGNAL_SEED:-1}" $((2 * TIME_FACTOR)) "${SIGNAL_LOAD:-2}" ||
        fail "a signalled back end did not end as it should"
}

# The back end killed outright (SIGKILL, nothing of it runs): the web
# server, root's on port 8447, ends within a second, and a new web
# interface can start at once.
case_backend_killed() {
    set_up_web
    start_web "${W_ARGS[@]}"
    local server
    await_web_server
    server=$WEB_SERVER
    [ -n "$server" ] && kill -0 "$server" || fail "the web server runs"
    kill -KILL "$WEB_PID"
    wait "$WEB_PID" 2>/dev/null
    wait_until - 1 "the web server to end with its back end" ended "$server"
    wait_until - 5 "port 8447 to be free" eval '! listens_on 8447'
    start_web "${W_ARGS[@]}"
    wait_until "$WEB_PID" 10 "the new web server to listen" listens_on 8447
    stop_web
    expect_rc 0 "the new web interface"
}

# Refused requests, through the front end's own transport (webui_send).
case_malformed_requests() {
    set_up_web
    start_web "${W_ARGS[@]}"
    local row
    while IFS='|' read -r request answer; do
        "$WEBUI_SEND" "$request" >/tmp/answer.xml || fail "webui_send $request"
        same /tmp/answer.xml "$answer"$'\n' "answer to '$request'"
        "$WEBUI_SEND" '<request><command value="get_current_page"/></request>' >/tmp/answer.xml
        has /tmp/answer.xml '<ziradizi status="ok"><page id="releases" /></ziradizi>' "the next request after '$request'"
    done <<'EOF'
hello|<?xml version="1.0" encoding="UTF-8" standalone="yes" ?><ziradizi status="error" error_message="no XML root node in request package&#x0A;" error_class="internal" />
<foo/>|<?xml version="1.0" encoding="UTF-8" standalone="yes" ?><ziradizi status="error" error_message="XML root node in request must have named &apos;request&apos;.&#x0A;" error_class="internal" />
<request/>|<?xml version="1.0" encoding="UTF-8" standalone="yes" ?><ziradizi status="error" error_message="There is no child element &apos;command&apos; in tag &apos;request&apos;" error_class="user" />
<request><command value="foo"/></request>|<?xml version="1.0" encoding="UTF-8" standalone="yes" ?><ziradizi status="error" error_message="Unknown command &apos;foo&apos;&#x0A;" error_class="internal" />
<request><command value="get_log" size="10"/></request>|<?xml version="1.0" encoding="UTF-8" standalone="yes" ?><ziradizi status="bad_page"><page id="releases" /></ziradizi>
<request><command value="cancel"/></request>|<?xml version="1.0" encoding="UTF-8" standalone="yes" ?><ziradizi status="bad_page"><page id="releases" /></ziradizi>
EOF
    row=$("$WEBUI_SEND" '' 2>&1)
    [[ $row == *'no XML root node in request package'* ]] || fail "an empty request: $row"
    stop_web
    expect_rc 0 "exit"
    # Without a back end the front end's transport says so.
    "$WEBUI_SEND" '<request/>' >/tmp/answer.xml 2>/tmp/answer.err && fail "no back end"
    same /tmp/answer.err $'Can\'t connect to backend: No such file or directory\n' "no back end"
}

# ---- Self-upgrade

# prepare_upgrade OFFER: the source's catalogue requires 3.10.2 and offers
# OFFER (a file, or nothing when empty) as the new installer for this
# system, with its MD5 in the catalogue.
prepare_upgrade() {
    set_up_web
    local name
    name=$(PROBE_ACTION=cached-name "$PROBE" --disable-self-upgrade --show-all-releases \
           --override-os-arch i686 | head -n 1)
    [[ $name == zedeviduv_ozozirovi_?* ]] || fail "cached name '$name'"
    mkdir -p /tmp/source/Zedeviduv_Ozozirovi
    local sum=00000000000000000000000000000000
    if [ -n "$1" ]; then
        cp "$1" "/tmp/source/Zedeviduv_Ozozirovi/$name"
        sum=$(md5sum <"$1") && sum=${sum%% *}
    fi
    sed -i "s|^<vendors>\$|<vendors>\n  <required_ziradizi version=\"3.10.2\" md5=\"$sum\"/>|" \
        /tmp/source/products.inf3
    grep -qF 'required_ziradizi version="3.10.2"' /tmp/source/products.inf3 || fail "requirement"
    rm -f "$LOG"
}

# answers_until STATUS COMMAND [ATTR=VALUE...]: sends the command until its
# answer's status is no longer prepare_self_upgrade (at most 30 s); that
# answer must have STATUS. Its text is in /tmp/answer.xml.
answers_until() {
    local tries=0
    while :; do
        webui "${@:2}" >/tmp/answer.xml
        grep -q 'status="prepare_self_upgrade"' /tmp/answer.xml || break
        tries=$((tries + 1))
        [ $tries -le 300 ] || fail "the download did not end"
        nap 0.1
    done
    has /tmp/answer.xml "status=\"$1\"" "the answer after the download"
}

# fake_installer: /tmp/fake-installer, a new installer that answers the
# version query with 3.10.2 and otherwise writes its arguments, its
# environment and its open descriptors to /tmp/restart.txt.
fake_installer() {
    cat >/tmp/fake-installer <<'EOF'
#!/bin/sh
if [ "$1" = --print-version-of-this-binary ]; then echo 3.10.2; exit 0; fi
{ printf '%s\n' "$0" "$@"; echo ---; env; echo ---; ls -l /proc/self/fd/; } >/tmp/restart.part
mv /tmp/restart.part /tmp/restart.txt
EOF
    chmod +x /tmp/fake-installer
}

case_self_upgrade() {
    fake_installer
    prepare_upgrade /tmp/fake-installer
    WEB_SECRET=abcdefghijabcdefghij start_web "${W_ARGS[@]}"
    local server
    await_web_server
    server=$WEB_SERVER
    webui set_locale >/tmp/answer.xml
    has /tmp/answer.xml '<ziradizi status="ok" />' "set_locale while the job runs"
    # The command that sees the download's end restarts the installer: each
    # poll is a get_releases_list, whose session id the restart hands on.
    answers_until start_self_upgrade get_releases_list session_id=s9
    wait_for_file /tmp/restart.txt
    wait "$WEB_PID"
    ! kill -0 "$server" 2>/dev/null || fail "the web server ended before the restart"
    local cached
    cached=$(head -n 1 /tmp/restart.txt)
    [[ $cached == /var/cache/zedeviduv_ozozirovi/zedeviduv_ozozirovi_* ]] || fail "the cached installer ran: $cached"
    sed -n '2,/^---$/p' /tmp/restart.txt >/tmp/restart.args
    same /tmp/restart.args $'--web-interface\n--without-ssl\n--source\n/tmp/source/products.inf3\n--override-os-arch\ni686\n--source\n/tmp/source/products.inf3\n--target\n/root/holvantis\n--disable-browser\n--set-user-interaction-mode\nwebUI\n---\n' "the restart's arguments"
    has /tmp/restart.txt $'\nWEB_SECRET=abcdefghijabcdefghij\n' "the secret as started"
    grep -qE '^WEB_SECRET_DEADLINE=[0-9]+$' /tmp/restart.txt || fail "the secret's deadline"
    has /tmp/restart.txt $'\nRK_WEB_UI_SESSION_ID=s9\n' "the last session id"
    lacks /tmp/restart.txt 'socket:' "no socket descriptor"
    lacks "$LOG" abcdefghijabcdefghij "the secret in the log"
}

# The self-upgrade restart hands the secrets of the web interface's
# arguments (the source's login, the proxy password, a value of
# --set-option) to the new installer in its environment: a watcher running
# as nobody finds them in no command line but the administrator's own,
# while every request through the proxy (fixture_server.py, which records
# the headers), the new installer's among them, carries the proxy password
# and the source's login.
case_self_upgrade_secrets_stay_off_command_lines() {
    prepare_upgrade "$BUILD/tests/zedeviduv_ozozirovi_next"
    local name
    name=$(PROBE_ACTION=cached-name "$PROBE" --disable-self-upgrade --show-all-releases \
           --override-os-arch i686 | head -n 1)
    start_server proxy /usr/bin/python3 "$SOURCE/driver/tests/system/fixture_server.py" --proxy-auth \
        /tmp/source /tmp/proxy.log
    local args=(--web-interface --without-ssl --source http://zz:S3cretUrl@updates.example/products.inf3
                --override-os-arch i686 --proxy-host 127.0.0.1 --proxy-port "$PORT" --proxy-user u
                --proxy-password S3cretProxy --set-option admin_password=S3cretOpt)
    watch_proc S3cretUrl S3cretProxy S3cretOpt
    helper_start
    as_admin "$BIN" "${args[@]}" </dev/null >/tmp/t.out 2>/tmp/t.err &
    WEB_PID=$!
    wait_until "$WEB_PID" 60 "the back end's socket" test -S "$WEBUI_SOCKET"
    await_web_server
    local first=$WEB_SERVER
    answers_until start_self_upgrade get_current_page
    # The new installer announces its own web server.
    wait_until "$WEB_PID" 60 "the new installer's web server" eval '[ "$(web_server_pid)" != "$first" ]'
    has "$LOG" "Holvantis Products Installer 3.10.2 (built on" "the new installer's banner"
    webui get_releases_list >/tmp/releases.answer
    has /tmp/releases.answer 'status="ok"' "the new installer's releases through the proxy"
    stop_web
    expect_rc 0 "exit"
    end_watch "the self-upgrade restart" \
        "/var/cache/zedeviduv_ozozirovi/$name --web-interface --without-ssl --source http://zz:***@updates.example/products.inf3 "
    carried_by_every_request /tmp/proxy.log "the requests of both installers" \
        "Proxy-Authorization u:S3cretProxy" "Authorization zz:S3cretUrl"
    lacks "$LOG" S3cret "a secret in the log"
}

# A secret that logged a browser in before the self-upgrade restart is not
# handed on: the restarted installer's web server cannot take it again.
case_self_upgrade_used_secret() {
    fake_installer
    prepare_upgrade /tmp/fake-installer
    WEB_SECRET=abcdefghijabcdefghij start_web "${W_ARGS[@]}"
    wait_until "$WEB_PID" 10 "the web server's port" listens_on 8447
    http_get "/?secret=abcdefghijabcdefghij" >/tmp/login.html
    [ "$(head -n 1 /tmp/login.html)" = 200 ] || fail "the login by the secret"
    has /tmp/login.html 'content="0; url=' "the login by the secret leads on"
    # Commands until one sees the download's end and the restart happens.
    local tries=0
    until [ -s /tmp/restart.txt ]; do
        helper webui get_current_page >/dev/null 2>&1 || true
        tries=$((tries + 1))
        [ $tries -le 300 ] || fail "no restart"
        nap 0.1
    done
    wait "$WEB_PID"
    lacks /tmp/restart.txt 'WEB_SECRET' "the used secret handed on"
    has "$LOG" "The one-time login secret was used or has expired: the restarted installer does not get it." \
        "the secret withheld"
}

# Product icons whose hosts never answer, drop SYNs or trickle hold no
# other visitor: while anonymous icon requests come twice a second for 40 s
# (icon_hosts.py), the login page is answered within a second in 95 % of
# tries; an icon whose host answers at once is served at once, the trickled
# one once it has arrived, each host gets one connection however often its
# icon is asked for, and "exit" ends the web interface at once while the
# download from the host that never answers still waits.
case_icon_hosts() {
    hostname web.test || fail "hostname"
    prepare_source
    coproc ICONS { exec /usr/bin/python3 "$SOURCE/webui/tests/system/icon_hosts.py" "$SOURCE" "$TIME_FACTOR" 2>/tmp/icons.err; }
    local stall drop trickle fast verdict begin end
    read -r -t 10 -u "${ICONS[0]}" stall drop trickle fast || fail "the icon hosts did not start"
    product_icons tarvo "http://127.0.0.1:$stall/on.gif" "http://127.0.0.1:$drop/off.gif"
    product_icons other "http://127.0.0.1:$trickle/on.gif" "http://127.0.0.1:$fast/off.gif"
    finish_source
    start_web "${W_ARGS[@]}"
    wait_until "$WEB_PID" 10 "the web server's port" listens_on 8447
    # The catalogue is read before the load begins.
    webui get_current_page >/dev/null
    echo go >&"${ICONS[1]}"
    read -r -t $((90 * TIME_FACTOR)) -u "${ICONS[0]}" verdict || fail "the icon load did not end"
    [ "$verdict" = ok ] || { cat /tmp/icons.err >&2; fail "$verdict"; }
    begin=${EPOCHREALTIME//[.,]/}
    stop_web
    end=${EPOCHREALTIME//[.,]/}
    expect_rc 0 "exit"
    [ $(((end - begin) / 1000)) -lt $((2000 * TIME_FACTOR)) ] ||
        fail "exit took $(((end - begin) / 1000)) ms with a stalled icon download"
    echo done >&"${ICONS[1]}"
    wait "$ICONS_PID"
}

# A download that fails answers every command but set_locale with its
# error, for the rest of the run.
case_self_upgrade_failed() {
    prepare_upgrade ""
    start_web "${W_ARGS[@]}"
    answers_until error get_current_page
    has /tmp/answer.xml 'error_message="Unable to obtain the latest version of Holvantis Products Installer: ' "the failure's text"
    has /tmp/answer.xml 'The file /tmp/source/Zedeviduv_Ozozirovi/' "the download's text"
    has /tmp/answer.xml 'error_class="system"' "the failure's class"
    cp /tmp/answer.xml /tmp/first.xml
    webui exit >/tmp/answer.xml
    same /tmp/answer.xml "$(</tmp/first.xml)"$'\n' "exit gets the same error"
    webui set_locale >/tmp/answer.xml
    has /tmp/answer.xml '<ziradizi status="ok" />' "set_locale"
    kill -0 "$WEB_PID" || fail "the back end goes on"
    kill -INT "$WEB_PID"
    wait "$WEB_PID"
}

run_case
