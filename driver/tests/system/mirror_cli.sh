#!/bin/bash
# System cases of the deprecated mirroring run mode ("--select-release-id R
# --mirror-os BUILD"): the RPM build of make_rpm_source.sh's "mirror"
# variant mirrored over HTTP (the tree against the golden listing, its
# bytes, a second run that downloads no package), the mirror used as an
# update source (as a local path and served), the script-package fixture
# mirrored and installed from the mirror, and the runs that fail. One case
# per call, each in its own sandbox:
#   mirror_cli.sh CASE BUILD_DIR SOURCE_DIR

. "${0%/*}/rpm_lib.sh"

MIRROR=/tmp/mirror
GOLDEN=$SOURCE/cli/tests/golden/mirror_rpm.txt
RPM_BUILD=centos-5-x86_64.build.inf3

# mirror_from URL TARGET [RELEASE BUILD]: the mirroring run of the catalogue
# at URL into TARGET, for the RPM build of the generated source unless
# another release and build are given.
mirror_from() {
    run "$BIN" --source "$1" --target "$2" --select-release-id "${3:-TARVO_1_0}" \
        --mirror-os "${4:-$RPM_BUILD}"
}

# mirror_rpm_source: the generated source with its "mirror" variant,
# served, and mirrored into $MIRROR (the server goes on serving).
mirror_rpm_source() {
    make_source mirror
    serve "$SRC"
    mirror_from "http://127.0.0.1:$PORT/products.inf3" "$MIRROR"
    expect_rc 0 "mirroring the RPM build"
    same /tmp/t.out $'\n\n' "the empty report of the mirroring run"
}

# listing DIR: every file below DIR, relative to it, sorted.
listing() {
    (cd "$1" && find . -type f -printf '%P\n' | LC_ALL=C sort)
}

# same_tree A B WHAT: both directories hold the same files, byte for byte.
same_tree() {
    [ "$(listing "$1")" = "$(listing "$2")" ] ||
        { diff <(listing "$1") <(listing "$2") >&2; fail "$3: the files"; }
    diff -r "$1" "$2" >&2 || fail "$3: the bytes"
}

# only_files DIR WHAT FILE...: DIR holds exactly these files.
only_files() {
    local dir=$1 what=$2
    shift 2
    [ "$(listing "$dir")" = "$(printf '%s\n' "$@" | LC_ALL=C sort)" ] ||
        { listing "$dir" >&2; fail "$what: the files of the mirror"; }
}

# 33: the tree is the golden listing, each file the source's own bytes.
case_rpm_build() {
    mirror_rpm_source
    stop_serving
    has /tmp/t.err 'Notice: The mirroring mode is deprecated' "the deprecation notice"
    has /tmp/t.err 'File downloading tarvo/1.0/dist/zf-big-1.0-1.noarch.rpm: ' "a package's download line"
    has /tmp/t.err 'File downloading tarvo/1.0/dist/repodata/repomd.xml: ' "the yum metadata's download line"
    [ "$(grep -c 'Updating the mirror for ' /tmp/t.err)" = 1 ] || fail "one build mirrored"
    has /tmp/t.err $'Updating the mirror for tarvo/1.0/centos-5-x86_64.build.inf3\n' "the build mirrored"
    local golden
    golden=$(grep -v -e '^#' -e '^$' "$GOLDEN" | LC_ALL=C sort)
    [ "$(listing "$MIRROR")" = "$golden" ] ||
        { diff <(printf '%s\n' "$golden") <(listing "$MIRROR") >&2; fail "the mirror against $GOLDEN"; }
    local file
    while IFS= read -r file; do
        cmp -s "$SRC/$file" "$MIRROR/$file" || fail "$file differs from the source's"
    done < <(listing "$MIRROR")
}

# 34: a second run downloads no package (each has its MD5), only the files
# without one, and leaves the tree as it was.
case_rerun() {
    mirror_rpm_source
    local sums requests
    sums=$(cd "$MIRROR" && find . -type f -exec md5sum {} + | LC_ALL=C sort)
    requests=$(wc -l </tmp/http.err)
    mirror_from "http://127.0.0.1:$PORT/products.inf3" "$MIRROR"
    stop_serving
    expect_rc 0 "the second run"
    same /tmp/t.out $'\n\n' "the empty report of the second run"
    tail -n +$((requests + 1)) /tmp/http.err >/tmp/second.requests
    has /tmp/second.requests '"GET /tarvo/1.0/centos-5-x86_64.build.inf3 HTTP/1.1" 200' "the description again"
    has /tmp/second.requests '"GET /tarvo/1.0/dist/tarvo.hdr.gz HTTP/1.1" 200' "the header list again"
    has /tmp/second.requests '"GET /tarvo/1.0/updates/repodata/repomd.xml HTTP/1.1" 200' "the metadata again"
    ! grep '\.rpm HTTP' /tmp/second.requests >&2 || fail "the second run requested a package"
    has /tmp/t.err $'File downloading tarvo/1.0/dist/zf-big-1.0-1.noarch.rpm: completed.\n' \
        "the package's copy used"
    [ "$(cd "$MIRROR" && find . -type f -exec md5sum {} + | LC_ALL=C sort)" = "$sums" ] ||
        fail "the second run changed the mirror"
}

