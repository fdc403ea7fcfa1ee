#!/bin/bash
# "What would this install?" for the server set, side by side on this
# machine's APT universe ("apt-cache dumpavail", converted by
# bench/apt_universe):
#
#   ours      zedeviduv_ozozirovi --show-packages --install-everything over
#             an update source made from the universe (show_packages_universe:
#             one product, one component naming the set, a build for CentOS 5
#             x86_64 with the whole universe as its gzipped header list, in
#             the form the RPM installer takes: see copyForRpm there), a
#             local source read from the build tree, the OS given as CentOS
#             5.5 x86_64 by the override options, so that the RPM installer
#             resolves against an empty rpm database; inside the sandbox
#             (tests/sandbox/run-in-sandbox), a fresh one per run, whose
#             time is not counted;
#   apt-get   apt-get install --assume-no of the same set, on the machine
#             itself: it answers no and changes nothing (checked: the dpkg
#             status file is the same before and after);
#   testsolv  libsolv's testsolv installing the same set from the same
#             universe over an empty installed system.
#
# Each tool runs RUNS times (5 by default), the tools taking turns, each run
# under GNU time. The table gives per tool the median wall time, the median
# CPU time (user + system), the median peak RSS and the number of packages
# it would install, and the ratio of our wall and CPU times to apt-get's.
# A timed script run by hand, not a test:
#
#   bench/show_packages_universe.sh BUILD_DIR [RUNS]
#
# best with an optimised build directory (Release or RelWithDebInfo) in
# which the targets zedeviduv_ozozirovi and show_packages_universe are
# built. The source and the testsolv files go to
# BUILD_DIR/bench/show-packages-universe (remade every time, left there).
# Needs apt-get, testsolv (libsolv-tools), rpm and /usr/bin/time (time), all
# in scripts/install-deps.

set -u

SERVER_SET=(apache2 postfix mariadb-server php bind9 dovecot-imapd proftpd-core roundcube)

# ---- One run of ours, inside the sandbox:
#   show_packages_universe.sh --inside BUILD_DIR WORK_DIR
# prints "<exit status> <wall s> <user s> <system s> <peak KiB> <packages>"
# and leaves the run's output in WORK_DIR/ours.out and .err.
if [ "${1:-}" = --inside ]; then
    BIN=$2/zedeviduv_ozozirovi
    WORK=$3
    unset http_proxy https_proxy ftp_proxy all_proxy no_proxy HTTPS_PROXY ALL_PROXY NO_PROXY \
          LANG LC_ALL LC_MESSAGES LC_CTYPE LANGUAGE TARVO_INSTALLER_DEBUG
    export TZ=UTC HOME=/root
    cd /tmp || exit 1
    rpm --initdb >/tmp/rpm.log 2>&1 || { cat /tmp/rpm.log >&2; exit 1; }
    /usr/bin/time -f '%e %U %S %M' -o /tmp/time \
        "$BIN" --source "$WORK/source/products.inf3" --override-os-vendor CentOS --override-os-version 5.5 \
        --override-os-arch x86_64 --select-product-id tarvo --select-release-latest \
        --show-packages --install-everything </dev/null >"$WORK/ours.out" 2>"$WORK/ours.err"
    rc=$?
    cp /tmp/ziradizi3.log "$WORK/ours.log" 2>/dev/null
    echo "$rc $(tail -n 1 /tmp/time) $(grep -c '^ *[0-9]*\. \[' "$WORK/ours.out")"
    exit 0
fi

[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [RUNS]" >&2; exit 2; }
BUILD=$(cd "$1" && pwd) || exit 2
RUNS=${2:-5}
SOURCE_DIR=$(cd "$(dirname "$0")/.." && pwd)
WORK=$BUILD/bench/show-packages-universe
for program in "$BUILD/zedeviduv_ozozirovi" "$BUILD/bench/show_packages_universe"; do
    [ -x "$program" ] || { echo "$0: no $program (build it first)" >&2; exit 2; }
done
for tool in apt-get testsolv rpm /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "$0: $tool is missing (scripts/install-deps)" >&2; exit 2; }
done

fail() {
    echo "show_packages_universe.sh: $*" >&2
    exit 1
}

rm -rf "$WORK"
"$BUILD/bench/show_packages_universe" --dir "$WORK" "${SERVER_SET[@]}" || fail "making the update source"
gzip -n -f "$WORK/source/tarvo/1.0/dist/tarvo.hdr" || fail "gzip of the header list"
echo "cores: $(nproc) online of $(getconf _NPROCESSORS_CONF); server set: ${SERVER_SET[*]}"

