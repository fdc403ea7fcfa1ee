#!/bin/bash
# Generates the RPM update source of the RPM-system install tests: noarch
# packages built with rpmbuild from the table below, the catalogue of the
# tarvo release for CentOS 5.5 x86_64 and the compressed header lists,
# whose blocks and package elements come from the built files themselves.
#
#   make_rpm_source.sh OUT RPM_HEADERS [VARIANT]
#
# Packages come from $RPM_CACHE when an earlier generation built the same
# (see cached_rpm), so that the variants build only what they change.
#
# OUT receives the update source (OUT/products.inf3, OUT/tarvo/...) and,
# in OUT/system, the packages of the RPM base the tests install first
# (see rpm_base in rpm_cli.sh). RPM_HEADERS is the tests/tools/rpm_headers
# program of the build. VARIANT changes one thing of the source:
#   prep-fail  base's prep action ends with "exit 3";
#   post-fail  base's post action ends with "exit 4";
#   pre-wait   zf-mta-new's %pre creates /tmp/pre-started, then waits up
#              to 30 s for /tmp/go;
#   base-pre-wait  zf-base's %pre starts a background child, both trap TERM
#              (each writes its name, "pre" or "child", into /tmp/trapped
#              and exits), then, once the child's trap is set
#              (/tmp/child-ready), creates /tmp/pre-started and waits up to
#              30 s for /tmp/go (the child loops until it is signalled);
#   size0      the header list gives zf-base size 0;
#   hostile-name  the build lets the installer remove a package named
#              "--eval=%(touch /tmp/pwned)", and its component newcomer
#              installs zf-newcomer, with which the package of that name
#              conflicts. That package, OUT/hostile/hostile.rpm, is made from
#              a built one whose name bytes are replaced (rpmbuild refuses
#              such a name), so that its header digests no longer match: rpm
#              lists and removes it only with header digest checks off;
#   hooks      the %pre of every package of the update source (zf-fail's
#              aside) and base's prep and post execute actions end by
#              running the program /tmp/zf-hook.<point> when a test has put
#              one there (points "pre-<name>", "prep", "post"), so that one
#              source, generated once, serves every fault that a test
#              injects at those points;
#   extra      the component "plugin" holds zf-plugin, which requires the
#              path /usr/lib/zf-extra/plugin.so; only zf-extra provides it,
#              built from sources/tests/fixtures/zf-extra.spec into the yum
#              repository OUT/extra (Packages/ and createrepo_c's default
#              metadata, which names that path in its file lists only); no
#              catalogue file names the repository.
#   mirror     the build description's updates element lists zf-sysupd's
#              package element, so that a mirror copies the update package
#              too, and dist and updates carry yum metadata that
#              createrepo_c makes with simple names and no databases.

set -eu
. "$(dirname "$0")/../../../packages/tests/fixtures/rpm-fixture-lib.sh"
. "$(dirname "$0")/catalogue_lib.sh"

OUT=$1
RPM_HEADERS=$2
VARIANT=${3:-}
case $VARIANT in
    ""|prep-fail|post-fail|pre-wait|base-pre-wait|size0|hostile-name|hooks|extra|mirror) ;;
    *) echo "make_rpm_source.sh: unknown variant '$VARIANT'" >&2; exit 2 ;;
esac
DIST=$OUT/tarvo/1.0/dist
UPDATES=$OUT/tarvo/1.0/updates
SYSTEM=$OUT/system
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# Packages: directory | name | version-release | requires | provides |
# conflicts | %pre text. Lists are comma-separated; "-" is none. zf-big's
# payload is 2 MiB of fixed pseudo-random data; sysbase's is the file
# /bin/sh (a symbolic link, installed only into the database), because a
# path requirement such as the scriptlets' "/bin/sh" is met only by an
# installed file of that path, not by a provide of that name; the
# placeholder of the hostile-name variant has none; every other payload is
# one line of text.
WAIT_PRE='touch /tmp/pre-started; i=0; while [ ! -e /tmp/go ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done'
MTA_PRE=-
[ "$VARIANT" = pre-wait ] && MTA_PRE=$WAIT_PRE
BASE_PRE=-
[ "$VARIANT" = base-pre-wait ] &&
    BASE_PRE='trap "echo pre >> /tmp/trapped; exit 1" TERM; (trap "echo child >> /tmp/trapped; exit 0" TERM; touch /tmp/child-ready; while :; do sleep 0.1; done) & j=0; while [ ! -e /tmp/child-ready ] && [ $j -lt 300 ]; do sleep 0.1; j=$((j+1)); done; '"$WAIT_PRE"
