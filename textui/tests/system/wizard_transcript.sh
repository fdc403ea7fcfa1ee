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

# A failing installation with error reports allowed by the build
# description: with the consent given, the error-report tool keeps one
# report of the failure; with it refused, nothing. The feedback question is
# not asked once a marker exists, so its answer is left out.
case_error_report() {
    wizard_machine
    prepare_source
    replace_script zf-spam $'#!/bin/sh\necho "spam went wrong"\nexit 3'
    sed -i '0,/<build /s//<build send_feedback="yes" /' /tmp/source/tarvo/1.0/debian-i386.build.inf3
    grep -q '<build send_feedback="yes" ' /tmp/source/tarvo/1.0/debian-i386.build.inf3 ||
        fail "send_feedback in the build description"
    finish_source
    serve_source
    local spool=/var/holvantis/error-reports
    local text='An error occurred during installation of the zf-spam-1.0-2.i386 package.'
    local answers=("" "" "" 1 "" "" "" "" "" admin@example.com Secret123 Secret123 Zk3yQ "" "" "" "")
    local consent
    for consent in enable disable; do
        rm -rf "$spool"
        : >"$LOG"
        run "$BIN" --$consent-feedback
        expect_rc 0 "--$consent-feedback"
        transcript "${answers[@]}"
        expect_rc 1 "the failed installation ($consent)"
        tail -c +$(($(wc -c </tmp/out) - 300)) /tmp/out >/tmp/out.end
        has /tmp/out.end $'\nERROR: '"$text"$'\n'"$BROKEN"$'\n'"$NEED"$'\n' "the report ($consent)"
        if [ $consent = enable ]; then
            wait_until - 5 "a report in $spool" test -n "$(find "$spool" -name 'report-*.txt' 2>/dev/null)"
            local reports
            reports=$(find "$spool" -name 'report-*.txt')
            [ "$(printf '%s\n' "$reports" | wc -l)" = 1 ] || fail "one report"
            [ "$(head -n 1 "$reports")" = "$text" ] || { cat "$reports" >&2; fail "the report's first line"; }
        else
            lacks "$LOG" "send-error-report install" "the tool started without consent"
            [ -z "$(find "$spool" -name 'report-*.txt' 2>/dev/null)" ] || fail "a report without consent"
        fi
    done
}

run_case
