#!/bin/bash
# The console wizard as a person uses it: the real binary in a tmux pane,
# keys typed, the screen read (textui/tests/system/term.py). Each case runs
# in a sandbox of its own, over a copy of the script fixture served from a
# local directory or by driver/tests/system/fixture_server.py.
. "$3/driver/tests/system/startup_lib.sh"
. "$3/textui/tests/system/wizard_lib.sh"


# The machine of every case: a host name that resolves, the export target
# of the fixture, and the source in /tmp/source.
setup() {
    wizard_machine
    prepare_source
    finish_source
}

# serve: the source over HTTP; W is the wizard's command line over it.
serve() {
    serve_source
    W=("$BIN" --source "http://127.0.0.1:$FILES_PORT/products.inf3" --override-os-arch i686)
}
local_source() {
    W=("$BIN" --source /tmp/source/products.inf3 --override-os-arch i686)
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
    walk_parameters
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

# A local source never shows the proxy page, in either direction. While
# the wizard waits, a second run is busy and the wizard goes on.
case_local_source() {
    setup
    local_source
    t start "${W[@]}"
    t wait '^Welcome to the Holvantis'
    run "$BIN"
    expect_rc 1 "busy"
    same /tmp/t.out "$BUSY" "busy report"
    to_releases
    t type P
    t wait '^Updates source'
    t type Q
    [ "$(t exit-status)" = 0 ] || fail "quit"
    t scrollback >/tmp/scrollback
    lacks /tmp/scrollback 'HTTP Proxy Configuration' "no proxy page"
}

# The ends of a run that no page answer makes, one run each: Ctrl-D on the
# source page (the end of input: exit 1, its report, the failed run in the
# status), Ctrl-C there (the interruption, not the end of input), the same
# at the parameters' prompts (a hidden one for Ctrl-D; error reports
# allowed: the end of input is reported, the interruption is not), and the
# terminal closed on the installation-types page (the hang-up).
case_ends() {
    wizard_machine
    prepare_source
    # Error reports allowed by the build description and by the consent.
    sed -i '0,/<build /s//<build send_feedback="yes" /' /tmp/source/tarvo/1.0/debian-i386.build.inf3
    finish_source
    run "$BIN" --enable-feedback
    expect_rc 0 "--enable-feedback"
    local_source
    local key
    for key in C-d C-c; do
        t start "${W[@]}"
        t wait '^Welcome to the Holvantis'
        t key Enter
        t wait '^Updates source'
        t key $key
        [ "$(t exit-status)" = 1 ] || fail "exit status after $key"
        t screen >/tmp/screen
        t kill
        if [ $key = C-d ]; then
            has /tmp/screen "ERROR: You have just finished your session by pressing Ctrl + D." "report"
            run "$BIN" --query-status
            has /tmp/t.out "You have just finished your session by pressing Ctrl + D." "failed run in the status"
        else
            has /tmp/screen "ERROR: Interrupted by user" "report"
            has "$LOG" "(signal number 2)" "termination line"
        fi
    done
    # At the parameters' prompts: Ctrl-D at the hidden prompt of
    # admin_password, Ctrl-C at the webroot prompt.
    for key in C-d C-c; do
        : >"$LOG"
        t start "${W[@]}"
        to_types
        types_to_webroot
        if [ $key = C-d ]; then
            t key Enter
            t wait 'admin_email( \[.*\])?:$'
            t type admin@example.com
            t wait 'admin_password( \[\**\])?:$'
            t wait-hidden
        fi
        t key $key
        [ "$(t exit-status)" = 1 ] || fail "exit status after $key at a prompt"
        t screen >/tmp/screen
        t kill
        # The end of input is an error and is sent; an interruption is not.
        if [ $key = C-d ]; then
            printf '%s\n' 'admin_password:' 'ERROR: You have just finished your session by pressing Ctrl + D.' |
                in_order /tmp/screen
            has "$LOG" "send-error-report install" "the report of the end of input"
        else
            has /tmp/screen $'\nERROR: Interrupted by user\n' "report at the webroot prompt"
            has "$LOG" "(signal number 2)" "termination line at the webroot prompt"
            lacks "$LOG" "send-error-report install" "a report of the interruption"
        fi
    done
    t start "${W[@]}"
    to_types
    t kill
    wait_until - 10 "the wizard to end" not_running zedeviduv_ozozi
    has "$LOG" "(signal number 1)" "the hang-up logged"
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

# From the installation-types page (Typical) over the disk-space page to
# the parameters page's first prompt, webroot.
types_to_webroot() {
    t key Enter
    t wait '^Disk space check'
    t key Enter
    t wait '^Component Parameters Description'
    t key Enter
    t wait 'webroot \[/var/www/vhosts\]:$'
}

# Typical for tarvo, from the welcome page to the packages page (the
# feedback question comes only while no consent is recorded).
to_packages() {
    to_types "${1:-}"
    t key Enter
    t wait '^Disk space check'
    t key Enter
    walk_parameters
    t wait '^Packages to install'
}

# A build description changed on the server while the packages page waited
# and the installation failed: the wizard offers to install again and reads
# the catalogue again.
case_new_build() {
    wizard_machine
    prepare_source
    replace_script zf-spam $'#!/bin/sh\necho "spam went wrong"\nexit 3'
    finish_source
    serve
    t start "${W[@]}"
    to_packages remote
    echo '<!-- a new build -->' >>/tmp/source/tarvo/1.0/debian-i386.build.inf3
    t key Enter
    t wait 'Warning: A new product build is available at the server\.' 30
    t wait 'An error occurred during installation of the zf-spam-1\.0-2\.i386 package\.'
    t wait 'Do you want to install it\?'
    t type y
    t wait '^Updates source'
    t key Enter
    t wait '^HTTP Proxy Configuration'
    t key Enter
    t wait '^Product versions'
    [ "$(grep -c '^/products.inf3$' /tmp/requests.log)" = 2 ] || fail "the catalogue read again"
    t type Q
    [ "$(t exit-status)" = 0 ] || fail "quit after the failure"
    [ "$(grep -c 'Warning: A new product build is available at the server.' "$LOG")" = 1 ] ||
        fail "the new build logged once"
}

# A real proxy with authentication, then no proxy again.
case_proxy() {
    setup
    serve
    start_server proxy "$TERM_PYTHON" "$SOURCE/driver/tests/system/fixture_server.py" --proxy-auth \
        /tmp/source /tmp/proxy.log
    local proxy_port=$PORT
    t start "${W[@]}"
    t wait '^Welcome to the Holvantis'
    t key Enter
    t wait '^Updates source'
    t key Enter
    t wait '^HTTP Proxy Configuration'
    t type S
    t wait 'Enter the proxy host name.*:$'
    t type 127.0.0.1
    t wait 'Enter the proxy port \[3128\]:$'
    t type "$proxy_port"
    t wait "Use proxy at host:port 127.0.0.1:$proxy_port"
    t type A
    t wait 'Enter the user name.*:$'
    t type u
    t wait 'Enter the password:$'
    enter_hidden 'p@ss:w'
    t wait 'Retype the password:$'
    enter_hidden 'p@ss:w'
    t wait 'Authenticate at proxy as user u'
    t key Enter
    t wait '^Product versions'
    has /tmp/proxy.log "http://127.0.0.1:$FILES_PORT/products.inf3" "the catalogue through the proxy"
    has /tmp/proxy.log "Proxy-Authorization: Basic $(printf %s 'u:p@ss:w' | base64)" "the credentials"
    [ ! -s /tmp/requests.log ] || fail "the file server was asked directly"
    has "$LOG" "Proxy page: proxy host is '127.0.0.1', proxy port is $proxy_port" "proxy line"
    local through
    through=$(grep -c products.inf3 /tmp/proxy.log)
    t type P
    t wait '^HTTP Proxy Configuration'
    t type S
    t wait 'Enter the proxy host name.*:$'
    t key Enter
    t wait ' Do not use proxy'
    t key Enter
    t wait '^Product versions'
    has /tmp/requests.log /products.inf3 "the catalogue read directly"
    [ "$(grep -c products.inf3 /tmp/proxy.log)" = "$through" ] || fail "the proxy asked again"
    t type Q
    t exit-status >/dev/null
    t scrollback >/tmp/scrollback
    t raw >/tmp/raw
    lacks /tmp/scrollback 'p@ss:w' "password on the screen"
    lacks /tmp/raw 'p@ss:w' "password in the raw output"
    lacks "$LOG" 'p@ss:w' "password in the log"
}

# Another server's URL with a blank in its password can never be fetched:
# the wizard refuses it at once, names it masked and asks again; the log
# never holds the password.
case_url_with_blank_password() {
    setup
    local_source
    t start "${W[@]}" --debug
    t wait '^Welcome to the Holvantis'
    t key Enter
    t wait '^Updates source'
    t type S
    t wait '\(3\) Another server:$'
    t type 3
    t wait 'Enter the URL of the server.*:$'
    t type 'http://us:pa ss@mirror.test/x/'
    t wait 'The URL http://us:\*\*\*@mirror\.test/x/ has a blank or a control character\nin its user name or password, so it cannot be fetched\.\nWrite such a character percent-encoded\.\nEnter the URL of the server.*:$'
    t key Enter
    t wait 'Install products from Holvantis server'
    t type Q
    [ "$(t exit-status)" = 0 ] || fail "quit after the refusal"
    has "$LOG" 'Command line arguments:' "the run's log"
    lacks "$LOG" 'pa ss' "the password in the log"
    lacks "$LOG" 'ss@' "the password in the log"
}

# Clearing: every page starts a clean screen; with "--no-clear" (or the rc
# entry) the pages follow each other after five empty lines.
case_clearing() {
    setup
    local_source
    t start "${W[@]}"
    t wait '^Welcome to the Holvantis'
    t key Enter
    t wait '^Updates source'
    [ "$(t screen | head -1)" = "Updates source" ] || fail "title on the first line"
    t screen >/tmp/screen
    lacks /tmp/screen 'Welcome to the Holvantis' "the previous page is gone"
    t type Q
    t exit-status >/dev/null
    t raw >/tmp/raw
    has /tmp/raw $'\e[H\e[JUpdates source' "clear sequence before the title"
    t kill
    for how in option rc; do
        if [ "$how" = option ]; then
            t start "${W[@]}" --no-clear
        else
            mkdir -p /root/.config
            echo CLEAR_SCREEN=no >/root/.ziradizirc
            t start "${W[@]}"
        fi
        t wait '^Welcome to the Holvantis'
        t key Enter
        t wait '^Updates source'
        t type Q
        t exit-status >/dev/null
        t scrollback >/tmp/scrollback
        has /tmp/scrollback $'Select an action [N]:\n\n\n\n\n\nUpdates source' "five empty lines ($how)"
        t raw >/tmp/raw
        lacks /tmp/raw $'\e[H\e[J' "no clear sequence ($how)"
        t kill
    done
}

# A host name that does not resolve: the strong question, once.
case_host_name() {
    hostname zz-none
    prepare_source
    replace_script zf-base $'#!/bin/sh\nmkdir -p /opt/zf\necho "zf-base 1.0-2 installed" >>/opt/zf/installed.log\necho "${TARVO_DISABLE_HOSTNAME_CHECKING-unset}" >/opt/zf/hostcheck'
    finish_source
    local_source
    t start "${W[@]}"
    t wait '^Welcome to the Holvantis'
    t key Enter
    t wait 'Do you want to continue the installation\?'
    t key Enter
    [ "$(t exit-status)" = 0 ] || fail "declined"
    t kill
    t start "${W[@]}"
    t wait '^Welcome to the Holvantis'
    t key Enter
    t wait 'Do you want to continue the installation\?'
    t type Yes
    t wait '^Updates source'
    t type P
    t wait '^Welcome to the Holvantis'
    t key Enter
    t wait '^Updates source'
    t key Enter
    t wait '^Product versions'
    t type 1
    t key Enter
    t wait 'problems\? \[Yes\]:$'
    t key Enter
    t wait '^Select the installation type for Tarvo'
    t key Enter
    t wait '^Disk space check'
    t key Enter
    walk_parameters
    t wait '^Packages to install'
    t key Enter
    [ "$(t exit-status 60)" = 0 ] || fail "installed"
    same /opt/zf/hostcheck $'1\n' "the scripts are told not to check"
    [ "$(t scrollback | grep -c 'Host name check failed')" = 1 ] || fail "asked once"
}

# A catalogue that requires a newer installer: the wizard fetches the next
# build into the cache and restarts into it with its state; the next build
# resumes on the releases page. Started with the resumed mode itself, the
# wizard opens on the releases page, or with a selection on the
# installation-types page.
case_self_upgrade() {
    setup
    local require='<required_ziradizi version="3.10.2"/>' name next=$BUILD/tests/zedeviduv_ozozirovi_next
    sed -i "s|^<vendors>\$|<vendors>\n  $require|" /tmp/source/products.inf3
    grep -qF "$require" /tmp/source/products.inf3 || fail "the requirement in the catalogue"
    name=$(PROBE_ACTION=cached-name "$PROBE" --disable-self-upgrade --show-all-releases \
        --override-os-arch i686 | head -n 1)
    [[ $name == zedeviduv_ozozirovi_?* ]] || fail "cached name '$name'"
    mkdir -p /tmp/source/Zedeviduv_Ozozirovi
    cp "$next" "/tmp/source/Zedeviduv_Ozozirovi/$name" || fail "offer the next build"
    printf '%s  %s\n' "$(md5sum <"$next" | cut -d' ' -f1)" "$name" \
        >"/tmp/source/Zedeviduv_Ozozirovi/$name.md5sum"
    serve
    local url="http://127.0.0.1:$FILES_PORT/products.inf3"
    t start "${W[@]}"
    to_releases remote
    t scrollback >/tmp/scrollback
    has /tmp/scrollback "Doing restart of Holvantis Installer..." "the restart announced"
    has "$LOG" "Holvantis Products Installer 3.10.2 (built on" "the next build's banner"
    has "$LOG" "Command line arguments: /var/cache/zedeviduv_ozozirovi/$name --source $url --override-os-arch i686 --source $url --target /root/holvantis --disable-browser --set-user-interaction-mode textUI " \
        "the restart arguments"
    t type Q
    [ "$(t exit-status)" = 0 ] || fail "quit in the next build"
    t kill

    sed -i "\|$require|d" /tmp/source/products.inf3
    local first
    for first in '^Product versions' '^Select the installation type for Tarvo'; do
        if [ "$first" = '^Product versions' ]; then
            t start "${W[@]}" --set-user-interaction-mode=textUI
        else
            t start "${W[@]}" --set-user-interaction-mode=textUI --select-release-id TARVO_1_0
        fi
        t wait "$first|problems\\? \\[Yes\\]:\$"
        t screen | grep -q 'problems? \[Yes\]:$' && t key Enter && t wait "$first"
        t scrollback >/tmp/scrollback
        lacks /tmp/scrollback "Welcome to the Holvantis" "the welcome page on a resumed start"
        lacks /tmp/scrollback "Updates source" "the source page on a resumed start"
        t type Q
        [ "$(t exit-status)" = 0 ] || fail "quit on the resumed start"
        t kill
    done
}

# The packages page with the kernel module selected, in one walk: the
# pager is more while less is missing, then (more removed while the page
# waits) the list itself; then the strong question before the installation.
case_pagers_and_kernel() {
    setup
    local_source
    rm -f /usr/bin/less
    t start "${W[@]}"
    to_types
    t type L
    t wait '^Product components: Tarvo'
    t type "$(t number 'Kernel module')"
    t wait '\[\*\] Kernel module'
    t key Enter
    t wait '^Disk space check'
    t key Enter
    walk_parameters
    t wait 'Warning: A new system kernel will be installed\.'
    t key Enter
    t wait 'kernel-2\.6\.18-1\.i386'
    t key Enter
    t wait '^Packages to install'
    t type S
    t wait "\\[Press space to continue, 'q' to quit\\.\\]"
    t screen >/tmp/screen
    has /tmp/screen '[I] zf-base-1.0-2.i386' "the list through more"
    t key q
    t wait '\(press Enter to continue\)'
    t key Enter
    t wait-gone '\(press Enter to continue\)'
    t wait '^Packages to install'
    rm -f /usr/bin/more
    t type S
    t wait '\(press Enter to continue\)'
    t screen >/tmp/screen
    has /tmp/screen "Warning: neither the 'less' nor the 'more' utility was found." "no pager"
    has /tmp/screen '[I] zf-base-1.0-2.i386' "the list printed"
    t key Enter
    t wait '^Packages to install'
    t key Enter
    t wait 'Type either Yes or No:'
    t type yes
    t wait 'Please type one of the listed characters\.'
    t type Yes
    [ "$(t exit-status 60)" = 0 ] || fail "installed"
    has /opt/zf/installed.log 'kernel 2.6.18-1 installed' "the kernel script ran"
}

# Too little space: the page stays until the space is there.
case_disk_space() {
    wizard_machine
    mkdir -p /opt/zf-small
    prepare_source
    sed -i 's|<diskspace>.*</diskspace>|<diskspace><directory_use path="/opt/zf-small" value="100M"/></diskspace>|' \
        /tmp/source/tarvo/1.0/debian-i386.build.inf3 || fail "diskspace entry"
    sed -i 's|<diskspace>.*</diskspace>||' /tmp/source/addons/tarvo-backup/1.0/debian-i386.build.inf3 ||
        fail "addon entry"
    finish_source
    mount -t tmpfs -o size=16m tmpfs /opt/zf-small || fail "tmpfs"
    local_source
    t start "${W[@]}"
    to_types
    t key Enter
    t wait '^You need to free up 84\.00 Mb\.'
    t screen >/tmp/screen
    has /tmp/screen $'Following amount of diskpace required in directories:\n/opt/zf-small: 100.00 Mb.\nTotal required: 100.00 Mb, available 16.00 Mb.\nYou need to free up 84.00 Mb.\n' "the table"
    # Back from the disk-space page goes through the components step, which
    # passes for Typical; the installation-types page offers the product's
    # components again on the way forward.
    t type P
    t wait '^Select the installation type for Tarvo'
    t key Enter
    t wait '^Product components: Tarvo'
    t key Enter
    t wait '^You need to free up 84\.00 Mb\.'
    t key Enter
    t wait '^You need to free up 84\.00 Mb\.'
    mount -o remount,size=200M /opt/zf-small || fail "remount"
    t key Enter
    t wait '^Component Parameters Description'
    t type Q
    [ "$(t exit-status)" = 0 ] || fail "quit"
}

# Invalid answers change nothing: the screen after them equals the one
# before. A page is drawn from its title down to its question, so a screen
# is taken once the question stands on it, not as soon as the title does.
page_screen() {
    t wait "$1"
    t wait '^Select an action( and press ENTER)? \[N\]:$'
    t screen
}

case_invalid_answers() {
    setup
    local_source
    t start "${W[@]}"
    t wait '^Welcome to the Holvantis'
    t key Enter
    page_screen '^Updates source' >/tmp/before
    t type x
    t wait '\(press Enter to continue\)'
    t key Enter
    t wait-gone '\(press Enter to continue\)'
    page_screen '^Updates source' >/tmp/after
    cmp -s /tmp/before /tmp/after || fail "x on a page changed the page"
    t type no
    t wait 'Please type a number or letter:$'
    t type S
    t wait '\(3\) Another server:$'
    t type 4
    t wait 'Please type one of the listed characters\.'
    t type 2
    t wait 'Install products from Holvantis server'
    t type S
    t wait '\(3\) Another server:$'
    t type 1
    t wait 'Specify an absolute path to the \.inf3 file \[/root/holvantis\]:$'
    t type /tmp/source/products.inf3
    t wait 'Install products from Local media'
    t key Enter
    page_screen '^Product versions' >/tmp/before
    t type 42
    t wait 'There is no item with this number\.'
    t key Enter
    t wait-gone 'There is no item with this number\.'
    page_screen '^Product versions' >/tmp/after
    cmp -s /tmp/before /tmp/after || fail "42 on the releases page changed the page"
    t type 1
    t key Enter
    t wait 'problems\? \[Yes\]:$'
    t key Enter
    page_screen '^Select the installation type for Tarvo' >/tmp/before
    t type 9
    t wait-gone '^Select an action \[N\]: 9$'
    page_screen '^Select the installation type for Tarvo' >/tmp/after
    cmp -s /tmp/before /tmp/after || fail "9 on the installation-types page"
    # A refused value says why before the question comes again: the build
    # description's message with the validation's own text, or, where it
    # declares none (admin_email), the type's text.
    types_to_webroot
    t type var/www
    t wait 'Please specify a full path\.\nwebroot \[/var/www/vhosts\]:$'
    # The pane wraps the long line (and drops the blank at the wrap): the
    # screen's lines are joined by blanks.
    t screen | tr '\n' ' ' >/tmp/screen
    has /tmp/screen 'webroot [/var/www/vhosts]: var/www The web root must be the full path of a directory, for example /var/www/vhosts. - Specified path is not full. Please specify a full path. webroot [/var/www/vhosts]:' \
        "why the web root was refused"
    t key Enter
    t wait 'admin_email:$'
    t type bad
    t wait '^admin_email: bad\nPlease specify an e-mail address in the format name@domain, for example: admin@example\.com\nadmin_email:$'
    t screen >/tmp/screen
    [ "$(grep -c '^admin_email:' /tmp/screen)" = 2 ] || fail "admin_email asked again"
    t key Enter
    t wait '^admin_email:\nPlease specify an e-mail address in the format name@domain, for example: admin@example\.com\nadmin_email:$'
    t type admin@example.com
    t wait 'admin_password:$'
    t key C-d
    [ "$(t exit-status)" = 1 ] || fail "Ctrl-D at the hidden prompt"
    t screen >/tmp/screen
    has /tmp/screen "ERROR: You have just finished your session by pressing Ctrl + D." "report"
}

# The alternatives dblite and dbfull both declare db_user: with dbfull
# chosen on the components page, the parameters page asks db_user with
# dbfull's description, and its value is exported and saved.
case_repeated_setting() {
    wizard_machine
    prepare_source
    declare_db_user
    finish_source
    local_source
    t start "${W[@]}"
    to_types
    t type L
    t wait '^Product components: Tarvo'
    t type "$(t number 'Full database server')"
    t wait '\(\*\) Full database server'
    t key Enter
    t wait '^Disk space check'
    t key Enter
    walk_parameters
    t wait 'db_user:$'
    t screen >/tmp/screen
    has /tmp/screen 'User of the full database server' "dbfull's description"
    lacks /tmp/screen 'User of the light database server' "dblite's description"
    t type fulluser
    t wait "Component 'dbfull': all required parameters were defined\."
    t key Enter
    t wait '^Packages to install'
    t key Enter
    [ "$(t exit-status 60)" = 0 ] || fail "exit status"
    has /opt/zf/installed.log 'zf-dbfull 8.4-1 installed' "dbfull installed"
    has /opt/zf/params.seen 'db_user="fulluser"' "the value exported"
    has /root/.ziradizi/options.ini 'db_user="fulluser"' "the value saved"
}

# The components page's rules: a required component stays without a
# question, an unavailable one is refused, the closure of a deselection is
# asked in one question, and D keeps what the required component needs.
case_components_rules() {
    setup
    local_source
    t start "${W[@]}"
    to_types
    t type L
    t wait '^Product components: Tarvo'
    t type "$(t number 'Base files')"
    t wait 'Unable to exclude the component tarvo/base:'
    t wait '^it is required component\.'
    t screen >/tmp/screen
    lacks /tmp/screen 'Do you want to' "no question for a required component"
    t key Enter
    t wait '^ 1\.  \*  Base files'
    t type "$(t number 'Never available')"
    t wait 'The component tarvo/broken is not available\.'
    t key Enter
    t wait '^Product components: Tarvo'
    t type "$(t number Statistics)"
    t wait 'Do you want to select them\?'
    t type y
    t wait '\[\*\] Statistics'
    t type "$(t number Graphs)"
    t wait 'Do you want to deselect them\?'
    t screen >/tmp/screen
    has /tmp/screen $'\n\nlogs, stats\n\n' "the dependents of graphs"
    t type n
    t wait '\[\*\] Graphs'
    t type D
    t wait '\[ \] Webmail'
    t screen >/tmp/screen
    has /tmp/screen ' 1.  *  Base files' "the required component kept"
    t type Q
    [ "$(t exit-status)" = 0 ] || fail "quit"
}

run_case
