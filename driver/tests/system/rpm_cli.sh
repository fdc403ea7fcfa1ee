#!/bin/bash
# System cases of the command-line installation on a simulated RPM system:
# the successful install with its actions, the kernel rule, and the order of
# the install groups and of the components' actions (see rpm_lib.sh). One
# case per call, each in its own sandbox:
#   rpm_cli.sh CASE BUILD_DIR SOURCE_DIR

. "${0%/*}/rpm_lib.sh"

# The base component: the bootstrapper package, the update it needs and the
# base package, each through its own test run and real run; the actions
# around them; the database afterwards.
case_success() {
    rpm_setup
    local before
    before=$(installed)
    run "${R[@]}" --install-component base
    expect_rc 0 "install base"
    # The bootstrapper package before any action, the prep actions, the
    # update and the base package, the post actions.
    local expected
    expected=$(pair "$DIST/zf-boot-1.0-1.noarch.rpm"; action prep-base; action prep-commit
               pair "$UPDATES/zf-sysupd-1.1-1.noarch.rpm"; pair "$DIST/zf-base-1.0-2.noarch.rpm"
               action post-base; action post-commit)
    [ "$(commands)" = "$expected" ] || { commands >&2; fail "the commands"; }
    same "$ACTIONS" $'prep-base\nprep-commit\npost-base\npost-commit\n' "the actions log"
    local after expected_after
    after=$(installed)
    expected_after=$( (printf '%s\n' "$before" | grep -vx 'zf-sysupd-1.0-1'
                       printf '%s\n' zf-boot-1.0-1 zf-base-1.0-2 zf-sysupd-1.1-1) | sort)
    [ "$after" = "$expected_after" ] || { printf '%s\n' "$after" >&2; fail "rpm -qa afterwards"; }
    [ "$(tail -n 1 /tmp/t.err)" = "The packages were installed successfully." ] ||
        { cat /tmp/t.err >&2; fail "the last line of stderr"; }

    # Installed now: shown up to date, and the same install does nothing.
    run "${R[@]}" --show-components
    expect_rc 0 "show components"
    grep -Eq '^  base +\[up2date\] - Base files$' /tmp/t.out ||
        { cat /tmp/t.out >&2; fail "base shown as up to date"; }
    rm -f "$LOG"
    run "${R[@]}" --install-component base
    expect_rc 0 "install base again"
    has /tmp/t.err $'You already have the latest version of product(s) and all selected components\n installed. Installation will not continue.' \
        "components_allready_installed"
    same /tmp/t.out $'\n\n' "empty report of the second install"
    [ -z "$(commands)" ] || { commands >&2; fail "a command ran in the second install"; }
}

# A kernel package needs "--allow-kernel-install"; refused before anything
# is downloaded, then installed with "rpm -i".
case_kernel() {
    rpm_setup
    run "${R[@]}" --install-component kmod
    expect_rc 1 "kernel without the option"
    same /tmp/t.out $'\nERROR: The packages selected for installation include a new kernel of the operating system.\nTo allow the kernel installation, run the Holvantis Products Installer utility with the --allow-kernel-install option.\n'"$STABLE"$'\n'"$MAYBE"$'\n' \
        "report of err_kern_inst"
    nothing_downloaded "without --allow-kernel-install"

    rm -f "$LOG"
    run "${R[@]}" --install-component kmod --allow-kernel-install
    expect_rc 0 "kernel with the option"
    [ "$(commands)" = "$(pair "$DIST/kernel-2.6.18-1.noarch.rpm" i)" ] ||
        { commands >&2; fail "the kernel commands"; }
    has "$LOG" $'FileFetcher: get file (tarvo/1.0/dist/)/kernel-2.6.18-1.noarch.rpm\n' \
        "the kernel package fetched with --allow-kernel-install"
    installed | grep -qx 'kernel-2.6.18-1' || fail "kernel installed"
}

# A dependency chain: stats requires zf-logs, which requires zf-graphs. Each
# package is a group of its own, installed after what it requires, and each
# real run follows its own test run. stats' prep action runs before them.
case_order() {
    rpm_setup
    run "${R[@]}" --install-component stats --install-component logs --install-component graphs
    expect_rc 0 "install stats, logs and graphs"
    local expected
    expected=$(action prep-stats; pair "$DIST/zf-graphs-1.0-1.noarch.rpm"
               pair "$DIST/zf-logs-1.0-1.noarch.rpm"; pair "$DIST/zf-stats-1.0-1.noarch.rpm")
    [ "$(commands)" = "$expected" ] || { commands >&2; fail "the commands"; }
    same "$ACTIONS" $'prep-stats\n' "the actions log"
    installed | grep -qx 'zf-stats-1.0-1' || fail "zf-stats installed"
}

