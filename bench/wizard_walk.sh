#!/bin/bash
# Wall time of a console wizard walk over the generated update source of
# bench/show_packages.sh (300 components of 10 script packages by default):
# a transcript (answers from a file, "--no-clear", no controlling terminal)
# that selects the release and Full, passes the disk-space page, presses S
# on the packages page with no pager installed (the list is printed), then
# Q. The show_packages.sh run over the same source comes first, with its
# own median, for comparison.
#
# Both run RUNS times (5 by default) inside the sandbox; every wizard run's
# wall time is printed, then the median. A timed program run by hand, not a
# test:
#
#   bench/wizard_walk.sh BUILD_DIR [RUNS [COMPONENTS [PACKAGES]]]
#
# best with an optimised build directory (-DCMAKE_BUILD_TYPE=Release).

set -u

if [ "${1:-}" != --inside ]; then
    [ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [RUNS [COMPONENTS [PACKAGES]]]" >&2; exit 2; }
    build=$(cd "$1" && pwd) || exit 2
    [ -x "$build/zedeviduv_ozozirovi" ] || { echo "$0: no $build/zedeviduv_ozozirovi" >&2; exit 2; }
    source_dir=$(cd "$(dirname "$0")/.." && pwd)
    ZIRADIZI_BUILD_DIR=$build exec "$source_dir/tests/sandbox/run-in-sandbox" \
        "$source_dir/bench/wizard_walk.sh" --inside "$build" "${2:-5}" "${3:-300}" "${4:-10}"
fi

BUILD=$2
RUNS=$3
BIN=$BUILD/zedeviduv_ozozirovi

fail() {
    echo "wizard_walk.sh: $*" >&2
    exit 1
}

# The source, and the command-line figure over it.
echo "---- bench/show_packages.sh"
"$(dirname "$0")/show_packages.sh" --inside "$BUILD" "$RUNS" "$4" "$5" || fail "show_packages.sh"

unset LANG LC_ALL LC_MESSAGES LC_CTYPE LANGUAGE TARVO_INSTALLER_DEBUG
hostname zz-test
echo "127.0.0.1 zz-test" >>/etc/hosts
mkdir -p /var/holvantis && touch /var/holvantis/feedback-disabled
rm -f /usr/bin/less /usr/bin/more
# Welcome, source, release 1 and Next, Full (item 1: the generated build
# defines no type of its own) and Next, the disk space, S on
# the packages page and Enter after the list, Q.
printf '%s\n' "" "" 1 "" 1 "" "" S "" Q >/tmp/answers

echo "---- the wizard"
times=()
for ((run = 1; run <= RUNS; ++run)); do
    rm -f /tmp/ziradizi3.log
    start=$(date +%s%N)
    setsid -w "$BIN" --no-clear --source /tmp/source/products.inf3 --override-os-arch i686 \
        </tmp/answers >/tmp/out 2>/tmp/err
    rc=$?
    end=$(date +%s%N)
    if [ "$rc" != 0 ]; then
        tail -20 /tmp/out /tmp/err >&2
        fail "run $run: exit status $rc"
    fi
    ms=$(((end - start) / 1000000))
    times+=("$ms")
    lines=$(grep -c '^ *[0-9]*\. \[' /tmp/out)
    printf 'run %d: %d ms (%d numbered lines)\n' "$run" "$ms" "$lines"
    [ -z "${WALK_KEEP:-}" ] || cp /tmp/out "$WALK_KEEP"
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((RUNS + 1) / 2))p")
echo "median of $RUNS wizard runs: $median ms"
