#!/bin/bash
# Generates the update source of the cases that install through the
# system's own package tools (zypper, yum, up2date): noarch packages built
# with rpmbuild from the table below (Vendor "holvantis"), the catalogue of
# the product "zt" with its release ZT_1_0, one build description per
# simulated system, header lists and package elements written by
# tests/tools/rpm_headers, and rpm-md metadata (createrepo_c) in the build
# and thirdparty directories.
#
#   make_tool_source.sh OUT RPM_HEADERS [VARIANT]
#
# OUT receives:
#   OUT/products.inf3, OUT/zt/zt.inf3, OUT/zt/1.0/<system>.build.inf3
#   OUT/zt/1.0/dist        build directory: zt-boot, zt-base, zt-extra,
#                          zt-broken, trv-updates-zt, trv-hotfix-1
#   OUT/zt/1.0/thirdparty  zt-lib
#   OUT/zt/1.0/updates     zt-upd
#   OUT/system             sysbase (provides "glibc" and the file /bin/sh,
#                          installed first, into the database only), zt-old
#   OUT/sysrepo            zt-sysdep, with rpm-md metadata: a repository
#                          that only a test adds itself
#   OUT/tools              the templated tool packages "yum" 3.2.19 and
#                          3.2.22, "zypper" 0.11.5, 0.11.6 and 1.0 (payload
#                          under /opt only)
#   OUT/yumcat             a catalogue of the product "yum" (release
#                          YUM_3_2_22 for CentOS 5, the yum 3.2.22 package)
#
# The systems and their build descriptions: "centos-6" (CentOS 6),
# "centos-5" (CentOS 5, with a "yum" element naming OUT/yumcat/products.inf3
# by its absolute path and minimal version 3.2.22), "redhat-el6" (RedHat
# el6), "cloudlinux-6" (CloudLinux 6), "suse-11" (SuSE 11.1), "redhat-el4"
# (RedHat el4). Every build description carries repodata="yes".
#
# Components: "base" (key package zt-base; the bootstrapper package
# zt-boot; a prep action that writes /tmp/prep-ready and then waits while
# /tmp/block-prep exists; a post action and a "pkgs" "rollback" action,
# each appending its word to /opt/zt-actions.log), "extra" (zt-extra,
# which requires zt-lib; its build asks to remove zt-old) and, when the
# variant is "broken", "broken" (zt-broken, whose %pre exits 1). On el4
# the component "updates" holds trv-updates-zt and trv-hotfix-1.
#
# VARIANT: "" or "broken" (see above), or "no-repodata" (no build
# description carries repodata="yes" or a yum element).
#
# Building the packages takes most of the time: when OUT already holds
# them (a copy of a generated source, marked by OUT/.packages), only the
# catalogue and the build descriptions are written again, so that a test
# turns a copy into a variant in a moment.

set -eu
. "${0%/*}/../../../packages/tests/fixtures/rpm-fixture-lib.sh"

OUT=$1
RPM_HEADERS=$2
VARIANT=${3:-}
case $VARIANT in
    ""|broken|no-repodata) ;;
    *) echo "make_tool_source.sh: unknown variant '$VARIANT'" >&2; exit 2 ;;
esac
REL=$OUT/zt/1.0

# Packages: directory | name | version-release | requires | %pre text.
PACKAGES="
dist|zt-boot|1.0-1|-|-
dist|zt-base|1.0-1|-|-
dist|zt-extra|1.0-1|zt-lib|-
dist|zt-broken|1.0-1|-|exit 1
dist|trv-updates-zt|1.0-1|-|-
dist|trv-hotfix-1|1.0-1|-|-
thirdparty|zt-lib|1.0-1|-|-
updates|zt-upd|1.0-1|-|-
system|sysbase|1.0-1|-|-
system|zt-old|1.0-1|-|-
sysrepo|zt-sysdep|2.0-1|-|-
tools|yum|3.2.19-1|-|-
tools|yum|3.2.22-1|-|-
tools|zypper|0.11.5-1|-|-
tools|zypper|0.11.6-1|-|-
tools|zypper|1.0-1|-|-
"

build_package() {
    local name=$1 full=$2 requires=$3 pre=$4
    local spec=$WORK/$name-$full.spec
    {
        printf '%s\n' "%define debug_package %{nil}" "%define __os_install_post %{nil}" \
            "Name: $name" "Version: ${full%-*}" "Release: ${full##*-}" \
            "Summary: Test package $name" "License: MIT" "Vendor: holvantis" \
            "BuildArch: noarch" "AutoReqProv: no"
        [ "$requires" = - ] || printf 'Requires: %s\n' "$requires"
        # zypper's system check asks for glibc; the scriptlets need /bin/sh.
        [ "$name" = sysbase ] && printf 'Provides: glibc\n'
        printf '\n%%description\nTest package %s.\n\n' "$name"
        [ "$pre" = - ] || printf '%%pre\n%s\n\n' "$pre"
        printf '%s\n' "%install" "mkdir -p %{buildroot}/opt/zt-test/$name-$full"
        if [ "$name" = sysbase ]; then
            printf '%s\n' "mkdir -p %{buildroot}/bin" "ln -s dash %{buildroot}/bin/sh" "" \
                "%files" "/bin/sh"
        else
            printf '%s\n' "echo '$name $full' > %{buildroot}/opt/zt-test/$name-$full/version" "" \
                "%files" "/opt/zt-test/$name-$full/version"
        fi
    } >"$spec"
    build_rpm "$WORK" "$spec"
}

