#!/bin/bash
# System cases of the command-line installation on a simulated RPM system
# (CentOS 5.5 x86_64 through the "--override-os-*" options), over the RPM
# update source that make_rpm_source.sh generates in the sandbox, with
# Debian's rpm and its database in /root/.rpmdb. One case per call, each in
# its own sandbox:
#   rpm_cli.sh CASE BUILD_DIR SOURCE_DIR

. "$(dirname "$0")/startup_lib.sh"

unset http_proxy https_proxy ftp_proxy all_proxy no_proxy HTTPS_PROXY ALL_PROXY NO_PROXY
export HOME=/root

SRC=/tmp/rpmsrc
DIST=$SRC/tarvo/1.0/dist
UPDATES=$SRC/tarvo/1.0/updates
ACTIONS=/opt/zf-actions.log

R=("$BIN" --source "$SRC/products.inf3" --override-os-vendor CentOS --override-os-version 5.5
   --override-os-arch x86_64 --select-product-id tarvo --select-release-latest)

make_source() {
    "$SOURCE/driver/tests/system/make_rpm_source.sh" "$SRC" "$BUILD/tests/tools/rpm_headers" ||
        fail "generating the RPM update source"
}

# The RPM base: sysbase only in the database (it provides /bin/sh for the
# scriptlets), the other packages of $SRC/system installed.
rpm_base() {
    rpm --initdb >/tmp/rpmbase.log 2>&1 || { cat /tmp/rpmbase.log >&2; fail "rpm --initdb"; }
    rpm -i --justdb "$SRC"/system/sysbase-*.rpm >>/tmp/rpmbase.log 2>&1 ||
        { cat /tmp/rpmbase.log >&2; fail "sysbase"; }
    local others=()
    for file in "$SRC"/system/*.rpm; do
        [[ "$file" == */sysbase-* ]] || others+=("$file")
    done
    rpm -i "${others[@]}" >>/tmp/rpmbase.log 2>&1 || { cat /tmp/rpmbase.log >&2; fail "the RPM base"; }
}

installed() {
    rpm -qa --queryformat '%{NAME}-%{VERSION}-%{RELEASE}\n' | sort
}

# The commands the log shows, one per line, after "Execute command ",
# without the query of the installed packages.
commands() {
    grep -o 'Execute command .*' "$LOG" | sed 's/^Execute command //' | grep -v '^rpm -qa '
}

# action WORD: the command of the action that appends WORD to the actions log.
action() {
    printf 'echo %s >> %s\n' "$1" "$ACTIONS"
}

# pair FILE: the test run and the real run of "rpm -U" for one file.
pair() {
    printf '%s\n' "rpm -${2:-U}  --test $1 " "rpm -${2:-U} $1 "
}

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
