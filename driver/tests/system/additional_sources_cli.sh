#!/bin/bash
# System cases of the command-line installation with additional package
# sources on a simulated RPM system (see rpm_lib.sh): the component plugin
# of the RPM source's "extra" variant holds zf-plugin, which requires the
# path /usr/lib/zf-extra/plugin.so; only zf-extra provides it, and only in
# the file lists of the yum repository /tmp/rpmsrc/extra. That repository
# is named with "--add-source" (or the rc file) as a yum repository served
# by the scripted HTTP server, or its Packages directory as a directory
# source. One case per call, each in its own sandbox:
#   additional_sources_cli.sh CASE BUILD_DIR SOURCE_DIR
# The case "source" generates the "extra" variant once into the build tree
# (the CTest fixture of the other cases), which every case copies.

. "${0%/*}/rpm_lib.sh"

EXTRA_SOURCE=$BUILD/tests/extra-rpmsrc
SCRIPTED_HTTP=$SOURCE/sources/tests/servers/scripted_http.py
REQUESTS=/tmp/requests.log
EXTRA=$SRC/extra
PACKAGES_DIR=$EXTRA/Packages
TARGET=/root/holvantis
X=("${R[@]}" --install-component plugin)
PASSWORD=S3cret-pw-9
SHOWN=$'  1. [I] zf-extra-2:1.0-1.noarch\n  2. [I] zf-plugin-1.0-1.noarch\n'

# The source and the RPM base of every case.
prepare() {
    [ -e "$EXTRA_SOURCE/products.inf3" ] || fail "no generated source in $EXTRA_SOURCE"
    cp -a "$EXTRA_SOURCE" "$SRC" || fail "copy of the generated source"
    rpm_base
    BEFORE=$(installed)
}

# serve_extra [USER:PASSWORD]: the scripted server over $SRC on $PORT,
# expecting those credentials under "/auth/"; its requests go to
# $REQUESTS. $YUM is the repository's URL under "/files/", $NAME the local
# directory the installer gives it below $TARGET.
serve_extra() {
    rm -f "$REQUESTS"
    if [ -n "${1:-}" ]; then
        coproc SCRIPTED { SCRIPTED_HTTP_CREDENTIALS=$1 exec /usr/bin/python3 "$SCRIPTED_HTTP" "$SRC" "$REQUESTS"; }
    else
        coproc SCRIPTED { exec /usr/bin/python3 "$SCRIPTED_HTTP" "$SRC" "$REQUESTS"; }
    fi
    read -r PORT <&"${SCRIPTED[0]}" || fail "the scripted HTTP server did not start"
    YUM=http://127.0.0.1:$PORT/files/extra/
    NAME=http___127_0_0_1_${PORT}_files_extra_
}

# no_tmp_metadata WHAT: the yum source left no decompressed metadata in
# /tmp.
no_tmp_metadata() {
    local file
    for file in /tmp/ziradizi_tmp_primary /tmp/ziradizi_tmp_filelist; do
        [ ! -e "$file" ] || fail "$1: $file exists"
    done
}

# untouched WHAT: rpm -qa lists what it listed before the case's runs, and
# no decompressed metadata is in /tmp.
untouched() {
    [ "$(installed)" = "$BEFORE" ] || { installed >&2; fail "$1: rpm -qa changed"; }
    no_tmp_metadata "$1"
}

# plugin_installed WHAT: zf-plugin and zf-extra were installed, and nothing
# else changed.
plugin_installed() {
    local expected
    expected=$( (printf '%s\n' "$BEFORE"; printf '%s\n' zf-extra-1.0-1 zf-plugin-1.0-1) | sort)
    [ "$(installed)" = "$expected" ] || { installed >&2; fail "$1: rpm -qa afterwards"; }
    rpm -q zf-plugin zf-extra >/dev/null || fail "$1: rpm -q zf-plugin zf-extra"
}

# ---------------------------------------------------------------------------

