#!/bin/bash
# Wall time of an installation through APT against apt-get alone: the
# update source of the APT system tests (driver/tests/system/
# make_apt_source.sh, variant "many") with the component "many" of 200 tiny
# .debs in a signed product repository, served over loopback HTTP by
# fixture_server.py. Each run uses two fresh sandboxes:
#
#   installer  "--install-component many" end to end: its two "apt-get
#              update" runs, the plan, the installation and the sources put
#              back;
#   apt-get    the product line already in /etc/apt/sources.list and the
#              index refreshed beforehand (not timed), then one bare
#              "apt-get install -y" of the same 200 packages; the time of
#              one "apt-get update" of that sandbox is printed beside it.
#
# The set-up (packages, repositories, key, system repository) is not timed.
# Every run's times are printed, then their medians. A timed program run by
# hand, not a test:
#
#   bench/apt_install.sh BUILD_DIR [RUNS]

set -u

if [ "${1:-}" != --inside ]; then
    [ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [RUNS]" >&2; exit 2; }
    build=$(cd "$1" && pwd) || exit 2
    [ -x "$build/zedeviduv_ozozirovi" ] || { echo "$0: no $build/zedeviduv_ozozirovi" >&2; exit 2; }
    source_dir=$(cd "$(dirname "$0")/.." && pwd)
    runs=${2:-3}
    installer=() bare=()
    for ((run = 1; run <= runs; ++run)); do
        for mode in installer apt-get; do
            ms=$(ZIRADIZI_BUILD_DIR=$build "$source_dir/tests/sandbox/run-in-sandbox" \
                "$source_dir/bench/apt_install.sh" --inside "$mode" "$build" "$source_dir") || exit 1
            printf 'run %d, %s: %s\n' "$run" "$mode" "$ms"
            if [ "$mode" = installer ]; then installer+=("${ms%% *}"); else bare+=("${ms%% *}"); fi
        done
    done
    median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
    i=$(median "${installer[@]}")
    b=$(median "${bare[@]}")
    echo "median of $runs runs: installer $i ms, bare apt-get install $b ms, overhead $((i - b)) ms"
    exit 0
fi

MODE=$2
BUILD=$3
SOURCE=$4
BIN=$BUILD/zedeviduv_ozozirovi
SRC=/tmp/aptsrc

fail() {
    echo "apt_install.sh: $*" >&2
    exit 1
}

unset http_proxy https_proxy ftp_proxy all_proxy no_proxy HTTPS_PROXY ALL_PROXY NO_PROXY \
      LANG LC_ALL LC_MESSAGES LC_CTYPE LANGUAGE TARVO_INSTALLER_DEBUG
export TZ=UTC HOME=/root
cd /tmp || fail "no /tmp"

now() { date +%s%N; }

# ---- Set-up, not timed.

"$SOURCE/driver/tests/system/make_apt_source.sh" "$SRC" "$BUILD/tests/tools/rpm_headers" many \
    >/tmp/make_source.log 2>&1 || { cat /tmp/make_source.log >&2; fail "generating the source"; }
/usr/bin/python3 "$SOURCE/driver/tests/system/fixture_server.py" "$SRC" /tmp/requests.log \
    >/tmp/server.out 2>/tmp/server.err &
for ((tries = 0; tries < 1000; ++tries)); do
    [ -s /tmp/server.out ] && break
    sleep 0.01
done
read -r PORT </tmp/server.out || fail "the fixture server did not start"
cp "$SRC/key.asc" /etc/apt/trusted.gpg.d/ziradizi-test.asc
chmod 0644 /etc/apt/trusted.gpg.d/ziradizi-test.asc
rm -rf /etc/apt/sources.list.d
mkdir -p /etc/apt/sources.list.d
printf '%s\n' "deb http://127.0.0.1:$PORT/sysrepo bookworm main contrib non-free" >/etc/apt/sources.list
NAMES=()
for i in $(seq -f %03g 1 200); do NAMES+=("zf-many-$i"); done

installed() {
    dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' 'zf-many-*' 2>/dev/null | grep -c '^ii '
}

if [ "$MODE" = installer ]; then
    apt-get update >/tmp/update.log 2>&1 || { cat /tmp/update.log >&2; fail "apt-get update"; }
    start=$(now)
    "$BIN" --source "http://127.0.0.1:$PORT/products.inf3" --select-product-id tarvo \
        --select-release-latest --install-component many </dev/null >/tmp/out 2>/tmp/err ||
        { cat /tmp/out /tmp/err >&2; fail "the installer failed"; }
    end=$(now)
    [ "$(installed)" = 200 ] || fail "the installer did not install the 200 packages"
    echo "$(((end - start) / 1000000)) ms"
else
    printf '%s\n' "deb http://127.0.0.1:$PORT/tarvo/apt/debian bookworm main" >>/etc/apt/sources.list
    start=$(now)
    apt-get update >/tmp/update.log 2>&1 || { cat /tmp/update.log >&2; fail "apt-get update"; }
    end=$(now)
    update=$(((end - start) / 1000000))
    start=$(now)
    DEBIAN_FRONTEND=noninteractive apt-get install -y "${NAMES[@]}" >/tmp/install.log 2>&1 ||
        { cat /tmp/install.log >&2; fail "apt-get install"; }
    end=$(now)
    [ "$(installed)" = 200 ] || fail "apt-get did not install the 200 packages"
    echo "$(((end - start) / 1000000)) ms (apt-get update: $update ms)"
fi
