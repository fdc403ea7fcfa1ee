#!/bin/bash
# The console wizard as a person uses it: the real binary in a tmux pane,
# keys typed, the screen read (textui/tests/system/term.py). Each case runs
# in a sandbox of its own, over a copy of the script fixture served from a
# local directory or by driver/tests/system/fixture_server.py.
. "$3/driver/tests/system/startup_lib.sh"

TERM_PY=$SOURCE/textui/tests/system/term.py
t() { python3 "$TERM_PY" "$@" || fail "term.py $*"; }

# The machine of every case: a host name that resolves, the export target
# of the fixture, and the source in /tmp/source.
setup() {
    hostname zz-test
    echo "127.0.0.1 zz-test" >>/etc/hosts
    mkdir -p /usr/local/zf/etc
    prepare_source
    finish_source
}

# serve: the source over HTTP; W is the wizard's command line over it.
serve() {
    start_server files python3 "$SOURCE/driver/tests/system/fixture_server.py" /tmp/source \
        /tmp/requests.log
    FILES_PORT=$PORT
    W=("$BIN" --source "http://127.0.0.1:$FILES_PORT/products.inf3" --override-os-arch i686)
}
local_source() {
    W=("$BIN" --source /tmp/source/products.inf3 --override-os-arch i686)
}

# enter_hidden TEXT: types TEXT at a prompt that reads without echo.
enter_hidden() {
    t wait-hidden
    t type "$1"
}

# To the releases page from the welcome page (the proxy page only for a
# network source).
to_releases() {
    t wait '^Welcome to the Holvantis Installation and Upgrade Wizard!'
    t key Enter
    t wait '^Updates source'
    t key Enter
    if [ "${1:-}" = remote ]; then
        t wait '^HTTP Proxy Configuration'
        t key Enter
    fi
    t wait '^Product versions'
}

# The whole road over HTTP, with the components reviewed, the parameters
# entered and the packages paged through less.
case_whole_road() {
    setup
    serve
    t start "${W[@]}"
    t wait '^Welcome to the Holvantis Installation and Upgrade Wizard!'
    local first
    first=$(t screen | head -2)
    [ "$first" = "Welcome to the Holvantis Installation and Upgrade Wizard!"$'\n'"$(printf '=%.0s' {1..79})" ] ||
        fail "title and rule at the top: $first"
    t key Enter
    t wait 'Install products from Other network site'
    t wait 'Install system packages from Other network site'
    t wait 'Store downloaded files in /root/holvantis'
    t key Enter
    t wait ' Do not use proxy'
    t key Enter
    t wait '^1\. \[ \] Tarvo'
    t wait '^2\. \[ \] Other'
    t type 1
    t wait '^  2\. \(\*\) Tarvo 1\.0'
    t key Enter
    t wait 'problems\? \[Yes\]:$'
    t key Enter
    t wait '^ 1\. \(\*\) Typical'
    t wait '^ 3\. \( \) Custom'
    t type L
    t wait '^Product components: Tarvo'
    t type "$(t number Statistics)"
    t wait 'Do you want to select them\?'
    t type y
    t wait '^Product components: Tarvo'
    t key Enter
    t wait '^/usr/local: 11\.00 Mb\.'
    t wait '^Total required: 11\.00 Mb, available '
    t key Enter
    t wait '^Component Parameters Description'
    t key Enter
    t wait 'webroot \[/var/www/vhosts\]:$'
    t key Enter
    t wait 'admin_email:$'
    t type admin@example.com
    t wait 'admin_password:$'
    enter_hidden Secret123
    t wait 'Retype the password:$'
    enter_hidden Secret123
    t wait 'api_key:$'
    enter_hidden Zk3yQ
    t wait 'use_ssl \[yes\]:$'
    t key Enter
    t wait 'cert_dir \[/etc/ssl/zf\]:$'
    t key Enter
    t wait "Component 'base': all required parameters were defined\."
    t key Enter
    t wait '^There are 6 packages required for the product to function properly, which'
    t type S
    t wait "Use arrow keys for navigation and 'q' to return to installer"
    t screen >/tmp/less.screen
    has /tmp/less.screen '[I] zf-base-1.0-2.i386' "the list in less"
    t key q
    t wait '^Packages to install'
    t key Enter
    [ "$(t exit-status 60)" = 0 ] || fail "exit status"
    t scrollback >/tmp/scrollback
    has /tmp/scrollback 'The packages were installed successfully.' "success on the screen"

    same /opt/zf/installed.log $'zf-base 1.0-2 installed\nzf-webmail 1.0-2 installed\nzf-spam 1.0-2 installed\nzf-logs 1.0-2 installed\nzf-graphs 1.0-2 installed\nzf-stats 1.0-2 installed\n' "installed packages"
    has /opt/zf/params.seen 'admin_password="Secret123"' "password exported"
    has /opt/zf/params.seen 'api_key="Zk3yQ"' "secure value exported"
    has /opt/zf/params.seen 'use_ssl="true"' "boolean exported"
    [ ! -e /usr/local/zf/etc/params ] || fail "exported file removed"
    has /root/.ziradizi/options.ini admin_email "options.ini"
    lacks /root/.ziradizi/options.ini api_key "no secure value saved"
    [ -e /var/holvantis/feedback-enabled ] || fail "feedback enabled"
    has "$LOG" "Sources page: source=http://127.0.0.1:$FILES_PORT/products.inf3, target_dir=/root/holvantis" "source line"
    has "$LOG" "Proxy page: proxy host is ''" "proxy line"
    has "$LOG" "Product page: selected releases:  'TARVO_1_0'" "releases line"
    has "$LOG" "Installation types page: product: tarvo, installation type: Typical" "types line"
    has "$LOG" "Custom configuration page: create" "parameters page opened"
    has "$LOG" "Custom configuration page: close" "parameters page closed"
    t raw >/tmp/raw
    for secret in Secret123 Zk3yQ; do
        lacks /tmp/scrollback "$secret" "secret on the screen"
        lacks /tmp/raw "$secret" "secret in the raw output"
        lacks "$LOG" "$secret" "secret in the log"
    done
}

