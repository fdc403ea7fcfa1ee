#!/bin/bash
# The console wizard as a transcript: the answers from a file, standard
# output to a file, "--no-clear", no controlling terminal (setsid), over the
# script fixture served by driver/tests/system/fixture_server.py. The pages
# printed are compared with golden files (textui/tests/golden/); the free
# space, which depends on the machine, is masked.
. "$3/driver/tests/system/startup_lib.sh"
. "$3/textui/tests/system/wizard_lib.sh"

GOLDEN=$SOURCE/textui/tests/golden

setup() {
    wizard_machine
    prepare_source
    finish_source
    serve_source
}

# The answers of the whole road: welcome, source, proxy, release 1, the
# feedback question, L on the installation types, Statistics (item 6) and
# yes to its requirements, the disk space, the parameters, S and the
# installation on the packages page.
ROAD=("" "" "" 1 "" "" L 6 y "" "" "" "" admin@example.com Secret123 Secret123 Zk3yQ "" "" "" S "")

transcript() {
    printf '%s\n' "$@" >/tmp/answers
    setsid -w "$BIN" --no-clear --source "http://127.0.0.1:$PORT/products.inf3" \
        --override-os-arch i686 </tmp/answers >/tmp/out 2>/tmp/err
    rc=$?
    sed -E 's/available [0-9]+\.[0-9]+ Mb/available <free> Mb/' /tmp/out >/tmp/out.masked
}

case_road() {
    setup
    transcript "${ROAD[@]}"
    expect_rc 0 "the road"
    cmp -s /tmp/out.masked "$GOLDEN/road.txt" || { diff "$GOLDEN/road.txt" /tmp/out.masked >&2; fail "the pages of the road"; }
}

# The same answers ended early: the end of input reports Ctrl-D.
case_ended_early() {
    setup
    transcript "${ROAD[@]:0:10}"
    expect_rc 1 "ended early"
    cmp -s /tmp/out.masked "$GOLDEN/road_ended.txt" || { diff "$GOLDEN/road_ended.txt" /tmp/out.masked >&2; fail "the pages up to the end of input"; }
}

run_case