# hook POINT: runs /tmp/zf-hook.POINT when it is there; true otherwise.
hook() {
    printf '[ ! -x /tmp/zf-hook.%s ] || /tmp/zf-hook.%s' "$1" "$1"
}
PACKAGES="
dist|zf-boot|1.0-1|-|-|-|-
dist|zf-base|1.0-2|zf-sysupd >= 1.1|-|-|$BASE_PRE
dist|zf-fail|1.0-1|-|-|-|exit 7
dist|zf-spam|1.0-2|-|-|-|-
dist|zf-stats|1.0-1|zf-logs|-|-|-
dist|zf-logs|1.0-1|zf-graphs|-|-|-
dist|zf-graphs|1.0-1|-|-|-|-
dist|zf-cyc-a|1.0-1|zf-cyc-b|-|-|-
dist|zf-cyc-b|1.0-1|zf-cyc-a|-|-|-
dist|kernel|2.6.18-1|-|-|-|-
dist|zf-mta-new|2.0-1|-|zf-mta|zf-mta-old|$MTA_PRE
dist|zf-libuser|1.0-1|zf-lib = 1.0-1|-|-|-
dist|zf-lib|1.0-1|-|-|-|-
dist|zf-future|1.0-1|rpmlib(ZiradiziFutureFeature) <= 9.9-1|-|-|-
dist|zf-big|1.0-1|-|-|-|-
updates|zf-sysupd|1.1-1|-|-|-|-
system|sysbase|1.0-1|-|/bin/sh|-|-
system|zf-lib|1.0-2|-|-|-|-
system|zf-spam|1.0-1|-|-|-|-
system|zf-mta-old|1.0-1|-|zf-mta|-|-
system|zf-mailtool|1.0-1|zf-mta|-|-|-
system|zf-sysupd|1.0-1|-|-|-|-
"
# The hostile name and the placeholder of the same length it replaces.
HOSTILE_NAME='--eval=%(touch /tmp/pwned)'
HOSTILE_PLACEHOLDER=zf-hostilexxxxxxxxxxxxxxxx
if [ "$VARIANT" = hostile-name ]; then
    PACKAGES+="dist|zf-newcomer|1.0-1|-|-|-|-
hostile|$HOSTILE_PLACEHOLDER|1.0-1|-|-|zf-newcomer|-
"
fi
if [ "$VARIANT" = extra ]; then
    PACKAGES+="dist|zf-plugin|1.0-1|/usr/lib/zf-extra/plugin.so|-|-|-
"
fi

# tag_lines TAG LIST: one "TAG: item" line per item of the list.
tag_lines() {
    [ "$2" = "-" ] && return 0
    local item
    IFS=',' read -ra items <<<"$2"
    for item in "${items[@]}"; do printf '%s: %s\n' "$1" "$item"; done
}

# build_package DIR NAME FULL REQUIRES PROVIDES CONFLICTS PRE: the package
# NAME-FULL.noarch.rpm in DIR.
build_package() {
    local dir=$1 name=$2 full=$3 requires=$4 provides=$5 conflicts=$6 pre=$7
    local spec=$WORK/$name-$full.spec
    {
        printf '%s\n' "%define debug_package %{nil}" "%define __os_install_post %{nil}" \
            "Name: $name" "Version: ${full%-*}" "Release: ${full##*-}" \
            "Summary: Test package $name" "License: MIT" "BuildArch: noarch" "AutoReqProv: no"
        tag_lines Requires "$requires"
        tag_lines Provides "$provides"
        tag_lines Conflicts "$conflicts"
        printf '\n%%description\nTest package %s.\n\n' "$name"
        [ "$pre" = "-" ] || printf '%%pre\n%s\n\n' "$pre"
        printf '%s\n' "%install" "mkdir -p %{buildroot}/opt/zf-test/$name"
        if [ "$name" = sysbase ]; then
            printf '%s\n' "mkdir -p %{buildroot}/bin" "ln -s dash %{buildroot}/bin/sh" "" \
                "%files" "/bin/sh"
        elif [ "$name" = "$HOSTILE_PLACEHOLDER" ]; then
            printf '%s\n' "" "%files"
        elif [ "$name" = zf-big ]; then
            printf '%s\n' "cp $WORK/zf-big.data %{buildroot}/opt/zf-test/$name/data" "" \
                "%files" "/opt/zf-test/$name/data"
        else
            printf '%s\n' "echo '$name $full' > %{buildroot}/opt/zf-test/$name/version" "" \
                "%files" "/opt/zf-test/$name/version"
        fi
    } >"$spec"
    if [ "$name" = zf-big ]; then
        cached_rpm "$WORK" "$spec" "$name-$full.noarch.rpm" "$dir" "$WORK/zf-big.data"
    else
        cached_rpm "$WORK" "$spec" "$name-$full.noarch.rpm" "$dir"
    fi
}

