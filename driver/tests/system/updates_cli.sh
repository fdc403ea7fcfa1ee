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
