#!/bin/bash
# System cases of the component commands of the command line over the
# script-package update source (tests/fixtures/script-source): the component,
# options, installation-type and package reports in text and XML, the
# selection and its closure, the refusals of bad input, the install command
# with its exported parameters, and the release listing and update check of an installed
# release. One case per call, each in its own sandbox:
#   components_cli.sh CASE BUILD_DIR SOURCE_DIR
#
# Every case first installs the fixture Debian packages zf-webmail 2.0,
# zf-spam 0.9 and zf-dblite 9.0 with dpkg; they go away with the sandbox.

. "${0%/*}/startup_lib.sh"

unset http_proxy https_proxy ftp_proxy all_proxy no_proxy HTTPS_PROXY ALL_PROXY NO_PROXY

GOLDEN=$SOURCE/cli/tests/golden
SRC=/tmp/source
XML_DECLARATION='<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>'
OPTIONS_INI=/root/.ziradizi/options.ini

# The command line of every case: the tarvo release of the fixture on an
# i686 host.
Z=("$BIN" --source "$SRC/products.inf3" --override-os-arch i686 --select-product-id tarvo
   --select-release-latest)

setup() {
    prepare_source "$SRC"
    finish_source "$SRC"
    install_deb zf-webmail 2.0
    install_deb zf-spam 0.9
    install_deb zf-dblite 9.0
    dpkg-query -W >/tmp/dpkg.before 2>/dev/null || fail "dpkg-query"
}

# system_unchanged WHAT: the installed packages are those of setup, and no
# parameter file was exported.
system_unchanged() {
    dpkg-query -W >/tmp/dpkg.after 2>/dev/null || fail "dpkg-query"
    cmp -s /tmp/dpkg.before /tmp/dpkg.after || fail "$1: the installed packages changed"
    [ ! -e /usr/local/zf/etc/params ] || fail "$1: a parameter file was exported"
}
no_settings_file() {
    [ ! -e "$OPTIONS_INI" ] || fail "$1: $OPTIONS_INI was written"
}
# A failed run may write the settings file, but with no value in it: none
# was given.
no_saved_settings() {
    [ ! -s "$OPTIONS_INI" ] || { cat -A "$OPTIONS_INI" >&2; fail "$1: settings were saved"; }
}

golden() {
    content "$GOLDEN/$1"
}

# same_golden FILE GOLDEN WHAT: the file holds exactly the golden output.
same_golden() {
    local expected
    expected=$(golden "$2"; printf x)
    same "$1" "${expected%x}" "$3"
}

# count FILE TEXT: how many lines of FILE hold TEXT.
count() {
    grep -cF -- "$2" "$1"
}

# The component listing with the options of "base" after its line.
components_with_options() {
    local listing first
    listing=$(golden show_components.txt)
    first=${listing%%$'\n'*}
    printf '%s\n' "$first"
    golden show_options_base.txt
    printf '%s\n' "${listing#*$'\n'}"
}

# xml_error STATUS TEXT CLASS: the output of an XML run (in /tmp/t.out) is
# one error document of that status whose message starts with TEXT and
# whose error class is CLASS.
xml_error() {
    local out text
    text=$(sed "s/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g; s/\"/\&quot;/g; s/'/\&apos;/g" <<<"$2")
    out=$(content /tmp/t.out; printf x)
    out=${out%x}
    [[ "$out" == "$XML_DECLARATION<ziradizi status=\"$1\" error_message=\"$text"* &&
       "$out" == *"\" error_class=\"$3\" />"$'\n' && "${out%$'\n'}" != *$'\n'* ]] ||
        { cat -A /tmp/t.out >&2; fail "XML error document for '$2' (status $1, class $3)"; }
}

