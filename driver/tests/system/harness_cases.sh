#!/bin/bash
# Cases of the system-test helpers themselves, run by harness_selftest.sh,
# which expects each "broken_" case to fail at its broken check and the
# "sound" case to pass. A case records every step it gets past in
# /tmp/steps, so the caller sees where it stopped. This script ends the way
# older case scripts do, without run_case: the helpers alone must make an
# unknown case name fail.
#   harness_cases.sh CASE BUILD_DIR SOURCE_DIR

. "$(dirname "$0")/startup_lib.sh"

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
}

"case_$CASE"
echo "PASS [$CASE]"
