#!/bin/bash
# System cases of the command-line installation on a simulated RPM system
# (see rpm_lib.sh): the checks before the installation (held packages, a
# downgrade, the free disk space of the download target), the system
# packages alone, and the ways packages reach the commands (over HTTP, from
# a directory whose name needs quoting, a package left without a file, a
# package name that looks like an rpm option). One
# case per call, each in its own sandbox:
#   rpm_checks_cli.sh CASE BUILD_DIR SOURCE_DIR

. "${0%/*}/rpm_lib.sh"

TARGET=/root/holvantis

# serve_rpm DIR: the update source DIR over HTTP (see serve); $H is $R over
# it.
serve_rpm() {
    serve "$1"
    H=("$BIN" --source "http://127.0.0.1:$PORT/products.inf3" "${R[@]:3}")
}

NONE='Please resolve this issue and try installing the packages again.'

# unchanged BEFORE WHAT: rpm -qa lists what BEFORE lists, and no command of
# the installation ran.
unchanged() {
    [ "$(installed)" = "$1" ] || { installed >&2; fail "$2: rpm -qa changed"; }
    [ -z "$(commands)" ] || { commands >&2; fail "$2: a command ran"; }
}

# in_mail TEXT WHAT / not_in_mail TEXT WHAT: the body of the report mail of
# a run with "--notify-email" (the stand-in "mail" records it), which takes
# the lines of levels 0 and 1 only, holds TEXT, or does not.
in_mail() {
    has /tmp/mail.record "$1" "$2"
}
not_in_mail() {
    lacks /tmp/mail.record "$1" "$2"
}

# A held package may be neither replaced (the installed zf-spam 1.0-1 by
# 1.0-2) nor removed (zf-mta-old, which mail's removable list names); the
# check stops the run before anything is downloaded or installed.
case_hold() {
    rpm_setup
    cp "$STANDINS/mail" /usr/bin/mail || fail "the mail stand-in"
    local before
    before=$(installed)
    printf '%s\n' 'HOLD_PACKAGES=^zf-spam' >/root/.ziradizirc
    run "${R[@]}" --install-component spam --notify-email admin@example.com
    expect_rc 1 "replacing a held package"
    report 'Unable to replace the package zf-spam-1.0-1.noarch because you told the system not to do so.' \
        "$STABLE" "$NONE"
    same /tmp/t.out "$REPORT" "report of err_hold_replace"
    # Level 1: in the mail, which takes no level-2 line.
    in_mail $'\nCheck package set before installation\n' "the check's level-1 line"
    in_mail $'\nPackage zf-spam-1.0-2.noarch can\'t be upgraded  because installed package zf-spam-1.0-1.noarch is holded (it\'s name matches with hold list regexpr).\n' \
        "the level-1 line of the held package"
    not_in_mail "Execute command" "a level-2 line in the mail"
    unchanged "$before" "replacing a held package"
    [ ! -e "$TARGET" ] || { find "$TARGET" >&2; fail "something was fetched to $TARGET"; }
    # Its class: dependencies.
    run "${R[@]}" --install-component spam --enable-xml-output --no-daemon
    has /tmp/t.out ' error_class="dependencies" />' "the class of err_hold_replace"

    rm -f "$LOG"
    printf '%s\n' 'HOLD_PACKAGES=zf-mta-old' >/root/.ziradizirc
    run "${R[@]}" --install-component mail
    expect_rc 1 "removing a held package"
    report 'Unable to remove the package zf-mta-old because you told the system not to do so.' \
        "$STABLE" "$NONE"
    same /tmp/t.out "$REPORT" "report of err_rmhold"
    unchanged "$before" "removing a held package"
    [ ! -e "$TARGET" ] || { find "$TARGET" >&2; fail "something was fetched to $TARGET"; }
}

# zf-libuser needs zf-lib 1.0-1, older than the installed 1.0-2 (1.0-1 is in
# the build only through the unselected component oldlib).
case_downgrade() {
    rpm_setup
    cp "$STANDINS/mail" /usr/bin/mail || fail "the mail stand-in"
    local before
    before=$(installed)
    run "${R[@]}" --install-component libuser --notify-email admin@example.com
    expect_rc 1 "downgrade"
    report "$(printf '%s\n' 'You have a newer version of the zf-lib package installed on your system.' \
        'The installation will not continue.' ' ' \
        'To install the product, you need to add the package repository of the vendor' \
        'as an additional source. Create the file .ziradizirc in the /root/ directory' \
        '(or open it if it already exists) and add the following line to it:' ' ' \
        'ADDITIONAL_SOURCE="<type>, <priority>, <url>, <username>, <password>"' ' ' \
        'where <type> must be "repomd", <priority> is a number from 1 to 999' \
        "(999 is the highest priority), <url> is the address of the vendor's package" \
        'repository, and <username> and <password> are the user name and password' \
        'for access to the repository (both are optional).' ' ' \
        'Save the file, exit the editor and run the installer again.')" \
        "$STABLE" "$MAYBE"
    same /tmp/t.out "$REPORT" "report of err_downgrade"
    in_mail $'\nPackage zf-lib-1.0-1.noarch is within installation list\nbut newer package zf-lib-1.0-2.noarch is already installed in system.\n' \
        "the level-1 line of the downgrade"
    not_in_mail "Execute command" "a level-2 line in the mail"
    unchanged "$before" "downgrade"
}