# Back to the welcome page and forward again: nothing is read twice.
case_back_and_forward() {
    setup
    serve
    t start "${W[@]}"
    to_releases remote
    t type 1
    t key Enter
    t wait 'problems\? \[Yes\]:$'
    t key Enter
    t wait '^Select the installation type for Tarvo'
    t type P
    t wait '^Product versions'
    t type P
    t wait '^HTTP Proxy Configuration'
    t type P
    t wait '^Updates source'
    t type P
    t wait '^Welcome to the Holvantis'
    t key Enter
    t wait '^Updates source'
    t key Enter
    t wait '^HTTP Proxy Configuration'
    t key Enter
    t wait '^  2\. \(\*\) Tarvo 1\.0'
    t key Enter
    t wait '^ 1\. \(\*\) Typical'
    [ "$(grep -c '^/products.inf3$' /tmp/requests.log)" = 1 ] || fail "catalogue read once"
    [ "$(grep -c '^/tarvo/1.0/debian-i386.build.inf3$' /tmp/requests.log)" = 1 ] ||
        fail "build description read once"
    t type Q
    [ "$(t exit-status)" = 0 ] || fail "quit"
}

# A local source never shows the proxy page, in either direction.
case_local_source() {
    setup
    local_source
    t start "${W[@]}"
    to_releases
    t type P
    t wait '^Updates source'
    t type Q
    [ "$(t exit-status)" = 0 ] || fail "quit"
    t scrollback >/tmp/scrollback
    lacks /tmp/scrollback 'HTTP Proxy Configuration' "no proxy page"
}

# Q on the pages before the load and on the installation-types page.
case_quit() {
    setup
    local_source
    for where in welcome source releases types; do
        rm -f /root/.ziradizi/options.ini
        t start "${W[@]}"
        t wait '^Welcome to the Holvantis'
        if [ "$where" != welcome ]; then
            t key Enter
            t wait '^Updates source'
        fi
        if [ "$where" = releases ] || [ "$where" = types ]; then
            t key Enter
            t wait '^Product versions'
        fi
        if [ "$where" = types ]; then
            t type 1
            t key Enter
            t wait 'problems\? \[Yes\]:$'
            t key Enter
            t wait '^Select the installation type'
        fi
        t type Q
        [ "$(t exit-status)" = 0 ] || fail "quit on $where"
        if [ "$where" != types ]; then
            [ ! -e /root/.ziradizi/options.ini ] || fail "options.ini before the load ($where)"
        fi
        t kill
    done
    [ ! -e /opt/zf/installed.log ] || fail "a script ran"
}

# Ctrl-D on the source page: the report of the end of input, exit 1, and
# the failed run in the status.
case_end_of_input() {
    setup
    local_source
    t start "${W[@]}"
    t wait '^Welcome to the Holvantis'
    t key Enter
    t wait '^Updates source'
    t key C-d
    [ "$(t exit-status)" = 1 ] || fail "exit status"
    t screen >/tmp/screen
    has /tmp/screen "ERROR: You have just finished your session by pressing Ctrl + D." "report"
    run "$BIN" --query-status
    has /tmp/t.out "You have just finished your session by pressing Ctrl + D." "failed run in the status"
}

# Ctrl-C on a page: the interruption, not the end of input.
case_interrupt() {
    setup
    local_source
    t start "${W[@]}"
    t wait '^Welcome to the Holvantis'
    t key Enter
    t wait '^Updates source'
    t key C-c
    [ "$(t exit-status)" = 1 ] || fail "exit status"
    t screen >/tmp/screen
    has /tmp/screen "ERROR: Interrupted by user" "report"
    has "$LOG" "(signal number 2)" "termination line"
}

run_case
