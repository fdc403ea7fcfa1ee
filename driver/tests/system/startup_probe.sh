#!/bin/bash
# System cases of the start-up through the probe program, whose working run
# modes wait, return or throw on request (see tests/probe/probe.cpp): the
# lock held while working, success, cancellation and every top-level
# handler. One case per call, each in its own sandbox:
#   startup_probe.sh CASE BUILD_DIR SOURCE_DIR

. "${0%/*}/startup_lib.sh"

# start_probe ARGS...: a waiting probe in the background; $PROBE_PID once it
# has reached its working run mode.
start_probe() {
    rm -f /tmp/probe.ready /tmp/probe.go
    PROBE_ACTION=wait "$PROBE" "$@" </dev/null >/tmp/p.out 2>/tmp/p.err &
    PROBE_PID=$!
    wait_for_file /tmp/probe.ready
    [ "$(</tmp/probe.ready)" = "$PROBE_PID" ] || fail "the probe's pid"
}

# slot_held SLOT: some process holds the lock slot.
slot_held() {
    [ "$("$LOCKTOOL" test "$1")" != 0 ]
}

# finish_probe: lets the waiting probe return; its status in $prc.
finish_probe() {
    touch /tmp/probe.go
    wait "$PROBE_PID"
    prc=$?
}

case_lock_held() {
    start_probe
    [ "$("$LOCKTOOL" test 0)" = "$PROBE_PID" ] || fail "slot 0 is held by the working probe"
    run "$BIN" --show-components
    expect_rc 1 "the real installer while the probe works"
    same /tmp/t.out "$BUSY" "busy answer while the probe works"
    finish_probe
    [ "$prc" = 0 ] || fail "probe status $prc"
    same /tmp/p.out $'\n\n' "probe success report"
    [ "$("$LOCKTOOL" test 0)" = 0 ] || fail "slot 0 free after the probe"
    mkdir -p /tmp/empty-source
    run "$BIN" --source /tmp/empty-source --show-components
    same /tmp/t.out $'\nERROR: '"$NO_CATALOGUE"$'\n' "the next run proceeds"
}

case_success() {
    install_standins
    PROBE_ACTION=return MAIL_STANDIN_LOCKTOOL=$LOCKTOOL run "$PROBE" --debug --notify-email a@example.com
    expect_rc 0 "probe success"
    same /tmp/t.out $'\n\n' "empty ok report"
    [ "$(tail -n 1 "$LOG")" = "Exit with success" ] || fail "the log ends with the exit line"
    has /tmp/mail.record 'arg: The Panel was successfully updated.' "success mail"
    # The process exit, not the handler, releases the slot on success.
    grep -q "^slot 0 holder: [1-9]" /tmp/mail.record || fail "slot 0 still held while the success mail goes"
    [ ! -e /tmp/getenforce.record ] || fail "no getenforce on success"
    run "$BIN" --query-status
    same /tmp/t.out "$NOT_RUNNING"$'Ziradizi finished. \n\n' "wizard run marked finished"

    PROBE_ACTION=return run "$PROBE" --show-components
    expect_rc 0 "command-line probe success"
    run "$BIN" --query-status
    has /tmp/t.out $'Ziradizi finished. \n' "command-line run marked finished"
}

cancel_with() {
    install_standins
    start_probe
    kill -s "$1" "$PROBE_PID"
    wait "$PROBE_PID"
    prc=$?
    [ "$prc" = 1 ] || fail "cancelled probe status $prc"
    same /tmp/p.out $'\nERROR: Interrupted by user\n\n' "cancel report"
    has "$LOG" $'\nHolvantis Products Installer process has received termination signal and stopped working (signal number '"$2"').' "termination line"
    [ ! -e /tmp/getenforce.record ] || fail "no getenforce for a cancelled run"
}

case_sigint() { cancel_with INT 2; }
case_sighup() { cancel_with HUP 1; }

# Every handler of the working modes: report, log line, getenforce and exit.
case_handlers() {
    install_standins
    local report_maybe=$'File products.inf3 was not found on the server\n'"$STABLE"$'\nPlease resolve this issue and try installing the packages again.\nIf you cannot resolve the issue on your own, contact product technical support for assistance.'
    local rows=(
        # action | standard output | log text or - | getenforce (y/n)
        $'error|\nERROR: E\n\n|Error: E|y'
        $'error-tag0|\nERROR: E\n\n|-|y'
        $'http404-default|\nERROR: File products.inf3 was not found on the server\n'"$STABLE"$'\n'"$NEED"$'\n|Error: File products.inf3|y'
        $'http404-mirror|\nERROR: '"$report_maybe"$'\n|Error: File products.inf3|y'
        $'tinybind|\nERROR: An error occurred while parsing XML data: bad\n|An error occurred while parsing XML data: bad|n'
        $'unhappy|\nERROR: Unexpected \'unhappy\' exception caught\n|-|n'
        $'need-self-upgrade|\nERROR: Unexpected \'NeedSelfUpgrade\' exception caught\n|-|n'
        $'runtime|\nERROR: Unexpected \'St13runtime_error\' caught: x\n|Unexpected \'St13runtime_error\' caught: x|y'
        $'int|\nERROR: Unexpected exception caught\n|Unexpected exception caught|y'
    )
    local row action expected logtext probe
    for row in "${rows[@]}"; do
        IFS='|' read -r -d '' action expected logtext probe <<<"$row" || true
        probe=${probe%$'\n'}
        rm -f "$LOG" /tmp/getenforce.record /tmp/mail.record
        PROBE_ACTION=$action MAIL_STANDIN_LOCKTOOL=$LOCKTOOL run "$PROBE" --notify-email a@example.com
        expect_rc 1 "$action"
        same /tmp/t.out "$expected" "$action report"
        if [ "$logtext" = - ]; then
            lacks "$LOG" 'Error: ' "$action: not logged"
            lacks "$LOG" 'Unexpected' "$action: not logged"
        else
            has "$LOG" "$logtext" "$action: logged"
        fi
        if [ "$probe" = y ]; then
            [ -e /tmp/getenforce.record ] || fail "$action: getenforce runs"
        else
            [ ! -e /tmp/getenforce.record ] || fail "$action: getenforce does not run"
        fi
        has /tmp/mail.record 'arg: Failed to update the Panel.' "$action: failure mail"
        has /tmp/mail.record $'slot 0 holder: 0\n' "$action: slot 0 released before reporting"

        PROBE_ACTION=$action run "$PROBE" --enable-xml-output
        expect_rc 0 "$action in XML mode"
        has /tmp/t.out 'status="error"' "$action: XML report"
    done
}

