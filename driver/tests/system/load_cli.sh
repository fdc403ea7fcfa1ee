#!/bin/bash
# Load on the single-instance lock and on the remote status server, each
# case in a sandbox of its own:
#   fifty_runs     fifty installations of the script road started at once:
#                  one runs, every other gives the busy report, and neither
#                  the log nor the status record shows anything of them;
#   status_server  200 clients sending well-formed requests for 10 s and 50
#                  sending one byte a second (status_load_client): every
#                  request answered, the slow ones cut at the connection's
#                  limit (or given up without an answer for a newcomer at a
#                  full table), the server's memory held, and it answers
#                  after;
#   status_idle_flood     200 idle connections from 100 addresses, each made
#                  again when the server closes it, beside a monitor on an
#                  address of its own that asks every 0.5 s for 10 s
#                  (status_flood_client): 95 % of its requests answered
#                  within 1 s, while the flood fills the server's table;
#   status_address_flood  the same with 64 idle connections from one
#                  address, which holds its share of the table meanwhile;
#   status_wide_idle_flood  1,000 idle connections from 1,000 addresses,
#                  far more than the table and the listen backlog hold;
#   status_share_flood  1,024 idle connections from 16 addresses, 64 each;
#   status_bytes_flood  1,000 requests from 1,000 addresses that never end,
#                  sent a byte at a time;
#   status_fill_flood  1,000 connections from 1,000 addresses, every other
#                  one sending 64 KiB of a request that never ends and then
#                  holding its connection without reading, the rest idle;
#   status_costly_flood  8 clients sending a request at the size limit that
#                  costs TinyXML the square of its size (one start tag of
#                  thousands of attributes) over and over;
#   status_elements_flood  the same with the costliest request the parse
#                  takes in (64 KiB of empty elements): each floods beside
#                  the same monitor, with the same bound;
#   status_beyond_backlog_flood  6,000 idle connections from 6,000
#                  addresses, more than the table and the listen backlog
#                  hold together: the monitor's SYN may find the queue full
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

# start_reporting_server: starts the status server over a run in its
# installation stage (the start set the record to stage 0); SERVER is its
# pid.
start_reporting_server() {
    "$STATUS_SERVER_START" || fail "starting the status server"
    "$STATUS_FIXTURE" stage 4 5 step install_install_package "Installing the package zf-base" ||
        fail "the status record"
    SERVER=$("$LOCKTOOL" test 1)
    [ "$SERVER" != 0 ] || fail "no status server"
}

# run_ahead: the rest of the case runs ahead of the suite's other cases on
# the processors, server, clients and all. A load case bounds what its
# clients wait for beside the load, which the other cases that share the
# processors are no part of (the load cases take turns among themselves).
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

# status_flood KIND ADDRESSES PER_ADDRESS HELD [WITHIN_MS]: the flood beside
# the monitor, over a server that reports a run in its installation stage.
status_flood() {
    run_ahead
    start_reporting_server
    run "$FLOOD_CLIENT" "$SERVER" "$1" "$2" "$3" 10 "$4" ${5:+"$5"}
    cat /tmp/t.out
    expect_rc 0 "the monitor beside the flood"
    kill -0 "$SERVER" || fail "the status server ended"
}

case_status_idle_flood() {
    # The whole table (64) is taken by the flood's connections.
    status_flood idle 100 2 64
}

case_status_address_flood() {
    # One address holds an eighth of the table.
    status_flood idle 1 64 8
}

case_status_wide_idle_flood() {
    status_flood idle 1000 1 64
}

case_status_share_flood() {
    # Each address holds its share of the table: 16 of them more than fill it.
    status_flood idle 16 64 64
}

case_status_bytes_flood() {
    status_flood bytes 1000 1 64
}

case_status_fill_flood() {
    status_flood fill 1000 1 64
}

case_status_beyond_backlog_flood() {
    status_flood idle 6000 1 64 2000
}

case_status_costly_flood() {
    # Each request is answered whole as it comes: the table stays empty.
    status_flood attributes 8 1 0
}

case_status_elements_flood() {
    status_flood elements 8 1 0
}

run_case
