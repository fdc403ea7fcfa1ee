#!/bin/bash
# System cases of the command-line installation through APT: the
# installation with its actions and its sources put back, from a network and
# a local source, in append and drop-in mode; the component and package
# reports; the system-only, lazy-addon, skip-cleanup and already-listed
# runs; the debconf answers; the proxy (see apt_lib.sh). One case per call,
# each in its own sandbox:
#   apt_cli.sh CASE BUILD_DIR SOURCE_DIR

. "$(dirname "$0")/apt_lib.sh"

# The checks of a successful "--install-component base" run in append mode
# whose source line is $1.
base_installed() {
    local line=$1
    expect_rc 0 "install base"
    same /tmp/t.out $'\n\n' "standard output"
    printf '%s\n' "Synchronizing the Debian APT package index files..." "Detecting installed product components." \
        "Checking whether the package dependencies are resolved." "Installing packages" \
        "The packages were installed successfully." "Synchronizing the Debian APT package index files..." |
        in_order /tmp/t.err
    same /tmp/seen/sources.list "$ORIG"$'\n'"$H$line"$'\n' "the list during the run"
    same /tmp/seen/backup $'yes\n' "the backup during the run"
    restored "after the run"
    installed_as zf-boot 1.0-1 "base"
    installed_as zf-base 1.0-2 "base"
    installed_as zz-syslib 2.0-1 "base"
    installed_as zz-tool 1.0-1 "base"
    same "$ACTIONS" $'prep\npost\n' "the actions log"
    [ "$(count 'Execute command apt-get update' "$LOG")" = 2 ] || { grep 'Execute command' "$LOG" >&2; fail "two index updates"; }
    ! ls /var/lib/apt/lists | grep -q _tarvo_apt_debian_ || fail "the product's lists are left"
}

case_install() {
    setup_apt append
    run "${A[@]}" --install-component base
    base_installed "$L"
}

run_case
