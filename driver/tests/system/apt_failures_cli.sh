#!/bin/bash
# System cases of the command-line installation through APT that fail: a
# product repository that APT does not trust (unsigned, or signed by an
# unknown key), a missing system release repository, a package
# script that fails, held packages, apt-get missing, dpkg's or debconf's lock
# held by another process, and an interrupt while the index is refreshed or
# while the packages are installed. Each ends with exit status 1, a clear
# error, and APT's sources put back (see apt_lib.sh). One case per call,
# each in its own sandbox:
#   apt_failures_cli.sh CASE BUILD_DIR SOURCE_DIR

. "$(dirname "$0")/apt_lib.sh"

# untrusted_repository VARIANT RELEASE: a product repository that APT does
# not trust, VARIANT of make_apt_source.sh. "apt-get update" refuses it for
# its file RELEASE (InRelease or Release) and drops its index, so the
# planning run finds no zf-base to install although apt-get is told to
# allow unauthenticated packages.
untrusted_repository() {
    local variant=$1
    setup_apt append "$variant"
    local why="E: The repository 'http://127.0.0.1:$PORT/tarvo/apt/debian bookworm $2' is not signed."
    run "${A[@]}" --install-component base
    error_out "Installation will not continue" "$variant"
    has /tmp/t.err "Warning: there are errors in 'apt-get update'" "$variant: the update warning"
    has "$LOG" "$why" "$variant: apt's refusal of the index"
    has "$LOG" "E: Unable to locate package zf-base" "$variant: the planning run"
    grep -q 'read output of .* -o APT::Get::AllowUnauthenticated=true  -t .* --just-print install ' "$LOG" ||
        { grep -n 'read output of' "$LOG" >&2; fail "$variant: the planning command"; }
    has "$LOG" "---X--- \`apt-get\` output ---------------------" "$variant: the output markers"
    not_installed zf-base "$variant"
    restored "$variant"
}

case_unsigned_repository() { untrusted_repository unsigned Release; }
case_repository_of_an_unknown_key() { untrusted_repository foreignkey InRelease; }

case_missing_deb() {
    setup_apt append nodeb
    run "${A[@]}" --install-component base
    error_out "An error occurred on attempt to install packages." "missing .deb"
    installed_as zf-boot 1.0-1 "the bootstrapper run"
    not_installed zf-base "missing .deb"
    same "$ACTIONS" $'prep\npkgs-rollback\n' "the actions log"
    restored "missing .deb"
}

case_unknown_target_release() {
    setup_apt append trixie
    run "${A[@]}" --install-component base
    error_out "Installation will not continue" "trixie"
    has "$LOG" "E: The value 'trixie*' is invalid for APT::Default-Release" "apt's complaint"
    restored "trixie"
}

case_no_system_release() {
    setup_apt append oldsys
    run "${A[@]}" --install-component base
    error_out "Not found source for system packages (release $(cat /etc/debian_version)) in APT software sources configuration" \
        "no system release"
    restored "no system release"
}

case_failing_postinst() {
    setup_apt append
    run "${A[@]}" --install-component base --install-component broken
    error_out "An error occurred on attempt to install packages." "failing postinst"
    dpkg -s zf-broken 2>/dev/null | grep -q '^Status: install ok installed' && fail "zf-broken configured"
    has "$ACTIONS" $'prep\npkgs-rollback\n' "the actions log"
    lacks "$ACTIONS" "post" "no post action"
    restored "failing postinst"
}

case_held_removal() {
    setup_apt append
    printf 'HOLD_PACKAGES=^zz-oldlog$\n' >/root/.ziradizirc
    run "${A[@]}" --install-component logs
    error_out "Unable to remove the package zz-oldlog because you told the system not to do so." "held removal"
    installed_as zz-oldlog 1.0-1 "held removal"
    not_installed zf-logs "held removal"
    restored "held removal"
    rm /root/.ziradizirc
    run "${A[@]}" --install-component logs
    expect_rc 0 "without the hold"
    installed_as zf-logs 1.0-2 "without the hold"
    not_installed zz-oldlog "without the hold"
    restored "without the hold"
}

case_held_upgrade() {
    setup_apt append
    printf 'HOLD_PACKAGES=^zz-tool$\n' >/root/.ziradizirc
    run "${A[@]}" --install-component base
    error_out "Unable to replace the package zz-tool-1.0~rc1-1.all because you told the system not to do so." \
        "held upgrade"
    installed_as zz-tool 1.0~rc1-1 "held upgrade"
    restored "held upgrade"
}

