#!/bin/bash
# System cases of keeping the installer and the installed releases current:
# micro-updates applied from patch descriptions and recorded in
# "/root/.ziradizi/microupdates.xml", the self-upgrade of the installer, and
# error reports with the feedback consent. One case per call, each in its
# own sandbox:
#   updates_cli.sh CASE BUILD_DIR SOURCE_DIR
#
# The cases run over copies of the script-package fixture update source
# (tests/fixtures/script-source, helpers of startup_lib.sh and script_lib.sh).

. "$(dirname "$0")/script_lib.sh"

XML_DECLARATION='<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>'
MU_FIXTURE=$SOURCE/tests/fixtures/mu-patches
MUDB=/root/.ziradizi/microupdates.xml

# ---- Micro-updates

# The command line over the micro-update source: $S over the copy that
# prepare_mu_source makes.
M=("${S[@]}")

# prepare_mu_source [DESCRIPTION]: the script-package source in $SRC whose
# tarvo i386 build names the patch description DESCRIPTION
# ("tarvo-1.0.xml" when none is named) of the micro-update fixture, copied to
# "tarvo/patches/".
prepare_mu_source() {
    local description=${1:-tarvo-1.0.xml}
    prepare_source
    sed -i "s|config=\"1.0/debian-i386.build.inf3\"|& patches=\"patches/$description\"|" \
        "$SRC/tarvo/tarvo.inf3" || fail "patches attribute"
    grep -q "patches=\"patches/$description\"" "$SRC/tarvo/tarvo.inf3" || fail "patches attribute"
    cp -r "$MU_FIXTURE" "$SRC/tarvo/patches" || fail "copy of the micro-update fixture"
    finish_source
}

# prepare_files: the user zfuser and group zfgroup (2001), the files patch 2
# replaces, owned by them, and the panel's service script stand-in.
prepare_files() {
    groupadd -g 2001 zfgroup || fail "groupadd"
    useradd -u 2001 -g zfgroup -M -N zfuser || fail "useradd"
    mkdir -p /opt/zf/etc /opt/zf/bin || fail "mkdir /opt/zf"
    chmod 0755 /opt/zf/bin
    printf 'old\n' >/opt/zf/etc/app.conf
    chown zfuser:zfgroup /opt/zf/etc/app.conf
    chmod 0640 /opt/zf/etc/app.conf
    printf 'r0\n' >/opt/zf/etc/readme
    chown zfuser:zfgroup /opt/zf/etc/readme
    chmod 0600 /opt/zf/etc/readme
    install_trv
}
install_trv() {
    mkdir -p /etc/init.d
    cp "$STANDINS/trv" /etc/init.d/trv || fail "trv stand-in"
}

# installed_tarvo: release TARVO_1_0 installed, its "base" up to date.
installed_tarvo() {
    install_deb zf-base 1.0-2
}

# owner_mode FILE: "user:group mode" of the file, the mode in octal.
owner_mode() {
    stat -c '%U:%G %a' "$1"
}

# log_mark / log_since: the log written after the mark (the log of one run
# among several in a case).
log_mark() {
    LOG_MARK=$(stat -c %s "$LOG" 2>/dev/null || echo 0)
}
log_since() {
    tail -c +$((LOG_MARK + 1)) "$LOG" >/tmp/log.part
}

# snapshot: every file and directory below /opt/zf and /root/.ziradizi with
# its owner, mode and content, for "nothing changed".
snapshot() {
    find /opt/zf /opt/zf-ro /root/.ziradizi -xdev -printf '%p %U:%G %m\n' 2>/dev/null | sort
    find /opt/zf /opt/zf-ro /root/.ziradizi -xdev -type f -exec md5sum {} + 2>/dev/null | sort
}

# no_temporary_files: no replacement or database temporary file is left.
no_temporary_files() {
    local left
    left=$(find /opt /root/.ziradizi /tmp -type f \( -name 'update??????' -o -name 'mudb??????' \) 2>/dev/null)
    [ -z "$left" ] || fail "temporary files left: $left"
}

# The installed micro-updates file recording patch VERSION of tarvo 1.0
# (timestamp STAMP).
mudb_with() {
    printf '%s\n' "$XML_DECLARATION" '<patches>' '    <product id="tarvo" version="1.0">' \
        "        <patch version=\"$1\" timestamp=\"$2\" />" '    </product>' '</patches>'
}
PATCH2_STAMP="2011-09-20 12:00"
PATCH3_STAMP="2011-09-25 08:00"

# What patch 2 leaves on the prepared files.
expect_patch2_applied() {
    same /opt/zf/etc/app.conf $'new\n' "app.conf replaced"
    [ "$(owner_mode /opt/zf/etc/app.conf)" = "zfuser:zfgroup 640" ] ||
        fail "app.conf keeps its owner and mode: $(owner_mode /opt/zf/etc/app.conf)"
    same /opt/zf/etc/readme $'r1\n' "readme replaced"
    [ "$(owner_mode /opt/zf/etc/readme)" = "zfuser:zfgroup 644" ] ||
        fail "readme keeps its owner, mode 0644: $(owner_mode /opt/zf/etc/readme)"
    same /opt/zf/bin/tool $'#!/bin/sh\necho tool\n' "tool created"
    [ "$(owner_mode /opt/zf/bin/tool)" = "zfuser:zfgroup 750" ] ||
        fail "tool owner and mode: $(owner_mode /opt/zf/bin/tool)"
    [ ! -e /opt/zf/etc/absent.conf ] || fail "absent.conf was created"
    no_temporary_files
}