case_timeout() {
    install_standins
    PROBE_ACTION=timeout run "$PROBE" --debug --notify-email a@example.com
    expect_rc 0 "web interface time-out"
    same /tmp/t.out "" "no report"
    has /tmp/t.err 'Holvantis Products Installer was closed because of a long period of inactivity.' "time-out text on standard error"
    has "$LOG" 'Holvantis Products Installer was closed because of a long period of inactivity.' "time-out text logged"
    lacks "$LOG" 'Exit with' "no exit line"
    [ ! -e /tmp/mail.record ] || fail "no mail on time-out"
    [ ! -e /tmp/getenforce.record ] || fail "no getenforce on time-out"
}

# The command-line entry resets the status record before its server starts:
# a previous run's finished state is not reported as this run's.
case_fresh_status() {
    "$STATUS_FIXTURE" stage 4 3 finish || fail "status fixture"
    start_probe --show-components
    run "$BIN" --query-status
    expect_rc 0 "query while the probe works"
    same /tmp/t.out "$BUSY"$'\n' "a working run's status is not finished"
    # The query did not end this run's server: it holds slot 1 once started.
    wait_until - 10 "the run's status server to hold slot 1" slot_held 1
    run "$BIN" --query-status
    slot_held 1 || fail "a query ended the new run's server"
    finish_probe
    [ "$prc" = 0 ] || fail "probe status $prc"
}

# XML-mode install: the answer comes first, then a detached process (working
# directory "/", standard streams on /dev/null) takes the lock and works.
case_xml_daemon() {
    rm -f /tmp/probe.ready /tmp/probe.go
    PROBE_ACTION=wait run "$PROBE" --enable-xml-output --install-everything
    expect_rc 0 "the calling process"
    has /tmp/t.out 'status="install_ok" error_message="Installation started"' "started answer"
    wait_for_file /tmp/probe.ready
    local pid
    pid=$(</tmp/probe.ready)
    [ "$(</tmp/probe.mode)" = command-line ] || fail "the detached process runs the command line"
    [ "$(readlink /proc/"$pid"/cwd)" = / ] || fail "working directory /"
    local fd
    for fd in 0 1 2; do
        [ "$(readlink /proc/"$pid"/fd/$fd)" = /dev/null ] || fail "descriptor $fd on /dev/null"
    done
    [ "$("$LOCKTOOL" test 0)" = "$pid" ] || fail "the detached process holds slot 0"
    touch /tmp/probe.go
    wait_for_exit "$pid"
    has "$LOG" 'Installer was successfully started. The packages are being installed in the background mode.' "daemon log line"
}

# The launcher starts the program again in the background with its arguments
# and the secret it printed.
case_launcher() {
    mkdir -p /root/.ziradizi && : >/root/.ziradizi/ziradizi.pem
    PROBE_ACTION=return run "$PROBE" --service-mode=update
    expect_rc 0 "launcher"
    local out
    slurp out /tmp/t.out
    [[ "$out" =~ ^$'Holvantis Products Installer daemon launched.\nThe secret is valid for 30 minutes.\nSecret: '([a-z]{20})$ ]] || { cat -A /tmp/t.out >&2; fail "launcher answer"; }
    wait_for_file /tmp/probe.ready
    [ "$(</tmp/probe.mode)" = web ] || fail "the background run is the web interface"
    same /tmp/probe.env "WEB_SECRET=${BASH_REMATCH[1]}"$'\nRK_WEB_UI_DEFAULT_PAGE_OVERRIDE=update_components\n' "background environment"
}

# A web interface killed before it reports (SIGKILL: nothing of it runs)
# is told by the launcher at once, as one that ended: the launcher holds no
# end of the pipe that would keep it waiting for its whole time limit
# (30 s) and then call the report late.
case_launcher_told_of_an_end_at_once() {
    mkdir -p /root/.ziradizi && : >/root/.ziradizi/ziradizi.pem
    rm -f /tmp/probe.ready
    PROBE_ACTION=unreported "$PROBE" --service-mode </dev/null >/tmp/t.out 2>/tmp/t.err &
    local launcher=$! begin end
    wait_for_file /tmp/probe.ready
    [ "$(</tmp/probe.mode)" = web ] || fail "the background run is the web interface"
    begin=${EPOCHREALTIME//[.,]/}
    kill -KILL "$(</tmp/probe.ready)"
    wait "$launcher"
    rc=$?
    end=${EPOCHREALTIME//[.,]/}
    expect_rc 1 "the launcher"
    same /tmp/t.out $'\nERROR: The web interface did not start.\nIt ended before its web server listened; see the log for details.\n'"$STABLE"$'\nPlease try installing packages again later.\n'"$MAYBE"$'\n' "the report"
    [ $(((end - begin) / 1000)) -lt $((5000 * TIME_FACTOR)) ] ||
        fail "the launcher told the end after $(((end - begin) / 1000)) ms"
}

run_case