# The install of base over the "mirror" variant itself ends as over the
# plain source.
case_mirror_variant() {
    rpm_setup mirror
    local before
    before=$(installed)
    run "${R[@]}" --install-component base
    expect_rc 0 "install over the mirror variant"
    base_installed "$DIST" "$UPDATES" "over the mirror variant" "$before"
}

# 35: the mirror as a local source answers the reports as the served source
# does, and installs from where its files lie.
case_local_source() {
    mirror_rpm_source
    rpm_base
    local args
    for args in --show-all-releases "--show-packages --install-component base"; do
        # shellcheck disable=SC2086
        run "$BIN" --source "$MIRROR/products.inf3" "${R[@]:3}" $args
        expect_rc 0 "$args over the mirror"
        cp /tmp/t.out /tmp/mirror.out
        # shellcheck disable=SC2086
        run "$BIN" --source "http://127.0.0.1:$PORT/products.inf3" "${R[@]:3}" $args
        expect_rc 0 "$args over the served source"
        cmp -s /tmp/t.out /tmp/mirror.out || { diff /tmp/mirror.out /tmp/t.out >&2; fail "$args"; }
    done
    stop_serving
    local before
    before=$(installed)
    rm -f "$LOG"
    run "$BIN" --source "$MIRROR/products.inf3" "${R[@]:3}" --install-component base
    expect_rc 0 "install from the mirror"
    base_installed "$MIRROR/tarvo/1.0/dist" "$MIRROR/tarvo/1.0/updates" "from the mirror" "$before"
}

# 36: the mirror served is mirrored again byte for byte, and installs as the
# source does.
case_network_source() {
    mirror_rpm_source
    stop_serving
    rpm_base
    serve "$MIRROR"
    mirror_from "http://127.0.0.1:$PORT/products.inf3" /tmp/mirror2
    expect_rc 0 "mirroring the mirror"
    same_tree "$MIRROR" /tmp/mirror2 "the mirror of the mirror"
    local before
    before=$(installed)
    rm -f "$LOG"
    run "$BIN" --source "http://127.0.0.1:$PORT/products.inf3" "${R[@]:3}" --install-component base
    stop_serving
    expect_rc 0 "install over the served mirror"
    base_installed /root/holvantis/tarvo/1.0/dist /root/holvantis/tarvo/1.0/updates \
        "over the served mirror" "$before"
}

# 37: the committed script fixture, mirrored, runs the README's demo.
case_script_fixture() {
    serve "$SOURCE/tests/fixtures/script-source"
    mirror_from "http://127.0.0.1:$PORT/products.inf3" "$MIRROR" TARVO_1_0 debian-12-x86_64.build.inf3
    stop_serving
    expect_rc 0 "mirroring the script fixture"
    run "$BIN" --source "$MIRROR/products.inf3" --select-product-id tarvo --select-release-latest \
        --installation-type Typical
    expect_rc 0 "the README's demo over the mirror"
    same /tmp/t.out $'\n\n' "the demo's empty report"
    same /opt/zf/installed.log $'zf-base 1.0-2 installed\nzf-webmail 1.0-2 installed\nzf-spam 1.0-2 installed\n' \
        "what the scripts wrote"
}

# 38: the runs that fail, over the fixture update source (catalogue files
# only: its package files do not exist).
CATALOGUE_FILES=(products.inf3 tarvo/tarvo.inf3 pagecrafter/pagecrafter.inf3 addons/backup.inf3)

mirror_fixture() {
    serve "$SOURCE/tests/fixtures/update-source"
    mirror_from "http://127.0.0.1:$PORT/products.inf3" "$MIRROR" "$1" "$2"
    stop_serving
    expect_rc 1 "mirroring $1 $2"
}

case_build_not_found() {
    mirror_fixture TARVO_9_5_4 nosuch.build.inf3
    has /tmp/t.err $'Unable to find build nosuch.build.inf3 in release TARVO_9_5_4\n' "the missing build"
    same /tmp/t.out $'\nERROR: You specified a product build, which is not available.\nSpecify another build using the --mirror-os option.\n\n' \
        "the report"
    only_files "$MIRROR" "a missing build" "${CATALOGUE_FILES[@]}"
}

case_release_not_found() {
    mirror_fixture NOPE x
    has /tmp/t.err $'Unable to find release with ID(s)  \'NOPE\'\n' "the missing release"
    same /tmp/t.out $'\nERROR: The release version you specified is not present on the server.\nTo find out which release versions are available, run the Holvantis Products Installer utility with the --show-releases option.\n\n' \
        "the report"
    only_files "$MIRROR" "a missing release" "${CATALOGUE_FILES[@]}"
}

# The description is mirrored, the package answered 404 leaves no file.
case_missing_package() {
    mirror_fixture TARVO_9_5_4 centos-5-i386.build.inf3
    download_failure_404 "http://127.0.0.1:$PORT/tarvo/9.5.4/dist-rpm/tarvo-core-9.5.4-1.el5.i386.rpm" "$MAYBE" \
        "the report of the missing package"
    only_files "$MIRROR" "a missing package" "${CATALOGUE_FILES[@]}" tarvo/9.5.4/centos-5-i386.build.inf3
}

run_case