# The component listing, its one status-check notice and the
# statuses in the log.
case_components() {
    setup
    run "${Z[@]}" --show-components
    expect_rc 0 "--show-components"
    same_golden /tmp/t.out show_components.txt "component listing"
    [ "$(count /tmp/t.err 'Detecting installed product components.')" = 1 ] ||
        { cat /tmp/t.err >&2; fail "the status-check notice once on standard error"; }
    grep -qE 'Component tarvo/spam: mode upgrade,  installed=[0-9]+,  available=[0-9]+$' "$LOG" ||
        fail "status line of spam in the log"
    has "$LOG" "Component tarvo/broken: mode error,  installed=0,  available=0"$'\n' \
        "status line of broken in the log"
    system_unchanged "--show-components"
    no_settings_file "--show-components"
}

# The options of "base" right after its line; secret values starred.
case_options() {
    setup
    run "${Z[@]}" --show-components --show-options --set-option admin_password=Secret123 \
        --set-option api_key=Zk3yQ
    expect_rc 0 "--show-components --show-options"
    local expected
    expected=$(components_with_options; printf x)
    same /tmp/t.out "${expected%x}" "component listing with options"
    lacks "$LOG" "Secret123" "the password is not logged"
    lacks "$LOG" "Zk3yQ" "the secure value is not logged"
    no_settings_file "--show-options"
}

