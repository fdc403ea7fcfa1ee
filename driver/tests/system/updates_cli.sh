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

. "${0%/*}/script_lib.sh"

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

# The product's user owns its tree and plants links in it. A link on a
# target's way, the target included, that root does not own and whose owner
# does not own what it names fails the patch before anything changes, as
# does a target that cannot be looked at for another reason than its
# absence (a link loop): the run reports the target and why, exits 1 and
# leaves the record without patch 2.
links_of_the_user() {
    prepare_files
    chown zfuser:zfgroup /opt/zf /opt/zf/etc /opt/zf/bin
    prepare_mu_source
    installed_tarvo
}
# user_link TARGET AT: the product user's link AT naming TARGET.
user_link() {
    ln -s "$1" "$2" && chown -h zfuser:zfgroup "$2" || fail "link $2"
}
# expect_patch_refused PATH WHY: the run that failed over PATH, for WHY.
expect_patch_refused() {
    expect_rc 1 "$1: $2"
    same /tmp/t.out $'\nERROR: error during prepare patch tarvo-1.0~patch2\n'"$2"$'\n'"$UNSURE"$'\nPlease try installing packages again later.\n'"$MAYBE"$'\n' \
        "$1: the report says why"
    lacks /tmp/t.err "Patches were installed successfully." "$1: no success"
    [ ! -e "$MUDB" ] || lacks "$MUDB" 'patch version="2"' "$1: patch 2 recorded"
    no_temporary_files
}
refused_link() {
    printf 'Unable to change the file %s: the symbolic link %s is not followed because it belongs to a user who does not own what it points to.' "$1" "$2"
}

# The user's /opt/zf/bin names /usr/local/sbin, on root's PATH: patch 2's
# new tool lands in neither.
case_mu_planted_directory_link() {
    links_of_the_user
    rm -r /opt/zf/bin && user_link /usr/local/sbin /opt/zf/bin
    local before sbin
    before=$(snapshot)
    sbin=$(ls -la /usr/local/sbin)
    run "${M[@]}" --upgrade-installed-components
    expect_patch_refused /opt/zf/bin/tool "$(refused_link /opt/zf/bin/tool /opt/zf/bin)"
    [ "$(ls -la /usr/local/sbin)" = "$sbin" ] || fail "/usr/local/sbin changed: $(ls -la /usr/local/sbin)"
    [ "$(snapshot)" = "$before" ] || fail "the refused patch changed files"
}

# The user's app.conf names root's set-user-ID su, or /dev/null: the item
# names no mode, yet no file gets theirs; su and the link stay as they are.
case_mu_planted_target_link() {
    links_of_the_user
    local named before su
    for named in /usr/bin/su /dev/null; do
        rm -f /opt/zf/etc/app.conf && user_link "$named" /opt/zf/etc/app.conf
        before=$(snapshot)
        su=$(stat -c '%U:%G %a %s %Y' /usr/bin/su; md5sum </usr/bin/su)
        run "${M[@]}" --upgrade-installed-components
        expect_patch_refused "$named" "$(refused_link /opt/zf/etc/app.conf /opt/zf/etc/app.conf)"
        [ "$(stat -c '%U:%G %a %s %Y' /usr/bin/su; md5sum </usr/bin/su)" = "$su" ] || fail "$named: su changed"
        [ "$(readlink /opt/zf/etc/app.conf)" = "$named" ] || fail "$named: the link was replaced"
        [ -z "$(find /opt/zf /root/.ziradizi -type f -perm /6022)" ] ||
            fail "$named: a set-id or writable file: $(find /opt/zf /root/.ziradizi -type f -perm /6022)"
        [ "$(snapshot)" = "$before" ] || fail "$named: the refused patch changed files"
    done
}