# Without an additional source nothing provides the path zf-plugin needs.
case_unresolved() {
    prepare
    run "${X[@]}" --show-packages
    expect_rc 1 "without an additional source"
    same /tmp/t.out $'\nERROR: Unable to install the "zf-plugin-1.0-1.noarch" package.\n\nThe following could cause the installation failure:\n1) zf-plugin-1.0-1.noarch: No suitable solutions were found\nfor the "/usr/lib/zf-extra/plugin.so" dependency.\n\n2) The dependency for "/usr/lib/zf-extra/plugin.so" required\n by the "zf-plugin-1.0-1.noarch" package could not be resolved.\n\n\nNot all packages were installed.\nPlease, contact product technical support.\n' \
        "the report of the unresolved path"
    untouched "without an additional source"
}

# The yum repository provides the path through its file lists: the full
# read of filelists, never the "other" file or a database.
case_yum_show_packages() {
    prepare
    serve_extra
    zcat "$EXTRA"/repodata/*-primary.xml.gz | grep -q 'plugin\.so' && fail "the primary file names plugin.so"
    run "${X[@]}" --add-source "repomd,500,$YUM" --show-packages
    expect_rc 0 "--show-packages with the yum repository"
    same /tmp/t.out "$SHOWN" "the packages to install"
    local primary filelists
    primary=$(cd "$EXTRA" && ls repodata/*-primary.xml.gz)
    filelists=$(cd "$EXTRA" && ls repodata/*-filelists.xml.gz)
    same "$REQUESTS" "/files/extra/repodata/repomd.xml
/files/extra/$primary
/files/extra/$filelists
" "the requests to the yum repository"
    untouched "--show-packages with the yum repository"
}

case_directory_show_packages() {
    prepare
    run "${X[@]}" --add-source "directory,500,$PACKAGES_DIR" --show-packages
    expect_rc 0 "--show-packages with the directory"
    same /tmp/t.out "$SHOWN" "the packages to install"
    has /tmp/t.err "Reading a list of packages from the directory $PACKAGES_DIR"$'\n' "the brief read's line"
    has /tmp/t.err "Reading the information about the packages from the $PACKAGES_DIR directory..."$'\n' \
        "the full read's line"
    untouched "--show-packages with the directory"
}

# The install downloads zf-extra into the source's own directory, checks it
# against the repository's checksum and hands that copy to rpm.
case_yum_install() {
    prepare
    serve_extra
    run "${X[@]}" --add-source "repomd,500,$YUM"
    expect_rc 0 "the install with the yum repository"
    plugin_installed "the install with the yum repository"
    local copy=$TARGET/$NAME/Packages/zf-extra-1.0-1.noarch.rpm
    cmp -s "$copy" "$PACKAGES_DIR/zf-extra-1.0-1.noarch.rpm" || fail "the downloaded copy of zf-extra"
    commands | grep -qxF "rpm -U -- $copy " || { commands >&2; fail "rpm was not given the downloaded copy"; }
    has "$REQUESTS" $'/files/extra/Packages/zf-extra-1.0-1.noarch.rpm\n' "zf-extra requested"
    no_tmp_metadata "the install"
}

# The directory's package is installed where it lies: nothing is copied.
case_directory_install() {
    prepare
    run "${X[@]}" --add-source "directory,500,$PACKAGES_DIR"
    expect_rc 0 "the install with the directory"
    plugin_installed "the install with the directory"
    commands | grep -qxF "rpm -U -- $PACKAGES_DIR/zf-extra-1.0-1.noarch.rpm " ||
        { commands >&2; fail "rpm was not given the file in the directory"; }
    [ -z "$(find "$TARGET" -name 'zf-extra*' 2>/dev/null)" ] || fail "zf-extra was copied"
    no_tmp_metadata "the install"
}

# no_password WHAT: the password is in none of the run's outputs: the log,
# standard output and error, and the mail of the run.
no_password() {
    local file
    for file in "$LOG" /tmp/t.out /tmp/t.err /tmp/mail.record; do
        ! grep -qF "$PASSWORD" "$file" 2>/dev/null || fail "$1: the password is in $file"
    done
    [ -s /tmp/mail.record ] || fail "$1: no mail was sent"
    grep -qF "DEBUG:" "$LOG" || fail "$1: the log has no debug line"
}

# A repository that wants a login: given in the rc file, or on the command
# line with the password in an environment variable; without it the server
# refuses. No output of any run holds the password.
case_authentication() {
    prepare
    install_standins
    serve_extra "repouser:$PASSWORD"
    local auth=http://127.0.0.1:$PORT/auth/extra/
    local debug=(--debug --notify-email root@example.com)

    run env PW="$PASSWORD" "${X[@]}" --add-source "repomd,500,$auth,repouser,PW" --show-packages "${debug[@]}"
    expect_rc 0 "the password from the environment"
    same /tmp/t.out "$SHOWN" "the packages to install, password from the environment"
    no_password "the password from the environment"

    mkdir -p /root/.config || fail "mkdir /root/.config"
    printf 'ADDITIONAL_SOURCE=repomd,500,%s,repouser,%s\n' "$auth" "$PASSWORD" >/root/.config/.ziradizirc
    rm -f "$LOG" /tmp/mail.record
    run "${X[@]}" "${debug[@]}"
    expect_rc 0 "the install with the password in the rc file"
    plugin_installed "the install with the password in the rc file"
    has "$REQUESTS" $'/auth/extra/Packages/zf-extra-1.0-1.noarch.rpm\n' "zf-extra requested with the login"
    no_password "the password in the rc file"

    rm -f /root/.config/.ziradizirc "$LOG" /tmp/mail.record
    run "${X[@]}" --add-source "repomd,500,$auth" "${debug[@]}"
    expect_rc 1 "without a login"
    report "Failed to download the package ${auth}repodata/repomd.xml:"$'\n'"The requested URL returned error: 401" \
        "$STABLE" 'Please try installing packages again later.' "$MAYBE"
    same /tmp/t.out "$REPORT" "the report of the refused login"
    no_password "without a login"

    run "$BIN" --query-status
    ! grep -qF "$PASSWORD" /tmp/t.out /tmp/t.err || fail "the password in the status"
    has /tmp/t.out "Ziradizi failed: " "the status of the last run"
}

# ---- Bad input: each run ends with its report, installs nothing and
# leaves no decompressed metadata in /tmp.

# refused WHAT TEXT ARGS...: the install of plugin with ARGS ends with the
# report of TEXT (an error whose advice is that of a stable system and a
# maybe-support case) and changes nothing.
refused() {
    local what=$1 text=$2
    shift 2
    run "${X[@]}" "$@"
    expect_rc 1 "$what"
    report "$text" "$STABLE" "$MAYBE"
    same /tmp/t.out "$REPORT" "the report of $what"
    untouched "$what"
}

# The yum repository's copies go below the download directory too, which
# another user owns here: refused before the repository is asked (the
# update source itself is local), with nothing written there.
case_target_of_another_user() {
    prepare
    serve_extra
    mkdir -m 0755 /tmp/holvantis || fail "mkdir /tmp/holvantis"
    chown nobody: /tmp/holvantis || fail "another user's directory"
    refused "another user's download directory" \
        "The download directory /tmp/holvantis/$NAME is refused: /tmp/holvantis, owned by nobody, belongs to neither root nor the user running the installer. Whoever can change it can change the downloaded files." \
        --add-source "repomd,500,$YUM" --target /tmp/holvantis
    [ ! -s "$REQUESTS" ] || fail "the repository was asked: $(cat "$REQUESTS")"
    [ -z "$(find /tmp/holvantis -mindepth 1)" ] || fail "written into another user's directory"
}

# An additional source of a scheme that is not downloaded (gopher, written
# in upper case) is refused before anything is sent to the local service
# that it names.
case_odd_scheme() {
    prepare
    listen_silently service
    local url="GOPHER://127.0.0.1:$PORT/_SET%20key%20value%0D%0A/"
    run "${X[@]}" --add-source "repomd,500,$url"
    expect_rc 1 "a gopher source"
    [ ! -s /tmp/service.heard ] || { cat -A /tmp/service.heard >&2; fail "bytes reached the service"; }
    same /tmp/t.out $'\nERROR: The URL '"${url}repodata/repomd.xml has the scheme 'gopher', so it cannot be fetched:"$'\nonly http, https and ftp URLs are downloaded.\nGive such a URL, or a local path.\n\n' \
        "the report of a gopher source"
    untouched "a gopher source"
}

# The yum repository's repomd.xml cut in half.
case_broken_repomd() {
    prepare
    serve_extra
    local repomd=$EXTRA/repodata/repomd.xml
    head -c $(($(stat -c %s "$repomd") / 2)) "$repomd" >/tmp/half && mv /tmp/half "$repomd" || fail "cutting repomd.xml"
    run "${X[@]}" --add-source "repomd,500,$YUM"
    expect_rc 1 "a broken repomd.xml"
    local out
    out=$(content /tmp/t.out; printf x)
    [[ "${out%x}" =~ ^$'\n'"ERROR: An error occurred while parsing XML data: "[^$'\n']+$'\n'$ ]] ||
        { cat -A /tmp/t.out >&2; fail "the report of a broken repomd.xml"; }
    has /tmp/t.err "Error: cannot read $TARGET/$NAME/repodata/repomd.xml of the additional source $YUM: " \
        "the context line of a broken repomd.xml"
    untouched "a broken repomd.xml"
}

# repomd.xml without its "primary" entry.
case_no_primary() {
    prepare
    serve_extra
    /usr/bin/python3 - "$EXTRA/repodata/repomd.xml" <<'PY' || fail "removing the primary entry"
import re, sys
path = sys.argv[1]
text = open(path).read()
text, n = re.subn(r'\s*<data type="primary">.*?</data>', '', text, flags=re.S)
assert n == 1
open(path, "w").write(text)
PY
    refused "repomd.xml without primary" \
        "The file repodata/repomd.xml of the repodata repository '$YUM' does not name a primary file." \
        --add-source "repomd,500,$YUM"
}

# The primary file changed after repomd.xml was made: another valid gzip.
case_primary_changed() {
    prepare
    serve_extra
    local primary
    primary=$(cd "$EXTRA" && ls repodata/*-primary.xml.gz)
    zcat "$EXTRA/$primary" | sed 's/Extra package/Changed package/' | gzip -n >/tmp/primary &&
        mv /tmp/primary "$EXTRA/$primary" || fail "changing the primary file"
    refused "a changed primary file" \
        "The sha256 checksum of the file $primary does not match the one given by the repodata repository '$YUM'." \
        --add-source "repomd,500,$YUM"
}

# zf-extra on the server no longer matches its checksum: the install stops
# at its download, and the downloaded file is gone.
case_tampered_package() {
    prepare
    serve_extra
    printf 'x' >>"$PACKAGES_DIR/zf-extra-1.0-1.noarch.rpm" || fail "tampering with zf-extra"
    refused "a tampered zf-extra" \
        "The sha256 checksum of the file Packages/zf-extra-1.0-1.noarch.rpm does not match the one given by the repodata repository '$YUM'." \
        --add-source "repomd,500,$YUM"
    [ ! -e "$TARGET/$NAME/Packages/zf-extra-1.0-1.noarch.rpm" ] || fail "the tampered download was kept"
    [ -z "$(commands)" ] || { commands >&2; fail "a command of the installation ran"; }
}

case_bad_rpm_in_directory() {
    prepare
    printf 'not a package\n' >"$PACKAGES_DIR/bad.rpm"
    refused "bad.rpm in the directory" "Failed to read the $PACKAGES_DIR/bad.rpm package file." \
        --add-source "directory,500,$PACKAGES_DIR"
}

case_type_yum() {
    prepare
    run "${X[@]}" --add-source "yum,500,$PACKAGES_DIR"
    expect_rc 1 "the type yum"
    # A user error: its text alone, without advice.
    same /tmp/t.out $'\nERROR: You specified an additional source incorrectly.\n\n' "the report of an unknown type"
    has "$LOG" $'Incorrect additional source type: yum\n' "the line naming the type"
    untouched "the type yum"
}

# The "extra" variant of the RPM source, generated once into the build tree.
case_source() {
    rm -rf "$EXTRA_SOURCE.new"
    make_source extra "$EXTRA_SOURCE.new"
    rm -rf "$EXTRA_SOURCE"
    mv "$EXTRA_SOURCE.new" "$EXTRA_SOURCE" || fail "publishing the generated source"
}

run_case
