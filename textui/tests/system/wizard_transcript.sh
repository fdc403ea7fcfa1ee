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

# Q on the pages that the road passes after the source page, one run each
# from a fresh consent: the proxy, components, disk-space, parameters and
# packages pages. Each run ends with exit 0 and "\n\n"; before the load
# no settings file is written; no script runs. Values entered on the
# parameters page, then L there and Q, are kept in the settings file.
# The end of input at the webroot prompt is the Ctrl-D report.
case_quit() {
    setup
    local settings=/root/.ziradizi/options.ini
    local where count title
    local -A titles=([proxy]='HTTP Proxy Configuration' [components]='Product components: Tarvo'
                     [disk]='Disk space check' [parameters]='Component Parameters Description'
                     [packages]='Packages to install' [parameters-then-L]='Product components: Tarvo')
    for where in proxy:2 components:7 disk:10 parameters:11 packages:20 parameters-then-L:20; do
        count=${where#*:}
        where=${where%:*}
        rm -rf /root/.ziradizi /var/holvantis/feedback-*
        if [ "$where" = parameters-then-L ]; then
            # Back from the packages page to the components page, Next, L
            # on the parameters page (all defined now), Q on the components page.
            transcript "${ROAD[@]:0:$count}" L "" L Q
            has /tmp/out "All required parameters of these components are already defined."                 "the parameters page again ($where)"
        else
            transcript "${ROAD[@]:0:$count}" Q
        fi
        expect_rc 0 "Q on the $where page"
        # The title of the last page shown, the line above its rule.
        title=$(grep -B1 -x '=\{79\}' /tmp/out | tail -n 2 | head -n 1)
        [ "$title" = "${titles[$where]}" ] || fail "Q on the $where page, not on '$title'"
        [ "$(tail -c 2 /tmp/out | od -An -c | tr -d ' ')" = '\n\n' ] ||
            { tail -c 200 /tmp/out | cat -A >&2; fail "the end of the output ($where)"; }
        case $where in
            proxy) [ ! -e "$settings" ] || fail "the settings file before the load" ;;
            parameters-then-L)
                has "$settings" 'admin_email="admin@example.com"' "the values entered ($where)" ;;
        esac
    done
    [ ! -e /opt/zf/installed.log ] || fail "a script ran"

    rm -rf /var/holvantis/feedback-*
    transcript "${ROAD[@]:0:12}"
    expect_rc 1 "the end of input at the webroot prompt"
    tail -c 400 /tmp/out >/tmp/out.end
    has /tmp/out.end $'webroot [/var/www/vhosts]: \nERROR: You have just finished your session by pressing Ctrl + D.\n' \
        "the report after the webroot prompt"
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
            wait_until - 5 "a report in $spool" yields find "$spool" -name 'report-*.txt'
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
