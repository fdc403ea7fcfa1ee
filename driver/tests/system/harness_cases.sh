#!/bin/bash
# Cases of the system-test helpers themselves, run by harness_selftest.sh,
# which expects each "broken_" case to fail at its broken check and the
# "sound" case to pass. A case records every step it gets past in
# /tmp/steps, so the caller sees where it stopped. This script ends the way
# older case scripts do, without run_case: the helpers alone must make an
# unknown case name fail.
#   harness_cases.sh CASE BUILD_DIR SOURCE_DIR

. "${0%/*}/startup_lib.sh"

step() {
    echo "$1" >>/tmp/steps
}

LINES=$'one\ntwo\nthree\n'

MENU=$'ham\neggs\n'

case_broken_pipeline() {
    printf '%s' "$MENU" >/tmp/menu
    printf 'ham\nspam\n' | while IFS= read -r dish; do
        has /tmp/menu "$dish" "$dish in a pipeline"
    done
    step "after the pipeline"
}

case_broken_substitution() {
    local answer
    answer=$(same /dev/null something "something in a command substitution"; echo value)
    step "after the substitution ($answer)"
}

case_broken_order() {
    printf '%s' "$LINES" >/tmp/lines
    printf 'three\none\n' | in_order /tmp/lines
    step "after in_order"
}

case_broken_helper() {
    hass /tmp/steps anything "a misspelt helper"
    step "after the misspelt helper"
}

case_broken_line_end() {
    printf 'one\n\n' >/tmp/lines
    same /tmp/lines one "the trailing line end"
    step "after same"
}

case_broken_step() {
    local answer
    helper_start
    answer=$(helper xml /tmp/no-such.xml "r.tag" || fail "a failed step in a command substitution"
             echo value)
    step "after the step ($answer)"
}

case_broken_wait() {
    wait_until - 1 "the impossible" false
    step "after the wait"
}

# A process that does nothing while it is waited on: the bound holds.
case_broken_idle_wait() {
    (read -r -t 30 -u "$NAP" _) &
    wait_until $! 1 "the idle process" false
    step "after the wait"
}

# The same kinds of checks, holding.
case_sound() {
    printf '%s' "$LINES" >/tmp/lines
    printf '%s' "$MENU" >/tmp/menu
    printf 'ham\neggs\n' | while IFS= read -r dish; do
        has /tmp/menu "$dish" "$dish in a pipeline"
    done
    step "pipeline"
    local answer
    answer=$(same /tmp/lines "$LINES" "the lines in a command substitution"; echo value)
    [ "$answer" = value ] || fail "the substitution's output"
    step "substitution"
    printf 'one\nthree\n' | in_order /tmp/lines
    step "in_order"
    # A step of the case's helper gives its output byte for byte, whatever
    # the locale, before the helper has started (in a command substitution,
    # an interpreter of its own) and after (in the case's shell and in a
    # command substitution alike).
    printf '<a v="%s&#10;&#10;"/>' 'ü€' >/tmp/doc.xml
    export LC_ALL=C.UTF-8
    local expected=$'ü€\n\n\n' before after
    before=$(helper xml /tmp/doc.xml "r.get('v')"; printf x)
    [ "$before" = "${expected}x" ] || fail "a step before the helper started: '$before'"
    helper xml /tmp/doc.xml "r.get('v')" >/tmp/step.out || fail "a step in the case's shell"
    same /tmp/step.out "$expected" "a step in the case's shell"
    after=$(helper xml /tmp/doc.xml "r.get('v') + sys.argv[3]" '<&>'; printf x)
    [ "$after" = $'ü€\n\n<&>\nx' ] || fail "a step in a command substitution: '$after'"
    unset LC_ALL
    # The checks of file contents read a pipe of this shell as well once
    # the helper runs.
    has <(printf 'ham\neggs\n') eggs "a check over a process substitution"
    step "helper"
    # A process at work for twice the bound is waited for.
    (end=$((${EPOCHREALTIME/./} + 2000000)); while [ "${EPOCHREALTIME/./}" -lt $end ]; do :; done
     : >/tmp/worked) &
    wait_until $! 1 "the work" test -e /tmp/worked
    step "busy wait"
    # An output that comes while the wait looks is seen.
    (sleep 0.3; echo late >/tmp/late) &
    wait_until - 5 "the late output" yields cat /tmp/late
    step "output wait"
}

"case_$CASE"
echo "PASS [$CASE]"
