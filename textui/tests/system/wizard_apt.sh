#!/bin/bash
# The console wizard through the real apt-get and dpkg, over the APT update
# source that driver/tests/system/make_apt_source.sh generates, served on
# loopback (driver/tests/system/apt_lib.sh sets APT up). The wizard reads its
# answers from a pipe that the case writes to page by page, so that APT's
# configuration can be looked at while a page waits.
. "$3/driver/tests/system/apt_lib.sh"
. "$3/textui/tests/system/wizard_lib.sh"

# A wizard that ended early fails the case at its next wait, not through
# a write to a pipe without reader.
trap '' PIPE

# start_wizard ARGS...: the wizard over the source, its answers from the
# pipe that `answer` writes to, its output in /tmp/t.out and /tmp/t.err.
start_wizard() {
    rm -f /tmp/answers
    mkfifo /tmp/answers || fail "the answers' pipe"
    "$BIN" --no-clear --source "http://127.0.0.1:$PORT/products.inf3" "$@" \
        </tmp/answers >/tmp/t.out 2>/tmp/t.err &
    WIZARD=$!
    exec 3>/tmp/answers
}
answer() {
    printf '%s\n' "$@" >&3
}
# tree_cpu PID: the clock ticks that PID and every process below it have
# used, with those of their children that ended (term.py counts them).
tree_cpu() {
    helper term cpu "$1"
}

# file_size FILE: its size in bytes, read by the shell.
file_size() {
    local LC_ALL=C text
    slurp text "$1"
    echo "${#text}"
}

# shown TEXT: waits until the output holds TEXT as many times as it did
# before plus one (a page printed again counts again). It gives up once the
# wizard has written nothing and used no processor time for 60 s: on a busy
# machine a step such as "apt-get update" may stay silent longer while it
# works.
declare -A SEEN
shown() {
    local before=${SEEN[$1]:-0} deadline=$((SECONDS + 60)) size now count=0 cpu
    size=$(file_size /tmp/t.out)
    cpu=$(tree_cpu "$WIZARD")
    count=$(count_lines /tmp/t.out "$1")
    # The lines are counted again only when the output has grown.
    until [ "$count" -gt "$before" ]; do
        now=$(file_size /tmp/t.out)
        if [ "$now" != "$size" ]; then
            size=$now
            deadline=$((SECONDS + 60))
            count=$(count_lines /tmp/t.out "$1")
            [ "$count" -gt "$before" ] && break
        fi
        if [ $SECONDS -ge $deadline ] && [ "$(tree_cpu "$WIZARD")" != "$cpu" ]; then
            cpu=$(tree_cpu "$WIZARD")
            deadline=$((SECONDS + 60))
        fi
        if ! kill -0 "$WIZARD" 2>/dev/null || [ $SECONDS -ge $deadline ]; then
            tail -n 40 /tmp/t.out >&2
            fail "'$1' on the wizard's output"
        fi
        nap 0.05
    done
    SEEN[$1]=$count
}
end_wizard() {
    exec 3>&-
    wait "$WIZARD"
    rc=$?
    SEEN=()
}

TYPES='Select the installation type for Tarvo'

# What the wizard leaves in APT while the installation-types page waits:
# the product's line once, the backup with the original bytes.
configured_once() {
    [ "$(count "$L" /etc/apt/sources.list)" = 1 ] ||
        { cat /etc/apt/sources.list >&2; fail "$1: the product's line is not listed once"; }
    cmp -s /tmp/orig.list /etc/apt/sources.list.rk_back || fail "$1: the backup differs from the original"
}

case_apt() {
    wizard_machine
    setup_apt append

    # Back from the installation-types page to the source page, a new
    # target, and forward: the first configuration is put back before the
    # second, so the product's line is there once.
    start_wizard
    answer "" "" "" 1 "" ""
    shown "$TYPES"
    configured_once "the first load"
    answer P P P T /root/h2 "" "" 1 ""
    shown "$TYPES"
    configured_once "the second load"
    [ -e /root/h2/products.inf3 ] || fail "the catalogue fetched into the new target"
    answer Q
    end_wizard
    expect_rc 0 "quit"
    restored "after quit"

    # With "--skip-cleanup" the configuration stays.
    start_wizard --skip-cleanup
    answer "" "" "" 1 ""
    shown "$TYPES"
    answer Q
    end_wizard
    expect_rc 0 "quit with --skip-cleanup"
    same /etc/apt/sources.list "$ORIG"$'\n'"$H$L"$'\n' "the product's line stays"

    # The end of input on the components page: the run fails as Ctrl-D
    # does, and APT is put back.
    start_wizard
    answer "" "" "" 1 "" 2 ""
    shown 'Product components: Tarvo'
    end_wizard
    expect_rc 1 "the end of input on the components page"
    has /tmp/t.out $'\nERROR: You have just finished your session by pressing Ctrl + D.\n' \
        "the report of the end of input"
    restored "after the end of input"

    # The terminal closed while the installation-types page waits: the
    # hang-up ends the run, the log names it, and APT is put back.
    : >"$LOG"
    t start "$BIN" --source "http://127.0.0.1:$PORT/products.inf3"
    to_types remote
    configured_once "before the hang-up"
    t kill
    wait_until - 30 "the wizard to end after the hang-up" not_running zedeviduv_ozozi
    has "$LOG" "(signal number 1)" "the hang-up logged"
    restored "after the hang-up"

    # Custom, then only base and the log collector: both installed through
    # APT, the actions run, and APT is put back.
    start_wizard
    answer "" "" "" 1 "" 2 ""
    shown 'Product components: Tarvo'
    answer D 2 ""
    shown 'Packages to install'
    answer ""
    end_wizard
    expect_rc 0 "the installation"
    has /tmp/t.err "The packages were installed successfully." "the success"
    installed_as zf-base 1.0-2 "base"
    installed_as zf-logs 1.0-2 "the log collector"
    not_installed zf-slow "the slow package"
    has "$ACTIONS" $'prep\npost\n' "the actions of base"
    restored "after the installation"
}

run_case
