#!/bin/bash
# Load on the single-instance lock and on the remote status server, each
# case in a sandbox of its own:
#   fifty_runs     fifty installations of the script road started at once:
#                  one runs, every other gives the busy report, and neither
#                  the log nor the status record shows anything of them;
#   status_server  200 clients sending well-formed requests for 10 s and 50
#                  sending one byte a second, started one after the other
#                  (status_load_client): every
#                  request answered, every slow one cut at the connection's
#                  limit (a few hundred clients cannot fill the table, so
#                  none is given up for a newcomer), the server's memory
#                  held, and it answers after;
#   status_idle_flood     200 idle connections from 100 addresses, each made
#                  again when the server closes it, beside a monitor on an
#                  address of its own that asks every 0.5 s for 10 s
#                  (status_flood_client): 95 % of its requests answered
#                  within 1 s, while the server holds the whole flood;
#                  the server starts with 1,024 open files at most, which
#                  it raises for its table of 16,384;
#   status_address_flood  the same with 64 idle connections from one
#                  address, all held (an address holds an eighth of the
#                  table);
#   status_wide_idle_flood  1,000 idle connections from 1,000 addresses,
#                  far more than the listen backlog holds;
#   status_share_flood  1,024 idle connections from 16 addresses, 64 each;
#   status_bytes_flood  1,000 requests from 1,000 addresses that never end,
#                  sent a byte at a time;
#   status_fill_flood  1,000 connections from 1,000 addresses, every other
#                  one sending 64 KiB of a request that never ends and then
#                  holding its connection without reading, the rest idle;
#   status_costly_flood  8 clients sending a 64 KiB request that would cost
#                  TinyXML the square of its size (one start tag of
#                  thousands of attributes) over and over;
#   status_elements_flood  the same with 64 KiB of empty elements;
#   status_deep_flood  64 clients of one address sending the request that
#                  costs a parse the most (255 nested elements around
#                  thousands of empty ones) over and over: each floods
#                  beside the same monitor, with the same bound, and at
#                  least a floor of the flood's requests is answered
#                  meanwhile (refused unparsed, beyond a request's bounds);
#   status_deep_burst  500 of those requests fired from one address and
#                  dropped unread, the monitor asking once they are sent;
#   status_late_monitor_flood  a monitor that sends its request 50 ms
#                  after its connection is made, beside 100 idle
#                  connections from 100 addresses;
#   status_late_monitor_wide_flood  the same beside 3,000 idle connections
#                  from 1,000 addresses;
#   status_late_monitor_full_flood  the same every 50 ms for 2 s beside
#                  320 idle connections from 64 addresses, over a server
#                  that may open 272 files: its table of 256 is full of
#                  readers;
#   status_tags_flood  12,288 connections from 256 addresses, 16,000 new
#                  ones a second at most, each sending one '<' more than a
#                  request may hold and never reading, over a server that
#                  may open 4,112 files: its table of 4,096 is full of
#                  answering connections, and every newcomer takes the
#                  place of one or is refused, beside a monitor that asks
#                  every 0.1 s for 5 s, the median of its answers within
#                  60 ms;
#   status_tags_full_speed_flood  the same flood made again at full speed
#                  whenever the server closes a connection, over a server
#                  that may open what it needs: its table holds the whole
#                  flood, so that none of it waits in the listen backlog
#                  where the monitor's connection would wait behind it:
#                  the median of the monitor's answers within 60 ms;
#   status_whole_flood  512 clients of one address sending a monitor's
#                  request over and over, faster than the server answers,
#                  beside a monitor that asks every 25 ms for 3 s: its
#                  requests wait behind none of the flood's, and are not
#                  closed unanswered when the flood's address has its part
#                  waiting; at least a floor of the flood's are answered;
#   status_descriptor_flood  a server started with 48 open files at most,
#                  whose limit then drops to 24: its accepts fail beside
#                  3,000 idle connections; it says so in its log once,
#                  rests between its tries instead of spinning, and answers
#                  after the flood;
#   status_beyond_backlog_flood  6,000 idle connections from 6,000
#                  addresses, over a server that may open 4,112 files: more
#                  than its table of 4,096 and the listen backlog hold
#                  together, so the monitor's SYN may find the queue full
#                  and come again a second later, so 95 % of its requests
#                  are to be answered within 2 s.
#   load_cli.sh CASE BUILD_DIR SOURCE_DIR

