#!/usr/bin/env bash
# The resolver benchmark next to apt-get -s and libsolv's testsolv:
#
#   bench/resolver_compare.sh <resolver_bench program> <work dir> [requests file]
#
# Runs resolver_bench (which converts the universe into the work dir, writes
# testsolv's repositories and test cases there and resolves every request),
# then, for each request, "apt-get -s -q --no-install-recommends install"
# (Recommends are not part of the converted universe) and testsolv on the
# request's test case, each under GNU time for its time and peak memory.
# Each tool also runs once on a trivial request (apt-get on a package that
# is installed, testsolv without a job); that load cost is printed so that
# it can be subtracted. A missing tool, a name the lists lack or a failing
# run shows as "n/a" or as the failure, with the reason.
#
# Needs: apt-get, testsolv (libsolv-tools) and /usr/bin/time (time), all in
# scripts/install-deps.
set -uo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 <resolver_bench> <work dir> [requests file]" >&2
  exit 2
fi
bench=$1
dir=$2
requests=${3:-}

if [ -n "$requests" ]; then
  "$bench" --dir "$dir" --requests "$requests" || echo "resolver_bench ended with status $?" >&2
else
  "$bench" --dir "$dir" || echo "resolver_bench ended with status $?" >&2
fi
[ -f "$dir/results.tsv" ] || { echo "no $dir/results.tsv" >&2; exit 1; }

timer=/usr/bin/time
have_time=yes
[ -x "$timer" ] || have_time=no
have_apt=yes
command -v apt-get > /dev/null || have_apt=no
have_testsolv=yes
command -v testsolv > /dev/null || have_testsolv=no

# run_timed <output file> <command...>: the command's output into the file;
# prints "<seconds> <peak KiB> <exit status>".
run_timed() {
  local out=$1
  shift
  local stats
  stats=$(mktemp)
  if [ "$have_time" = yes ]; then
    "$timer" -f '%e %M' -o "$stats" "$@" > "$out" 2>&1
    local status=$?
    echo "$(tail -n 1 "$stats") $status"
  else
    "$@" > "$out" 2>&1
    echo "n/a n/a $?"
  fi
  rm -f "$stats"
}

# apt_row <names...>: "<packages> <s> <MiB>" or "n/a (<reason>)".
apt_row() {
  [ "$have_apt" = yes ] || { echo "n/a (no apt-get)"; return; }
  local out
  out=$(mktemp)
  read -r seconds kib status < <(run_timed "$out" apt-get -s -q --no-install-recommends install "$@")
  if [ "$status" != 0 ]; then
    echo "failed ($(grep -m1 '^E:' "$out" | cut -c1-60))"
  else
    local count
    count=$(grep -c '^Inst ' "$out")
    echo "$count ${seconds}s $(awk -v k="$kib" 'BEGIN { if (k ~ /^[0-9]+$/) printf "%.0fMiB", k / 1024; else print "n/a" }')"
  fi
  rm -f "$out"
}

# testsolv_row <test case>: the same for testsolv; a run that finds
# problems is a failure.
testsolv_row() {
  [ "$have_testsolv" = yes ] || { echo "n/a (no testsolv)"; return; }
  [ -f "$1" ] || { echo "n/a (no test case $1)"; return; }
  local out
  out=$(mktemp)
  read -r seconds kib status < <(cd "$(dirname "$1")" && run_timed "$out" testsolv "$(basename "$1")")
  if [ "$status" != 0 ]; then
    echo "failed (status $status: $(head -n 1 "$out" | cut -c1-60))"
  elif grep -q '^Found [0-9]* problems' "$out"; then
    echo "failed ($(grep -m1 '^Found' "$out"))"
  else
    local count
    count=$(awk '/^[0-9]+ (installed|upgraded|downgraded|reinstalled|changed) packages:/ { n += $1 } END { print n + 0 }' "$out")
    echo "$count ${seconds}s $(awk -v k="$kib" 'BEGIN { if (k ~ /^[0-9]+$/) printf "%.0fMiB", k / 1024; else print "n/a" }')"
  fi
  rm -f "$out"
}

echo
echo "load cost (trivial request):"
echo "  apt-get -s install dpkg (installed): $(apt_row dpkg)"
echo "  testsolv without a job:              $(testsolv_row "$dir/testcase-0.t")"
echo
printf '%-3s | %-44s | %-28s | %-26s | %-26s\n' n request "ours: install, s, MiB, result" "apt-get -s: install, s, MiB" "testsolv: install, s, MiB"
tail -n +2 "$dir/results.tsv" | while IFS=$'\t' read -r n request packages load rss copy resolve peak install result checker rest; do
  names=()
  for word in $request; do
    [ "$word" = "+upgrade-system-packages" ] || names+=("$word")
  done
  ours="$install ${resolve}s ${peak}MiB $result"
  [ "$checker" = FAIL ] && ours="$ours checker FAIL"
  short=$request
  [ ${#short} -gt 44 ] && short="${short:0:41}..."
  printf '%-3s | %-44s | %-28s | %-26s | %-26s\n' "$n" "$short" "$ours" "$(apt_row "${names[@]}")" \
    "$(testsolv_row "$dir/testcase-$n.t")"
done