# A first installation with patch 2 due: the three script packages, then
# the patch, with owners and modes; the panel restarted; the record of the
# patch written 0600 in a 0700 ".ziradizi"; each replaced target handed to
# restorecon as one argument.
case_mu_first_install() {
    prepare_files
    prepare_mu_source
    cp "$STANDINS/restorecon" /usr/sbin/restorecon || fail "restorecon stand-in"
    run "${M[@]}" --installation-type Typical
    expect_rc 0 "install with patches"
    expect_patch2_applied
    same /opt/zf/patch.log $'patched\n' "the shell item ran once"
    printf '%s\n' "Installing patches..." "Patches were installed successfully." \
        "The packages were installed successfully." | in_order /tmp/t.err
    has "$LOG" $'Patch tarvo-1.0~patch2 installation summary: 4 items applied, 1 items skipped.\n' "summary"
    local target
    for target in /opt/zf/etc/app.conf /opt/zf/etc/readme /opt/zf/bin/tool; do
        has "$LOG" "Patching file $target"$'\n' "patching $target"
    done
    same /tmp/restorecon.calls $'/opt/zf/etc/app.conf\n/opt/zf/etc/readme\n/opt/zf/bin/tool\n' "restorecon calls"
    same /tmp/trv.calls $'restart\n' "panel restarted once"
    same "$MUDB" "$(mudb_with 2 "$PATCH2_STAMP")"$'\n' "installed micro-updates file"
    [ "$(stat -c %a "$MUDB")" = 600 ] || fail "mode of $MUDB"
    [ "$(stat -c %a /root/.ziradizi)" = 700 ] || fail "mode of /root/.ziradizi"
}

# The bookkeeping after the package installation writes the record of the
# installed release (an empty "patches") before the patch is applied, as
# the patch's own first item sees; without the panel's service script
# nothing is restarted and the run succeeds.
case_mu_bookkeeping_first() {
    prepare_files
    rm -f /etc/init.d/trv
    prepare_source
    sed -i 's|config="1.0/debian-i386.build.inf3"|& patches="patches/tarvo-1.0.xml"|' "$SRC/tarvo/tarvo.inf3"
    cp -r "$MU_FIXTURE" "$SRC/tarvo/patches" || fail "copy of the micro-update fixture"
    sed -i 's|<package>|&<shell cmd="cp /root/.ziradizi/microupdates.xml /tmp/mudb.during"/>|' \
        "$SRC/tarvo/patches/tarvo-1.0.xml"
    finish_source
    run "${M[@]}" --installation-type Typical
    expect_rc 0 "install without the panel script"
    same /tmp/mudb.during "$XML_DECLARATION"$'\n<patches />\n' "the record while the patch ran"
    same "$MUDB" "$(mudb_with 2 "$PATCH2_STAMP")"$'\n' "the record afterwards"
    [ ! -e /tmp/trv.calls ] || fail "a panel script ran"
    has "$LOG" "Patches were installed successfully." "patches installed"
}

# On an installed tarvo without a record of patches: the update check and
# the component list show the due patch; "--skip-patch" installs nothing;
# the upgrade applies it; a second upgrade has nothing to do; and
# "--reinstall-patch" applies it again. One sandbox, in this order.
case_mu_installed_release() {
    prepare_files
    prepare_mu_source
    installed_tarvo
    local before
    run "${M[@]}" --enable-xml-output --check-updates
    expect_rc 0 "--check-updates"
    same /tmp/t.out "$XML_DECLARATION"'<ziradizi status="ok"><releases><release id="TARVO_1_0" action="update" update_grade="minor"><description>Tarvo 1.0</description></release></releases></ziradizi>'$'\n' \
        "the update check"

    log_mark
    run "${M[@]}" --show-components --debug
    expect_rc 0 "--show-components"
    has /tmp/t.out $'  base              [upgrade] - Base files\n' "base reads upgrade"
    log_since
    has /tmp/log.part "DEBUG: RkComponent::setMicroUpdateAvailable: base have microupdate" "base marked"

    before=$(snapshot)
    log_mark
    run "${M[@]}" --upgrade-installed-components --skip-patch
    expect_rc 0 "--skip-patch"
    has /tmp/t.err "You already have the latest version of product(s) and all selected components" \
        "--skip-patch: nothing installed"
    log_since
    has /tmp/log.part $'Patch will not be installed since --skip-patch option was specified.\n' "skip line"
    [ "$(snapshot)" = "$before" ] || fail "--skip-patch changed files"

    run "${M[@]}" --upgrade-installed-components
    expect_rc 0 "the upgrade"
    expect_patch2_applied
    same /opt/zf/patch.log $'patched\n' "the shell item ran"
    lacks /tmp/t.err "You already have the latest version" "the upgrade installed the patch"
    same "$MUDB" "$(mudb_with 2 "$PATCH2_STAMP")"$'\n' "patch 2 recorded"

    before=$(snapshot)
    run "${M[@]}" --upgrade-installed-components
    expect_rc 0 "the second upgrade"
    has /tmp/t.err "You already have the latest version of product(s) and all selected components" \
        "nothing left to install"
    [ "$(snapshot)" = "$before" ] || fail "the second upgrade changed files"

    log_mark
    run "${M[@]}" --upgrade-installed-components --reinstall-patch --debug
    expect_rc 0 "--reinstall-patch"
    log_since
    has /tmp/log.part $'DEBUG: accept patch tarvo-1.0~patch2 because force_reinstall flag.\n' "force line"
    has /tmp/log.part $'Patch tarvo-1.0~patch2 installation summary: 4 items applied, 1 items skipped.\n' \
        "applied again"
    same /opt/zf/patch.log $'patched\npatched\n' "the shell item ran again"
    expect_patch2_applied
}