mkdir -p "$DIST" "$UPDATES" "$SYSTEM"
[ "$VARIANT" = hostile-name ] && mkdir -p "$OUT/hostile"
# zf-big's payload: 2 MiB from a fixed seed, so every run builds the same
# file and compression cannot shrink it.
openssl enc -aes-128-ctr -nosalt -pass pass:zf-big -pbkdf2 -in /dev/zero 2>/dev/null |
    head -c 2097152 >"$WORK/zf-big.data"
while IFS='|' read -r dir name full requires provides conflicts pre; do
    [ -n "$dir" ] || continue
    [ "$VARIANT" = hooks ] && [ "$pre" = - ] && [ "$dir" != system ] && pre=$(hook "pre-$name")
    case $dir in
        dist) target=$DIST ;;
        updates) target=$UPDATES ;;
        system) target=$SYSTEM ;;
        hostile) target=$OUT/hostile ;;
    esac
    build_package "$target" "$name" "$full" "$requires" "$provides" "$conflicts" "$pre"
done <<<"$PACKAGES"

if [ "$VARIANT" = hostile-name ]; then
    # Same length, so that every offset of the header stays right.
    HOSTILE_NAME=$HOSTILE_NAME perl -0777 -pe "s/$HOSTILE_PLACEHOLDER/\$ENV{HOSTILE_NAME}/g" \
        "$OUT/hostile/$HOSTILE_PLACEHOLDER-1.0-1.noarch.rpm" >"$OUT/hostile/hostile.rpm"
    rm "$OUT/hostile/$HOSTILE_PLACEHOLDER-1.0-1.noarch.rpm"
fi

if [ "$VARIANT" = extra ]; then
    mkdir -p "$OUT/extra/Packages"
    cached_rpm "$WORK" "$(dirname "$0")/../../../sources/tests/fixtures/zf-extra.spec" \
        zf-extra-1.0-1.noarch.rpm "$OUT/extra/Packages"
    createrepo_c "$OUT/extra" >"$WORK/createrepo.log" 2>&1 || { cat "$WORK/createrepo.log" >&2; exit 1; }
fi

