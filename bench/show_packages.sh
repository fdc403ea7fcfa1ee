#!/bin/bash
# Wall time of "--show-packages --install-everything" over a generated update
# source of script packages: one product "tarvo" whose one build holds
# COMPONENTS components of PACKAGES script packages each (300 x 10 by
# default), each component requiring the one before it. A few of the
# packages (one in fifty) have an installed Debian namesake, half of an
# older version (upgraded), half of the same version (left out). The source
# has the shape of tests/fixtures/script-source: products.inf3, the product
# file, the build description, the gzipped header list in the package cache
# format and the .sh package files.
#
# The program runs RUNS times (5 by default) inside the sandbox, which also
# takes the installed packages away again; every run's wall time is printed,
# then their median. A timed program run by hand, not a test:
#
#   bench/show_packages.sh BUILD_DIR [RUNS [COMPONENTS [PACKAGES]]]
#
# best with an optimised build directory (-DCMAKE_BUILD_TYPE=Release).

set -u

if [ "${1:-}" != --inside ]; then
    [ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [RUNS [COMPONENTS [PACKAGES]]]" >&2; exit 2; }
    build=$(cd "$1" && pwd) || exit 2
    [ -x "$build/zedeviduv_ozozirovi" ] || { echo "$0: no $build/zedeviduv_ozozirovi" >&2; exit 2; }
    source_dir=$(cd "$(dirname "$0")/.." && pwd)
    ZIRADIZI_BUILD_DIR=$build exec "$source_dir/tests/sandbox/run-in-sandbox" \
        "$source_dir/bench/show_packages.sh" --inside "$build" "${2:-5}" "${3:-300}" "${4:-10}"
fi

BUILD=$2
RUNS=$3
COMPONENTS=$4
PACKAGES=$5
BIN=$BUILD/zedeviduv_ozozirovi
SRC=/tmp/source
DIST=$SRC/tarvo/1.0/dist-sh

fail() {
    echo "show_packages.sh: $*" >&2
    exit 1
}

unset http_proxy https_proxy ftp_proxy all_proxy no_proxy HTTPS_PROXY ALL_PROXY NO_PROXY \
      LANG LC_ALL LC_MESSAGES LC_CTYPE LANGUAGE TARVO_INSTALLER_DEBUG
export TZ=UTC
cd /tmp || fail "no /tmp"

# ---- The update source.

mkdir -p "$DIST" || fail "mkdir $DIST"
cat >"$SRC/products.inf3" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<vendors>
  <vendor>
    <products>
      <product id="tarvo" name="Tarvo" reference="tarvo/tarvo.inf3"/>
    </products>
  </vendor>
</vendors>
EOF
cat >"$SRC/tarvo/tarvo.inf3" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<product id="tarvo" name="Tarvo">
  <keypackages>
    <keypackage>zf-base</keypackage>
  </keypackages>
  <release id="TARVO_1_0" name="Tarvo 1.0" version="1.0" upgrade_allowed_from="0.1">
    <build os_name="Linux" os_vendor="Debian" os_version="" os_arch="i386"
           config="1.0/debian-i386.build.inf3"/>
  </release>
</product>
EOF

# The package files first (the build description and the header list carry
# their sizes and MD5 sums), component c's packages zf-c<c>-p<p> 2.0-1; the
# first component is "base" with the product's key package zf-base.
names=()
for ((c = 0; c < COMPONENTS; ++c)); do
    for ((p = 0; p < PACKAGES; ++p)); do
        if ((c == 0 && p == 0)); then name=zf-base; else name=zf-c$c-p$p; fi
        names+=("$name")
        printf '#!/bin/sh\necho "%s 2.0-1"\n' "$name" \
            >"$DIST/${name}_v2.0_build1_os_Debian_12_i386.sh"
    done
done
(cd "$DIST" && md5sum -- *.sh) >/tmp/md5 || fail "md5sum"
declare -A md5 size
while read -r sum file; do
    md5[$file]=$sum
done </tmp/md5
while read -r bytes file; do
    size[$file]=$bytes
done < <(cd "$DIST" && stat -c '%s %n' -- *.sh)

{
    cat <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<build os_name="Linux" os_vendor="Debian" os_version="" os_arch="i386" environment="default"
       build_dir="dist-sh" headers_file="tarvo.hdr.gz">
  <product id="tarvo">
    <keypackages><keypackage>zf-base</keypackage></keypackages>
    <release id="TARVO_1_0" name="Tarvo 1.0" version="1.0" upgrade_allowed_from="0.1"
             parameters_file="/usr/local/zf/etc/params"/>
  </product>
EOF
    i=0
    for ((c = 0; c < COMPONENTS; ++c)); do
        if ((c == 0)); then
            printf '  <component name="base" description="Base files">\n'
            printf '    <keypackages><keypackage name="zf-base"/></keypackages>\n'
        else
            printf '  <component name="c%d" description="Component %d">\n' "$c" "$c"
            if ((c == 1)); then
                printf '    <requires>base</requires>\n'
            else
                printf '    <requires>c%d</requires>\n' $((c - 1))
            fi
        fi
        for ((p = 0; p < PACKAGES; ++p, ++i)); do
            name=${names[i]}
            file=${name}_v2.0_build1_os_Debian_12_i386.sh
            printf '    <package name="%s" version="2.0" release="1" arch="i386" file="%s"\n' \
                "$name" "$file"
            printf '             md5="%s" size="%s" buildtime="1700000000"/>\n' \
                "${md5[$file]}" "${size[$file]}"
        done
        printf '  </component>\n'
    done
    printf '  <diskspace><directory_use path="/usr/local" value="10M"/></diskspace>\n</build>\n'
} >"$SRC/tarvo/1.0/debian-i386.build.inf3"

# The header list: one package cache block per package, gzipped as an
# update source serves it.
for name in "${names[@]}"; do
    file=${name}_v2.0_build1_os_Debian_12_i386.sh
    printf 'F:%s\nN:%s\nV:2.0\nL:1\nA:i386\ns:%s\nB:1700000000\nM:%s\nP:%s = 2.0-1\nX:\n\n' \
        "$file" "$name" "${size[$file]}" "${md5[$file]}" "$name"
done >"$DIST/tarvo.hdr"
gzip -n "$DIST/tarvo.hdr" || fail "gzip of the header list"

# ---- The installed namesakes, built and installed in one dpkg call.

debs=()
for ((i = 1; i < ${#names[@]}; i += 50)); do
    name=${names[i]}
    if (((i / 50) % 2 == 0)); then version=1.0-1; else version=2.0-1; fi
    root=/tmp/debs/$name
    mkdir -p "$root/DEBIAN"
    printf 'Package: %s\nVersion: %s\nArchitecture: all\n' "$name" "$version" \
        >"$root/DEBIAN/control"
    dpkg-deb --root-owner-group --build "$root" "$root.deb" >/dev/null 2>&1 || fail "dpkg-deb $name"
    debs+=("$root.deb")
done
if ((${#debs[@]} > 0)); then
    dpkg -i "${debs[@]}" >/dev/null 2>&1 || fail "dpkg -i of the namesakes"
fi

# ---- The timed runs.

echo "update source: $COMPONENTS components, ${#names[@]} script packages," \
     "${#debs[@]} installed namesakes"
times=()
for ((run = 1; run <= RUNS; ++run)); do
    rm -f /tmp/ziradizi3.log
    start=$(date +%s%N)
    "$BIN" --source "$SRC/products.inf3" --override-os-arch i686 --select-product-id tarvo \
        --select-release-latest --show-packages --install-everything </dev/null >/tmp/out 2>/tmp/err
    rc=$?
    end=$(date +%s%N)
    if [ "$rc" != 0 ]; then
        cat /tmp/err >&2
        fail "run $run: exit status $rc"
    fi
    ms=$(((end - start) / 1000000))
    times+=("$ms")
    lines=$(grep -c '^ *[0-9]*\. \[' /tmp/out)
    printf 'run %d: %d ms (%d report lines)\n' "$run" "$ms" "$lines"
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((RUNS + 1) / 2))p")
echo "median of $RUNS runs: $median ms"