build_all() {
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$REL/dist" "$REL/thirdparty" "$REL/updates" "$OUT/system" "$OUT/sysrepo" "$OUT/tools" \
    "$OUT/yumcat/yum/3.2.22"
while IFS='|' read -r dir name full requires pre; do
    [ -n "$dir" ] || continue
    build_package "$name" "$full" "$requires" "$pre"
    case $dir in
        dist|thirdparty|updates) target=$REL/$dir ;;
        *) target=$OUT/$dir ;;
    esac
    mv "$WORK/top/RPMS/$name-$full.noarch.rpm" "$target/"
done <<<"$PACKAGES"
cp "$OUT/tools/yum-3.2.22-1.noarch.rpm" "$OUT/yumcat/yum/3.2.22/"

for dir in "$REL/dist" "$REL/thirdparty" "$OUT/sysrepo"; do
    createrepo_c --quiet "$dir" >"$WORK/createrepo.log" 2>&1 ||
        { cat "$WORK/createrepo.log" >&2; exit 1; }
done
"$RPM_HEADERS" cache "$REL/dist"/*.rpm | gzip -n >"$REL/dist/zt.hdr.gz"
"$RPM_HEADERS" cache "$REL/thirdparty"/*.rpm | gzip -n >"$REL/thirdparty/thirdparty.hdr.gz"
"$RPM_HEADERS" cache "$REL/updates"/*.rpm | gzip -n >"$REL/updates/updates.hdr.gz"
"$RPM_HEADERS" cache "$OUT/yumcat/yum/3.2.22"/*.rpm | gzip -n >"$OUT/yumcat/yum/3.2.22/yum.hdr.gz"
touch "$OUT/.packages"
}
[ -e "$OUT/.packages" ] || build_all

# The "package" elements of the built packages, written by one run of
# rpm_headers (one line per file, in order) and looked up by file name.
declare -A ELEMENTS
FILES=("$REL"/dist/*.rpm "$REL"/thirdparty/*.rpm "$OUT"/yumcat/yum/3.2.22/*.rpm)
mapfile -t LINES < <("$RPM_HEADERS" xml "${FILES[@]}")
[ ${#LINES[@]} -eq ${#FILES[@]} ] || { echo "make_tool_source.sh: rpm_headers xml failed" >&2; exit 1; }
for i in "${!FILES[@]}"; do ELEMENTS[${FILES[i]}]=${LINES[i]}; done

# element DIR NAME FULL: the "package" element of a built package, in $E.
element() {
    E=${ELEMENTS[$1/$2-$3.noarch.rpm]:-}
    [ -n "$E" ] || { echo "make_tool_source.sh: no package $1/$2-$3" >&2; exit 1; }
}

# system | vendor | version | extra attributes of the build element
SYSTEMS="
centos-6|CentOS|6|
centos-5|CentOS|5|
redhat-el6|RedHat|el6|
cloudlinux-6|CloudLinux|6|
suse-11|SuSE|11.1|
redhat-el4|RedHat|el4|
"

cat >"$OUT/products.inf3" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<vendors>
  <vendor>
    <products>
      <product id="zt" name="ZT" reference="zt/zt.inf3"/>
    </products>
  </vendor>
</vendors>
XML

{
    printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' '<product id="zt" name="ZT">' \
        '  <keypackages><keypackage>zt-base</keypackage></keypackages>' \
        '  <release id="ZT_1_0" name="ZT 1.0" version="1.0" upgrade_allowed_from="0.1">'
    while IFS='|' read -r system vendor version _; do
        [ -n "$system" ] || continue
        printf '    <build os_name="Linux" os_vendor="%s" os_version="%s" os_arch="x86_64" config="1.0/%s.build.inf3"/>\n' \
            "$vendor" "$version" "$system"
    done <<<"$SYSTEMS"
    printf '%s\n' '  </release>' '</product>'
} >"$OUT/zt/zt.inf3"

# action SEQUENCE STAGE COMMAND: one action of the base component.
action() {
    printf '      <action sequence="%s" stage="%s" exec-cmd="%s"/>\n' "$1" "$2" "$3"
}
log_word() {
    printf 'echo %s &gt;&gt; /opt/zt-actions.log' "$1"
}
PREP_WAIT='echo ready &gt; /tmp/prep-ready; while [ -e /tmp/block-prep ]; do sleep 0.05; done; echo prep &gt;&gt; /opt/zt-actions.log'

# component NAME DIR REMOVE FULL...: a component of build packages (name-v-r)
# whose remove list is REMOVE ("-": none).
component() {
    local name=$1 dir=$2 remove=$3 full
    shift 3
    printf '  <component name="%s" description="Component %s">\n    <keypackages>' "$name" "$name"
    printf '<keypackage name="%s"/>' "${1%-*-*}"
    printf '</keypackages>\n'
    [ "$remove" = - ] || printf '    <rmpackages><rmpackage name="%s"/></rmpackages>\n' "$remove"
    for full in "$@"; do
        element "$dir" "${full%-*-*}" "${full#"${full%-*-*}"-}"
        printf '    %s\n' "$E"
    done
    printf '  </component>\n'
}

while IFS='|' read -r system vendor version _; do
    [ -n "$system" ] || continue
    attributes=' repodata="yes"'
    [ "$VARIANT" = no-repodata ] && attributes=
    {
        printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>'
        printf '<build os_name="Linux" os_vendor="%s" os_version="%s" os_arch="x86_64" environment="default" build_dir="dist" headers_file="zt.hdr.gz"%s>\n' \
            "$vendor" "$version" "$attributes"
        if [ "$system" = centos-5 ] && [ "$VARIANT" != no-repodata ]; then
            printf '  <yum source="%s/yumcat/products.inf3" minimal_version="3.2.22"/>\n' "$OUT"
        fi
        printf '%s\n' '  <product id="zt">' \
            '    <keypackages><keypackage>zt-base</keypackage></keypackages>' \
            '    <release id="ZT_1_0" name="ZT 1.0" version="1.0" upgrade_allowed_from="0.1"/>' \
            '  </product>' \
            '  <component name="base" description="Base files">' \
            '    <keypackages><keypackage name="zt-base"/></keypackages>' \
            '    <bootstrapper>'
        element "$REL/dist" zt-boot 1.0-1
        printf '      %s\n' "$E"
        action prep execute "$PREP_WAIT"
        action post execute "$(log_word post)"
        action pkgs rollback "$(log_word pkgs-rollback)"
        element "$REL/dist" zt-base 1.0-1
        printf '    </bootstrapper>\n    %s\n  </component>\n' "$E"
        component extra "$REL/dist" zt-old zt-extra-1.0-1
        [ "$VARIANT" = broken ] && component broken "$REL/dist" - zt-broken-1.0-1
        [ "$system" = redhat-el4 ] &&
            component updates "$REL/dist" - trv-updates-zt-1.0-1 trv-hotfix-1-1.0-1
        printf '  <thirdparty thirdparty_dir="thirdparty" headers_file="thirdparty.hdr.gz">\n'
        element "$REL/thirdparty" zt-lib 1.0-1
        printf '    %s\n' "$E"
        printf '  </thirdparty>\n'
        printf '%s\n' '  <updates updates_dir="updates" headers_file="updates.hdr.gz"/>' \
            '</build>'
    } >"$REL/$system.build.inf3"
done <<<"$SYSTEMS"

# The catalogue of the product "yum" that the CentOS 5 build names.
cat >"$OUT/yumcat/products.inf3" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<vendors>
  <vendor>
    <products>
      <product id="yum" name="Yum" reference="yum/yum.inf3"/>
    </products>
  </vendor>
</vendors>
XML
cat >"$OUT/yumcat/yum/yum.inf3" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<product id="yum" name="Yum">
  <keypackages><keypackage>yum</keypackage></keypackages>
  <release id="YUM_3_2_22" name="Yum 3.2.22" version="3.2.22" upgrade_allowed_from="0.1">
    <build os_name="Linux" os_vendor="CentOS" os_version="5" os_arch="x86_64"
           config="3.2.22/centos-5.build.inf3"/>
  </release>
</product>
XML
{
    printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
        '<build os_name="Linux" os_vendor="CentOS" os_version="5" os_arch="x86_64" environment="default" build_dir="." headers_file="yum.hdr.gz">' \
        '  <product id="yum">' \
        '    <keypackages><keypackage>yum</keypackage></keypackages>' \
        '    <release id="YUM_3_2_22" name="Yum 3.2.22" version="3.2.22" upgrade_allowed_from="0.1"/>' \
        '  </product>' \
        '  <component name="yum" description="Yum">' \
        '    <keypackages><keypackage name="yum"/></keypackages>'
    element "$OUT/yumcat/yum/3.2.22" yum 3.2.22-1
    printf '    %s\n' "$E"
    printf '%s\n' '  </component>' '</build>'
} >"$OUT/yumcat/yum/3.2.22/centos-5.build.inf3"