# Patch 3 fails at its second item, a file under a read-only mount: the
# first item stays applied, nothing later runs, no temporary file is left,
# the panel is not restarted and the record keeps patch 2. Once the mount is
# gone the same command applies patch 3 in full.
case_mu_failure_midway() {
    prepare_files
    prepare_mu_source tarvo-1.0-fail.xml
    installed_tarvo
    mkdir -p /opt/zf-ro /root/.ziradizi && chmod 700 /root/.ziradizi
    printf 'ro0\n' >/opt/zf-ro/ro.conf
    printf 'patched\n' >/opt/zf/patch.log
    mudb_with 2 "$PATCH2_STAMP" >"$MUDB"
    mount --bind /opt/zf-ro /opt/zf-ro && mount -o remount,bind,ro /opt/zf-ro || fail "read-only mount"
    run "${M[@]}" --upgrade-installed-components
    expect_rc 1 "a replacement that fails"
    same /tmp/t.out $'\nERROR: can\'t apply patch tarvo-1.0~patch3\nCan\'t generate unique file name with mkstemp: Read-only file system\n'"$UNSURE"$'\nPlease try installing packages again later.\n'"$MAYBE"$'\n' \
        "the report"
    same /opt/zf/etc/app.conf $'v3\n' "the first item stays applied"
    same /opt/zf-ro/ro.conf $'ro0\n' "ro.conf unchanged"
    same /opt/zf/patch.log $'patched\n' "the shell item did not run"
    no_temporary_files
    [ ! -e /tmp/trv.calls ] || fail "the panel was restarted"
    same "$MUDB" "$(mudb_with 2 "$PATCH2_STAMP")"$'\n' "the record keeps patch 2"

    umount /opt/zf-ro || fail "umount"
    run "${M[@]}" --upgrade-installed-components
    expect_rc 0 "patch 3 once the mount is gone"
    same /opt/zf-ro/ro.conf $'ro\n' "ro.conf replaced"
    same /opt/zf/patch.log $'patched\npatch3\n' "the shell item ran"
    same "$MUDB" "$(mudb_with 3 "$PATCH3_STAMP")"$'\n' "patch 3 recorded"
    same /tmp/trv.calls $'restart\n' "the panel restarted"
}

# A damaged installed micro-updates file: the component list fails where
# the due patches are marked, with the XML layer's text.
case_mu_damaged_record() {
    prepare_files
    prepare_mu_source
    installed_tarvo
    mkdir -p /root/.ziradizi
    printf '<patches><product></patches>' >"$MUDB"
    run "${M[@]}" --show-components
    expect_rc 1 "a damaged record"
    has /tmp/t.out "An error occurred while parsing XML data: " "the XML layer's report"
    has "$LOG" "Warning: unable to save the installed micro-updates file: " "the destructor's warning"
    same "$MUDB" '<patches><product></patches>' "the damaged file stays"
}

# The fixture's file items and their content MD5s: every content file that
# a description names has the MD5 written beside it, except
# files/extra.conf, which is left out on purpose (its item is skipped before
# any fetch).
case_mu_fixture() {
    local description line name md5 actual checked=0
    for description in "$MU_FIXTURE"/*.xml; do
        while IFS= read -r line; do
            name=$(sed -n 's/.* name="\([^"]*\)".*/\1/p' <<<"$line")
            md5=$(sed -n 's/.* md5="\([^"]*\)".*/\1/p' <<<"$line")
            [ -n "$name" ] && [ -n "$md5" ] || fail "$description: file item without name or md5: $line"
            if [ "$name" = files/extra.conf ]; then
                [ ! -e "$MU_FIXTURE/$name" ] || fail "$name must stay out of the fixture"
                continue
            fi
            actual=$(md5sum <"$MU_FIXTURE/$name") || fail "$description names the missing $name"
            [ "${actual%% *}" = "$md5" ] || fail "$description: MD5 of $name is ${actual%% *}, not $md5"
            checked=$((checked + 1))
        done < <(grep '<file ' "$description")
    done
    [ "$checked" = 6 ] || fail "six content files checked, not $checked"
}

run_case
