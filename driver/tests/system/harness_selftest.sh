#!/bin/bash
# System cases of the system-test helpers (startup_lib.sh): a check that
# fails inside a pipeline, inside a command substitution or in in_order, a
# misspelt helper and a case name without its function each fail the case
# where they happen, and sound checks pass. The cases under test are those
# of harness_cases.sh, each run as a case script is run. One case per call,
# each in its own sandbox:
#   harness_selftest.sh CASE BUILD_DIR SOURCE_DIR

. "${0%/*}/startup_lib.sh"

CASES=$SOURCE/driver/tests/system/harness_cases.sh
SELF=$SOURCE/driver/tests/system/harness_selftest.sh

# cases CASE: runs that case of harness_cases.sh (output in /tmp/t.out and
# /tmp/t.err, status in $rc, the steps it got past in /tmp/steps).
cases() {
    rm -f /tmp/steps
    run "$CASES" "$1" "$BUILD" "$SOURCE"
}

# Each broken case: the FAIL line it must report. None of them gets past its
# broken check.
case_broken_checks() {
    local name
    local -A reports=(
        [broken_pipeline]="FAIL [broken_pipeline]: spam in a pipeline"
        [broken_substitution]="FAIL [broken_substitution]: something in a command substitution"
        [broken_order]="FAIL [broken_order]: 'one' after line 3 of /tmp/lines"
        [broken_helper]="FAIL [broken_helper]: no command or function named 'hass'"
        [broken_line_end]="FAIL [broken_line_end]: the trailing line end"
        [broken_step]="FAIL [broken_step]: a failed step in a command substitution"
        [broken_wait]="FAIL [broken_wait]: timed out waiting for the impossible"
        [broken_idle_wait]="FAIL [broken_idle_wait]: timed out waiting for the idle process"
    )
    for name in "${!reports[@]}"; do
        cases "$name"
        expect_rc 1 "$name"
        has /tmp/t.err "${reports[$name]}"$'\n' "$name: its FAIL line"
        lacks /tmp/t.out PASS "$name: a PASS line"
        [ ! -e /tmp/steps ] || { cat /tmp/steps >&2; fail "$name: went on after the failed check"; }
    done
}

case_sound_checks() {
    cases sound
    expect_rc 0 "sound checks"
    same /tmp/t.out $'PASS [sound]\n' "sound checks: the PASS line"
    same /tmp/steps $'pipeline\nsubstitution\nin_order\nhelper\nbusy wait\noutput wait\n' "sound checks: every step"
}

# A wait gives up only after its bound: a second of looks takes a second.
case_bounded_wait() {
    local begin=$EPOCHREALTIME took
    cases broken_wait
    took=$(( (${EPOCHREALTIME/./} - ${begin/./}) / 1000 ))
    expect_rc 1 "a wait that cannot end"
    [ "$took" -ge 1000 ] || fail "a wait of at most 1 s gave up after $took ms"
}

# A case name without its function: in a script that ends with run_case, and
# in one that calls "case_$CASE" itself.
case_unknown_case() {
    cases no_such_case
    expect_rc 1 "a case without its function, called directly"
    has /tmp/t.err "FAIL [no_such_case]: no command or function named 'case_no_such_case'"$'\n' \
        "a case without its function, called directly: its FAIL line"
    lacks /tmp/t.out PASS "a case without its function, called directly: a PASS line"

    run "$SELF" no_such_case "$BUILD" "$SOURCE"
    expect_rc 1 "a case without its function, through run_case"
    has /tmp/t.err "FAIL [no_such_case]: $SELF has no case 'no_such_case'"$'\n' \
        "a case without its function, through run_case: its FAIL line"
    lacks /tmp/t.out PASS "a case without its function, through run_case: a PASS line"
}

run_case