# The download target /opt/zf-dl/sub lies on a 1 MiB tmpfs, zf-big needs
# 2 MiB: the target's row holds the space the download needs, the refusal
# names the target, and no package is fetched. "--no-space-check" skips the
# check and its table; the download then fails for want of space.
case_disk_space() {
    rpm_setup
    mkdir -p /opt/zf-dl || fail "mkdir /opt/zf-dl"
    mount -t tmpfs -o size=1m tmpfs /opt/zf-dl || fail "tmpfs on /opt/zf-dl"
    serve_rpm "$SRC"
    local before
    before=$(installed)
    run "${H[@]}" --target /opt/zf-dl/sub --install-component big
    expect_rc 1 "not enough space in the target"
    # The figures: the package's size in whole kilobytes, and the free space
    # of the tmpfs, to which nothing was written after the check.
    local required free blocks block_size
    required=$(( $(stat -c %s "$DIST/zf-big-1.0-1.noarch.rpm") / 1024 ))
    read -r blocks block_size < <(stat -f -c '%a %S' /opt/zf-dl)
    free=$(( blocks * block_size / 1024 ))
    [ "$free" -lt "$required" ] || fail "the tmpfs has room for zf-big ($free KiB free)"
    local expected
    expected=$(awk -v required="$required" -v free="$free" 'BEGIN {
        printf "Following amount of diskpace required in directories:\n"
        printf "/opt/zf-dl/sub: %.2f Mb.\n", required / 1024
        printf "Total required: %.2f Mb, available %.2f Mb.\n", required / 1024, free / 1024
        printf "You need to free up %.2f Mb.\n\n", (required - free) / 1024 }'; printf x)
    report 'There is not enough free disk space to install the packages into the /opt/zf-dl/sub directory.' \
        "$STABLE" "$MAYBE"
    same /tmp/t.out "${expected%x}$REPORT" "the target's table and the report of err_no_space"
    # The catalogue and header lists landed in the target; no package did.
    [ -f /opt/zf-dl/sub/tarvo/1.0/dist/tarvo.hdr.gz ] || fail "the header list in the target"
    [ -z "$(find /opt/zf-dl -name '*.rpm')" ] || { find /opt/zf-dl >&2; fail "a package was downloaded"; }
    lacks /tmp/http.err ".rpm HTTP/" "a package requested from the server"
    unchanged "$before" "not enough space in the target"

    run "${H[@]}" --target /opt/zf-dl/sub --install-component big --no-space-check
    stop_serving
    expect_rc 1 "--no-space-check"
    lacks /tmp/t.out "diskpace" "the disk-space table with --no-space-check"
    lacks /tmp/t.out "Total required" "the disk-space table with --no-space-check"
    has /tmp/http.err '"GET /tarvo/1.0/dist/zf-big-1.0-1.noarch.rpm HTTP/1.1"' \
        "the download went ahead with --no-space-check"
    has /tmp/t.out $'\nERROR: File could not be downloaded, probably due to insufficient amount of free disk space.\n' \
        "the download failed for want of space"
    unchanged "$before" "--no-space-check"
}

# Only the update of a system package: no bootstrapper package, no action,
# no build package.
case_system_only() {
    rpm_setup
    local before
    before=$(installed)
    run "${R[@]}" --install-component base --install-system-only
    expect_rc 0 "--install-system-only"
    [ "$(commands)" = "$(pair "$UPDATES/zf-sysupd-1.1-1.noarch.rpm")" ] ||
        { commands >&2; fail "the commands of --install-system-only"; }
    [ ! -e "$ACTIONS" ] || { cat "$ACTIONS" >&2; fail "an action ran"; }
    local expected
    expected=$( (printf '%s\n' "$before" | grep -vx 'zf-sysupd-1.0-1'; echo zf-sysupd-1.1-1) | sort)
    [ "$(installed)" = "$expected" ] || { installed >&2; fail "rpm -qa after --install-system-only"; }
}

