# Helpers of the start-up system tests; sourced by the case scripts, which
# run inside a fresh sandbox (see tests/sandbox/run-in-sandbox).
#
# The case scripts are called as
#   <script> CASE BUILD_DIR SOURCE_DIR
# and find the programs they need there. Each defines its cases as
# functions case_<name> (CMake registers one test per such function, see
# ziradizi_system_script) and ends with `run_case`.

set -u

CASE=$1
BUILD=$2
SOURCE=$3
BIN=$BUILD/zedeviduv_ozozirovi
PROBE=$BUILD/tests/startup_probe
LOCKTOOL=$BUILD/tests/tools/locktool
STATUS_FIXTURE=$BUILD/tests/tools/status_fixture
STANDINS=$SOURCE/tests/standins
LOG=/tmp/ziradizi3.log

# The English catalogue and UTC times, whatever the caller's environment.
unset LANG LC_ALL LC_MESSAGES LC_CTYPE LANGUAGE TARVO_INSTALLER_DEBUG \
      ZIRADIZI_STATUS_COOKIE WEB_SECRET RK_WEB_UI_DEFAULT_PAGE_OVERRIDE \
      FTP_PROXY HTTP_PROXY HTTP_PROXY_AUTH XDG_CONFIG_HOME PROBE_ACTION
export TZ=UTC
cd /tmp || exit 1

# A failed check ends the case with status 1, wherever it runs. In the
# case's own shell `fail` exits it. In a subshell (a pipeline, a command
# substitution, a background job) the exit would end only the subshell, so
# there `fail` also sends SIGUSR1 to the case's shell, whose trap ends the
# case as soon as the command that held the subshell returns: no check can
# fail unseen, and nothing after it runs.
CASE_SHELL=$$
trap 'exit 1' USR1

