#!/bin/bash
# System cases of the command-line installation through APT: the
# installation with its actions and its sources put back, from a network and
# a local source, in append and drop-in mode, and from an unsigned product
# repository that APT's configuration lets in; the component and package
# reports; the system-only, lazy-addon, skip-cleanup and already-listed
# runs; the debconf answers; the proxy (see apt_lib.sh). One case per call,
# each in its own sandbox:
#   apt_cli.sh CASE BUILD_DIR SOURCE_DIR

. "${0%/*}/apt_lib.sh"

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

case_local_source() {
    setup_apt append
    run "$BIN" --source "$SRC/products.inf3" --select-product-id tarvo --select-release-latest \
        --install-component base
    base_installed "deb file://$SRC/tarvo/apt/debian bookworm main"
}

# An unsigned product repository whose index APT's own configuration lets
# in (Acquire::AllowInsecureRepositories, an administrator's choice): the
# installation takes its packages without asking, as apt-get is told to
# allow unauthenticated packages.
case_insecure_repository_allowed_by_apt() {
    setup_apt append unsigned
    printf 'Acquire::AllowInsecureRepositories "true";\n' >/etc/apt/apt.conf.d/50insecure
    run "${A[@]}" --install-component base
    has "$LOG" "W: The repository 'http://127.0.0.1:$PORT/tarvo/apt/debian bookworm Release' is not signed." \
        "apt's warning about the index"
    has "$LOG" "Authentication warning overridden." "apt's note at the installation"
    base_installed "$L"
}

case_dropin() {
    setup_apt dropin
    run "${A[@]}" --install-component base
    expect_rc 0 "install base in drop-in mode"
    same /tmp/seen/50lr_ziradizi.list "$H$L"$'\n' "the drop-in list during the run"
    restored "after the run"
    installed_as zf-base 1.0-2 "drop-in"
    [ "$(count 'Execute command apt-get update' "$LOG")" = 1 ] || fail "one index update"
    [ "$(count 'Synchronizing the Debian APT package index files...' /tmp/t.err)" = 1 ] ||
        fail "one synchronizing line"
}

case_show_components() {
    setup_apt append
    run "${A[@]}" --show-components
    expect_rc 0 "show components"
    same /tmp/t.out "  base              [install] - Base files
  logs              [install] - Log collector
  extra             [install] - Extra system tool
  ghost             [error] - Never available
  java              [install] - Java runtime
  broken            [install] - Broken package
  slow              [install] - Slow package
  backup            [install] - Backup
" "the component report"
    restored "after the report"
}

case_show_packages() {
    setup_apt append
    run "${A[@]}" --show-packages --install-component base
    expect_rc 0 "show packages of base"
    same /tmp/t.out $'  1. [I] zf-base-1.0-2.all\n  2. [I] zf-boot-1.0-1.all\n  3. [I] zz-syslib-2.0-1\n  4. [U] zz-tool-1.0-1\n' \
        "the packages of base"
    restored "after the base report"
    run "${A[@]}" --show-packages --install-component logs
    expect_rc 0 "show packages of logs"
    same /tmp/t.out $'  1. [I] zf-logs-1.0-2.all\n  2. [R] zz-oldlog-1.0-1.all\n' "the packages of logs"
    restored "after the logs report"
}

case_key_package_from_apt() {
    setup_apt append
    run "${A[@]}" --install-component extra
    expect_rc 0 "install extra"
    installed_as zz-extra 3.0-1 "extra"
    grep -q 'Execute command .*  install -- zz-extra $' "$LOG" || { grep 'Execute command' "$LOG" >&2; fail "the installation command"; }
    restored "after the run"
}

case_system_only() {
    setup_apt append
    run "${A[@]}" --install-component base --install-system-only
    expect_rc 0 "system only"
    installed_as zz-syslib 2.0-1 "system only"
    installed_as zz-tool 1.0-1 "system only"
    not_installed zf-boot "system only"
    not_installed zf-base "system only"
    [ ! -e "$ACTIONS" ] || fail "an action ran"
    restored "after the run"
}

case_lazy_addon() {
    setup_apt append
    run "${A[@]}" --install-component base --install-component backup
    expect_rc 0 "base and the addon"
    has "$LOG" "Info: dynamic components selection was changed, reconfiguring sources." "the reconfiguration"
    [ "$(count 'Synchronizing the Debian APT package index files...' /tmp/t.err)" = 3 ] ||
        { cat /tmp/t.err >&2; fail "three synchronizing lines"; }
    same /tmp/seen/sources.list "$ORIG"$'\n'"$H$L"$'\n'"$LB"$'\n' "the list during the run"
    installed_as zf-backup 1.0-1 "the addon"
    restored "after the run"
}

case_skip_cleanup() {
    setup_apt append
    run "${A[@]}" --install-component base --skip-cleanup
    expect_rc 0 "skip cleanup"
    same /etc/apt/sources.list "$ORIG"$'\n'"$H$L"$'\n' "the block stays"
    cmp -s /tmp/orig.list /etc/apt/sources.list.rk_back || fail "the backup stays"
    run "${A[@]}" --install-component base
    expect_rc 0 "the next run"
    restored "after the next run"
}