# A link loop at a target, or in the directory of a new one: the check
# fails for another reason than absence, so the patch is not installed.
case_mu_link_loop() {
    links_of_the_user
    local loop at path before
    for loop in /opt/zf/etc/app.conf:/opt/zf/etc/app.conf /opt/zf/bin:/opt/zf/bin/tool; do
        at=${loop%%:*} path=${loop#*:}
        rm -rf "$at" && user_link "${at##*/}" "$at"
        before=$(snapshot)
        run "${M[@]}" --upgrade-installed-components
        expect_patch_refused "$at" "Failed to obtain information about the file $path: Too many levels of symbolic links"
        [ "$(snapshot)" = "$before" ] || fail "$at: the failed patch changed files"
        rm "$at"
        if [ "$at" = /opt/zf/bin ]; then mkdir /opt/zf/bin; else printf 'old\n' >"$at"; fi
    done
}

# Links that the rule follows: root's link to a directory of the user's, and
# the user's link to a directory of its own, both on the way of a target.
case_mu_followed_links() {
    links_of_the_user
    mkdir /opt/zfbin /opt/zf/etc.real && chown zfuser:zfgroup /opt/zfbin /opt/zf/etc.real || fail "mkdir"
    mv /opt/zf/etc/* /opt/zf/etc.real/ && rmdir /opt/zf/etc && rm -r /opt/zf/bin || fail "move"
    ln -s /opt/zfbin /opt/zf/bin || fail "root's link"
    user_link etc.real /opt/zf/etc
    run "${M[@]}" --upgrade-installed-components
    expect_rc 0 "the patch through the links"
    same /opt/zfbin/tool $'#!/bin/sh\necho tool\n' "tool created through root's link"
    [ "$(owner_mode /opt/zfbin/tool)" = "zfuser:zfgroup 750" ] || fail "tool: $(owner_mode /opt/zfbin/tool)"
    same /opt/zf/etc.real/app.conf $'new\n' "app.conf replaced through the user's link"
    [ "$(owner_mode /opt/zf/etc.real/app.conf)" = "zfuser:zfgroup 640" ] ||
        fail "app.conf: $(owner_mode /opt/zf/etc.real/app.conf)"
    [ -L /opt/zf/bin ] && [ -L /opt/zf/etc ] || fail "the links were replaced"
    same "$MUDB" "$(mudb_with 2 "$PATCH2_STAMP")"$'\n' "patch 2 recorded"
}

# Second names (hard links) that root puts in the user's tree, where a user
# could put them whenever the system lets users link others' files: they
# are the user's, whatever their owner.
second_name_refused() {
    printf 'Unable to change the file %s: %s has more than one name (hard links) and does not belong to the owner of the directory holding it, so its owner, mode and link target are not trusted.' "$1" "$2"
}

# A second name of root's link /opt/vendor-sbin, which names root's
# /opt/sbin-root, at the user's /opt/zf/bin: patch 2's new tool lands in
# neither.
case_mu_second_name_of_a_link() {
    links_of_the_user
    mkdir /opt/sbin-root && ln -s /opt/sbin-root /opt/vendor-sbin || fail "root's link"
    rm -r /opt/zf/bin && ln -P /opt/vendor-sbin /opt/zf/bin || fail "second name of the link"
    [ "$(stat -c '%U %h %F' /opt/zf/bin)" = "root 2 symbolic link" ] ||
        fail "second name: $(stat -c '%U %h %F' /opt/zf/bin)"
    local before sbin
    before=$(snapshot)
    sbin=$(ls -la /opt/sbin-root /opt/vendor-sbin)
    run "${M[@]}" --upgrade-installed-components
    expect_patch_refused /opt/zf/bin/tool "$(second_name_refused /opt/zf/bin/tool /opt/zf/bin)"
    [ "$(ls -la /opt/sbin-root /opt/vendor-sbin)" = "$sbin" ] ||
        fail "root's directory or link changed: $(ls -la /opt/sbin-root /opt/vendor-sbin)"
    [ "$(snapshot)" = "$before" ] || fail "the refused patch changed files"
}

# A second name of root's set-user-ID file (a copy of su) at the user's
# app.conf, whose item names no mode: no file gets root's owner or mode, and
# the file keeps its content, owner and mode under both names.
case_mu_second_name_of_a_file() {
    links_of_the_user
    cp /usr/bin/su /opt/su-root && chmod 4755 /opt/su-root || fail "root's file"
    rm /opt/zf/etc/app.conf && ln /opt/su-root /opt/zf/etc/app.conf || fail "second name of the file"
    local before su inode
    before=$(snapshot)
    su=$(stat -c '%U:%G %a %h %s %Y' /opt/su-root; md5sum </opt/su-root)
    inode=$(stat -c %i /opt/su-root)
    run "${M[@]}" --upgrade-installed-components
    expect_patch_refused /opt/zf/etc/app.conf \
        "$(second_name_refused /opt/zf/etc/app.conf /opt/zf/etc/app.conf)"
    [ "$(stat -c '%U:%G %a %h %s %Y' /opt/su-root; md5sum </opt/su-root)" = "$su" ] ||
        fail "root's file changed: $(stat -c '%U:%G %a %h' /opt/su-root)"
    [ "$(stat -c %i /opt/zf/etc/app.conf)" = "$inode" ] || fail "the second name was replaced"
    [ -z "$(find /opt/zf /root/.ziradizi -type f -perm /6022 ! -inum "$inode")" ] ||
        fail "a set-id or writable file: $(find /opt/zf /root/.ziradizi -type f -perm /6022 ! -inum "$inode")"
    [ "$(snapshot)" = "$before" ] || fail "the refused patch changed files"
}

# A shell item that fails does not fail its patch: on the first
# installation, patch 1 of three shell items whose second exits with status
# 3 runs all three, logs the status, is recorded and restarts the panel,
# and the run succeeds.
case_mu_failing_shell_item() {
    install_trv
    prepare_mu_source tarvo-1.0-shell.xml
    run "${M[@]}" --installation-type Typical
    expect_rc 0 "a failing shell item"
    same /opt/zf/patch.log $'before\nafter\n' "every shell item ran"
    has "$LOG" $'Patch command exited with status 3\n' "the status logged"
    has "$LOG" $'Patch tarvo-1.0~patch1 installation summary: 3 items applied, 0 items skipped.\n' "summary"
    printf '%s\n' "Installing patches..." "Patches were installed successfully." \
        "The packages were installed successfully." | in_order /tmp/t.err
    same "$MUDB" "$(mudb_with 1 "2011-09-10 09:00")"$'\n' "patch 1 recorded"
    same /tmp/trv.calls $'restart\n' "panel restarted"
}

# A damaged installed micro-updates file is set aside with a warning that
# names both files, and the component list goes on with an empty record.
case_mu_damaged_record() {
    prepare_files
    prepare_mu_source
    installed_tarvo
    mkdir -p /root/.ziradizi
    printf '<patches><product></patches>' >"$MUDB"
    run "${M[@]}" --show-components
    expect_rc 0 "a damaged record"
    local aside
    aside=$(ls "$MUDB".broken-*) || fail "no file set aside"
    has "$LOG" "Warning: the installed micro-updates file $MUDB is damaged (Error reading end tag.); it is kept as $aside and a new one is started." \
        "the warning names both files"
    same "$aside" '<patches><product></patches>' "the damaged content is kept"
    [ -e "$MUDB" ] && fail "the damaged file is still in place"
    return 0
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

# ---- Self-upgrade

NEXT=$BUILD/tests/zedeviduv_ozozirovi_next
CACHE=/var/cache/zedeviduv_ozozirovi
SU=/tmp/su
UPDATE_SOURCE=$SOURCE/tests/fixtures/update-source
# "--show-all-releases" over the update-source fixture.
LISTING=$'---  prod_id  release_id  (description)  ---\ntarvo TARVO_9_3_0 (Tarvo 9.3.0)\ntarvo TARVO_9_5_4 (Tarvo 9.5.4)\npagecrafter PC_10_0_0 (Pagecrafter 10.0.0)\npagecrafter PC_10_1_0 (Pagecrafter 10.1.0)\n'
NEEDS_NEWER=$'The required version \'3.10.2\' was not found on the server.\nThis could happen because of configuration error at the download site.'
UNSAFE_CACHE="The self-upgrade cache directory $CACHE is not owned by root or is writable by group or others."
REQUIRE_NEXT='<required_ziradizi version="3.10.2"/>'

# cached_name [ARGS...]: the name of the cached executable for a run with
# ARGS (the OS overrides among them), as the probe computes it over the
# sandbox's OS.
cached_name() {
    local name
    name=$(PROBE_ACTION=cached-name "$PROBE" --disable-self-upgrade --show-all-releases "$@" |
           head -n 1)
    [[ $name == zedeviduv_ozozirovi_?* ]] || fail "cached name '$name'"
    printf '%s' "$name"
}

# md5_of FILE: the 32 digits alone.
md5_of() {
    local sum
    sum=$(md5sum <"$1") || fail "md5sum $1"
    printf '%s' "${sum%% *}"
}

# prepare_selfup_source: $SU, a copy of the update-source fixture whose
# catalogue requires 3.10.2 and whose "Zedeviduv_Ozozirovi/$NAME" is the
# next build with its ".md5sum" (md5sum's own format) beside it.
prepare_selfup_source() {
    cp -r "$UPDATE_SOURCE" "$SU" || fail "copy of the update source"
    sed -i "s|^<vendors>\$|<vendors>\n  $REQUIRE_NEXT|" "$SU/products.inf3"
    grep -qF "$REQUIRE_NEXT" "$SU/products.inf3" || fail "requirement in the catalogue"
    NAME=$(cached_name)
    OFFER=$SU/Zedeviduv_Ozozirovi/$NAME
    mkdir -p "$SU/Zedeviduv_Ozozirovi"
    offer "$NEXT"
    rm -f "$LOG"
}

# offer FILE [SUM]: FILE is the executable offered, with SUM (its own MD5
# when none is given) in the sum file beside it.
offer() {
    cp "$1" "$OFFER" || fail "offer $1"
    printf '%s  %s\n' "${2:-$(md5_of "$1")}" "$NAME" >"$OFFER.md5sum"
}

# requests PATH: the number of GET requests for PATH in the access log.
requests() {
    grep -c "\"GET $1 HTTP" /tmp/http.err
}

# expect_upgraded SOURCE_TEXT: the run went through the next build: the
# listing, the three steps on standard error, the banners of both versions
# with the cached path as the next build's first argument, and the cache
# with the next build and its acceptance record (its version and sum), both
# private, and no staging directory left.
expect_upgraded() {
    expect_rc 0 "restart into the next build"
    same /tmp/t.out "$LISTING" "the listing, printed by the next build"
    in_order /tmp/t.err <<'EOF'
Getting new version of Holvantis Installer...
Getting done, Holvantis Installer is ready to restart.
Doing restart of Holvantis Installer...
EOF
    local old new
    old=$(grep -n '^Holvantis Products Installer 3.10.1 (built on 2011-09-29 09:16 svn rev. 303666) started at' "$LOG" | cut -d: -f1)
    new=$(grep -n '^Holvantis Products Installer 3.10.2 (built on 2011-09-29 09:16 svn rev. 303666) started at' "$LOG" | cut -d: -f1)
    [[ $old =~ ^[0-9]+$ && $new =~ ^[0-9]+$ && $old -lt $new ]] ||
        { cat "$LOG" >&2; fail "the banner of 3.10.1 ($old), then of 3.10.2 ($new)"; }
    sed -n "$((new + 1))p" "$LOG" | grep -qxF "Command line arguments: $CACHE/$NAME --source $1 --show-all-releases " ||
        { sed -n "$new,$((new + 2))p" "$LOG" >&2; fail "the next build's arguments"; }
    [ "$(stat -c '%U %a' "$CACHE")" = "root 700" ] || fail "cache directory $(stat -c '%U %a' "$CACHE")"
    same <(ls -A "$CACHE" | sort) "$NAME"$'\n'"$NAME.accepted"$'\n' "the cache's entries"
    cmp -s "$CACHE/$NAME" "$NEXT" || fail "the cached executable is not the next build"
    [ "$(stat -c '%U %a' "$CACHE/$NAME")" = "root 500" ] || fail "cached executable's owner and mode"
    same "$CACHE/$NAME.accepted" "3.10.2"$'\n'"$(md5_of "$NEXT")"$'\n' "the acceptance record"
    [ "$(stat -c '%U %a' "$CACHE/$NAME.accepted")" = "root 600" ] || fail "record's owner and mode"
}

# upgrade_over_http SUM_REQUESTS: the run over $SU served on loopback goes
# through the next build (expect_upgraded), with one request for the
# executable and SUM_REQUESTS for its sum file.
upgrade_over_http() {
    serve "$SU"
    run "$BIN" --source "http://127.0.0.1:$PORT/products.inf3" --show-all-releases
    stop_serving
    expect_upgraded "http://127.0.0.1:$PORT/products.inf3"
    [ "$(requests "/Zedeviduv_Ozozirovi/$NAME")" = 1 ] || fail "one request for the executable"
    [ "$(requests "/Zedeviduv_Ozozirovi/$NAME.md5sum")" = "$1" ] || fail "$1 requests for its sum"
}

case_selfupgrade_network() {
    prepare_selfup_source
    upgrade_over_http 1
}

case_selfupgrade_catalogue_md5() {
    prepare_selfup_source
    sed -i "s|$REQUIRE_NEXT|<required_ziradizi version=\"3.10.2\" md5=\"$(md5_of "$NEXT")\"/>|" \
        "$SU/products.inf3"
    grep -qF "md5=\"$(md5_of "$NEXT")\"" "$SU/products.inf3" || fail "md5 in the catalogue"
    upgrade_over_http 0
}

case_selfupgrade_local() {
    prepare_selfup_source
    run "$BIN" --source "$SU/products.inf3" --show-all-releases
    expect_upgraded "$SU/products.inf3"
    # The administrator's source keeps its file.
    cmp -s "$OFFER" "$NEXT" || fail "the source's executable changed or went"
}

# The restart's debug line lists the arguments with the password masked;
# the new program gets them unchanged.
case_selfupgrade_masked_arguments() {
    prepare_selfup_source
    local proxy=(--proxy-host p.example --proxy-port 3128 --proxy-user u --proxy-password S3cr3t)
    run "$BIN" --source "$SU/products.inf3" --show-all-releases --debug "${proxy[@]}"
    expect_rc 0 "restart with a proxy password"
    has "$LOG" "DEBUG: try to do execv with following args: '$CACHE/$NAME' '--source' '$SU/products.inf3' '--show-all-releases' '--debug' '--proxy-host' 'p.example' '--proxy-port' '3128' '--proxy-user' 'u' '--proxy-password' '********'"$'\n' "the masked arguments"
    has "$LOG" "Command line arguments: $CACHE/$NAME --source $SU/products.inf3 --show-all-releases --debug --proxy-host p.example --proxy-port 3128 --proxy-user u --proxy-password ******** " "the next build's banner"
    lacks "$LOG" S3cr3t "the password in the log"
}

# A proxy password given in ZIRADIZI_PROXY_PASSWORD reaches the restarted
# program, whose downloads through the proxy authenticate with it; a
# command of the run (a package script) has it in HTTP_PROXY_AUTH, as the
# proxy's export puts it there, and nowhere else: not in the variable, nor
# in the environment block that the kernel keeps of the running installer
# and shows in /proc/PID/environ, where the variable reads empty. The login
# of the source's URL, which the first program overwrote in its own
# arguments, reaches it too, handed over in the environment, and neither a
# command nor that block has it from there. The proxy, a few lines of
# python3, serves the source directory for any host and records each
# request's Proxy-Authorization and Authorization headers.
case_selfupgrade_proxy_password_environment() {
    prepare_source
    sed -i "s|^<vendors>\$|<vendors>\n  $REQUIRE_NEXT|" "$SRC/products.inf3"
    grep -qF "$REQUIRE_NEXT" "$SRC/products.inf3" || fail "requirement in the catalogue"
    # The package script records its environment, then the blocks of its
    # ancestors up to the sandbox's first process, the installer's among them.
    local record
    IFS= read -r -d '' record <<'EOF_SCRIPT' || true
#!/bin/sh
env >/tmp/env.record
p=$$
while [ "$p" -gt 1 ]; do
    tr '\0' '\n' <"/proc/$p/environ"
    read -r x x x p x <"/proc/$p/stat"
done >/tmp/ancestors.environ
EOF_SCRIPT
    replace_script zf-base "$record"
    finish_source
    NAME=$(cached_name --override-os-arch i686)
    rm -f "$LOG"
    mkdir -p "$SRC/Zedeviduv_Ozozirovi"
    cp "$NEXT" "$SRC/Zedeviduv_Ozozirovi/$NAME"
    md5_of "$NEXT" >"$SRC/Zedeviduv_Ozozirovi/$NAME.md5sum"
    cat >/tmp/proxy.py <<'EOF'
import http.server, os, sys, urllib.parse
root, log = sys.argv[1], sys.argv[2]
class Proxy(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass
    def do_GET(self):
        with open(log, "a") as record:
            record.write(self.headers.get("Proxy-Authorization", "none") + " " +
                         self.headers.get("Authorization", "none") + "\n")
        path = os.path.join(root, urllib.parse.urlsplit(self.path).path.lstrip("/"))
        data = open(path, "rb").read() if os.path.isfile(path) else None
        self.send_response(200 if data is not None else 404)
        self.send_header("Content-Length", str(len(data or b"")))
        self.end_headers()
        self.wfile.write(data or b"")
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Proxy)
print(server.server_address[1], flush=True)
server.serve_forever()
EOF
    start_server proxy /usr/bin/python3 /tmp/proxy.py "$SRC" /tmp/proxy.auth
    run env ZIRADIZI_PROXY_PASSWORD=Pr0xyPass "$BIN" --source http://zz:Ur1Pass@updates.example/products.inf3 \
        --override-os-arch i686 --select-product-id tarvo --select-release-latest \
        --installation-type Typical --no-space-check \
        --proxy-host 127.0.0.1 --proxy-port "$PORT" --proxy-user u
    expect_rc 0 "install through the next build"
    has "$LOG" "Holvantis Products Installer 3.10.2 (built on" "the next build's banner"
    # Every request of both programs, the next build's catalogue and
    # packages among them, carries the password and the login.
    local auth
    auth="Basic $(printf 'u:Pr0xyPass' | base64) Basic $(printf 'zz:Ur1Pass' | base64)"
    [ "$(sort -u /tmp/proxy.auth)" = "$auth" ] ||
        { cat /tmp/proxy.auth >&2; fail "a request through the proxy without the password"; }
    [ "$(grep -c . /tmp/proxy.auth)" -gt 6 ] || fail "the requests of both programs"
    [ -e /tmp/env.record ] || fail "the recording script did not run"
    lacks /tmp/env.record ZIRADIZI_PROXY_PASSWORD "the variable in a command's environment"
    lacks /tmp/env.record Ur1Pass "the source's login in a command's environment"
    lacks /tmp/env.record ZIRADIZI_ARGUMENT_ "a handed-over argument in a command's environment"
    only_as_proxy_auth /tmp/env.record "a command's environment"
    only_as_proxy_auth /tmp/ancestors.environ "the environment blocks"
    has /tmp/ancestors.environ $'\nZIRADIZI_PROXY_PASSWORD=\n' "the installer's block, the variable emptied"
    lacks /tmp/ancestors.environ Ur1Pass "the source's login in an environment block"
}

# only_as_proxy_auth FILE WHAT: FILE, an environment a line a variable,
# holds the proxy password Pr0xyPass in HTTP_PROXY_AUTH and in no other line.
only_as_proxy_auth() {
    local line found=0
    while IFS= read -r line; do
        [[ $line == *Pr0xyPass* ]] || continue
        [ "$line" = HTTP_PROXY_AUTH=u:Pr0xyPass ] || fail "$2: the proxy password in '$line'"
        found=1
    done <"$1"
    [ "$found" = 1 ] || fail "$2: no HTTP_PROXY_AUTH with the proxy password"
}

# The secrets of the command line (the source's login, the proxy password,
# a value of --set-option) reach the new program of a self-upgrade restart
# and of the switch to a newer cached build in its environment, which only
# root reads: a watcher running as nobody finds them in no command line but
# the administrator's own, typed with them, while every request through the
# proxy (fixture_server.py, which records the headers), the new program's
# among them, carries the proxy password and the source's login. A proxy
# password given in ZIRADIZI_PROXY_PASSWORD instead reaches it too.
case_selfupgrade_secrets_stay_off_command_lines() {
    prepare_selfup_source
    start_server proxy /usr/bin/python3 "$SOURCE/driver/tests/system/fixture_server.py" --proxy-auth \
        "$SU" /tmp/proxy.log
    local args=(--source http://zz:S3cretUrl@updates.example/products.inf3 --show-all-releases
                --proxy-host 127.0.0.1 --proxy-port "$PORT" --proxy-user u)
    local shown="--source http://zz:***@updates.example/products.inf3 --show-all-releases --proxy-host 127.0.0.1 --proxy-port $PORT --proxy-user u "
    local typed=(--proxy-password S3cretProxy --set-option admin_password=S3cretOpt)
    local road cache password masked
    while IFS='|' read -r road cache password; do
        rm -rf "$CACHE" "$LOG" /tmp/proxy.log
        [ "$cache" = empty ] || fill_cache "$NEXT" "3.10.2"$'\n'"$(md5_of "$NEXT")"$'\n'
        watch_proc S3cretUrl S3cretProxy S3cretOpt
        if [ "$password" = argument ]; then
            run_watched "$BIN" "${args[@]}" "${typed[@]}"
            masked="$shown--proxy-password ******** --set-option admin_password=******** "
        else
            ZIRADIZI_PROXY_PASSWORD=S3cretProxy run_watched "$BIN" "${args[@]}"
            masked=$shown
        fi
        end_watch "$road" "$CACHE/$NAME --source http://zz:***@updates.example/products.inf3 "
        expect_rc 0 "$road"
        same /tmp/t.out "$LISTING" "$road: the listing, printed by the next build"
        has "$LOG" "Holvantis Products Installer 3.10.2 (built on" "$road: the next build's banner"
        has "$LOG" "Command line arguments: $CACHE/$NAME $masked"$'\n' "$road: the next build's arguments"
        carried_by_every_request /tmp/proxy.log "$road" "Proxy-Authorization u:S3cretProxy" \
            "Authorization zz:S3cretUrl"
        lacks "$LOG" S3cret "$road: a secret in the log"
    done <<'EOF'
self-upgrade restart|empty|argument
switch to the cached build|filled|argument
switch to the cached build, the proxy password from the environment|filled|environment
EOF
}

# bad_offer INNER: with the offer as the case left it, the run over HTTP
# fails with the report of "err_unable_to_satisfy_version" over INNER (its
# first line; "*" ends a prefix) and does not restart.
bad_offer() {
    serve "$SU"
    run "$BIN" --source "http://127.0.0.1:$PORT/products.inf3" --show-all-releases
    stop_serving
    expect_rc 1 "a bad offer"
    local inner=${1//@PORT@/$PORT}
    [[ $(content /tmp/t.out) == $'\nERROR: '"$NEEDS_NEWER"$'\n'$inner$'\n'* ]] ||
        { cat -A /tmp/t.out >&2; fail "the report of the bad offer"; }
    lacks /tmp/t.err "Doing restart" "a restart after a bad offer"
}

# marked_offer VERSION [SUM]: offers a program that notes each run (the
# path it runs from and its arguments) in /tmp/offer.runs and answers the
# version query with VERSION ("" for nothing), with SUM as offer takes it.
marked_offer() {
    printf '#!/bin/sh\necho "$0 $*" >>/tmp/offer.runs\n[ "$1" = --print-version-of-this-binary ] && [ -n "%s" ] && echo "%s"\nexit 0\n' \
        "$1" "$1" >/tmp/offered
    chmod 0755 /tmp/offered
    offer /tmp/offered "${2:-}"
}

# rejected_offer_gone RUNS: after a rejected offer, the cache holds nothing
# of it and the offer ran RUNS times (0 or 1: once, from its staging
# directory, to tell its version); a later start runs it no more.
rejected_offer_gone() {
    [ -z "$(ls -A "$CACHE")" ] || { ls -lA "$CACHE" >&2; fail "the rejected offer left files in the cache"; }
    if [ "$1" = 0 ]; then
        [ ! -e /tmp/offer.runs ] || fail "the offer ran: $(</tmp/offer.runs)"
    else
        [ "$(grep -c . /tmp/offer.runs)" = 1 ] && grep -qx "$CACHE/\.staging-[A-Za-z0-9]\{6\}/$NAME --print-version-of-this-binary" /tmp/offer.runs ||
            { cat /tmp/offer.runs >&2; fail "the offer ran once, from its staging directory"; }
    fi
    cp /tmp/offer.runs /tmp/offer.before 2>/dev/null || : >/tmp/offer.before
    run "$BIN" --version
    expect_rc 0 "a later start"
    same /tmp/t.out $'Holvantis Products Installer 3.10.1 (built on 2011-09-29 09:16)\n' "the later start's version"
    cmp -s /tmp/offer.before <(cat /tmp/offer.runs 2>/dev/null) || fail "a later start ran the offer"
}

case_selfupgrade_wrong_sum() {
    prepare_selfup_source
    marked_offer 3.10.2 0123456789abcdef0123456789abcdef
    bad_offer "The MD5 checksum of the $CACHE/.staging-??????/$NAME file does not match the value specified in the configuration file."
    rejected_offer_gone 0
}

case_selfupgrade_own_version() {
    prepare_selfup_source
    marked_offer 3.10.1
    bad_offer "The version 3.10.1 that was downloaded is not suitable for installation of the product you selected."
    rejected_offer_gone 1
}

# An offer that prints no version fails with that one cause, the same
# report as any other rejected offer.
case_selfupgrade_silent() {
    prepare_selfup_source
    marked_offer ""
    bad_offer "the downloaded installer gave no version"
    same /tmp/t.out $'\nERROR: '"$NEEDS_NEWER"$'\nthe downloaded installer gave no version\n'"$STABLE"$'\nPlease, contact product technical support.\n' "the whole report"
    rejected_offer_gone 1
}

case_selfupgrade_empty_sum() {
    prepare_selfup_source
    : >"$OFFER.md5sum"
    bad_offer "Unable to download the MD5 sum for the new Holvantis Installer binary."
}

case_selfupgrade_not_on_server() {
    prepare_selfup_source
    rm "$OFFER"
    bad_offer "Failed to download the package http://127.0.0.1:@PORT@/Zedeviduv_Ozozirovi/$NAME:"
    has /tmp/t.out 404 "the server's answer"
}

case_selfupgrade_disabled() {
    prepare_selfup_source
    serve "$SU"
    run "$BIN" --source "http://127.0.0.1:$PORT/products.inf3" --show-all-releases --disable-self-upgrade
    stop_serving
    expect_rc 0 "listing without the upgrade"
    same /tmp/t.out "$LISTING" "the listing"
    has "$LOG" $'Current ziradizi version \'3.10.1\', required = \'3.10.2\', but won\'t upgrade self due --disable-self-upgrade\n' "the level-1 line"
    lacks /tmp/http.err Zedeviduv_Ozozirovi "a download of the new executable"
    lacks "$LOG" "3.10.2 (built on" "a run of the next build"
}

# A build description, read at step 15, requires the next build.
case_selfupgrade_build_description() {
    prepare_source
    sed -i "s|^  <product id=\"tarvo\">|  $REQUIRE_NEXT\n&|" "$DESCRIPTION"
    [ "$(grep -cF "$REQUIRE_NEXT" "$DESCRIPTION")" = 1 ] || fail "requirement in the build description"
    finish_source
    NAME=$(cached_name --override-os-arch i686)
    rm -f "$LOG"
    mkdir -p "$SRC/Zedeviduv_Ozozirovi"
    cp "$NEXT" "$SRC/Zedeviduv_Ozozirovi/$NAME"
    printf '%s\n' "$(md5_of "$NEXT")" >"$SRC/Zedeviduv_Ozozirovi/$NAME.md5sum"
    run "${S[@]}" --show-components
    expect_rc 0 "components of the next build"
    cp /tmp/t.out /tmp/next.out
    has "$LOG" "Holvantis Products Installer 3.10.2 (built on" "the next build's banner"
    has /tmp/t.err "Doing restart of Holvantis Installer..." "the restart"
    # The same listing as 3.10.1 gives when it does not upgrade.
    rm -rf "$CACHE"
    run "${S[@]}" --show-components --disable-self-upgrade
    expect_rc 0 "components of 3.10.1"
    cmp -s /tmp/next.out /tmp/t.out || { diff /tmp/next.out /tmp/t.out >&2; fail "the components listing"; }
    has /tmp/next.out "base" "a components listing"
}

case_selfupgrade_unsafe_cache() {
    prepare_selfup_source
    serve "$SU"
    local spoil
    for spoil in "chown nobody $CACHE" "chmod 0770 $CACHE" "chmod 0703 $CACHE"; do
        rm -rf "$CACHE"
        mkdir -m 0700 "$CACHE"
        $spoil || fail "$spoil"
        run "$BIN" --source "http://127.0.0.1:$PORT/products.inf3" --show-all-releases
        expect_rc 1 "$spoil"
        [[ $(content /tmp/t.out) == $'\nERROR: '"$UNSAFE_CACHE"$'\n'* ]] ||
            { cat -A /tmp/t.out >&2; fail "report of the unsafe cache ($spoil)"; }
    done
    stop_serving
    lacks /tmp/http.err Zedeviduv_Ozozirovi "a download into an unsafe cache"
}

# fill_cache EXECUTABLE RECORD: the cache as the test makes it: directory
# 0700, EXECUTABLE under $NAME (0500) and RECORD in its acceptance record
# (0600; "none": no record).
fill_cache() {
    rm -rf "$CACHE"
    mkdir -p -m 0700 "$CACHE"
    cp "$1" "$CACHE/$NAME" && chmod 0500 "$CACHE/$NAME" || fail "cached executable"
    if [ "$2" != none ]; then
        printf '%s' "$2" >"$CACHE/$NAME.accepted" && chmod 0600 "$CACHE/$NAME.accepted" || fail "record"
    fi
}

# cache_state: names, owners, modes and contents of the cache.
cache_state() {
    (cd "$CACHE" && stat -c '%n %U %a' . * && md5sum *) 2>&1
}

# The start-up hands over to a newer cached executable when the cache is
# safe and the executable's acceptance record is root's, private, and names
# the file's sum and a newer version; a cached file that its record does not
# vouch for is removed, never run. Each row: the cached executable (PLANTED
# notes every run in /tmp/planted.runs and claims 9.9.9), its record, a
# change that spoils the cache, the arguments, the version the run prints,
# whether the executable is removed afterwards, and the line the log shows
# for a debug run in place of the arguments.
case_selfupgrade_takeover() {
    NAME=$(cached_name)
    local v1=$'Holvantis Products Installer 3.10.1 (built on 2011-09-29 09:16)\n'
    local v2=$'Holvantis Products Installer 3.10.2 (built on 2011-09-29 09:16)\n'
    local refused="SelfUpgrade: not executing the cached file $CACHE/$NAME:"
    local unsafe_record="$refused its acceptance record $CACHE/$NAME.accepted is not a regular file of root's that only root may write; removing it."
    local planted=/tmp/planted
    printf '#!/bin/sh\necho "$0 $*" >>/tmp/planted.runs\necho 9.9.9\n' >"$planted"
    chmod 0755 "$planted"
    local row label executable record spoil args expected removed line before
    while IFS='|' read -r label executable record spoil args expected removed line; do
        [ -n "$label" ] || continue
        case $record in
            right) record=$("$executable" --print-version-of-this-binary)$'\n'$(md5_of "$executable")$'\n'
                   rm -f /tmp/planted.runs ;;
            other) record=$'9.9.9\n0123456789abcdef0123456789abcdef\n' ;;
            empty) record= ;;
        esac
        case $expected in
            v1) expected=$v1 ;;
            v2) expected=$v2 ;;
            bare) expected=$'3.10.1\n' ;;
        esac
        fill_cache "$executable" "$record"
        $spoil || fail "$label: $spoil"
        before=$(cache_state)
        # shellcheck disable=SC2086
        run "$BIN" $args
        expect_rc 0 "$label"
        same /tmp/t.out "$expected" "$label: the version shown"
        if [ "$removed" = removed ]; then
            [ ! -e "$CACHE/$NAME" ] || fail "$label: the executable removed"
            [ "$record" = none ] || [ -e "$CACHE/$NAME.accepted" ] || fail "$label: the record kept"
        else
            [ "$(cache_state)" = "$before" ] ||
                { cache_state >&2; fail "$label: the cache changed"; }
        fi
        [ ! -e /tmp/planted.runs ] || fail "$label: the planted file ran: $(</tmp/planted.runs)"
        [ "$line" = - ] && continue
        fill_cache "$executable" "$record"
        $spoil
        rm -f "$LOG"
        run "$BIN" --source "$UPDATE_SOURCE" --show-all-releases --debug
        expect_rc 0 "$label: debug run"
        same /tmp/t.out "$LISTING" "$label: the listing"
        has "$LOG" "$line"$'\n' "$label: the log line"
        [ ! -e /tmp/planted.runs ] || fail "$label: the planted file ran in the debug run"
    done <<EOF
next build, right record|$NEXT|right|true|--version|v2|kept|DEBUG: SelfUpgrade: already runing from cache.
the version query answers first|$NEXT|right|true|--print-version-of-this-binary|bare|kept|-
self-upgrade disabled|$NEXT|right|true|--version --disable-self-upgrade|v1|kept|-
product build|$BIN|right|true|--version|v1|removed|DEBUG: SelfUpgrade: not execute from cache, clean it.
other sum|$planted|other|true|--version|v1|removed|$refused its MD5 sum is not the one its acceptance record names; removing it.
directory 0777|$planted|right|chmod 0777 $CACHE|--version|v1|kept|DEBUG: SelfUpgrade: cache directory is unsecure, avoid to using it.
directory of nobody|$planted|right|chown nobody $CACHE|--version|v1|kept|DEBUG: SelfUpgrade: cache directory is unsecure, avoid to using it.
executable 0777|$planted|right|chmod 0777 $CACHE/$NAME|--version|v1|removed|$refused it is not a regular file of root's that only root may write; removing it.
record of nobody|$planted|right|chown nobody $CACHE/$NAME.accepted|--version|v1|removed|$unsafe_record
record 0666|$planted|right|chmod 0666 $CACHE/$NAME.accepted|--version|v1|removed|$unsafe_record
empty record|$planted|empty|true|--version|v1|removed|$refused its acceptance record $CACHE/$NAME.accepted cannot be read; removing it.
no record|$planted|none|true|--version|v1|removed|$refused it has no acceptance record $CACHE/$NAME.accepted; removing it.
EOF
}

# The probe's restart: into nothing, then into the next build, whose output
# follows what the probe left unflushed, then into a script that shows the
# signal mask it started with (the probe blocked SIGINT before).
case_selfupgrade_restart() {
    NAME=$(cached_name)
    local probe=(env PROBE_ACTION=restart "$PROBE" --disable-self-upgrade --source "$UPDATE_SOURCE"
                 --show-all-releases)
    run "${probe[@]}"
    expect_rc 1 "restart with an empty cache"
    same /tmp/t.err $'Doing restart of Holvantis Installer...\nCan\'t re-run Ziradizi: No such file or directory\n' "restart failure"

    fill_cache "$NEXT" "3.10.2"$'\n'"$(md5_of "$NEXT")"$'\n'
    run "${probe[@]}"
    expect_rc 0 "restart into the next build"
    same /tmp/t.out "before"$'\n'"$LISTING" "the probe's output, then the next build's"
    has "$LOG" "Holvantis Products Installer 3.10.2 (built on" "the next build's banner"

    # Python leaves the mask it inherits as it is (a shell would clear it).
    printf '#!/usr/bin/python3\nimport re\nprint(re.search(r"SigBlk:.*", open("/proc/self/status").read()).group(0))\n' >/tmp/mask
    fill_cache /tmp/mask none
    run "${probe[@]}"
    expect_rc 0 "restart into the mask script"
    same /tmp/t.out $'before\nSigBlk:\t0000000000000000\n' "no signal blocked after the restart"
}

# ---------------------------------------------------------------------------
# Error reports and the feedback consent.

CONSENT=/var/holvantis
SPOOL=/var/holvantis/error-reports
TOOL=/usr/local/trv/admin/bin/send-error-report
TOOL_LINK=/usr/local/trv/admin/sbin/send-error-report
CARRIED_TOOL=$BUILD/error_reports/send_error_report/send-error-report
SPAM_TEXT='An error occurred during installation of the zf-spam-1.0-2.i386 package.'
# The report of the failing zf-spam script: the text of "err_inst_shpkg"
# and the advice of its codes (a broken system, contact support).
SPAM_FAILED=$SPAM_TEXT$'\n'"$BROKEN"$'\n'"$NEED"
# The disk-space table of the build's entry for /usr/local (its available
# figure compared as "A"), which the runs print before the installation.
DISK_TABLE=$'Following amount of diskpace required in directories:\n/usr/local: 11.00 Mb.\nTotal required: 11.00 Mb, available A Mb.\n\n'

# prepare_reporting_source [wait|no-feedback]: install_cli.sh's failing
# source, whose zf-spam script prints "spam went wrong" and exits 3 ("wait":
# it first says so in /tmp/spam.waiting and waits for /tmp/go), with
# send_feedback="yes" on the root of the i386 build descriptions of tarvo
# and of the lazy addon (unless "no-feedback").
prepare_reporting_source() {
    local wait=
    [ "${1:-}" = wait ] && wait=$'touch /tmp/spam.waiting\nwhile [ ! -e /tmp/go ]; do sleep 0.05; done\n'
    prepare_source
    replace_script zf-spam $'#!/bin/sh\n'"$wait"$'echo "spam went wrong"\nexit 3'
    if [ "${1:-}" != no-feedback ]; then
        local description
        for description in "$DESCRIPTION" "$SRC/addons/tarvo-backup/1.0/debian-i386.build.inf3"; do
            sed -i '0,/<build /s//<build send_feedback="yes" /' "$description" ||
                fail "send_feedback in $description"
            grep -q '<build send_feedback="yes" ' "$description" || fail "send_feedback in $description"
        done
    fi
    finish_source
}

# expect_failure WHAT REPORT: the run failed, its standard output the
# disk-space table, then REPORT.
expect_failure() {
    expect_rc 1 "$1"
    sed -E 's/^(Total required: 11\.00 Mb, available )[0-9]+\.[0-9]{2}( Mb\.)$/\1A\2/' /tmp/t.out >/tmp/t.norm
    same /tmp/t.norm "$DISK_TABLE"$'\nERROR: '"$2"$'\n' "$1: the disk-space table and the report"
}
# The standard output of a run that failed in the zf-spam script.
expect_spam_failure() {
    expect_failure "$1" "$SPAM_FAILED"
}

# The report files of the spool, one per line.
reports() {
    find "$SPOOL" -maxdepth 1 -name 'report-*.txt' 2>/dev/null
}
# Waits (at most 10 s) for the one report of the run, in $REPORT: the tool
# that writes it may still run after the installer has ended.
await_report() {
    wait_until - 10 "a report in $SPOOL" yields reports
    REPORT=$(reports)
    [ "$(printf '%s\n' "$REPORT" | wc -l)" = 1 ] || { reports >&2; fail "more than one report"; }
    [ "$(stat -c %a "$SPOOL")" = 700 ] || fail "spool mode $(stat -c %a "$SPOOL")"
    [ "$(stat -c %a "$REPORT")" = 600 ] || fail "report mode $(stat -c %a "$REPORT")"
}
# The run started no tool: its command is not in the log (every started
# command is) and the spool holds nothing.
expect_no_report() {
    lacks "$LOG" "Execute command $TOOL install" "$1: the tool was started"
    [ -z "$(reports)" ] || fail "$1: a report in the spool"
}

# "--enable-feedback" and "--disable-feedback" leave one marker, made private
# and empty, also over both markers; they need no release. A regular file in
# place of the directory fails the command with the file operation's report
# and stays as it was.
case_feedback_markers() {
    local command marker other
    for command in enable disable; do
        marker=feedback-${command}d
        [ $command = enable ] && other=feedback-disabled || other=feedback-enabled
        rm -rf "$CONSENT"
        run "$BIN" --$command-feedback
        expect_rc 0 "--$command-feedback"
        same /tmp/t.out "" "--$command-feedback: standard output"
        [ "$(stat -c %a "$CONSENT")" = 755 ] || fail "$CONSENT mode $(stat -c %a "$CONSENT")"
        [ "$(ls -A "$CONSENT")" = "$marker" ] || fail "--$command-feedback: $(ls -A "$CONSENT")"
        [ "$(stat -c '%a %s' "$CONSENT/$marker")" = "600 0" ] || fail "$marker: $(stat -c '%a %s' "$CONSENT/$marker")"

        printf 'x' >"$CONSENT/$other"
        chmod 644 "$CONSENT/$marker"
        run "$BIN" --$command-feedback
        expect_rc 0 "--$command-feedback over both markers"
        [ "$(ls -A "$CONSENT")" = "$marker" ] || fail "--$command-feedback over both: $(ls -A "$CONSENT")"
        [ "$(stat -c '%a %s' "$CONSENT/$marker")" = "600 0" ] || fail "$marker over both markers"

        rm -rf "$CONSENT"
        printf 'a file\n' >"$CONSENT"
        run "$BIN" --$command-feedback
        expect_rc 1 "--$command-feedback over a file"
        same /tmp/t.out $'\nERROR: Failed to open the file /var/holvantis/feedback-'"${command}d"$' for writing: Not a directory.\n'"$STABLE"$'\n'"$MAYBE"$'\n' \
            "--$command-feedback over a file: the report"
        same "$CONSENT" $'a file\n' "--$command-feedback over a file: the file"
    done
    rm -f "$CONSENT"
}

# A failed install sends its report through the tool written at step 43: the
# failure, the banner, the arguments and the collected lines, which end with
# the failing script's block and the error's report.
case_report_sent() {
    prepare_reporting_source
    cp "$STANDINS/mail" /usr/bin/mail || fail "the mail stand-in"
    local args=("${S[@]}" --installation-type Typical --notify-email root@example.com)
    run "${args[@]}"
    expect_spam_failure "failing install"
    [ "$(stat -c '%U %a %F' "$TOOL")" = "root 700 regular file" ] || fail "the tool: $(stat -c '%U %a %F' "$TOOL")"
    cmp -s "$TOOL" "$CARRIED_TOOL" || fail "the tool is not the carried one"
    [ -L "$TOOL_LINK" ] && [ "$(readlink "$TOOL_LINK")" = ../bin/send-error-report ] ||
        fail "the second name: $(ls -l "$TOOL_LINK")"
    has "$LOG" "Execute command chcon system_u:object_r:bin_t:s0 $TOOL"$'\n' "chcon of the tool"
    await_report
    local head tail
    head=$SPAM_TEXT$'\n\nZiradizi 3.10.1 (built on 2011-09-29 09:16 svn rev. 303666)\n'$(printf '%s ' "${args[@]}")$'\n\n'
    tail=$'Rpm failed to install packages:\nError: '"$SPAM_TEXT"$'\n\nCommand line: sh '"$DIST/$(script_file zf-spam)"$' \nReturn code: 3\nOutput:\nspam went wrong\n\nERROR: \n'"$SPAM_FAILED"$'\n'
    local text
    text=$(content "$REPORT"; printf x)
    text=${text%x}
    [[ "$text" == "$head"* ]] || { cat -A "$REPORT" >&2; fail "the report's summary, banner and arguments"; }
    [[ "$text" == *"$tail" ]] || { cat -A "$REPORT" >&2; fail "the report's last lines"; }
    has /tmp/mail.record $'\nSome errors were encountered during installation.'"$DIST/$(script_file zf-spam) "$'\n' \
        "the level-1 line in the mail"
}

# The runs that send nothing, and the one with the enabled marker that does;
# the tool is written at step 43 whatever the consent.
case_report_withheld() {
    local row
    for row in disabled-marker no-send-feedback interrupted enabled-marker; do
        rm -rf "$SRC" /opt/zf "$CONSENT" /usr/local/trv /tmp/go /tmp/spam.waiting "$LOG"
        case $row in
            disabled-marker) prepare_reporting_source
                             mkdir -p "$CONSENT" && touch "$CONSENT/feedback-disabled" ;;
            no-send-feedback) prepare_reporting_source no-feedback ;;
            interrupted) prepare_reporting_source wait ;;
            enabled-marker) prepare_reporting_source
                            mkdir -p "$CONSENT" && touch "$CONSENT/feedback-enabled" ;;
        esac
        if [ $row = interrupted ]; then
            "${S[@]}" --installation-type Typical </dev/null >/tmp/t.out 2>/tmp/t.err &
            signal_when $! INT 60 "the zf-spam script" test -e /tmp/spam.waiting
            expect_failure "$row" $'Interrupted by user\n'
        else
            run "${S[@]}" --installation-type Typical
            expect_spam_failure "$row"
        fi
        cmp -s "$TOOL" "$CARRIED_TOOL" || fail "$row: the tool was not written"
        if [ $row = enabled-marker ]; then
            await_report
            has "$REPORT" "$SPAM_TEXT" "$row: the report"
        else
            expect_no_report "$row"
        fi
    done
}

# A report never shows the proxy password: its argument line has the masked
# value, and the password is nowhere in the spool.
case_report_masks_the_proxy_password() {
    prepare_reporting_source
    run "${S[@]}" --installation-type Typical --proxy-host p.example --proxy-port 3128 \
        --proxy-user u --proxy-password S3cr3t
    expect_spam_failure "failing install through a proxy"
    await_report
    has "$REPORT" " --proxy-user u --proxy-password ******** " "the masked argument"
    ! grep -r -q S3cr3t "$SPOOL" || fail "the password in the spool"
}

# No text that leaves the process shows a URL's password: the source's, nor
# that of a product file named by its URL, typed with a raw '/', whose
# mirror directory carries it in its name. The install's report (its
# argument line), its output and its log, then the output and the log of a
# catalogue read that fails on that product file, naming its mirror copy.
case_report_masks_url_passwords() {
    prepare_reporting_source
    start_server source /usr/bin/python3 "${0%/*}/fixture_server.py" "$SRC" /tmp/source.requests
    local source="http://zz:S3cr3t@127.0.0.1:$PORT/products.inf3"
    # The server takes the product file's URL for a path below its root.
    local served="$SRC/http:/zz:R3f/pw@127.0.0.1:$PORT"
    mkdir -p "$served" && cp -r "$SRC/other" "$served/" || fail "the product file's copy"
    sed -i "s|reference=\"other/other.inf3\"|reference=\"http://zz:R3f/pw@127.0.0.1:$PORT/other/other.inf3\"|" \
        "$SRC/products.inf3" || fail "the product file's URL"

    run "$BIN" --source "$source" --override-os-arch i686 --select-product-id tarvo \
        --select-release-latest --installation-type Typical
    expect_spam_failure "install over URLs with passwords"
    await_report
    has "$REPORT" " --source http://zz:***@127.0.0.1:$PORT/products.inf3 " "the masked source"
    has "$LOG" "File downloading http://zz:***@127.0.0.1:$PORT/other/other.inf3: 100% was finished." \
        "the masked product file's URL"
    local file
    for file in /tmp/t.out /tmp/t.err "$LOG" "$REPORT"; do
        lacks "$file" S3cr3t "the source's password in $file"
        lacks "$file" R3f "the product file's password in $file"
    done

    local mirror="/root/holvantis/http_/zz_R3f/pw@127.0.0.1_$PORT/other/other.inf3"
    [ -f "$mirror" ] || fail "the mirror copy $mirror"
    printf '<product' >"$served/other/other.inf3"
    run "$BIN" --source "$source" --show-all-releases
    expect_rc 1 "a product file that cannot be parsed"
    has /tmp/t.out "Syntax error in file /root/holvantis/http_/zz_***@127.0.0.1_$PORT/other/other.inf3:" \
        "the masked mirror copy"
    for file in /tmp/t.out /tmp/t.err "$LOG"; do
        lacks "$file" R3f "the product file's password in $file, after the failed read"
    done
}

run_case