# preload_env LIBRARY: sets PRELOAD_ENV to the words for `env` that preload
# the library into a program of the build. A sanitized program's
# AddressSanitizer refuses to start when a preloaded library comes before
# its runtime; the libraries preloaded here replace no allocation function,
# so that order is meant and the check is off for these programs.
preload_env() {
    PRELOAD_ENV=(LD_PRELOAD="$1"
                 ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")
}

# The time bounds of the cases are for plain builds; a sanitized build runs
# several times slower. CTest hands every test the build's factor, the one
# its own limits are multiplied by (cmake/Sanitize.cmake); a case run by hand
# without it has factor 1.
TIME_FACTOR=${ZIRADIZI_TIME_FACTOR:-1}

fail() {
    echo "FAIL [$CASE]: $*" >&2
    [ "$BASHPID" = "$CASE_SHELL" ] || kill -USR1 "$CASE_SHELL"
    exit 1
}

# A command that is neither a program nor a function (a misspelt helper, a
# case without its function) fails the case instead of being skipped with
# status 127. Bash runs this in the child it forked for the command.
command_not_found_handle() {
    fail "no command or function named '$1'"
}

# run_case: runs the case named on the command line (its function
# case_<name>) and, when no check failed, says PASS.
run_case() {
    declare -F "case_$CASE" >/dev/null || fail "$0 has no case '$CASE'"
    "case_$CASE"
    echo "PASS [$CASE]"
}

# run PROGRAM ARGS...: runs it with standard output in /tmp/t.out, standard
# error in /tmp/t.err and the exit status in $rc.
run() {
    "$@" </dev/null >/tmp/t.out 2>/tmp/t.err
    rc=$?
}

# slurp NAME FILE: the whole file, trailing line ends included, in the
# variable NAME ("" if missing), read by the shell itself (a file with NUL
# bytes, which no shell variable holds, is not for it).
slurp() {
    local -n slurp_into=$1
    slurp_into=""
    [ -r "$2" ] || return 0
    # mapfile reads in large blocks; the lines keep their line ends.
    local slurp_lines=() IFS=
    mapfile slurp_lines <"$2"
    slurp_into="${slurp_lines[*]}"
}

# same FILE EXPECTED WHAT: the file holds exactly EXPECTED.
same() {
    local actual
    slurp actual "$1"
    if [[ "$actual" != "$2" ]]; then
        echo "--- expected ($3):" >&2
        printf '%s' "$2" | cat -A >&2
        echo "--- actual:" >&2
        printf '%s' "$actual" | cat -A >&2
        fail "$3"
    fi
}

# content FILE: the whole file, trailing line ends included ("" if missing).
content() {
    local text
    slurp text "$1"
    printf '%s' "$text"
}

# holds FILE TEXT: the file holds TEXT (as `grep -qF`, quietly). The
# helper looks into a regular file where it runs (or can start): the
# shell's own match takes seconds over a log of some megabytes. A pipe (a
# process substitution's /dev/fd path, which names a descriptor of this
# shell) is read by the shell.
holds() {
    if [ -f "$1" ] && helper_start; then
        helper holds "$1" "$2"
        return
    fi
    local text
    slurp text "$1"
    [[ "$text" == *"$2"* ]]
}

# has FILE TEXT WHAT / lacks FILE TEXT WHAT: TEXT (which may span lines) is,
# or is not, part of the file.
has() {
    holds "$1" "$2" || { echo "--- $1:" >&2; cat -A "$1" >&2; fail "$3"; }
}
lacks() {
    ! holds "$1" "$2" || { echo "--- $1:" >&2; cat -A "$1" >&2; fail "$3"; }
}

# count_lines FILE TEXT: how many lines of the file hold TEXT (0 when it
# is missing), counted by the shell itself.
count_lines() {
    local line count=0
    if [ -f "$1" ] && helper_start; then
        helper count "$1" "$2" || fail "counting '$2' in $1"
        return
    fi
    if [ -r "$1" ]; then
        while IFS= read -r line || [ -n "$line" ]; do
            [[ $line == *"$2"* ]] && count=$((count + 1))
        done <"$1"
    fi
    echo "$count"
}

# matches FILE REGEX: a line of the file matches the extended regular
# expression (as `grep -qE`).
matches() {
    local line
    [ -r "$1" ] || return 1
    while IFS= read -r line || [ -n "$line" ]; do
        [[ $line =~ $2 ]] && return 0
    done <"$1"
    return 1
}

# has_line FILE LINE: one line of the file is LINE (as `grep -qsxF`).
has_line() {
    local line
    if [ -f "$1" ] && helper_start; then
        helper has_line "$1" "$2"
        return
    fi
    [ -r "$1" ] || return 1
    while IFS= read -r line || [ -n "$line" ]; do
        [[ $line == "$2" ]] && return 0
    done <"$1"
    return 1
}

# running NAME: a process of the sandbox has the command name NAME (as
# `pgrep -x NAME`, read from /proc by the shell itself).
running() {
    local comm name
    for comm in /proc/[0-9]*/comm; do
        read -r name 2>/dev/null <"$comm" && [ "$name" = "$1" ] && return 0
    done
    return 1
}
not_running() {
    ! running "$1"
}

# line1 FILE: the first line of the file.
line1() {
    local line=""
    IFS= read -r line <"$1"
    printf '%s\n' "$line"
}

# in_order FILE: the lines on standard input are lines of FILE, in that
# order (other lines may come between them).
in_order() {
    local file=$1 line at=0 next lines=()
    [ -r "$file" ] && mapfile -t lines <"$file"
    while IFS= read -r line; do
        for ((next = at; next < ${#lines[@]}; next++)); do
            [[ ${lines[next]} == "$line" ]] && break
        done
        [ "$next" -lt ${#lines[@]} ] || { cat "$file" >&2; fail "'$line' after line $at of $file"; }
        at=$((next + 1))
    done
}

expect_rc() {
    [ "$rc" = "$1" ] || { echo "--- stdout:" >&2; cat -A /tmp/t.out >&2; echo "--- stderr:" >&2;
                          cat /tmp/t.err >&2; fail "$2: exit status $rc, expected $1"; }
}

no_log() {
    [ ! -e "$LOG" ] || fail "$1: $LOG was created"
}

# A descriptor that never has anything to read (a pipe whose write end only
# the case's shell holds): a timed read on it is a pause without a process.
exec {NAP}<> <(:)

# nap SECONDS: a pause of SECONDS (a fraction allowed), by a timed read.
nap() {
    read -r -t "$1" -u "$NAP" _ || :
}

# wait_until PID SECONDS WHAT CONDITION...: waits until the command
# CONDITION succeeds, looking every twentieth of a second for at most
# SECONDS; WHAT names what is awaited in the failure. (The pause between
# looks is a timed read, no process; a condition that is a builtin or a
# function of builtins costs none either. Looking more often kept a core of
# a busy machine busy for every waiting case.) With a PID (not "-"),
# that process (an installer started in the background, its output in
# /tmp/t.out and /tmp/t.err) must go on running meanwhile: when it ends
# first, its output is shown and the case fails at once; and SECONDS then
# bound a silence, not the whole wait: once they are over, the wait goes on
# for as long as the process has used processor time in them, itself or
# through the programs it has waited for (apt-get, dpkg and the scripts of
# an installation run), so a run that a busy machine slows down is waited
# for while it works, and one that hangs fails after SECONDS.
wait_until() {
    local pid=$1 limit=$(($2 * 20)) what=$3 tries=0 used=
    shift 3
    [ "$pid" = - ] || used=$(cpu_used "$pid")
    until "$@"; do
        [ "$pid" = - ] || kill -0 "$pid" 2>/dev/null ||
            { cat /tmp/t.out /tmp/t.err >&2; fail "the installer ended before $what"; }
        tries=$((tries + 1))
        if [ $tries -gt $limit ]; then
            local now
            [ "$pid" = - ] || now=$(cpu_used "$pid")
            [ "$pid" != - ] && [ -n "$now" ] && [ "$now" != "$used" ] ||
                fail "timed out waiting for $what"
            used=$now tries=0
        fi
        nap 0.05
    done
}

# yields COMMAND...: COMMAND prints something. For the conditions of
# wait_until that look at a command's output: wait_until runs its words anew
# at each look, while a "$(...)" among them would be expanded once, at the
# call.
yields() {
    [ -n "$("$@" 2>/dev/null)" ]
}

# cpu_used PID: the clock ticks that the process and the children it has
# waited for have used (fields 14 to 17 of /proc/PID/stat, read after the
# command name, which may hold spaces); nothing once it has ended.
cpu_used() {
    local line fields
    IFS= read -r line 2>/dev/null </proc/"$1"/stat || return 0
    read -r -a fields <<<"${line##*) }"
    echo $((fields[11] + fields[12] + fields[13] + fields[14]))
}

# signal_when PID SIGNAL SECONDS WHAT CONDITION...: once CONDITION holds
# (see wait_until), SIGNAL to the process PID; then waits for it to end,
# with its exit status in $rc.
signal_when() {
    local pid=$1 signal=$2
    shift 2
    wait_until "$pid" "$@"
    kill -s "$signal" "$pid" || fail "kill -s $signal"
    wait "$pid"
    rc=$?
}

# Waits (bounded) until the file exists and is not empty. The bound only
# says when to give up: it leaves room for a machine whose processors a
# flood's case shares (those run ahead of the others).
wait_for_file() {
    wait_until - 30 "$1" test -s "$1"
}

# Waits (bounded, as above) until the process has ended.
wait_for_exit() {
    wait_until - 30 "process $1 to end" ended "$1"
}
ended() {
    ! kill -0 "$1" 2>/dev/null
}

# hold_slot0 / release_slot0: a second process (locktool) holds lock slot 0
# until its standard input closes. Its pid is in $HOLDER.
hold_slot0() {
    coproc HOLD { exec "$LOCKTOOL" hold 0; }
    read -r HOLDER <&"${HOLD[0]}" || fail "locktool did not take slot 0"
    HOLD_PID=$HOLD_PID
}
release_slot0() {
    eval "exec ${HOLD[1]}>&-"
    wait "$HOLD_PID"
}

# A run as another user than root (setpriv) reads copies of what it needs:
# the source and build trees may lie below a directory that other users
# cannot enter (a clone in a home directory of mode 0700, as Debian makes a
# new user's), while every user reaches the sandbox's own /tmp.
# reachable PATH: copies the file or directory into /tmp/reachable (mode
# 0755, readable by all) and prints the copy's path.
reachable() {
    local copy=/tmp/reachable/${1##*/}
    mkdir -p -m 0755 /tmp/reachable || fail "cannot make /tmp/reachable"
    rm -rf "$copy"
    { cp -R "$1" "$copy" && chmod -R a+rX "$copy"; } || fail "cannot copy $1 to /tmp/reachable"
    printf '%s\n' "$copy"
}

install_standins() {
    cp "$STANDINS/mail" /usr/bin/mail
    cp "$STANDINS/getenforce" /usr/sbin/getenforce
    rm -f /usr/bin/getenforce
}

remove_getenforce() {
    rm -f /usr/sbin/getenforce /usr/bin/getenforce
}

# The texts the catalogue gives in English.
NOT_RUNNING=$'\nHolvantis Products Installer is not running.\n\n'
BUSY=$'\nBUSY: Update operation was locked by another update process.\n'
STABLE=$'Not all packages were installed.'
UNSURE=$'Warning! Not all packages were installed.\nPlease check if your system services are operable.'
BROKEN=$'Attention! Your software might be inoperable.'
NEED=$'Please, contact product technical support.'
MAYBE=$'Please resolve this issue and try installing the packages again.\nIf you cannot resolve the issue on your own, contact product technical support for assistance.'
# The report of a command-line run whose source, the empty directory
# /tmp/empty-source, has no catalogue.
NO_CATALOGUE="Failed to read product information from the file products.inf3, versions.inf3: Can't process products.inf3: The file /tmp/empty-source/products.inf3 was not found."$'\n\n'"Can't process versions.inf3: The file /tmp/empty-source/versions.inf3 was not found."$'\n\n\n'"$STABLE"$'\n'"$MAYBE"

# download_failure_404 URL SUPPORT WHAT: standard output is the report of
# the 404 of URL: the download text with libcurl's text (one line naming the
# code), then the state, the retry advice and the SUPPORT text.
download_failure_404() {
    local out prefix suffix middle
    out=$(content /tmp/t.out; printf x)
    out=${out%x}
    prefix=$'\nERROR: Failed to download the package '"$1"$':\n'
    suffix=$'\n'"$STABLE"$'\nPlease try installing packages again later.\n'"$2"$'\n'
    middle=${out#"$prefix"}
    middle=${middle%"$suffix"}
    [[ "$out" == "$prefix$middle$suffix" && "$middle" == *404* && "$middle" != *$'\n'* ]] ||
        { cat -A /tmp/t.out >&2; fail "$3"; }
}

# logged_pid PREFIX: the process id that ends the last line of the run's
# log made of PREFIX and digits; nothing while there is none.
logged_pid() {
    local line pid=""
    [ -r "$LOG" ] || return 0
    while IFS= read -r line; do
        [[ $line == "$1"* && ${line#"$1"} =~ ^[0-9]+$ ]] && pid=${line#"$1"}
    done <"$LOG"
    [ -z "$pid" ] || printf '%s\n' "$pid"
}

# The status server's process id, from the run's log.
status_server() {
    logged_pid "Server for reporting status run OK: pid="
}

# The web-server process's id, from the run's log. The back end writes the
# line after it forked the process, which is after its socket listens.
web_server_pid() {
    logged_pid "DEBUG: web server PID: "
}

# stop_status_server: ends the status server of the last run in the log,
# which outlives a command-line run by design, and waits until it has gone
# (it marks the status segment for removal as it ends).
stop_status_server() {
    local server
    server=$(status_server)
    [ -n "$server" ] && kill -0 "$server" 2>/dev/null || return 0
    kill "$server"
    wait_for_exit "$server"
}

# leftovers: the processes of the sandbox's PID namespace that are not PID 1,
# this script or anything it runs, or the status server, which outlives a
# command-line run by design; zombies, which have ended, are left out. One
# "pid state command" line each.
leftovers() {
    local server pid ppid state args row up
    server=$(status_server)
    local -A parent=()
    local rows=()
    while read -r pid ppid state args; do
        parent[$pid]=$ppid
        rows+=("$pid $state $args")
    done < <(ps -e -o pid=,ppid=,stat=,args=)
    for row in "${rows[@]}"; do
        read -r pid state _ <<<"$row"
        [[ $pid == 1 || $pid == "$server" || $state == Z* ]] && continue
        up=$pid
        while [[ -n $up && $up != 0 && $up != 1 && $up != "$$" ]]; do up=${parent[$up]:-}; done
        [[ $up == "$$" ]] && continue
        printf '%s\n' "$row"
    done
}

no_leftovers() {
    [ -z "$(leftovers)" ]
}

# carried_by_every_request LOG WHAT LOGIN...: the request log of
# fixture_server.py --proxy-auth names requests for http://updates.example/,
# and each of them carries every LOGIN ("Proxy-Authorization u:pw" or
# "Authorization u:pw", the header with that login in Basic form).
carried_by_every_request() {
    local log=$1 what=$2 requests login
    shift 2
    requests=$(count_lines "$log" http://updates.example/)
    [ "$requests" -gt 0 ] || { cat "$log" >&2; fail "$what: no request through the proxy"; }
    for login; do
        [ "$(count_lines "$log" "${login%% *}: Basic $(printf '%s' "${login#* }" | base64)")" = "$requests" ] ||
            { cat "$log" >&2; fail "$what: a request without the login of its ${login%% *} header"; }
    done
}

# ---- What another local user sees in /proc

# watch_proc SECRET... [-- PATH...]: a watcher running as nobody
# (proc_watch.py) reads the command line of every process again and again,
# and tries its environment and the files at PATH (a shell pattern matched
# anew each round), until `end_watch`; a SECRET in any of them is noted,
# but in the command line of the administrator's own command (run_watched)
# while it runs the program typed: what a run shows for its first
# milliseconds is the typist's choice.
watch_proc() {
    WATCH=/tmp/watch
    rm -rf "$WATCH"
    mkdir -m 0755 "$WATCH" && chown nobody "$WATCH" || fail "the watcher's directory"
    local script
    script=$(reachable "$SOURCE/driver/tests/system/proc_watch.py")
    setpriv --reuid=nobody --regid=nogroup --clear-groups /usr/bin/python3 "$script" "$WATCH" "$@" &
    WATCH_PID=$!
    wait_until "$WATCH_PID" 10 "the watcher's first round" test -e "$WATCH/ready"
}

# as_admin PROGRAM ARGS...: names this process to the watcher as the
# administrator's own command, then runs PROGRAM in its place (in a
# subshell: a background job, or run_watched).
as_admin() {
    printf '%s\0%s' "$BASHPID" "$1" >"$WATCH/admin.part" && mv "$WATCH/admin.part" "$WATCH/admin" ||
        exit 125
    exec "$@"
}

# run_watched PROGRAM ARGS...: `run` of the administrator's own command.
run_watched() {
    (as_admin "$@") </dev/null >/tmp/t.out 2>/tmp/t.err
    rc=$?
}

# end_watch WHAT [SEEN]: ends the watcher; it noted no secret, and (when
# SEEN is given) it read a command line that begins with SEEN, the proof
# that it watched the process in question.
end_watch() {
    kill -TERM "$WATCH_PID"
    wait "$WATCH_PID"
    [ ! -s "$WATCH/leaks" ] || { cat "$WATCH/leaks" >&2; fail "$1: a secret seen by another user"; }
    [ $# -lt 2 ] && return
    local line
    while IFS= read -r line; do
        [[ $line == "$2"* ]] && return
    done <"$WATCH/seen"
    cat "$WATCH/seen" >&2
    fail "$1: the watcher never saw a command line that begins with '$2'"
}

# start_server NAME COMMAND...: a loopback server in the background, its
# output in /tmp/NAME.out; $PORT is the port it printed first.
start_server() {
    local name=$1
    shift
    # The port line of an earlier server of that name is gone first: the
    # wait below would otherwise take it for this one's, before this one
    # has even truncated the file.
    rm -f /tmp/"$name".out
    "$@" >/tmp/"$name".out 2>/tmp/"$name".err &
    wait_for_file /tmp/"$name".out
    read -r PORT </tmp/"$name".out
    [[ "$PORT" =~ ^[0-9]+$ ]] || { cat /tmp/"$name".err >&2; fail "$name did not start"; }
}

# listen_silently NAME: a loopback port ($PORT) that stands for a local
# service that reads commands: it takes every connection, notes a line
# "connection" and the first bytes sent in /tmp/NAME.heard, and closes it
# without an answer (so that a client which reached it ends at once). An
# empty file means that nothing was sent there.
listen_silently() {
    : >/tmp/"$1".heard
    start_server "$1" /usr/bin/python3 -c '
import socket, sys, threading
heard = sys.argv[1]
lock = threading.Lock()
def note(data):
    with lock, open(heard, "ab") as out:
        out.write(data)
def take(connection):
    with connection:
        note(connection.recv(65536))
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(16)
print(listener.getsockname()[1], flush=True)
while True:
    connection, _ = listener.accept()
    note(b"connection\n")
    threading.Thread(target=take, args=(connection,), daemon=True).start()
' /tmp/"$1".heard
}

# serve DIR: python3's http.server over DIR on a free loopback port ($PORT,
# process $HTTP_PID, request log /tmp/http.err); `stop_serving` ends it.
serve() {
    local tries=0
    PORT=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])') ||
        fail "a free port"
    /usr/bin/python3 -m http.server --bind 127.0.0.1 --directory "$1" "$PORT" >/tmp/http.out 2>/tmp/http.err &
    HTTP_PID=$!
    until (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; do
        tries=$((tries + 1))
        [ $tries -le 200 ] || { kill "$HTTP_PID"; fail "http.server did not start"; }
        nap 0.05
    done
}
stop_serving() {
    kill "$HTTP_PID"
    wait "$HTTP_PID" 2>/dev/null
}

# trust_apt_key KEY: the sandbox's APT trusts the armored public key KEY
# (as /etc/apt/trusted.gpg.d/ziradizi-test.asc) and no other. The cases
# reach only the loopback fixture repositories, signed with that key; the
# machine's archive keys stay out because apt-key unpacks every ".asc" key
# with several programs on each signature check, which made every
# `apt-get update` cost seconds of CPU. The machine's hooks after an update
# or a dpkg run (AppStream and PackageKit refreshes) go too: they have
# nothing to refresh in a sandbox. APT is told the architectures dpkg
# reports (its own and the foreign ones, asked once here): without them
# every apt-get, apt-cache and apt-config start asks dpkg again, and
# apt-key alone starts apt-config eight times a signature check.
trust_apt_key() {
    rm -f /etc/apt/trusted.gpg.d/*.asc /etc/apt/trusted.gpg.d/*.gpg /etc/apt/trusted.gpg
    install -m 0644 "$1" /etc/apt/trusted.gpg.d/ziradizi-test.asc || fail "the source's key"
    local native foreign arch archs=
    native=$(dpkg --print-architecture) && foreign=$(dpkg --print-foreign-architectures) &&
        [ -n "$native" ] || fail "dpkg's architectures"
    for arch in $native $foreign; do
        archs="$archs \"$arch\";"
    done
    printf '%s\n' '#clear APT::Update::Post-Invoke-Success;' '#clear DPkg::Post-Invoke;' \
        "APT::Architectures {$archs };" \
        >/etc/apt/apt.conf.d/99zz-ziradizi-tests || fail "the sandbox's APT settings"
}

# cached_generate OUT INPUTS -- GENERATOR [ARG...]: OUT becomes what
# "GENERATOR OUT ARG..." makes. The generators build packages and sign
# repositories, which costs far more than a copy, and make the same bytes
# for the same inputs, so each result is made once per build tree in
# $BUILD/tests/generated/<digest> and copied from there. The digest covers
# the generator, the words after it and INPUTS (a space-separated list of
# the files and directories the generator reads: its libraries, fixtures,
# the build's tools), so an edited input or a rebuilt tool makes a fresh
# result. Cases running side by side wait for the one that generates. The
# generator's output is shown only when it fails. Generators that build rpm
# packages keep each of them in $BUILD/tests/generated/rpms (RPM_CACHE, see
# cached_rpm of rpm-fixture-lib.sh), which their other variants reuse.
cached_generate() {
    local out=$1 inputs=$2
    [ "$3" = -- ] || fail "cached_generate: no -- before the generator"
    shift 3
    local digest cache lock
    digest=$( {
        printf '%s\0' "$@"
        # shellcheck disable=SC2086
        find "$1" $inputs -type f -print0 | sort -z | xargs -0 cat
    } | sha256sum) || fail "cached_generate: the inputs of $1"
    cache=$BUILD/tests/generated/${digest:0:24}
    mkdir -p "$BUILD/tests/generated" || fail "cached_generate: $BUILD/tests/generated"
    exec {lock}>"$cache.lock" && flock "$lock" || fail "cached_generate: lock of $cache"
    if [ ! -d "$cache" ]; then
        rm -rf "$cache.new"
        RPM_CACHE=$BUILD/tests/generated/rpms "$1" "$cache.new" "${@:2}" \
            >/tmp/cached_generate.log 2>&1 ||
            { exec {lock}>&-; rm -rf "$cache.new"; cat /tmp/cached_generate.log >&2; return 1; }
        mv "$cache.new" "$cache" || fail "cached_generate: $cache"
    fi
    exec {lock}>&-
    rm -rf "$out" && mkdir -p "$(dirname "$out")" && cp -a "$cache" "$out" ||
        fail "cached_generate: copy into $out"
}

# restamp_script DIST DESCRIPTION FILE: the MD5 and size of the script
# DIST/FILE, changed by a case, follow in the build description and in the
# (uncompressed) header list DIST/tarvo.hdr.
restamp_script() {
    local dist=$1 description=$2 file=$3 md5 size
    md5=$(md5sum "$dist/$file") && md5=${md5%% *}
    size=$(stat -c %s "$dist/$file")
    sed -i "/file=\"$file\"/{n;s/md5=\"[0-9a-f]*\" size=\"[0-9]*\"/md5=\"$md5\" size=\"$size\"/}" \
        "$description" || fail "description of $file"
    grep -q "md5=\"$md5\" size=\"$size\"" "$description" || fail "MD5 of $file in the description"
    sed -i "/^F:$file\$/,/^X:/{s/^s:.*/s:$size/;s/^M:.*/M:$md5/}" "$dist/tarvo.hdr" ||
        fail "header list of $file"
}

# ---- The web interface's back end

WEBUI_CLIENT=$SOURCE/tests/tools/webui_client.py
WEBUI_SOCKET=/tmp/zizezore_dezad_erirez

# ---- The case's helper (tests/tools/case_helper.py)

# One Python process answers the case's web requests, terminal looks and
# questions about answer documents, instead of an interpreter for each.
# It is a child of the case's shell, reading requests on one pipe and
# answering on another; it ends with the shell, when its input closes.
HELPER_PY=$SOURCE/tests/tools/case_helper.py
HELPER_IN=
HELPER_OUT=
HELPER_PID=

# helper_start: starts the helper unless it runs. Only the case's own shell
# starts it: one that a subshell started would outlive the subshell.
helper_start() {
    [ -n "$HELPER_PID" ] && return 0
    [ "$BASHPID" = "$CASE_SHELL" ] || return 1
    local to from
    exec {to}<> <(:) {from}<> <(:)
    /usr/bin/python3 "$HELPER_PY" "$SOURCE" <"/proc/self/fd/$to" >"/proc/self/fd/$from" \
        {to}>&- {from}>&- {NAP}>&- &
    HELPER_PID=$!
    # The shell keeps only its own ends: the answers' pipe ends when the
    # helper does, the requests' pipe when the shell does.
    exec {HELPER_IN}>"/proc/self/fd/$to" {HELPER_OUT}<"/proc/self/fd/$from" {to}>&- {from}>&-
}

# helper STEP ARG...: one step (see case_helper.py): what it prints on
# standard output, its exit status as the status. In a subshell of a case
# whose helper has not started, the step runs in an interpreter of its own.
helper() {
    local LC_ALL=C status length output=""
    if ! helper_start; then
        /usr/bin/python3 "$HELPER_PY" "$SOURCE" --once "$@"
        return
    fi
    kill -0 "$HELPER_PID" 2>/dev/null || fail "the case's helper has ended"
    { printf '%s\n' "$#"; printf '%s\0' "$@"; } >&"$HELPER_IN"
    read -r -u "$HELPER_OUT" status length || fail "the case's helper has ended"
    [ "$length" -eq 0 ] || IFS= read -r -N "$length" -u "$HELPER_OUT" output
    printf '%s' "$output"
    return "$status"
}

# webui COMMAND [ATTR=VALUE...]: one request to the back end through the
# project's test client; the answer document on standard output.
webui() {
    helper webui "$@" || fail "request $1"
}

# listens_on PORT: a TCP socket listens on the port (read from the kernel's
# tables of the sandbox's network, IPv4 and IPv6; state 0A is LISTEN).
listens_on() {
    local port table _sl local_address _remote state _
    printf -v port '%04X' "$1"
    for table in /proc/net/tcp /proc/net/tcp6; do
        [ -r "$table" ] || continue
        while read -r _sl local_address _remote state _; do
            [[ $state == 0A && ${local_address##*:} == "$port" ]] && return 0
        done <"$table"
    done
    return 1
}

# http_get PATH [SESSION]: the answer of the web server on port 8447 (plain
# HTTP) to a GET of PATH, with the cookie "sessionID=SESSION" when given:
# its status code on the first line, then its body.
http_get() {
    helper http_get "$1" "${2:-}" || fail "GET $1"
}

# start_web ARGS...: the installer in the web-interface run mode in the
# background (output in /tmp/t.out and /tmp/t.err, process $WEB_PID), until
# its back end listens.
start_web() {
    helper_start
    "$BIN" --web-interface "$@" </dev/null >/tmp/t.out 2>/tmp/t.err &
    WEB_PID=$!
    wait_until "$WEB_PID" 60 "the back end's socket" test -S "$WEBUI_SOCKET"
}

# set_up_web: the sandbox of a web-interface case: the host "web.test" and
# the script-package source in /tmp/source.
set_up_web() {
    hostname web.test || fail "hostname"
    prepare_source
    finish_source
}

# stop_web: the command "exit", then the run's end, with its exit status
# in $rc.
stop_web() {
    webui exit >/tmp/exit.answer
    has /tmp/exit.answer '<ziradizi status="ok" />' "exit is answered"
    wait "$WEB_PID"
    rc=$?
}

# ---- The script-package fixture update source (tests/fixtures/script-source)

# prepare_source [DIR]: a copy of the fixture in DIR (/tmp/source when none
# is named); `finish_source [DIR]` then compresses its header lists, as an
# update source serves them. A case changes the copy between the two.
prepare_source() {
    cp -r "$SOURCE/tests/fixtures/script-source" "${1:-/tmp/source}" || fail "copy of the fixture"
}
finish_source() {
    find "${1:-/tmp/source}" -name '*.hdr' -exec gzip -n {} + || fail "header lists"
}

# script_file NAME: the file name of package NAME's i386 script in the
# fixture's tarvo 1.0.
script_file() {
    printf '%s_v1.0_build2_os_Debian_12_i386.sh' "$1"
}

# replace_script NAME TEXT [DIR]: in the copy DIR (/tmp/source when none is
# named), before `finish_source`, the i386 script of package NAME becomes
# TEXT; its MD5 and size follow in the build description and the header list.
replace_script() {
    local release=${3:-/tmp/source}/tarvo/1.0 file
    file=$(script_file "$1")
    printf '%s\n' "$2" >"$release/dist-sh/$file"
    restamp_script "$release/dist-sh" "$release/debian-i386.build.inf3" "$file"
}

# product_icons PRODUCT ACTIVE DISABLED: in the copy /tmp/source, before
# `finish_source`, the catalogue gives the product the icon URLs ACTIVE and
# DISABLED.
product_icons() {
    sed -i "s|<keypackages>|<active_icon src=\"$2\"/><disabled_icon src=\"$3\"/>&|" \
        "/tmp/source/$1/$1.inf3" || fail "the icons of $1"
}

# declare_db_user [DIR]: in the copy DIR (/tmp/source when none is named),
# before `finish_source`, the two alternatives of the radio group "db",
# dblite (the default) and dbfull, both declare the setting db_user, each
# with a description of its own ("User of the light database server", "User
# of the full database server").
declare_db_user() {
    local description=${1:-/tmp/source}/tarvo/1.0/debian-i386.build.inf3 kind word
    for kind in lite full; do
        word=$kind
        [ "$kind" = lite ] && word=light
        sed -i "/file=\"zf-db${kind}_/{n;s#/>\$#><settings><setting id=\"db_user\" type=\"string\"><name>db_user</name><description>User of the $word database server</description></setting></settings></package>#}" \
            "$description" || fail "db_user of db$kind"
    done
    [ "$(grep -c '<setting id="db_user"' "$description")" = 2 ] || fail "db_user in the build description"
}

# install_deb NAME VERSION: builds a package of that name and version with a
# three-line control file and installs it with dpkg.
install_deb() {
    local root=/tmp/debs/$1
    mkdir -p "$root/DEBIAN"
    printf 'Package: %s\nVersion: %s\nArchitecture: all\n' "$1" "$2" >"$root/DEBIAN/control"
    dpkg-deb --root-owner-group --build "$root" "$root.deb" >/dev/null 2>&1 || fail "dpkg-deb $1"
    dpkg -i "$root.deb" >/dev/null 2>&1 || fail "dpkg -i $1"
}