case_line_already_listed() {
    setup_apt append
    printf '%s\n' "$L" >>/etc/apt/sources.list
    apt-get update >/dev/null 2>&1 || fail "apt-get update"
    save_orig
    rm -f "$LOG"
    run "${A[@]}" --install-component base
    expect_rc 0 "install base"
    same /tmp/seen/backup $'no\n' "no backup during the run"
    has "$LOG" "all source lines is already in source list, sources.list is not modified" "the log line"
    [ "$(count 'Execute command apt-get update' "$LOG")" = 1 ] || fail "one index update"
    restored "after the run"
}

# The answers go through a private directory: another user's link or
# directory at their old fixed name in /tmp neither redirects nor stops them
# (debconf_planted link|directory).
debconf_planted() {
    setup_apt append
    printf 'keep\n' >/etc/zz-victim
    if [ "$1" = link ]; then
        ln -s /etc/zz-victim /tmp/ziradizi3_debconf_answ
    else
        mkdir -m 0777 /tmp/ziradizi3_debconf_answ
    fi
    run "${A[@]}" --install-component java
    expect_rc 0 "install java"
    same <(echo 'GET shared/accepted-sun-dlj-v1-1' | debconf-communicate) $'0 true\n' "the debconf answer"
    grep 'Execute command' "$LOG" |
        grep -e 'debconf-set-selections /tmp/ziradizi3_debconf_[A-Za-z0-9]\{6\}/ziradizi3_debconf_answ' -e '  install ' |
        head -n 1 | grep -q debconf-set-selections || fail "debconf before apt-get"
    same /etc/zz-victim $'keep\n' "the planted link's target"
    ! compgen -G '/tmp/ziradizi3_debconf_??????' >/dev/null || fail "the answers' directory is left"
    installed_as sun-java6-jre 1.0-1 "java"
    restored "after the run"
}
case_debconf() { debconf_planted link; }
case_debconf_directory() { debconf_planted directory; }

# An update source whose server asks for a login (scripted_http.py serves
# the source under /auth/ to "zz:Lgn7Qx@Vz4" alone): the lines of APT's
# sources, which every user reads, carry none; APT takes it from a file of
# root's alone, which goes with the lines, and installs. No file that others
# may read holds the password, in the middle of the run (the prep action's
# hook looks) or after it: of the files written since the run started, in
# the places where others may look (/root is root's alone).
case_login() {
    setup_apt append
    SCRIPTED_HTTP_CREDENTIALS='zz:Lgn7Qx@Vz4' start_server authsrv /usr/bin/python3 \
        "$SOURCE/sources/tests/servers/scripted_http.py" "$SRC" /tmp/auth.requests
    local login=/etc/apt/auth.conf.d/50lr_ziradizi.conf
    # The pattern names the password without holding it: these files are
    # others' to read too.
    printf '%s\n' '#!/bin/sh' \
        "find /etc /var /tmp /run -type f -perm -o=r -newer /tmp/run.start -exec grep -l -e 'Lgn7Q[x]' {} +" \
        >/tmp/scan-readable
    printf '%s\n' '#!/bin/sh' '/tmp/scan-readable >/tmp/seen/readable' \
        "stat -c '%a %U %F' $login >/tmp/seen/login.stat" "(umask 077; cp $login /tmp/seen/login)" \
        >/tmp/prep-hook
    chmod 0755 /tmp/scan-readable /tmp/prep-hook
    sed -i 's|&gt; /tmp/seen/backup|&; /tmp/prep-hook|' "$SRC"/tarvo/debian-*.build.inf3
    grep -q prep-hook "$SRC"/tarvo/debian-*.build.inf3 || fail "the prep action's hook"
    touch /tmp/run.start
    run "$BIN" --source "http://zz:Lgn7Qx%40Vz4@127.0.0.1:$PORT/auth/products.inf3" \
        --select-product-id tarvo --select-release-latest --install-component base
    base_installed "deb http://127.0.0.1:$PORT/auth/tarvo/apt/debian bookworm main"
    has /tmp/auth.requests /auth/tarvo/apt/debian/dists/bookworm/InRelease "APT's requests to the server"
    same /tmp/seen/login.stat $'600 root regular file\n' "the login file during the run"
    same /tmp/seen/login "machine http://127.0.0.1:$PORT/auth/tarvo/apt/debian login zz password Lgn7Qx@Vz4"$'\n' \
        "the login during the run"
    same /tmp/seen/readable '' "files that others may read holding the password during the run"
    rm /tmp/seen/login
    [ ! -e "$login" ] || fail "the login file is left"
    [ -z "$(/tmp/scan-readable)" ] || fail "files that others may read holding the password after the run"
}

# The target host 127.0.0.2:9 serves nothing: only the proxy answers.
case_proxy() {
    setup_apt append "" --proxy-auth
    run "$BIN" --source http://127.0.0.2:9/products.inf3 --proxy-host 127.0.0.1 --proxy-port "$PORT" \
        --proxy-user u --proxy-password 'p@ss:w' --select-product-id tarvo --select-release-latest \
        --show-components
    expect_rc 0 "through the proxy"
    grep -A1 -xF 'http://127.0.0.2:9/tarvo/apt/debian/dists/bookworm/InRelease' "$REQUESTS" >/tmp/inrelease ||
        { cat "$REQUESTS" >&2; fail "apt's request through the proxy"; }
    local auth
    auth=$(sed -n 's/^Proxy-Authorization: Basic //p' /tmp/inrelease | base64 -d)
    [ "$auth" = "u:p@ss:w" ] || fail "the proxy credentials: '$auth'"
    lacks "$LOG" "p@ss" "the password in the log"
    lacks /tmp/t.err "p@ss" "the password on standard error"
    restored "after the run"
}

run_case
