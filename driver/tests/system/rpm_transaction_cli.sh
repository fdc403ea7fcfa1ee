#!/bin/bash
# System cases of the librpm transaction on a simulated RPM system: a group
# that replaces an installed package by one that conflicts with it runs in
# one librpm transaction, and a Ctrl-C during that transaction (see
# rpm_lib.sh). One case per call, each in its own sandbox:
#   rpm_transaction_cli.sh CASE BUILD_DIR SOURCE_DIR

. "${0%/*}/rpm_lib.sh"

# The lines the transaction writes to the log before librpm's own output:
# the title, one line per group member (the remover of zf-mta-old and
# zf-mta-new), and the child's announcement of the run.
TRANSACTION_LINES=$'Installing the following packages:\npackage dummy_obsoleter_zf-mta-old-0.0\npackage zf-mta-new-2.0-1.noarch\nCommitting changes...\n'

# The packages of the mail component replace zf-mta-old by zf-mta-new;
# zf-mailtool, which requires zf-mta, stays.
expected_after_mail() {
    (printf '%s\n' "$1" | grep -vx 'zf-mta-old-1.0-1'; echo zf-mta-new-2.0-1) | sort
}

# zf-mta-new conflicts with zf-mta-old, which the build lets the installer
# remove: one group of the remover and zf-mta-new, installed by librpm in a
# child process, without any rpm command.
case_transaction() {
    rpm_setup
    local before
    before=$(installed)
    run "${R[@]}" --install-component mail
    expect_rc 0 "install mail"
    commands | grep -E '^rpm -[Uie] ' >&2 && fail "an rpm command ran"
    has "$LOG" "$TRANSACTION_LINES" "the lines of the transaction"
    [ "$(grep -c '^Installing the following packages:$' "$LOG")" = 1 ] || fail "one transaction"
    sed -n '/^Committing changes\.\.\.$/,$p' "$LOG" | grep -qx 'Installation with rpm transaction OK' ||
        { cat "$LOG" >&2; fail "the transaction reported OK after it ran"; }
    local after
    after=$(installed)
    [ "$after" = "$(expected_after_mail "$before")" ] ||
        { printf '%s\n' "$after" >&2; fail "rpm -qa afterwards"; }
}

# children PID: the processes whose parent is PID (a zombie, that is a child
# that was not reaped, included), one "pid state command" line each.
children() {
    local stat line fields name
    for stat in /proc/[0-9]*/stat; do
        read -r line <"$stat" 2>/dev/null || continue
        # "pid (name) state ppid ...": the name may hold blanks and ")".
        read -r -a fields <<<"${line##*) }"
        name=${line#*(}
        name=${name%) *}
        [ "${fields[1]}" = "$PID" ] && printf '%s %s %s\n' "${line%% *}" "${fields[0]}" "$name"
    done
    return 0
}

# Waits (bounded) until the process blocks writing to its standard output.
wait_for_stdout_write() {
    local tries=0 call
    for (( ; ; )); do
        read -r call fd _ </proc/"$1"/syscall 2>/dev/null ||
            fail "process $1 ended before its report was read"
        # write or writev on descriptor 1
        [[ ( $call == 1 || $call == 20 ) && $fd == 0x1 ]] && return 0
        tries=$((tries + 1))
        [ $tries -le 3000 ] || fail "timed out waiting for process $1 to write its report"
        nap 0.01
    done
}

# Ctrl-C while zf-mta-new's %pre runs in the librpm child. The installer's
# standard output is a pipe that the test fills once the transaction has
# begun, so the installer stops in the write of its report; the process
# table is read at that moment.
case_cancel() {
    rpm_setup pre-wait
    install_standins
    local before
    before=$(installed)
    mkfifo /tmp/out.fifo
    # Held open for reading and writing: the installer's open does not wait,
    # and what it writes stays in the pipe.
    exec 3<>/tmp/out.fifo
    "${R[@]}" --install-component base --install-component mail </dev/null >/tmp/out.fifo 2>/tmp/t.err &
    PID=$!
    local tries=0
    while [ ! -e /tmp/pre-started ]; do
        tries=$((tries + 1))
        kill -0 "$PID" 2>/dev/null || { cat /tmp/t.err >&2; fail "the installer ended before the %pre ran"; }
        [ $tries -le 6000 ] || fail "timed out waiting for the %pre of zf-mta-new"
        nap 0.01
    done
    # The transaction runs in a child of the installer.
    local before_cancel
    before_cancel=$(children)
    [ -n "$before_cancel" ] || fail "no child of the installer during the transaction"
    # Fill the pipe up to its capacity, byte by byte, so that the next write
    # of the installer waits (what the installer wrote so far stays first).
    dd if=/dev/zero of=/tmp/out.fifo bs=1 count=1048576 oflag=nonblock status=none 2>/dev/null

    kill -INT "$PID"
    touch /tmp/go
    wait_for_stdout_write "$PID"
    local left
    left=$(children)
    [ -z "$left" ] || { printf '%s\n' "$left" >&2; fail "a child of the installer remains while it reports"; }
    local child
    for child in $(printf '%s\n' "$before_cancel" | cut -d' ' -f1); do
        [ ! -e /proc/"$child" ] || fail "the transaction's process $child remains"
    done

    # Read everything, then the installer ends; the filling bytes are left out.
    exec 4</tmp/out.fifo
    exec 3>&-
    tr -d '\0' <&4 >/tmp/t.out &
    local reader=$!
    wait "$PID"
    rc=$?
    wait "$reader"
    exec 4<&-

    expect_rc 1 "cancelled install"
    same /tmp/t.out $'\nERROR: Interrupted by user\n\n' "the report of the cancelled run"
    has "$LOG" 'Holvantis Products Installer process has received termination signal and stopped working (signal number 2).' \
        "the termination-signal line"
    # The package-failure action of base ran, no post action did.
    same "$ACTIONS" $'prep-base\nprep-commit\npkgs-rollback\n' "the actions log"
    # librpm finishes the transaction it has begun: the new pair, complete.
    local after
    after=$(installed)
    [ "$after" = "$(expected_after_mail "$(printf '%s\n' "$before" | grep -vx zf-sysupd-1.0-1
                                           printf '%s\n' zf-boot-1.0-1 zf-base-1.0-2 zf-sysupd-1.1-1)")" ] ||
        { printf '%s\n' "$after" >&2; fail "rpm -qa afterwards"; }

    # The run counts as cancelled, not as a failure to look into: the
    # failure's error report is not written (this build keeps it in memory
    # only), and neither is the SELinux hint (getenforce) taken, which the
    # same cancelled state leaves out. An ordinary failure does take it.
    [ ! -e /tmp/getenforce.record ] || fail "getenforce ran after the cancel"
    run "${R[@]}" --query-status
    expect_rc 0 "query status"
    has /tmp/t.out $'Ziradizi failed: Interrupted by user\n' "the status records the cancel"

    mkdir -p /tmp/empty-source
    run "$BIN" --source /tmp/empty-source --show-components
    expect_rc 1 "a failing run"
    [ -e /tmp/getenforce.record ] || fail "getenforce did not run after an ordinary failure"
}

run_case