# Over HTTP the commands name the copies downloaded into the target.
case_http() {
    rpm_setup
    serve_rpm "$SRC"
    local before
    before=$(installed)
    run "${H[@]}" --install-component base
    stop_serving
    expect_rc 0 "install over HTTP"
    base_installed "$TARGET/tarvo/1.0/dist" "$TARGET/tarvo/1.0/updates" "over HTTP" "$before"
    for file in dist/zf-boot-1.0-1 dist/zf-base-1.0-2 updates/zf-sysupd-1.1-1; do
        cmp -s "$SRC/tarvo/1.0/$file.noarch.rpm" "$TARGET/tarvo/1.0/$file.noarch.rpm" ||
            fail "the downloaded copy of $file"
        has /tmp/http.err "\"GET /tarvo/1.0/$file.noarch.rpm HTTP/1.1\" 200" "$file requested"
    done
}

# A local source in a directory whose name holds a blank and "$x": the
# commands quote the file names, and the shell expands nothing in them.
case_quoted_path() {
    local dir='/tmp/rpm src $x'
    rpm_setup "" "$dir"
    local before
    before=$(installed)
    local quoted=("$BIN" --source "$dir/products.inf3" "${R[@]:3}")
    x=/expanded run "${quoted[@]}" --install-component base
    expect_rc 0 "install from '$dir'"
    base_installed "$dir/tarvo/1.0/dist" "$dir/tarvo/1.0/updates" "from '$dir'" "$before" "'"
    lacks "$LOG" "/expanded" "an expansion of \$x"
}

# zf-base has size 0 in the header list: it is not downloaded and keeps its
# bare file name, which the run refuses once the download is done, before
# any command or action, although a file of that name lies in the working
# directory.
case_size0() {
    rpm_setup size0
    cp "$DIST/zf-base-1.0-2.noarch.rpm" /tmp/ || fail "copy into the working directory"
    [ "$PWD" = /tmp ] || fail "the working directory is $PWD"
    local before
    before=$(installed)
    run "${R[@]}" --install-component base
    expect_rc 1 "package without a file"
    report 'The file zf-base-1.0-2.noarch.rpm was not found.' "$STABLE" \
        'Please try installing packages again later.' "$NONE"
    same /tmp/t.out "$REPORT" "the report of err_misfile"
    # Refused once the download is done, before any command or action.
    [ -z "$(commands)" ] || { commands >&2; fail "a command ran before the refusal"; }
    [ ! -e "$ACTIONS" ] || fail "an action ran before the refusal"
    [ "$(installed)" = "$before" ] || { installed >&2; fail "rpm -qa afterwards"; }
}

# The build lets the installer remove a package named
# "--eval=%(touch /tmp/pwned)", which conflicts with the newcomer to
# install: the name reaches "rpm -e" after "--", as a package name and never
# as an option, so rpm expands no macro of it. Here rpm then finds no
# package of that exact name: the test run fails and nothing is removed or
# installed. The package of the name was made by patching a built one (see
# make_rpm_source.sh): it goes into the database, and rpm lists it, only
# with rpm's header digest checks off.
case_hostile_name() {
    local hostile='--eval=%(touch /tmp/pwned)'
    rpm_setup hostile-name
    printf '%s\n' '%_vsflags_query 0x30300' '%_vsflags_erase 0x30300' >/root/.rpmmacros
    rpm -i --justdb --nodeps --nodigest --nosignature "$SRC/hostile/hostile.rpm" >>/tmp/rpmbase.log 2>&1 ||
        { cat /tmp/rpmbase.log >&2; fail "the package of the hostile name"; }
    local before
    before=$(installed)
    printf '%s\n' "$before" | grep -qxF -- "$hostile-1.0-1" || { installed >&2; fail "rpm -qa lists $hostile"; }
    run "${R[@]}" --install-component newcomer
    [ ! -e /tmp/pwned ] || fail "rpm ran the command in the package name"
    expect_rc 1 "install newcomer"
    report 'Installation will not continue' "$UNSURE" "$NEED"
    same /tmp/t.out "$REPORT" "the report of err_installation_stopped"
    [ "$(commands)" = "rpm -e --allmatches  --test -- '$hostile'" ] ||
        { commands >&2; fail "the test run of the removal only"; }
    has "$LOG" "package $hostile is not installed" "rpm's answer in the log"
    [ "$(installed)" = "$before" ] || { installed >&2; fail "rpm -qa changed"; }
}

run_case