. "${0%/*}/faults_lib.sh"

LOAD_CLIENT=$BUILD/tests/status_load_client
FLOOD_CLIENT=$BUILD/tests/status_flood_client
STATUS_SERVER_START=$BUILD/tests/tools/status_server_start
RUNS=50

case_fifty_runs() {
    MODE=text
    set_up_road script
    # The run that gets the lock stops in zf-spam's script until every
    # other has ended.
    hook_wait sh-zf-spam
    installer_command
    # Each run waits for this script's lock on /tmp/start.lock, so that all
    # begin at one moment when it is released (one that comes later goes
    # at once).
    exec 9>/tmp/start.lock && flock -x 9 || fail "the start lock"
    local i pids=()
    for ((i = 0; i < RUNS; i++)); do
        ( exec 9>&-; flock -s /tmp/start.lock true
          exec "${CMD[@]}" </dev/null >/tmp/run.$i.out 2>/tmp/run.$i.err ) &
        pids+=($!)
    done
    nap 0.5
    flock -u 9 && exec 9>&- || fail "releasing the start lock"
    # Every run but one ends; the one left has reached zf-spam's script.
    local tries=0 running
    for (( ; ; )); do
        running=0
        for i in "${!pids[@]}"; do kill -0 "${pids[$i]}" 2>/dev/null && running=$((running + 1)); done
        [ $running -le 1 ] && [ -e /tmp/hook.sh-zf-spam.started ] && break
        [ $running -ge 1 ] || fail "every run ended: none took the lock"
        tries=$((tries + 1))
        [ $tries -le 3000 ] || fail "timed out: $running runs still going"
        nap 0.02
    done
    # While it waits, the status record is the working run's own.
    run_query_status
    same /tmp/q.out "$BUSY"$'\n'"Overall progress: 4/4: - Starting installation of packages"$'\n'"Current step: 3/3: - Installing the package zf-spam-1.0-2.i386"$'\n' \
        "the status while the working run waits"
    touch /tmp/go
    local ok=0 busy=0 status
    for i in "${!pids[@]}"; do
        wait "${pids[$i]}"
        status=$?
        if [ $status = 0 ]; then
            ok=$((ok + 1))
            same /tmp/run.$i.out $'\n\n' "the report of the run that worked"
            [ ! -s /tmp/run.$i.err ] || has /tmp/run.$i.err "zf-spam 1.0-2 installed" "run $i installed"
        else
            busy=$((busy + 1))
            [ $status = 1 ] || fail "run $i: exit status $status"
            same /tmp/run.$i.out "$BUSY" "the busy report of run $i"
            [ ! -s /tmp/run.$i.err ] || { cat /tmp/run.$i.err >&2; fail "run $i wrote to standard error"; }
        fi
    done
    [ $ok = 1 ] && [ $busy = $((RUNS - 1)) ] || fail "$ok runs worked and $busy were busy"
    echo "$RUNS runs at once: $ok worked, $busy gave the busy report"
    # The log is the working run's alone: one banner, its lines whole.
    [ "$(grep -c 'Command line arguments: ' "$LOG")" = 1 ] || fail "one banner in the log"
    has "$LOG" "Holvantis Products Installer 3.10.1 (built on" "the banner"
    [ "$(tr -d '\n[:print:]\t' <"$LOG" | wc -c)" = 0 ] || fail "bytes that are no text in the log"
    has "$LOG" $'\nzf-spam 1.0-2 installed\n' "the working run's last script in the log"
    lacks "$LOG" "locked by another" "a busy run's answer in the log"
    expect_scripts zf-base zf-webmail zf-spam
    check_state
    check_settings
    no_process_left
    [ "$("$LOCKTOOL" test 0)" = 0 ] || fail "lock slot 0 is held at the end"
    run_query_status
    same /tmp/q.out "$NOT_RUNNING"$'Ziradizi finished. \n\n'"Overall progress: 4/4: - Starting installation of packages"$'\n'"Current step: 3/3: - Installing the package zf-spam-1.0-2.i386"$'\n' \
        "the status at the end"
}