# timed OUT COMMAND...: runs the command under GNU time, its output into
# OUT; prints "<exit status> <wall s> <user s> <system s> <peak KiB>".
timed() {
    local out=$1
    shift
    /usr/bin/time -f '%e %U %S %M' -o "$WORK/time" "$@" >"$out" 2>&1
    local rc=$?
    echo "$rc $(tail -n 1 "$WORK/time")"
}

status_before=$(md5sum </var/lib/dpkg/status)
declare -a wall_ours cpu_ours kib_ours wall_apt cpu_apt kib_apt wall_solv cpu_solv kib_solv
count_ours=- count_apt=- count_solv=-
for ((run = 1; run <= RUNS; ++run)); do
    read -r rc wall user sys kib count < <(ZIRADIZI_BUILD_DIR=$BUILD \
        "$SOURCE_DIR/tests/sandbox/run-in-sandbox" "$SOURCE_DIR/bench/show_packages_universe.sh" \
        --inside "$BUILD" "$WORK")
    if [ "${rc:-x}" != 0 ]; then
        tail -n 20 "$WORK/ours.out" "$WORK/ours.err" >&2
        fail "run $run of ours: exit status ${rc:-unknown}"
    fi
    wall_ours+=("$wall") cpu_ours+=("$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')") kib_ours+=("$kib")
    count_ours=$count

    # apt-get answers the question with no and exits with 1 ("Abort.").
    read -r rc wall user sys kib < <(timed "$WORK/apt.out" apt-get install --assume-no "${SERVER_SET[@]}")
    grep -q 'newly installed' "$WORK/apt.out" || { cat "$WORK/apt.out" >&2; fail "run $run of apt-get (status $rc)"; }
    wall_apt+=("$wall") cpu_apt+=("$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')") kib_apt+=("$kib")
    count_apt=$(sed -n 's/.* \([0-9]*\) newly installed.*/\1/p' "$WORK/apt.out")

    read -r rc wall user sys kib < <(cd "$WORK" && timed "$WORK/testsolv.out" testsolv testcase.t)
    if [ "$rc" != 0 ] || grep -q '^Found [0-9]* problems' "$WORK/testsolv.out"; then
        head -n 20 "$WORK/testsolv.out" >&2
        fail "run $run of testsolv (status $rc)"
    fi
    wall_solv+=("$wall") cpu_solv+=("$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')") kib_solv+=("$kib")
    count_solv=$(awk '/^[0-9]+ (installed|upgraded|downgraded|reinstalled|changed) packages:/ { n += $1 }
                      END { print n + 0 }' "$WORK/testsolv.out")
    echo "run $run: ours ${wall_ours[-1]} s, apt-get ${wall_apt[-1]} s, testsolv ${wall_solv[-1]} s"
done
if [ "$(md5sum </var/lib/dpkg/status)" = "$status_before" ]; then
    echo "apt-get changed nothing: the dpkg status file is the same as before the runs"
else
    echo "WARNING: the dpkg status file changed during the runs"
fi

median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

m_wall_ours=$(median "${wall_ours[@]}") m_cpu_ours=$(median "${cpu_ours[@]}")
m_wall_apt=$(median "${wall_apt[@]}") m_cpu_apt=$(median "${cpu_apt[@]}")
m_wall_solv=$(median "${wall_solv[@]}") m_cpu_solv=$(median "${cpu_solv[@]}")

echo
echo "median of $RUNS runs each, on $(nproc) cores:"
printf '%-10s | %10s | %9s | %8s | %8s | %s\n' tool "wall s" "CPU s" "peak MiB" packages "ours / this tool (wall, CPU)"
# row TOOL WALL CPU PACKAGES PEAK-KIB...
row() {
    local mib ratio=-
    mib=$(awk -v k="$(median "${@:5}")" 'BEGIN { printf "%.0f", k / 1024 }')
    [ "$1" = ours ] || ratio=$(awk -v w="$m_wall_ours" -v c="$m_cpu_ours" -v tw="$2" -v tc="$3" \
        'BEGIN { if (tw > 0 && tc > 0) printf "%.2f, %.2f", w / tw, c / tc; else print "n/a" }')
    printf '%-10s | %10.3f | %9.3f | %8s | %8s | %s\n' "$1" "$2" "$3" "$mib" "$4" "$ratio"
}
row ours "$m_wall_ours" "$m_cpu_ours" "$count_ours" "${kib_ours[@]}"
row apt-get "$m_wall_apt" "$m_cpu_apt" "$count_apt" "${kib_apt[@]}"
row testsolv "$m_wall_solv" "$m_cpu_solv" "$count_solv" "${kib_solv[@]}"
echo "(apt-get counts what it would install on this machine, beside its installed packages; ours and"
echo " testsolv start from an empty installed system)"
