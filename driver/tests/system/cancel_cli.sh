#!/bin/bash
# System cases of a SIGTERM to the installer during the package stage: the
# run stops as a cancel (exit status 1, "Interrupted by user", the log line
# naming signal 15, the failure recorded in the status) and no process of
# the run is left. One case per call, each in its own sandbox:
#   cancel_cli.sh CASE BUILD_DIR SOURCE_DIR
#
#   script  a shell-script package (script-package source) that starts a
#           background child, both trapping TERM
#   rpm     an "rpm -U" whose %pre does the same (generated RPM source)

# The script case runs over the script-package source, the rpm case over
# the generated RPM source; the two helper files name their sources alike.
if [ "$1" = script ]; then
    . "${0%/*}/script_lib.sh"
else
    . "${0%/*}/rpm_lib.sh"
fi

STOPPED='Holvantis Products Installer process has received termination signal and stopped working (signal number 15).'

# start_install ARGS...: the installer in the background, as $PID, with
# standard output in /tmp/t.out and standard error in /tmp/t.err.
start_install() {
    "$@" </dev/null >/tmp/t.out 2>/tmp/t.err &
    PID=$!
}

# term_when FILE: once FILE exists (a fixture script creates it when it has
# reached the point to stop at), SIGTERM to the installer; then waits for the
# installer to end, with its exit status in $rc.
term_when() {
    signal_when "$PID" TERM 60 "$1" test -e "$1"
}

# The names in /tmp/trapped, sorted, one per line.
trapped() {
    sort /tmp/trapped 2>/dev/null
}

# What every case shows once the installer has ended.
expect_cancelled() {
    expect_rc 1 "SIGTERM during the package stage"
    same /tmp/t.out $'\nERROR: Interrupted by user\n\n' "the report of the stopped run"
    has "$LOG" $'\n'"$STOPPED" "the termination-signal line"
    [ -n "$(status_server)" ] || fail "the status server's pid in the log"
    local left
    left=$(leftovers)
    [ -z "$left" ] || { printf '%s\n' "$left" >&2; fail "processes of the run are left"; }
    # A cancelled run is no failure to look into: no SELinux hint.
    [ ! -e /tmp/getenforce.record ] || fail "getenforce ran after the cancel"
    run "$BIN" --query-status
    expect_rc 0 "query status"
    has /tmp/t.out $'Ziradizi failed: Interrupted by user\n' "the status records the stopped run"
}

# The script of zf-webmail: a background child and the script itself trap
# TERM; once the child's trap is set (/tmp/child-ready) the script says where
# it is through /tmp/script-started, then waits (at most 30 s) for /tmp/go.
# Without that wait a SIGTERM could reach the child before its trap.
case_script() {
    install_standins
    prepare_source
    replace_script zf-webmail "#!/bin/sh
trap 'echo script >> /tmp/trapped; exit 1' TERM
(trap 'echo child >> /tmp/trapped; exit 0' TERM; touch /tmp/child-ready; while :; do sleep 0.1; done) &
i=0; while [ ! -e /tmp/child-ready ] && [ \$i -lt 300 ]; do sleep 0.1; i=\$((i+1)); done
touch /tmp/script-started
i=0; while [ ! -e /tmp/go ] && [ \$i -lt 300 ]; do sleep 0.1; i=\$((i+1)); done
mkdir -p /opt/zf && echo 'zf-webmail 1.0-2 installed' | tee -a /opt/zf/installed.log"
    finish_source
    start_install "${S[@]}" --installation-type Typical --no-space-check
    term_when /tmp/script-started
    expect_cancelled
    [ "$(trapped)" = $'child\nscript' ] || { trapped >&2; fail "SIGTERM reached the script and its child"; }
    same "$INSTALLED" $'zf-base 1.0-2 installed\n' "only the script before the stopped one ran"
}

# zf-base's %pre (make_rpm_source.sh's base-pre-wait): rpm, the scriptlet
# and the scriptlet's child all belong to the stopped command.
case_rpm() {
    rpm_setup base-pre-wait
    install_standins
    start_install "${R[@]}" --install-component base
    term_when /tmp/pre-started
    expect_cancelled
    [ "$(trapped)" = $'child\npre' ] || { trapped >&2; fail "SIGTERM reached the %pre and its child"; }
    installed >/tmp/installed || fail "rpm -qa after the stopped rpm"
    grep -qx 'zf-base-1.0-2' /tmp/installed && fail "zf-base was installed although its %pre was stopped"
    # The package-failure action of base ran, no post action did.
    same "$ACTIONS" $'prep-base\nprep-commit\npkgs-rollback\n' "the actions log"
}

run_case
