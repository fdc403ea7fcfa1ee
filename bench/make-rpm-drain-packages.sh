#!/bin/bash
# Builds the three noarch packages of bench/rpm_drain into one directory:
#   drainbase 1.0-1  provides /bin/sh (installed with --justdb: every
#                    scriptlet needs it)
#   drainold 1.0-1   provides drainmta
#   drainnew 2.0-1   provides drainmta, conflicts with drainold; its %post
#                    writes MIB mebibytes of 64-byte text lines to standard
#                    output
# None carries a file. Usage: make-rpm-drain-packages.sh <output dir> <MIB>
set -eu
. "$(dirname "$0")/../packages/tests/fixtures/rpm-fixture-lib.sh"
if [ $# -ne 2 ]; then
  echo "usage: $0 <output directory> <MiB>" >&2
  exit 2
fi
out=$1
mib=$2
mkdir -p "$out"
work=$(mktemp -d "${TMPDIR:-/tmp}/rpm-drain-build.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/specs" "$work/tmp"

# name|version|dependency lines (";"-separated)|%post
packages=(
  'drainbase|1.0|Provides: /bin/sh|'
  'drainold|1.0|Provides: drainmta|'
  "drainnew|2.0|Provides: drainmta;Conflicts: drainold|yes 'rpm_drain %post output, one line of sixty-four bytes: 012345678' | head -c $((mib * 1048576))"
)
for entry in "${packages[@]}"; do
  IFS='|' read -r name version deps post <<<"$entry"
  spec=$work/specs/$name.spec
  {
    echo '%define debug_package %{nil}'
    echo '%define __os_install_post %{nil}'
    echo "Name: $name"
    echo "Version: $version"
    echo 'Release: 1'
    echo "Summary: rpm_drain benchmark package $name"
    echo 'License: MIT'
    echo 'BuildArch: noarch'
    echo 'AutoReqProv: no'
    tr ';' '\n' <<<"$deps"
    echo
    echo '%description'
    echo "Package $name of the rpm_drain benchmark."
    if [ -n "$post" ]; then printf '\n%%post\n%s\n' "$post"; fi
    printf '\n%%files\n'
  } >"$spec"
  build_rpm "$work" "$spec"
done
cp "$work"/top/RPMS/*.rpm "$out/"
