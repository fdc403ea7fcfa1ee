#!/bin/bash
# System cases of the prepared bases (bases_lib.sh): a base records what its
# recipe changed, created and removed, and a later case unpacks exactly
# that without running the recipe; what the case did before is no part of
# it; a changed input, word, recipe text or package state makes a new base;
# cases side by side run the recipe once; a failed recipe leaves no base;
# files that others make and remove beside the recipe break nothing, and
# those in /var/tmp stay out of the base.
# The bases go to a scratch directory. One case per call, each in its own
# sandbox:
#   bases_selftest.sh CASE BUILD_DIR SOURCE_DIR

. "$(dirname "$0")/startup_lib.sh"

export BASES=/tmp/bases
AREA=/opt/zz-bases
RUNS=/dev/shm/runs
export INPUTS="/tmp/inputs /tmp/input-file"

# The recipe under test: it changes, creates and removes below AREA, and
# counts its runs in RUNS (outside what a base records).
recipe() {
    echo "$1" >>/dev/shm/runs
    printf '%s %s\n' "$1" "$(cat /tmp/input-file)" >/opt/zz-bases/changed
    printf 'new\n' >/opt/zz-bases/new
    chmod 0640 /opt/zz-bases/new
    mkdir -p /opt/zz-bases/dir/sub
    ln -s ../new /opt/zz-bases/dir/link
    rm /opt/zz-bases/gone
    rm -r /opt/zz-bases/gonedir
}
# It waits (bounded) for /dev/shm/go once it has begun.
slow_recipe() {
    touch /dev/shm/started
    local i=0
    while [ ! -e /dev/shm/go ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i + 1)); done
    recipe "$@"
}
# It fails, after its changes, while /dev/shm/break exists.
breaking_recipe() {
    recipe "$@"
    [ ! -e /dev/shm/break ]
}
export -f recipe slow_recipe breaking_recipe

# fresh: AREA as every case finds it before a base: a file that stays, one
# that the recipe changes, one and a directory that it removes.
fresh() {
    rm -rf "$AREA"
    mkdir -p "$AREA/gonedir"
    printf 'stays\n' >"$AREA/stays"
    printf 'old\n' >"$AREA/changed"
    printf 'gone\n' >"$AREA/gone"
    printf 'x\n' >"$AREA/gonedir/x"
}

# state: every path below AREA with its type, mode and link, then the
# contents of its files.
state() {
    (cd "$AREA" && find . -printf '%p %y %m %l\n' | sort && grep -r '' . | sort)
}

# call RECIPE [WORD...]: prepared_base over that recipe in a shell of its
# own, as a case script calls it (a failure ends only that shell), with
# the status in $rc and the output in /tmp/t.out and /tmp/t.err.
call() {
    run bash -c '. "$3/driver/tests/system/startup_lib.sh"
                 . "$3/driver/tests/system/bases_lib.sh"
                 shift 3
                 prepared_base selftest "$INPUTS" -- "$@"' \
        bases "$CASE" "$BUILD" "$SOURCE" "$@"
}

# waiting_for_lock: a flock program waits for a lock.
waiting_for_lock() {
    pgrep -x flock >/dev/null
}

runs() {
    [ -e "$RUNS" ] || { echo 0; return; }
    wc -l <"$RUNS"
}

set_up() {
    mkdir -p /tmp/inputs/sub
    printf 'one\n' >/tmp/input-file
    printf 'a\n' >/tmp/inputs/sub/a
    fresh
}

# The first call runs the recipe and leaves its state; a change the case
# made just before is not recorded. On a fresh area the next call unpacks
# the same state without running the recipe.
case_records_and_unpacks() {
    set_up
    printf 'early\n' >"$AREA/early"
    call recipe w
    expect_rc 0 "the call that makes the base"
    [ "$(runs)" = 1 ] || fail "the recipe ran $(runs) times"
    rm "$AREA/early"
    local made
    made=$(state)
    [[ $made == *"./new f 640 "* && $made == *"./dir/link l 777 ../new"* && $made == *"./changed:w one"* ]] ||
        { printf '%s\n' "$made" >&2; fail "the recipe's state"; }
    [[ $made != *gone* ]] || fail "the recipe's removals"
    fresh
    call recipe w
    expect_rc 0 "the call that unpacks the base"
    [ "$(runs)" = 1 ] || fail "the recipe ran again"
    [ "$(state)" = "$made" ] || { diff <(printf '%s\n' "$made") <(state) >&2; fail "the unpacked state"; }
}

