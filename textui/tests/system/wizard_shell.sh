#!/bin/bash
# The console wizard on the README's road: typed into an interactive shell
# with job control in a terminal (a tmux pane, textui/tests/system/term.py),
# the installer in a PID namespace of its own, so that its terminal and its
# shell's job lie outside that namespace. The case's own sandbox stands for
# the machine. Each case walks an install of the demo product
# (tests/fixtures/script-source) to its end, the package list shown in the
# pager once.
. "$3/driver/tests/system/startup_lib.sh"
. "$3/textui/tests/system/wizard_lib.sh"

# The installer as the README names it, from the top of the source tree.
if [ "${BIN#"$SOURCE"/}" != "$BIN" ]; then README_BIN=./${BIN#"$SOURCE"/}; else README_BIN=$BIN; fi

# walk_demo COMMAND [preset]: types COMMAND at the prompt of a fresh shell at
# the top of the source tree and installs the demo's Typical set through the
# wizard it opens; the shell's prompt comes back with the status 0. Unless
# "preset" says that COMMAND names the demo's source, the source page picks it.
walk_demo() {
    wizard_machine
    t shell "$SOURCE" "ZIRADIZI_BUILD_DIR=$BUILD"
    t wait '^shell> ?$'
    t type "$1"
    t wait '^Welcome to the Holvantis Installation and Upgrade Wizard!'
    t key Enter
    t wait '^Updates source'
    if [ "${2:-}" != preset ]; then
        t type S
        t wait '\(3\) Another server:$'
        t type 1
        t wait 'Specify an absolute path to the \.inf3 file \[.*\]:$'
        t type "$SOURCE/tests/fixtures/script-source/products.inf3"
    fi
    t wait 'Install products from Local media'
    t key Enter
    t wait '^Product versions'
    releases_to_types
    t wait '^ 1\. \(\*\) Typical'
    t key Enter
    walk_parameters
    t wait '^Packages to install'
    t type S
    t wait "Use arrow keys for navigation and 'q' to return to installer"
    t screen >/tmp/less.screen
    has /tmp/less.screen '[I] zf-base-1.0-2.x86_64' "the list in less"
    t key q
    t wait '^Packages to install'
    t key Enter
    t wait '^The packages were installed successfully\.$' 60
    t wait '^shell> ?$'
    t type 'echo "exit status $?"'
    t wait '^exit status 0$'
    t scrollback >/tmp/scrollback
    lacks /tmp/scrollback 'Stopped' "the installer stopped by its terminal"
}

# The README's wizard command: the installer in tests/sandbox/run-in-sandbox,
# over the demo's source.
case_sandbox() {
    walk_demo "tests/sandbox/run-in-sandbox $README_BIN --source \"\$PWD/tests/fixtures/script-source/products.inf3\"" preset
}

# A PID namespace alone: the installer is its first process.
case_unshare() {
    walk_demo "unshare --pid --fork $README_BIN"
    same /opt/zf/installed.log $'zf-base 1.0-2 installed\nzf-webmail 1.0-2 installed\nzf-spam 1.0-2 installed\n' \
        "installed packages"
}

run_case