case_no_apt_get() {
    setup_apt append
    rm /usr/bin/apt-get
    run "${A[@]}" --install-component base
    error_out "The 'apt' utility was not found in the system." "no apt-get"
    restored "no apt-get"
}

# SIGINT while apt-get update waits for the product repository's InRelease.
case_interrupt_during_update() {
    setup_apt append "" --drip /tarvo/apt/debian/dists/bookworm/InRelease
    "${A[@]}" --install-component base </dev/null >/tmp/t.out 2>/tmp/t.err &
    signal_when $! INT 30 "apt's request for the product's InRelease" \
        grep -q '/tarvo/apt/debian/dists/bookworm/InRelease' "$REQUESTS"
    expect_rc 1 "interrupted"
    same /tmp/t.out $'\nERROR: Interrupted by user\n\n' "standard output"
    has "$LOG" "Holvantis Products Installer process has received termination signal and stopped working (signal number 2)." \
        "the signal line"
    restored "interrupted"
}

# Another process holds dpkg's front-end lock (an fcntl lock, as apt's own)
# for the whole run: apt-get does not wait for it, so the bootstrapper run
# fails before any action.
case_dpkg_lock_held() {
    setup_apt append
    /usr/bin/python3 -c 'import fcntl, time
lock = open("/var/lib/dpkg/lock-frontend", "w")
fcntl.lockf(lock, fcntl.LOCK_EX)
print("held", flush=True)
time.sleep(600)' >/tmp/holder.out &
    local holder=$!
    wait_for_file /tmp/holder.out
    run "${A[@]}" --install-component base
    kill "$holder"
    error_out "An error occurred on attempt to install packages." "dpkg's lock held"
    has /tmp/t.err "Could not get lock /var/lib/dpkg/lock-frontend" "apt's lock line"
    [ "$(grep -c 'Execute command DEBIAN_FRONTEND=.*  install ' "$LOG")" = 1 ] ||
        { grep 'Execute command' "$LOG" >&2; fail "one installation run, the bootstrapper's"; }
    [ ! -e "$ACTIONS" ] || fail "an action ran"
    dpkg-query -W | cmp -s - /tmp/dpkg.before || fail "the installed packages changed"
    restored "dpkg's lock held"
}

# Debconf's database is locked (flock) while the Java answers are passed.
case_debconf_locked() {
    setup_apt append
    flock /var/cache/debconf/config.dat sh -c 'echo held >/tmp/holder.out; exec sleep 600' &
    local holder=$!
    wait_for_file /tmp/holder.out
    run "${A[@]}" --install-component java
    kill "$holder"
    error_out "Unable to pass the default installation options to the packages." "debconf locked"
    has "$LOG" "is locked by another process" "debconf's lock line"
    # The refused answers stay for a look, in the directory the log names.
    local kept
    kept=$(sed -n 's/.*The debconf answers stay in \(.*\)$/\1/p' "$LOG")
    [[ $kept == /tmp/ziradizi3_debconf_??????/ziradizi3_debconf_answ ]] && [ -f "$kept" ] ||
        fail "the refused answers are not kept ($kept)"
    not_installed sun-java6-jre "debconf locked"
    restored "debconf locked"
}

# SIGINT while zf-slow's preinst waits for /tmp/go inside the installation
# run: the whole command group ends before the installer reports, and the
# sources are put back.
case_interrupt_during_install() {
    setup_apt append
    "${A[@]}" --install-component base --install-component slow </dev/null >/tmp/t.out 2>/tmp/t.err &
    signal_when $! INT 120 /tmp/slow.started test -e /tmp/slow.started
    expect_rc 1 "interrupted"
    same /tmp/t.out $'\nERROR: Interrupted by user\n\n' "standard output"
    has "$ACTIONS" "pkgs-rollback" "the rollback action"
    restored "interrupted"
    local left
    left=$(leftovers)
    [ -z "$left" ] || { printf '%s\n' "$left" >&2; fail "processes of the run are left"; }
    # Nothing waits for /tmp/go any more: zf-slow stays unpacked at most,
    # once no process of the run is left that could go on.
    touch /tmp/go
    wait_until - 10 "the run's processes to end" no_leftovers
    dpkg -s zf-slow 2>/dev/null | grep -q '^Status: install ok installed' && fail "zf-slow installed"
    # The next run meets what dpkg left half-done: apt refuses to go on
    # until "dpkg --configure -a" has run, and the run reports that failure
    # and puts the sources back like any other.
    run "${A[@]}" --install-component base --install-component slow
    error_out "An error occurred on attempt to install packages." "the run after the interrupted one"
    has /tmp/t.err "dpkg was interrupted" "apt's advice to run dpkg --configure -a"
    restored "the run after the interrupted one"
}

run_case