# start_reporting_server [LIMIT [LOG]]: starts the status server over a run
# in its installation stage (the start set the record to stage 0), its
# limit of open files set by ulimit's options LIMIT first: by default the
# soft limit that most systems give, 1024, which is below what its table
# needs and which it raises itself; SERVER is its pid.
start_reporting_server() {
    ( ulimit ${1:--Sn 1024} && exec "$STATUS_SERVER_START" "${@:2}" ) ||
        fail "starting the status server"
    "$STATUS_FIXTURE" stage 4 5 step install_install_package "Installing the package zf-base" ||
        fail "the status record"
    SERVER=$("$LOCKTOOL" test 1)
    [ "$SERVER" != 0 ] || fail "no status server"
}

# run_ahead: the rest of the case runs ahead of the suite's other cases on
# the processors, server, clients and all. A load case bounds what its
# clients wait for beside the load, which the other cases that share the
# processors are no part of (the heaviest load cases take turns among
# themselves: driver/tests/load_cli.cmake).
run_ahead() {
    renice --priority -5 -p $$ >/dev/null || fail "raising the case's priority"
}

case_status_server() {
    run_ahead
    start_reporting_server
    run "$LOAD_CLIENT" "$SERVER" 200 50 10
    cat /tmp/t.out
    expect_rc 0 "the load"
    kill -0 "$SERVER" || fail "the status server ended"
}

# status_flood KIND ADDRESSES PER_ADDRESS FLOOR [OPTION...]: the flood
# beside the monitor for FLOOD_SECONDS (10 unless set), over a server that
# reports a run in its installation stage, started with the limit
# SERVER_LIMIT (start_reporting_server's default unless set)
# (status_flood_client says what FLOOR and the options are).
status_flood() {
    run_ahead
    start_reporting_server "${SERVER_LIMIT:--Sn 1024}"
    run "$FLOOD_CLIENT" "$SERVER" "$1" "$2" "$3" "${FLOOD_SECONDS:-10}" "${@:4}"
    cat /tmp/t.out
    expect_rc 0 "the monitor beside the flood"
    kill -0 "$SERVER" || fail "the status server ended"
}

# The idle floods that the table holds whole: the server holds every one.
case_status_idle_flood() {
    status_flood idle 100 2 200
}

case_status_address_flood() {
    status_flood idle 1 64 64
}

case_status_wide_idle_flood() {
    status_flood idle 1000 1 1000
}

case_status_share_flood() {
    status_flood idle 16 64 1024
}

# The server cuts each of these at its time limit, and the flood makes it
# again: most are held at any moment.
case_status_bytes_flood() {
    status_flood bytes 1000 1 900
}

case_status_fill_flood() {
    status_flood fill 1000 1 900
}

# A server that may open 4,112 files has a table of 4,096 places.
SMALL_TABLE="-n 4112"

# Every connection is answered at once and then drains: the table is full
# of answering ones, and each newcomer takes the place of one of them. A
# server whose admission of a newcomer costs the logarithm of its table
# keeps up with the flood, and answers the monitor within a few
# milliseconds, a busy processor's slice; one that goes once through the
# table for every newcomer falls behind, and the monitor waits in the full
# backlog: its median answer comes after a tenth of a second or more.
case_status_tags_flood() {
    FLOOD_SECONDS=5 SERVER_LIMIT=$SMALL_TABLE status_flood tags 256 48 4000 --every 100 --median 60
}