# Each change makes the next call run the recipe again, once.
case_changed_inputs_make_a_new_base() {
    set_up
    call recipe w
    expect_rc 0 "the first base"
    local -A changes=(
        [input-file]="printf 'two\n' >/tmp/input-file"
        [file-in-input-dir]="printf 'b\n' >/tmp/inputs/sub/a"
        [new-file-in-input-dir]="printf 'c\n' >/tmp/inputs/sub/c"
        [package-state]="printf '\n' >>/var/lib/dpkg/status"
        [recipe-text]="eval \"\$(declare -f recipe | sed 's/^}\$/    : another step\n}/')\"; export -f recipe"
    )
    local change count
    for change in "${!changes[@]}"; do
        count=$(runs)
        eval "${changes[$change]}"
        fresh
        call recipe w
        expect_rc 0 "$change"
        [ "$(runs)" = $((count + 1)) ] || fail "$change: the recipe did not run again"
        fresh
        call recipe w
        expect_rc 0 "$change, again"
        [ "$(runs)" = $((count + 1)) ] || fail "$change: the new base was not used"
    done
    count=$(runs)
    fresh
    call recipe other
    [ "$(runs)" = $((count + 1)) ] || fail "other words: the recipe did not run again"
    has "$AREA/changed" "other two" "the base of the other words"
}

# churn DIR: files and directories in DIR that come and go, as other
# programs' scratch files do, each a moment after the one before, until it
# is killed.
churn() {
    exec /usr/bin/python3 -c 'import os, sys
top = sys.argv[1]
os.makedirs(top, exist_ok=True)
n = 0
while True:
    os.close(os.open(f"{top}/f{n}", os.O_CREAT | os.O_WRONLY, 0o644))
    os.mkdir(f"{top}/d{n}")
    if n >= 50:
        os.unlink(f"{top}/f{n - 50}")
        os.rmdir(f"{top}/d{n - 50}")
    n += 1' "$1"
}

# Files that other programs make and remove while a base is recorded: of
# those in /var/tmp, everybody's scratch space, nothing goes into the base;
# in a place the base records, one that vanishes is no failure.
case_files_coming_and_going() {
    set_up
    local place churner base
    for place in /var/tmp/zz-churn /opt/zz-churn; do
        fresh
        churn "$place" &
        churner=$!
        call recipe "$place"
        kill "$churner"
        wait "$churner" 2>/dev/null
        expect_rc 0 "beside files coming and going in $place"
        has "$AREA/changed" "$place one" "the state beside $place"
    done
    for base in "$BASES"/selftest-*/; do
        ! tar -tf "$base/changed.tar" | grep '^var/tmp' && ! grep -qz '^var/tmp' "$base/deleted" ||
            fail "$base holds what others did in /var/tmp"
    done
}

# A case that needs the base while another makes it waits, then unpacks it.
case_side_by_side() {
    set_up
    (call slow_recipe w; echo "$rc" >/tmp/first.rc) &
    local first=$!
    wait_until - 10 "the first recipe" test -e /dev/shm/started
    (call slow_recipe w; echo "$rc" >/tmp/second.rc) &
    local second=$!
    wait_until - 10 "the second call's lock" waiting_for_lock
    touch /dev/shm/go
    wait "$first" "$second"
    same /tmp/first.rc $'0\n' "the first call"
    same /tmp/second.rc $'0\n' "the second call"
    [ "$(runs)" = 1 ] || fail "the recipe ran $(runs) times"
}

# A recipe that fails leaves no base behind: the next call runs it again.
case_failed_recipe() {
    set_up
    touch /dev/shm/break
    call breaking_recipe w
    expect_rc 1 "the failing recipe"
    has /tmp/t.err "prepared_base: the recipe breaking_recipe w" "the failure"
    rm /dev/shm/break
    fresh
    call breaking_recipe w
    expect_rc 0 "the recipe after the failure"
    [ "$(runs)" = 2 ] || fail "the failed base was used"
    has "$AREA/changed" "w one" "the state after the failure"
}

run_case
