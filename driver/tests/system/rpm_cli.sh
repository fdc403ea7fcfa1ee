#!/bin/bash
# System cases of the command-line installation on a simulated RPM system:
# the successful install with its actions, and the kernel rule (see
# rpm_lib.sh). One case per call, each in its own sandbox:
#   rpm_cli.sh CASE BUILD_DIR SOURCE_DIR

. "$(dirname "$0")/rpm_lib.sh"

# The base component: the bootstrapper package, the update it needs and the
# base package, each through its own test run and real run; the actions
# around them; the database afterwards.
case_success() {
    make_source
    rpm_base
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
    make_source
    rpm_base
    run "${R[@]}" --install-component kmod
    expect_rc 1 "kernel without the option"
    has /tmp/t.out $'\nERROR: The packages selected for installation include a new kernel of the operating system.\nTo allow the kernel installation, run the Holvantis Products Installer utility with the --allow-kernel-install option.\n' \
        "report of err_kern_inst"
    [ -z "$(commands)" ] || { commands >&2; fail "a command ran without --allow-kernel-install"; }

    rm -f "$LOG"
    run "${R[@]}" --install-component kmod --allow-kernel-install
    expect_rc 0 "kernel with the option"
    [ "$(commands)" = "$(pair "$DIST/kernel-2.6.18-1.noarch.rpm" i)" ] ||
        { commands >&2; fail "the kernel commands"; }
    installed | grep -qx 'kernel-2.6.18-1' || fail "kernel installed"
}

"case_$CASE"
echo "PASS [$CASE]"