# The actions of all selected components run in the order of their
# sequence orders, whichever component they belong to: stats' prep action
# (order 5) before base's (order 10), both after the bootstrapper package
# and before any other package; the post actions after the last package.
case_action_order() {
    rpm_setup
    run "${R[@]}" --install-component stats --install-component logs --install-component graphs \
        --install-component base
    expect_rc 0 "install stats, logs, graphs and base"
    same "$ACTIONS" $'prep-stats\nprep-base\nprep-commit\npost-base\npost-commit\n' "the actions log"
    local all=() head=() middle=() tail=()
    mapfile -t all < <(commands)
    mapfile -t head < <(pair "$DIST/zf-boot-1.0-1.noarch.rpm"; action prep-stats
                        action prep-base; action prep-commit)
    mapfile -t tail < <(action post-base; action post-commit)
    [ ${#all[@]} -eq $((${#head[@]} + 10 + ${#tail[@]})) ] || { commands >&2; fail "the number of commands"; }
    [ "$(printf '%s\n' "${all[@]:0:${#head[@]}}")" = "$(printf '%s\n' "${head[@]}")" ] ||
        { commands >&2; fail "the bootstrapper package, then the prep actions"; }
    [ "$(printf '%s\n' "${all[@]: -${#tail[@]}}")" = "$(printf '%s\n' "${tail[@]}")" ] ||
        { commands >&2; fail "the post actions last"; }
    # The five packages between them, each real run right after its test run.
    middle=("${all[@]:${#head[@]}:10}")
    local i files=()
    for ((i = 0; i < 10; i += 2)); do
        local file=${middle[i]#rpm -U  --test -- }
        file=${file% }
        [ "$(printf '%s\n' "${middle[@]:i:2}")" = "$(pair "$file")" ] ||
            { commands >&2; fail "test run and real run of $file"; }
        files+=("${file##*/}")
    done
    [ "$(printf '%s\n' "${files[@]}" | sort)" = "$(printf '%s\n' zf-base-1.0-2.noarch.rpm \
        zf-graphs-1.0-1.noarch.rpm zf-logs-1.0-1.noarch.rpm zf-stats-1.0-1.noarch.rpm \
        zf-sysupd-1.1-1.noarch.rpm)" ] || { commands >&2; fail "the packages installed"; }
    [ "$(printf '%s\n' "${files[@]}" | grep -E '^zf-(graphs|logs|stats)-')" = \
      "$(printf '%s\n' zf-graphs-1.0-1.noarch.rpm zf-logs-1.0-1.noarch.rpm zf-stats-1.0-1.noarch.rpm)" ] ||
        { commands >&2; fail "graphs, logs, stats in dependency order"; }
}

# zf-cyc-a and zf-cyc-b require each other (a listed first in the build):
# one group of both, one test run and one real run, b before a.
case_cycle() {
    rpm_setup
    run "${R[@]}" --install-component cyc
    expect_rc 0 "install cyc"
    [ "$(commands)" = "$(pair "$DIST/zf-cyc-b-1.0-1.noarch.rpm $DIST/zf-cyc-a-1.0-1.noarch.rpm")" ] ||
        { commands >&2; fail "the commands of the cycle"; }
    [ "$(installed | grep '^zf-cyc-')" = $'zf-cyc-a-1.0-1\nzf-cyc-b-1.0-1' ] ||
        { installed >&2; fail "both packages of the cycle installed"; }
}

# In debug mode, from "--debug" or from TARVO_INSTALLER_DEBUG, rpm runs with
# "-v" right after the mode.
case_debug() {
    rpm_setup
    local expected
    expected=$(pair "$DIST/zf-cyc-b-1.0-1.noarch.rpm $DIST/zf-cyc-a-1.0-1.noarch.rpm" "U -v")
    run "${R[@]}" --install-component cyc --debug
    expect_rc 0 "install cyc with --debug"
    [ "$(commands)" = "$expected" ] || { commands >&2; fail "the commands with --debug"; }

    rpm -e zf-cyc-a zf-cyc-b >/tmp/rpm-e.log 2>&1 || { cat /tmp/rpm-e.log >&2; fail "rpm -e of the cycle"; }
    rm -f "$LOG"
    TARVO_INSTALLER_DEBUG=1 run "${R[@]}" --install-component cyc
    expect_rc 0 "install cyc with TARVO_INSTALLER_DEBUG"
    [ "$(commands)" = "$expected" ] || { commands >&2; fail "the commands with TARVO_INSTALLER_DEBUG"; }
}

run_case
