#!/bin/bash
# System cases of the catalogue commands of the command line: the product
# catalogue read from the fixture update source (local, over HTTP, FTP,
# HTTPS and through a proxy), the release listing and the OS list in text
# and XML, and the failures that reach main's handlers. One case per call,
# each in its own sandbox:
#   catalogue_cli.sh CASE BUILD_DIR SOURCE_DIR
#
# Every network source here is a loopback server that answers (a source
# that does not answer would make the installer wait out its retry pauses),
# except in the case of the cancel during those pauses.

. "${0%/*}/startup_lib.sh"

# libcurl's own proxy lookup stays out of the results.
unset http_proxy https_proxy ftp_proxy all_proxy no_proxy HTTPS_PROXY ALL_PROXY NO_PROXY

FIXTURE=$SOURCE/tests/fixtures/update-source
SERVERS=$SOURCE/sources/tests/servers
FIXTURE_SERVER=${0%/*}/fixture_server.py

LISTING='---  prod_id  release_id  (description)  ---
tarvo TARVO_9_3_0 (Tarvo 9.3.0)
tarvo TARVO_9_5_4 (Tarvo 9.5.4)
pagecrafter PC_10_0_0 (Pagecrafter 10.0.0)
pagecrafter PC_10_1_0 (Pagecrafter 10.1.0)
'
XML_DECLARATION='<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>'

# The files a catalogue read fetches from a remote copy of the fixture, in
# the order they are asked for: the catalogue, the products, the addon.
FETCHED='products.inf3
tarvo/tarvo.inf3
pagecrafter/pagecrafter.inf3
addons/backup.inf3'

# requests FILE PREFIX: FILE holds one line per fetched file of the
# catalogue, each the PREFIX followed by the file's name.
requests() {
    local expected
    expected=$(printf '%s\n' "$FETCHED" | sed "s|^|$2|")
    same "$1" "$expected"$'\n' "one request per catalogue file in $1"
}

# fetched_from_network WHAT: the progress lines of every fetched file, and
# the copies in the target directory equal the fixture.
fetched_from_network() {
    local rel
    for rel in $FETCHED; do
        has /tmp/t.err "File downloading $rel: " "$1: progress line of $rel"
        cmp -s "$FIXTURE/$rel" "/tmp/dl/$rel" || fail "$1: /tmp/dl/$rel differs from the fixture"
    done
}

case_local() {
    run "$BIN" --source "$FIXTURE" --target /tmp/dl --show-all-releases
    expect_rc 0 "local source"
    same /tmp/t.out "$LISTING" "local source listing"
    lacks /tmp/t.err "File downloading" "a local source is read in place"
    [ ! -e /tmp/dl/products.inf3 ] || fail "a local source is not copied"
    has "$LOG" "FileFetcher new object: target_dir=/tmp/dl/, main_source_url=$FIXTURE/" "fetcher of the local source"
}

case_http() {
    start_server http /usr/bin/python3 "$SERVERS/scripted_http.py" "$FIXTURE" /tmp/http.requests
    run "$BIN" --source "http://127.0.0.1:$PORT/files/" --target /tmp/dl --show-all-releases
    expect_rc 0 "HTTP source"
    same /tmp/t.out "$LISTING" "HTTP source listing"
    fetched_from_network "HTTP source"
    requests /tmp/http.requests /files/
}

case_ftp() {
    start_server ftp /usr/bin/python3 "$SERVERS/ftp_server.py" "$FIXTURE" /tmp/ftp.requests
    run "$BIN" --source "ftp://127.0.0.1:$PORT/" --target /tmp/dl --show-all-releases
    expect_rc 0 "FTP source"
    same /tmp/t.out "$LISTING" "FTP source listing"
    fetched_from_network "FTP source"
    requests /tmp/ftp.requests "$FIXTURE/"
}

# The target host 127.0.0.2:9 serves nothing: only the proxy answers.
case_proxy() {
    start_server proxy /usr/bin/python3 "$FIXTURE_SERVER" "$FIXTURE" /tmp/proxy.requests
    run "$BIN" --source http://127.0.0.2:9/ --proxy-host 127.0.0.1 --proxy-port "$PORT" \
        --target /tmp/dl --show-all-releases
    expect_rc 0 "source through the proxy"
    same /tmp/t.out "$LISTING" "listing through the proxy"
    fetched_from_network "source through the proxy"
    requests /tmp/proxy.requests http://127.0.0.2:9/
}

# make_certificate NAME CA: a key and a certificate for 127.0.0.1 signed by
# the test CA named CA, in /tmp/keys/NAME.{key,pem}; the CA is made first
# when it does not exist yet.
make_certificate() {
    local d=/tmp/keys
    mkdir -p $d
    if [ ! -e $d/"$2".pem ]; then
        openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=$2" \
            -keyout $d/"$2".key -out $d/"$2".pem >/dev/null 2>&1 || fail "test CA $2"
    fi
    printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n' >$d/ext
    openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout $d/"$1".key \
        -out $d/"$1".csr >/dev/null 2>&1 || fail "request of $1"
    openssl x509 -req -days 1 -in $d/"$1".csr -CA $d/"$2".pem -CAkey $d/"$2".key \
        -CAcreateserial -extfile $d/ext -out $d/"$1".pem >/dev/null 2>&1 || fail "certificate of $1"
}

# HTTPS with verification on: a server whose CA the system bundle trusts
# serves the catalogue; one whose CA it does not know is refused at the
# first transfer. The refused run is stopped after that transfer, before
# the installer's retry pauses.
case_https() {
    make_certificate trusted ZiradiziTestCA
    make_certificate untrusted ZiradiziUnknownCA
    cat /tmp/keys/ZiradiziTestCA.pem >>/etc/ssl/certs/ca-certificates.crt

    start_server https /usr/bin/python3 "$SERVERS/scripted_http.py" "$FIXTURE" /tmp/https.requests \
        /tmp/keys/trusted.pem /tmp/keys/trusted.key
    run "$BIN" --source "https://127.0.0.1:$PORT/files/" --target /tmp/dl --show-all-releases
    expect_rc 0 "trusted HTTPS source"
    same /tmp/t.out "$LISTING" "trusted HTTPS source listing"
    fetched_from_network "trusted HTTPS source"
    requests /tmp/https.requests /files/

    start_server untrusted /usr/bin/python3 "$SERVERS/scripted_http.py" "$FIXTURE" \
        /tmp/untrusted.requests /tmp/keys/untrusted.pem /tmp/keys/untrusted.key
    "$BIN" --source "https://127.0.0.1:$PORT/files/" --target /tmp/dl2 --show-all-releases \
        </dev/null >/tmp/t.out 2>/tmp/t.err &
    local pid=$!
    wait_until "$pid" 10 "the untrusted server's transfer to fail" holds /tmp/t.err 'retry...'
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
    grep -q '^File downloading products\.inf3: Error: .*certificate.*, retry\.\.\.$' /tmp/t.err ||
        { cat /tmp/t.err >&2; fail "libcurl refuses the certificate"; }
    [ ! -s /tmp/untrusted.requests ] || fail "a request passed the refused handshake"
    [ ! -s /tmp/dl2/products.inf3 ] || fail "nothing was downloaded from the untrusted server"
}

# scheme_refusal URL: the refusal of a URL of a scheme that is not
# downloaded, whose scheme is gopher or dict in some case.
scheme_refusal() {
    local scheme=${1%%://*}
    scheme=${scheme,,}
    printf "The URL %s has the scheme '%s', so it cannot be fetched:\nonly http, https and ftp URLs are downloaded.\nGive such a URL, or a local path." "$1" "$scheme"
}

# Only http, https and ftp sources are fetched: a gopher or dict source, in
# any case, from the command line or the rc file, ends the run with the
# refusal before anything is sent, and the local service that it names
# hears nothing.
case_odd_schemes() {
    listen_silently service
    local at=127.0.0.1:$PORT source report
    for source in "gopher://$at/_SET%20key%20value%0D%0A/" "DICT://$at/set:key:value/" rc; do
        if [ "$source" = rc ]; then
            source=dict://$at/flushall/
            printf 'SOURCE=%s\n' "$source" >/root/.ziradizirc || fail "the rc file"
            run "$BIN" --target /tmp/dl --show-all-releases
        else
            run "$BIN" --source "$source" --target /tmp/dl --show-all-releases
        fi
        expect_rc 1 "source $source"
        [ ! -s /tmp/service.heard ] || { cat -A /tmp/service.heard >&2; fail "$source: bytes reached the service"; }
        report="Failed to read product information from the file products.inf3, versions.inf3: "
        report+="Can't process products.inf3: $(scheme_refusal "${source}products.inf3")"$'\n\n'
        report+="Can't process versions.inf3: $(scheme_refusal "${source}versions.inf3")"$'\n\n\n'
        same /tmp/t.out $'\nERROR: '"$report$STABLE"$'\n'"$MAYBE"$'\n' "the report of the source $source"
    done
    [ -z "$(find /tmp/dl -type f)" ] || fail "a file was stored for a refused source"
}

# SIGINT while the catalogue read waits to retry a source that does not
# answer: the run ends at once as the user's cancel, and no other
# catalogue name is tried.
case_cancel_during_retry() {
    "$BIN" --source "http://127.0.0.1:9/" --show-all-releases </dev/null >/tmp/t.out 2>/tmp/t.err &
    local pid=$! started
    wait_until "$pid" 30 "the first retry" matches /tmp/t.err 'products\.inf3: Error: .*, retry\.\.\.'
    started=$(date +%s%N)
    kill -INT "$pid"
    wait "$pid"
    rc=$?
    # The pause is 15 s; under load the stop may take a moment.
    local took=$(( ($(date +%s%N) - started) / 1000000 ))
    (( took < 5000 )) || fail "the cancel took $took ms"
    expect_rc 1 "cancelled catalogue read"
    same /tmp/t.out $'\nERROR: Interrupted by user\n\n' "the report of the cancel"
    lacks /tmp/t.err "versions.inf3" "no other catalogue name is tried"
    lacks "$LOG" "versions.inf3" "no other catalogue name is tried (log)"
}

# XML form of the listing: no product named, so an empty "releases"; the
# releases of a named product are listed without an action, since the
# installed products are not read at this step.
case_xml() {
    run "$BIN" --enable-xml-output --source "$FIXTURE" --show-all-releases
    expect_rc 0 "XML listing"
    same /tmp/t.out "$XML_DECLARATION"'<ziradizi status="ok"><releases /></ziradizi>'$'\n' "XML listing"

    run "$BIN" --enable-xml-output --source "$FIXTURE" --select-product-id tarvo \
        --select-release-latest --show-all-releases
    expect_rc 0 "XML listing of a named product"
    local releases='<release id="TARVO_9_3_0"><description>Tarvo 9.3.0</description></release>'
    releases+='<release id="TARVO_9_5_4"><description>Tarvo 9.5.4</description></release>'
    same /tmp/t.out "$XML_DECLARATION<ziradizi status=\"ok\"><releases>$releases</releases></ziradizi>"$'\n' \
        "XML listing of a named product"
    [ -s /tmp/t.err ] && { cat /tmp/t.err >&2; fail "XML listing of a named product: standard error"; }
    return 0
}

# A build description as the source: the placeholder catalogue of its
# product and release.
case_build_description() {
    run "$BIN" --source "$FIXTURE/tarvo/9.5.4/debian-12-x86_64.build.inf3" --show-all-releases
    expect_rc 0 "build description as the source"
    same /tmp/t.out $'---  prod_id  release_id  (description)  ---\ntarvo TARVO_9_5_4 (Tarvo 9.5.4)\n' \
        "placeholder catalogue listing"
}

# The OS list: every build of the selected release, whatever this host
# runs; the installed packages are not read (reading them would fail in
# this build).
case_os_list() {
    run "$BIN" --source "$FIXTURE" --select-product-id tarvo --select-release-id TARVO_9_5_4 --show-os-list
    expect_rc 0 "OS list"
    same /tmp/t.out '     Debian12: debian-12-x86_64.build.inf3
      CentOS5: centos-5-i386.build.inf3
   FreeBSD8.2: freebsd-8-i386.build.inf3
' "OS list of TARVO_9_5_4"

    run "$BIN" --enable-xml-output --source "$FIXTURE" --select-product-id tarvo \
        --select-release-id TARVO_9_5_4 --show-os-list
    expect_rc 0 "OS list in XML"
    local refusal='You cannot use the options --enable-xml-output and --show-os-list at once.'
    same /tmp/t.out "$XML_DECLARATION"'<ziradizi status="error" error_message="'"$refusal"'&#x0A;" error_class="user" />'$'\n' \
        "OS list refused in XML"
    has /tmp/t.err "ERROR: $refusal"$'\n' "the refusal on standard error"

    run "$BIN" --source "$FIXTURE" --show-os-list
    expect_rc 1 "OS list without a release"
    same /tmp/t.out $'\nERROR: You should select at least one product version.\n\n' "no release selected"
}

# A source directory without a catalogue, and a catalogue that needs a
# newer installer.
case_no_catalogue() {
    mkdir /tmp/empty-source
    run "$BIN" --source /tmp/empty-source --show-all-releases
    expect_rc 1 "source without a catalogue"
    same /tmp/t.out $'\nERROR: '"$NO_CATALOGUE"$'\n' "source without a catalogue"
    has "$LOG" "Error: $NO_CATALOGUE"$'\n' "the report in the log"

    cp -r "$FIXTURE" /tmp/newer
    sed -i 's|^<vendors>$|<vendors>\n  <required_ziradizi version="3.10.2"/>|' /tmp/newer/products.inf3
    grep -q 'required_ziradizi version="3.10.2"' /tmp/newer/products.inf3 || fail "variant catalogue"
    # The newer installer is looked for beside the catalogue, which holds no
    # sum file for it.
    local name
    name=$(PROBE_ACTION=cached-name "$PROBE" --show-all-releases | head -n 1) || fail "cached name"
    [[ $name == zedeviduv_ozozirovi_* ]] || fail "cached name '$name'"
    run "$BIN" --source /tmp/newer --show-all-releases
    expect_rc 1 "catalogue for a newer installer"
    same /tmp/t.out $'\nERROR: The required version \'3.10.2\' was not found on the server.\nThis could happen because of configuration error at the download site.\nThe file /tmp/newer/'"$name"$'.md5sum was not found.\n'"$STABLE"$'\nPlease try installing packages again later.\nPlease resolve this issue and try installing the packages again.\n' "self-upgrade needed"
}

# A 404 from the built-in default update server needs product support; the
# same 404 from another server keeps its own support need.
# A product whose key package is dpkg: the real reader of installed Debian
# packages finds it, so the release below the installed version is dropped
# as too old before the selection, which then fails and leaves the listing.
case_installed_dpkg() {
    local installed arch src=/tmp/dpkg-source
    installed=$(dpkg-query -W -f='${Version}' dpkg) || fail "dpkg-query"
    installed=${installed%-*}
    arch=$(uname -m)
    mkdir -p "$src"
    cat >"$src/products.inf3" <<EOF_PRODUCTS
<vendors><vendor><products>
  <product id="P" name="Packager" reference="p.inf3"/>
</products></vendor></vendors>
EOF_PRODUCTS
    local r1="<release id=\"R1\" name=\"Old\" version=\"1.0.0\" upgrade_allowed_from=\"1.0\">"
    local r2="<release id=\"R2\" name=\"Same\" version=\"$installed\" upgrade_allowed_from=\"1.0\">"
    local r3="<release id=\"R3\" name=\"New\" version=\"999.0\" upgrade_allowed_from=\"1.0\">"
    local build="<build os_name=\"Linux\" os_vendor=\"Debian\" os_version=\"12\" os_arch=\"$arch\" config=\"p.build.inf3\"/></release>"
    printf '<product id="P" name="Packager"><keypackages><keypackage>dpkg</keypackage></keypackages>\n%s%s\n%s%s\n%s%s\n</product>\n' \
        "$r1" "$build" "$r2" "$build" "$r3" "$build" >"$src/p.inf3"

    run "$BIN" --source "$src/products.inf3" --select-product-id P --select-release-id R1 --show-releases --debug
    expect_rc 0 "--show-releases with a release dropped as too old"
    same /tmp/t.out $'---  prod_id  release_id  (description)  ---\nP R2 (Same)\nP R3 (New)\n' "R1 dropped"
    has "$LOG" "Release R1 too old: $installed is installed." "too-old line"
    has "$LOG" "Release R2 is currently installed" "installed line"
}

case_default_source() {
    mkdir -p /tmp/default/tarvo
    cp "$FIXTURE/products.inf3" /tmp/default/
    cp "$FIXTURE/tarvo/tarvo.inf3" /tmp/default/tarvo/
    echo '127.0.0.1 updates.holvantis.example' >>/etc/hosts
    start_server default /usr/bin/python3 "$FIXTURE_SERVER" /tmp/default /tmp/default.requests 80
    run "$BIN" --target /tmp/dl --show-all-releases
    expect_rc 1 "missing product file on the default server"
    download_failure_404 http://updates.holvantis.example/pagecrafter/pagecrafter.inf3 "$NEED" \
        "missing product file on the default server"
    same /tmp/default.requests $'/products.inf3\n/tarvo/tarvo.inf3\n/pagecrafter/pagecrafter.inf3\n' \
        "default server requests"

    start_server other /usr/bin/python3 "$FIXTURE_SERVER" /tmp/default /tmp/other.requests
    run "$BIN" --source "http://127.0.0.1:$PORT/" --target /tmp/dl --show-all-releases
    expect_rc 1 "missing product file on another server"
    download_failure_404 "http://127.0.0.1:$PORT/pagecrafter/pagecrafter.inf3" "$MAYBE" \
        "missing product file on another server"
}

# catalogue_file DIR LEVELS: a copy of the fixture in DIR whose
# products.inf3 holds elements nested LEVELS levels in all (its root
# included) beside the vendor.
catalogue_file() {
    local open close text
    cp -r "$FIXTURE" "$1"
    printf -v open '%*s' $(($2 - 1)) ''
    close=${open// /</a>}
    open=${open// /<a>}
    text=$(content "$1/products.inf3")
    [[ "$text" == *$'<vendors>\n'* ]] || fail "no <vendors> line in the fixture"
    printf '%s' "${text/$'<vendors>\n'/<vendors>$open$close$'\n'}" >"$1/products.inf3"
}

# written_since MARKER: the files that changed after MARKER where a run of
# the catalogue commands could write (the sandbox's own /tmp, /etc, /opt and
# the per-user state), but for the test's own files.
written_since() {
    find /tmp /etc /opt /root/.ziradizi /root/.ziradizirc -xdev -type f -newer "$1" 2>/dev/null |
        grep -v -e '^/tmp/t\.out$' -e '^/tmp/t\.err$' -e '^/tmp/deep\.' | sort
}

# The report of a catalogue file that cannot be parsed, DESCRIPTION in
# place of the parser's text.
unparsable_report() {
    printf '\nERROR: Can'"'"'t parse %s: %s\n%s\n%s\n' "$1" "$2" "$STABLE" "$MAYBE"
}

# A catalogue nested 60,000 levels deep, local and over HTTP, under the
# usual 8 MiB stack and under a 1 MiB one: the run fails where a catalogue that
# cannot be parsed fails, with the guarded parse's description in place of
# the parser's, and writes no file but the log and the downloaded catalogue.
# 256 levels are read.
case_deep_catalogue() {
    local deep='XML elements nested deeper than 256 levels' stack source file expected
    catalogue_file /tmp/broken 3
    sed -i 's|</a></a>|</a>|' /tmp/broken/products.inf3
    run "$BIN" --source /tmp/broken --show-all-releases
    expect_rc 1 "malformed catalogue"
    same /tmp/t.out "$(unparsable_report /tmp/broken/products.inf3 'Error reading end tag.')"$'\n' \
        "malformed catalogue"

    catalogue_file /tmp/shallow 256
    run "$BIN" --source /tmp/shallow --show-all-releases
    expect_rc 0 "catalogue of 256 levels"
    same /tmp/t.out "$LISTING" "catalogue of 256 levels"

    catalogue_file /tmp/deep 60000
    start_server deep /usr/bin/python3 "$FIXTURE_SERVER" /tmp/deep /tmp/deep.requests
    for stack in 8192 1024; do
        for source in /tmp/deep "http://127.0.0.1:$PORT/"; do
            rm -rf /tmp/dl "$LOG"
            touch /tmp/deep.marker
            run bash -c 'ulimit -s "$0" && exec "$@"' "$stack" \
                "$BIN" --source "$source" --target /tmp/dl --show-all-releases
            expect_rc 1 "60,000 levels from $source, stack $stack"
            file=/tmp/deep/products.inf3
            expected=$LOG
            if [ "$source" != /tmp/deep ]; then
                file=/tmp/dl/products.inf3
                expected=$'/tmp/dl/products.inf3\n'$LOG
            fi
            same /tmp/t.out "$(unparsable_report "$file" "$deep")"$'\n' \
                "60,000 levels from $source, stack $stack"
            has "$LOG" "Error: Can't parse $file: $deep" "the report in the log"
            same <(written_since /tmp/deep.marker) "$expected"$'\n' "files written, $source, stack $stack"
        done
    done
}

run_case