# The XML form of the listing, and its refusal with --show-options.
case_xml() {
    setup
    run "${Z[@]}" --enable-xml-output --show-components
    expect_rc 0 "--enable-xml-output --show-components"
    local out
    out=$(content /tmp/t.out; printf x)
    out=${out%x}
    [[ "$out" == *$'\n' && "${out%$'\n'}" != *$'\n'* ]] || { cat -A /tmp/t.out >&2; fail "one line"; }
    out=${out%$'\n'}
    local head="$XML_DECLARATION"'<ziradizi status="ok"><releases><release id="TARVO_1_0"><description>Tarvo 1.0</description><components>'
    local tail='</components></release></releases></ziradizi>'
    [[ "$out" == "$head"*"$tail" ]] || { cat -A /tmp/t.out >&2; fail "status document around the components"; }
    local components=${out#"$head"}
    components=${components%"$tail"}

    # Ten components in the order of the text listing, each with its
    # attributes in order, a description and the dependencies.
    local ids expected_ids
    ids=$(grep -oE '<component id="[^"]*"' <<<"$components" | sed 's/.*id="//; s/"$//')
    expected_ids=$(sed -E 's/^  ([^ ]+) .*/\1/' "$GOLDEN/show_components.txt")
    [ "$ids" = "$expected_ids" ] || { echo "$ids" >&2; fail "component ids in listing order"; }
    local attributes='<component id="[^"]+" action="[^"]+" serverbuildtime="[^"]*" localbuildtime="[^"]*" serverversion="[^"]*" localversion="[^"]*" kernelupdate="false">'
    local element="$attributes<description>[^<]*</description>(<dependencies />|<dependencies>(<dependency [^>]*/>)+</dependencies>)</component>"
    [[ "$components" =~ ^($element){10}$ ]] || { echo "$components" >&2; fail "component elements"; }
    [[ "$components" == *'<component id="stats" '*'<dependencies><dependency id="logs" type="required" /></dependencies></component>'* ]] ||
        fail "stats requires logs"
    [[ "$components" == '<component id="base" '[^\<]*'><description>Base files</description><dependencies /></component>'* ]] ||
        fail "base has empty dependencies"
    [[ "$components" != *legacy=* && "$components" != *required=* ]] || fail "no legacy or required attribute"
    [[ "$components" == *'<component id="spam" action="upgrade" '* ]] || fail "spam upgrade"

    run "${Z[@]}" --enable-xml-output --show-components --show-options
    expect_rc 0 "--show-options in XML"
    local refusal='ComponentsReporter: --show-options with --enable-xml-output is not implemented.'
    xml_error error "$refusal" internal
    has /tmp/t.err "ERROR: $refusal" "the refusal on standard error"
}

# The installation types in text and XML.
case_installation_types() {
    setup
    run "${Z[@]}" --show-installation-types
    expect_rc 0 "--show-installation-types"
    same_golden /tmp/t.out show_installation_types.txt "installation types"

    run "${Z[@]}" --enable-xml-output --show-installation-types
    expect_rc 0 "--show-installation-types in XML"
    same /tmp/t.out "$XML_DECLARATION"'<ziradizi status="ok">'"$(golden show_installation_types.xml)"'</ziradizi>'$'\n' \
        "installation types in XML"
}

# Every component; the lazy addon's package; the skipped package of
# an up-to-date component.
case_everything() {
    setup
    run "${Z[@]}" --show-packages --install-everything --debug
    expect_rc 0 "--show-packages --install-everything"
    same_golden /tmp/t.out show_packages_everything.txt "package list of everything"
    has "$LOG" "  skip package 'zf-webmail-1.0-2.i386' from component webmail - there is same or newer version of this package is installed (in system zf-webmail-2.0" \
        "skip line of webmail"
    [ "$(count "$LOG" 'DEBUG: activating repositories from build for ')" = 1 ] ||
        fail "the lazy addon's sources are switched on once"
    system_unchanged "--install-everything"
    no_settings_file "--install-everything"
}

# The closure over stats -> logs -> graphs, whatever the walk order.
case_closure() {
    setup
    run "${Z[@]}" --show-packages --install-component stats
    expect_rc 0 "--install-component stats"
    same /tmp/t.out $'  1. [I] zf-graphs-1.0-2.i386\n  2. [I] zf-logs-1.0-2.i386\n  3. [I] zf-stats-1.0-2.i386\n' \
        "closure of stats"
}

# An installation type named in other letter case; the XML package
# report of one component.
case_typical() {
    setup
    run "${Z[@]}" --show-packages --installation-type TYPICAL
    expect_rc 0 "--installation-type TYPICAL"
    same_golden /tmp/t.out show_packages_typical.txt "package list of Typical"
    has "$LOG" " skip component webmail: already up2date" "webmail skipped"

    run "${Z[@]}" --enable-xml-output --show-packages --install-component spam
    expect_rc 0 "XML package report"
    same /tmp/t.out "$XML_DECLARATION"'<ziradizi status="install_ok"><packages><system_packages install_num="0" upgrade_num="0" remove_num="0" bytes="0" /><kernel_packages install_num="0" bytes="0" /><build_packages install_num="0" upgrade_num="1" remove_num="0" bytes="92"><package action="upgrade" name="zf-spam" version="1.0" release="2" arch="i386" size="92" /></build_packages></packages></ziradizi>'$'\n' \
        "XML package report of spam"
}

# Nothing to do, with and without an unknown name.
case_nothing() {
    setup
    local installed=$'You already have the latest version of product(s) and all selected components\n installed. Installation will not continue.'
    run "${Z[@]}" --show-packages --install-component webmail
    expect_rc 0 "--install-component webmail"
    same /tmp/t.out $'\n\n' "empty report"
    has /tmp/t.err "$installed" "nothing to install"

    # An unknown name beside an installed component: warned about, and the
    # run ends as above (a run that names nothing real fails: bad_input).
    run "${Z[@]}" --show-packages --install-component nosuch --install-component webmail
    expect_rc 0 "--install-component nosuch webmail"
    same /tmp/t.out $'\n\n' "empty report after an unknown name"
    local err warning="Warning: following component(s) not found in product tarvo: 'nosuch'"
    err=$(content /tmp/t.err)
    [[ "$err" == *"$warning"*"$installed"* ]] || { cat /tmp/t.err >&2; fail "warning, then nothing to install"; }
    system_unchanged "nothing to do"
}

# bad_input WHAT STATUS CLASS TEXT ARGS...: the run fails with TEXT in its
# report, exit status 1; in XML the error document has the STATUS and the
# CLASS, exit status 0.
bad_input() {
    local what=$1 status=$2 class=$3 text=$4
    shift 4
    run "$@"
    expect_rc 1 "$what"
    has /tmp/t.out $'\nERROR: '"$text"$'\n' "$what: report"
    run "$@" --enable-xml-output
    expect_rc 0 "$what in XML"
    xml_error "$status" "$text" "$class"
    system_unchanged "$what"
    no_saved_settings "$what"
}

# variant NAME SED: a copy of the prepared source in /tmp/NAME whose tarvo
# build description is changed by the sed script; the command line then
# names that copy.
variant() {
    cp -r "$SRC" "/tmp/$1"
    local description=/tmp/$1/tarvo/1.0/debian-i386.build.inf3
    sed -i "$2" "$description"
    cmp -s "$description" "$SRC/tarvo/1.0/debian-i386.build.inf3" && fail "variant $1 unchanged"
    V=("$BIN" --source "/tmp/$1/products.inf3" --override-os-arch i686 --select-product-id tarvo
       --select-release-latest)
}

# Bad input: an unavailable component, an unknown installation type (the
# user's mistake, answered with the product's types), components that do not
# exist (not "already installed"),
# incompatible products, and two faulty build descriptions.
case_bad_input() {
    setup
    bad_input "unavailable component" install_error repository "The component tarvo/broken is not available." \
        "${Z[@]}" --show-packages --install-component broken
    bad_input "unknown installation type" error user \
        "The product tarvo has no installation type 'nosuch'. Its installation types are: Typical, Full, Custom." \
        "${Z[@]}" --show-packages --installation-type nosuch
    bad_input "only unknown components" install_error user \
        "No component of the product tarvo is named 'nosuch' or 'zz'." \
        "${Z[@]}" --show-packages --install-component zz --install-component nosuch
    bad_input "incompatible products" install_error user \
        "The products 'Other' and 'Tarvo' cannot be installed on the same server." \
        "${Z[@]}" --select-product-id other --select-release-latest --show-packages --install-component base
    rm -f "$LOG"
    run "${Z[@]}" --select-product-id other --select-release-latest --show-packages \
        --install-component base --debug
    expect_rc 1 "incompatible products with --debug"
    has "$LOG" "DEBUG: " "debug lines in the log"
    lacks "$LOG" "BuildLoader: visit release" "incompatible products: nothing loaded"
    lacks /tmp/t.err "Detecting installed product components." "incompatible products: no status check"

    variant boolean 's|<setting id="use_ssl" type="boolean"|<setting id="use_ssl" type="Boolean"|'
    bad_input "setting type Boolean" error repository "Unsupported 'setting type' in config: Boolean" \
        "${V[@]}" --show-components

    variant ghost '/<component name="base" description="Base files">/a\    <package name="zf-ghost" version="1.0" release="1" arch="i386" file="zf-ghost_v1.0_build1_os_Debian_12_i386.sh" md5="0123456789abcdef0123456789abcdef" size="10" buildtime="1700000000"/>'
    rm -f "$LOG"
    bad_input "package missing from the header list" install_error repository \
        "The Holvantis Products Installer's configuration files .inf3 and .hdr.gz contain lists of packages that do not match." \
        "${V[@]}" --show-packages --install-component base
    local log
    log=$(content "$LOG")
    [[ "$log" == *"Package zf-ghost-1.0-1.i386 from inf3 file not found in build headers (hdr.gz) file."*"The Holvantis Products Installer's configuration files .inf3 and .hdr.gz"* ]] ||
        { cat "$LOG" >&2; fail "the missing package is logged before the error"; }
}

# The install command exports the parameters while the packages install
# (the base script copies the file it finds) and removes the file after the
# run; the settings are saved; no secret reaches the log. The machine has no
# /usr/local/zf: the export makes the file's directory (root's, 0755), as
# on a product's first installation. A file's directory that cannot be made
# fails the export with the system's reason, before any script runs.
case_install() {
    setup
    local options=(--install-component base --set-option admin_email=admin@example.com
                   --set-option admin_password=Secret123 --set-option api_key=Zk3yQ)
    [ ! -e /usr/local/zf ] || fail "/usr/local/zf exists before the run"
    touch /usr/local/zf
    run "${Z[@]}" "${options[@]}"
    expect_rc 1 "install command with a file at /usr/local/zf"
    has /tmp/t.out $'\nERROR: Unable to create the file /usr/local/zf/etc/params: ' "the export fails"
    has /tmp/t.out ": File exists" "the system's reason"
    [ ! -e /opt/zf/installed.log ] || fail "a script ran although the export failed"
    system_unchanged "install command with a file at /usr/local/zf"
    # In XML form (kept in the foreground) the failure is the error document.
    run "${Z[@]}" --enable-xml-output --no-daemon --install-component base
    expect_rc 0 "install command in XML"
    xml_error install_error "Unable to create the file /usr/local/zf/etc/params: " system
    rm /usr/local/zf

    rm -f "$OPTIONS_INI" "$LOG"
    run "${Z[@]}" "${options[@]}"
    expect_rc 0 "install command"
    [ "$(stat -c '%a %U' /usr/local/zf /usr/local/zf/etc)" = $'755 root\n755 root' ] ||
        fail "the directories the export made"
    lacks /tmp/t.out "ERROR" "no error report"
    same /opt/zf/params.seen \
        $'admin_email="admin@example.com"\nadmin_password="Secret123"\napi_key="Zk3yQ"\n' \
        "the parameters the base script saw"
    same /opt/zf/installed.log $'zf-base 1.0-2 installed\n' "only base installed"
    [ ! -e /usr/local/zf/etc/params ] || fail "the parameter file is left after the run"
    [ "$(stat -c %a /root/.ziradizi)" = 700 ] || fail "mode of /root/.ziradizi"
    [ "$(stat -c %a "$OPTIONS_INI")" = 600 ] || fail "mode of options.ini"
    same "$OPTIONS_INI" $'[tarvo]\nadmin_email="admin@example.com"\nadmin_password="Secret123"\n\n\n\n' "options.ini"
    lacks "$LOG" "Secret123" "the password is not logged"
    lacks "$LOG" "Zk3yQ" "the secure value is not logged"
    has "$LOG" "DEBUG: ParamLoader: set component from option: [tarvo][admin_password]=********" \
        "the loader's line with the value starred"
}

# Major updates disabled: resolved, nothing installed.
case_no_major_updates() {
    setup
    run "${Z[@]}" --install-component base --disable-major-updates
    expect_rc 0 "--disable-major-updates"
    same /tmp/t.out $'\n\n' "empty report"
    has "$LOG" "The available updates were not installed because they are major updates, and" \
        "major updates skipped"
    system_unchanged "--disable-major-updates"
}

# The same listing over HTTP (python3's http.server on a free
# loopback port).
case_http() {
    setup
    serve "$SRC"
    run "$BIN" --source "http://127.0.0.1:$PORT/products.inf3" --override-os-arch i686 \
        --select-product-id tarvo --select-release-latest --show-components
    stop_serving
    expect_rc 0 "--show-components over HTTP"
    same_golden /tmp/t.out show_components.txt "component listing over HTTP"
    has /tmp/http.err '"GET /tarvo/1.0/debian-i386.build.inf3 HTTP/1.1" 200' "build description fetched over HTTP"
}

# With zf-base 1.0-1 installed, tarvo 1.0 is the installed release;
# "--check-updates" and "--show-releases" stop at their own steps.
case_releases() {
    setup
    install_deb zf-base 1.0-1
    local tarvo=("$BIN" --source "$SRC/products.inf3" --override-os-arch i686 --select-product-id tarvo)
    run "${tarvo[@]}" --enable-xml-output --check-updates
    expect_rc 0 "--check-updates"
    same /tmp/t.out "$XML_DECLARATION"'<ziradizi status="ok"><releases><release id="TARVO_1_0" action="update" update_grade="major"><description>Tarvo 1.0</description></release></releases></ziradizi>'$'\n' \
        "update check"

    run "${tarvo[@]}" --show-releases
    expect_rc 0 "--show-releases"
    same /tmp/t.out $'---  prod_id  release_id  (description)  ---\ntarvo TARVO_1_0 (Tarvo 1.0)\n' \
        "release listing"

    run "${Z[@]}" --show-components
    expect_rc 0 "--show-components of the installed release"
    has /tmp/t.out $'  base              [upgrade] - Base files\n' "base reads upgrade"
    no_settings_file "--show-releases"
}

run_case