# The header lists, as the build description names them.
# The size-0 variant gives zf-base size 0 there, which means "do not
# download" and leaves the package its bare file name.
"$RPM_HEADERS" cache "$DIST"/*.rpm |
    if [ "$VARIANT" = size0 ]; then
        awk '/^N:/ { base = ($0 == "N:zf-base") } base && /^s:/ { $0 = "s:0" } { print }'
    else
        cat
    fi | gzip -n >"$DIST/tarvo.hdr.gz"
"$RPM_HEADERS" cache "$UPDATES"/*.rpm | gzip -n >"$UPDATES/updates.hdr.gz"
if [ "$VARIANT" = mirror ]; then
    for dir in "$DIST" "$UPDATES"; do
        createrepo_c --quiet --simple-md-filenames --no-database "$dir" || exit 1
    done
fi

# element NAME FULL: the "package" element of the build package.
element() {
    "$RPM_HEADERS" xml "$DIST/$1-$2.noarch.rpm"
}

TARVO_RELEASE='id="TARVO_1_0" name="Tarvo 1.0" version="1.0" upgrade_allowed_from="0.1"'
products_file "$OUT/products.inf3"
product_file "$OUT/tarvo/tarvo.inf3" "$TARVO_RELEASE" CentOS 5 1.0/centos-5-x86_64.build.inf3

# action SEQUENCE STAGE WORD [ORDER [TAIL]]: an action that appends WORD to
# the actions log, then runs TAIL (a failing "exit N" in the variants).
action() {
    printf '      <action sequence="%s" stage="%s"%s exec-cmd="echo %s &gt;&gt; /opt/zf-actions.log%s"/>\n' \
        "$1" "$2" "${4:+ sequence-order=\"$4\"}" "$3" "${5:+; $5}"
}
PREP_TAIL=
POST_TAIL=
[ "$VARIANT" = prep-fail ] && PREP_TAIL="exit 3"
[ "$VARIANT" = post-fail ] && POST_TAIL="exit 4"
if [ "$VARIANT" = hooks ]; then
    PREP_TAIL=$(hook prep)
    POST_TAIL=$(hook post)
fi

# component NAME DESCRIPTION PACKAGE-FULL...: a component whose key packages
# and packages are the given build packages (name-version-release).
component() {
    local name=$1 description=$2 full
    shift 2
    printf '  <component name="%s" description="%s">\n    <keypackages>' "$name" "$description"
    for full in "$@"; do printf '<keypackage name="%s"/>' "${full%-*-*}"; done
    printf '</keypackages>\n'
    for full in "$@"; do printf '    %s\n' "$(element "${full%-*-*}" "${full#"${full%-*-*}"-}")"; done
    printf '  </component>\n'
}

{
    build_head CentOS 5 tarvo.hdr.gz tarvo zf-base "$TARVO_RELEASE"
    cat <<'XML'
  <component name="base" description="Base files">
    <keypackages><keypackage name="zf-base"/></keypackages>
    <bootstrapper>
XML
    printf '      %s\n' "$(element zf-boot 1.0-1)"
    action prep execute prep-base 10 "$PREP_TAIL"
    action prep commit prep-commit
    action prep rollback prep-rollback
    action post execute post-base "" "$POST_TAIL"
    action post commit post-commit
    action post rollback post-rollback
    action pkgs rollback pkgs-rollback
    printf '    </bootstrapper>\n    %s\n  </component>\n' "$(element zf-base 1.0-2)"
    component fail "Failing package" zf-fail-1.0-1
    component spam "Spam filter" zf-spam-1.0-2
    printf '  <component name="stats" description="Statistics">\n'
    printf '    <keypackages><keypackage name="zf-stats"/></keypackages>\n    <bootstrapper>\n'
    action prep execute prep-stats 5
    printf '    </bootstrapper>\n    %s\n  </component>\n' "$(element zf-stats 1.0-1)"
    component logs "Logs" zf-logs-1.0-1
    component graphs "Graphs" zf-graphs-1.0-1
    component cyc "Cycle" zf-cyc-a-1.0-1 zf-cyc-b-1.0-1
    component kmod "Kernel module" kernel-2.6.18-1
    component mail "Mail transfer agent" zf-mta-new-2.0-1
    component libuser "Library user" zf-libuser-1.0-1
    component oldlib "Old library" zf-lib-1.0-1
    component future "Future feature" zf-future-1.0-1
    component big "Big files" zf-big-1.0-1
    REMOVABLE='<package name="zf-mta-old"/>'
    if [ "$VARIANT" = extra ]; then
        component plugin "Plugin user" zf-plugin-1.0-1
    fi
    if [ "$VARIANT" = hostile-name ]; then
        component newcomer "Newcomer" zf-newcomer-1.0-1
        REMOVABLE+="<package name=\"$HOSTILE_NAME\"/>"
    fi
    if [ "$VARIANT" = mirror ]; then
        printf '  <updates updates_dir="updates" headers_file="updates.hdr.gz">\n    %s\n  </updates>\n' \
            "$("$RPM_HEADERS" xml "$UPDATES/zf-sysupd-1.1-1.noarch.rpm")"
    else
        printf '%s\n' '  <updates updates_dir="updates" headers_file="updates.hdr.gz"/>'
    fi
    printf '%s\n' "  <removable_packages>$REMOVABLE</removable_packages>" '</build>'
} >"$OUT/tarvo/1.0/centos-5-x86_64.build.inf3"