# Each connection the server closes comes again at once. A table smaller
# than the flood turns it over without end, and the rest of the flood
# waits in the listen backlog with the monitor behind it (a median above a
# tenth of a second); the table sized from the files the server may open
# holds the whole flood, which then comes again only as its connections'
# time ends (the flood stands when the server holds it whole at one of the
# monitor's requests).
case_status_tags_full_speed_flood() {
    FLOOD_SECONDS=5 status_flood tags 256 48 12000 --every 100 --median 60 --full-speed
}

case_status_beyond_backlog_flood() {
    SERVER_LIMIT=$SMALL_TABLE status_flood idle 6000 1 4000 --within 2000
}

# Each request is answered as it comes, refused unparsed: the floor is the
# flood's requests answered while the monitor asked.
case_status_costly_flood() {
    status_flood attributes 8 1 1000
}

case_status_elements_flood() {
    status_flood elements 8 1 1000
}

case_status_deep_flood() {
    status_flood deep 1 64 1000
}

case_status_deep_burst() {
    status_flood deep 1 500 500 --once
}

case_status_late_monitor_flood() {
    status_flood idle 100 1 100 --late 50
}

case_status_late_monitor_wide_flood() {
    status_flood idle 1000 3 3000 --late 50
}

# A table of 256 places (the server may open 272 files) full of idle
# readers, and 64 more that wait in the backlog: a reader keeps its place
# for its grace, and meanwhile the backlog waits, where the late monitor's
# request comes whole. Readers that came together have their grace
# together, so the server takes clients from the backlog in waves half a
# second apart; the monitor asks every 50 ms, at every point of a wave (one
# that asked every half second would keep to one point of it).
case_status_late_monitor_full_flood() {
    FLOOD_SECONDS=2 SERVER_LIMIT="-n 272" status_flood idle 64 5 255 --late 50 --every 50
}

# Whole requests from one address, faster than the server answers them:
# the monitor's, from its own address, waits behind none of them, and its
# requests are never the ones closed unanswered for the flood's part.
case_status_whole_flood() {
    FLOOD_SECONDS=3 status_flood whole 1 512 1000 --every 25
}

case_status_descriptor_flood() {
    run_ahead
    # A server that may open 48 files, its hard limit too, sizes its table
    # below that; with its limit then at 24, its accepts fail for want of
    # descriptors once 17 connections stand.
    start_reporting_server "-n 48" /tmp/server.log
    prlimit --pid "$SERVER" --nofile=24:48 || fail "lowering the server's limit of open files"
    local cpu=$(cpu_used "$SERVER") begun=$EPOCHREALTIME
    # A monitor cannot pass the flood queued ahead of it while no
    # descriptor is free: it asks after the flood.
    run "$FLOOD_CLIENT" "$SERVER" idle 1000 3 3 16 --after-only
    cat /tmp/t.out
    expect_rc 0 "the server beside the flood"
    kill -0 "$SERVER" || fail "the status server ended"
    # A tenth of a second's rest between tries: a few ticks, not a
    # processor's whole time.
    local ticks=$(( $(cpu_used "$SERVER") - cpu )) wall=$(( (${EPOCHREALTIME/./} - ${begun/./}) / 10000 ))
    echo "the server's processor time: $ticks of $wall ticks"
    [ $((ticks * 4)) -le "$wall" ] || fail "the server spent $ticks of $wall ticks on failing accepts"
    [ "$(count_lines /tmp/server.log 'Server for reporting status cannot accept a connection: Too many open files')" = 1 ] ||
        { cat /tmp/server.log >&2; fail "one log line of the failing accepts"; }
}

run_case
