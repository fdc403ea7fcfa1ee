#!/bin/bash
# Generates the update source of the APT install tests: Debian packages
# built with dpkg-deb from the table below, three signed APT repositories
# made with apt-ftparchive, the catalogue of the tarvo release for Debian
# 12 x86_64 with its lazy addon "backup", and the compressed header lists,
# whose blocks and package elements come from the built files themselves.
#
#   make_apt_source.sh OUT RPM_HEADERS [VARIANT]
#
# OUT receives:
#   products.inf3, tarvo/tarvo.inf3, tarvo/debian-12-x86_64.build.inf3,
#   addons/backup.inf3, addons/backup.build.inf3     the catalogue;
#   tarvo/dist/headers.hdr.gz, addons/dist/headers.hdr.gz  the header lists;
#   sysrepo/, tarvo/apt/debian/, addons/apt/debian/   the repositories: the
#       system's own (Debian, stable, bookworm, Version "<major>.99", main
#       contrib non-free), the product's and the addon's (Holvantis, Tarvo,
#       bookworm, main, no Version), each with dists/bookworm/<c>/
#       binary-amd64/Packages(.gz) and a Release signed as InRelease and
#       Release.gpg;
#   key.asc                                     the public signing key.
# RPM_HEADERS is the tests/tools/rpm_headers program of the build. VARIANT
# changes one thing:
#   unsigned   the product repository has no InRelease and no Release.gpg;
#   foreignkey the product repository is signed by another key, which
#              key.asc does not hold;
#   nodeb      zf-base's .deb, which the index lists, is missing;
#   trixie     the build description's os_release_name is "trixie";
#   oldsys     the system repository is one major version lower
#              (Version "<major-1>.9", Codename bullseye);
#   many       the product also has 200 packages zf-many-001 ... zf-many-200
#              1.0-1, all in the component "many" (bench/apt_install.sh).
# The paths above the repositories hold no "debian": the source line's cut
# would apply there.

set -eu
. "$(dirname "$0")/catalogue_lib.sh"

OUT=$1
RPM_HEADERS=$2
VARIANT=${3:-}
case $VARIANT in
    ""|unsigned|foreignkey|nodeb|trixie|oldsys|many) ;;
    *) echo "make_apt_source.sh: unknown variant '$VARIANT'" >&2; exit 2 ;;
esac
WORK=$(mktemp -d)
trap 'gpgconf --kill gpg-agent >/dev/null 2>&1 || true; rm -rf "$WORK"' EXIT
MAJOR=$(cut -d. -f1 /etc/debian_version)
RELEASE_NAME=bookworm
[ "$VARIANT" = trixie ] && RELEASE_NAME=trixie

# Packages: repository | name | version | control lines ("\n"-separated,
# "-" for none) | maintainer script ("preinst:..." or "postinst:...", "-").
WAIT_GO='touch /tmp/slow.started; i=0; while [ ! -e /tmp/go ] && [ $i -lt 1200 ]; do sleep 0.1; i=$((i+1)); done'
PACKAGES="
sysrepo|zz-syslib|2.0-1|-|-
sysrepo|zz-tool|1.0~rc1-1|-|-
sysrepo|zz-tool|1.0-1|-|-
sysrepo|zz-oldlog|1.0-1|-|-
sysrepo|zz-extra|3.0-1|-|-
tarvo|zf-boot|1.0-1|-|-
tarvo|zf-base|1.0-2|Depends: zz-syslib (>= 2.0), zz-tool (>= 1.0)|-
tarvo|zf-logs|1.0-2|Conflicts: zz-oldlog|-
tarvo|sun-java6-jre|1.0-1|-|-
tarvo|zf-broken|1.0-2|-|postinst:exit 1
tarvo|zf-slow|1.0-1|-|preinst:$WAIT_GO
addons|zf-backup|1.0-1|-|-
"

repo_dir() {
    case $1 in
        sysrepo) echo "$OUT/sysrepo" ;;
        tarvo) echo "$OUT/tarvo/apt/debian" ;;
        addons) echo "$OUT/addons/apt/debian" ;;
    esac
}

build_deb() {
    local repo=$1 name=$2 version=$3 control=$4 script=$5
    local root=$WORK/$name-$version
    mkdir -p "$root/DEBIAN" "$root/opt/zf/$name"
    echo "$name $version" >"$root/opt/zf/$name/version"
    {
        printf '%s\n' "Package: $name" "Version: $version" "Architecture: all" \
            "Maintainer: Ziradizi tests <tests@holvantis.example>" "Section: misc" "Priority: optional"
        [ "$control" = "-" ] || printf '%s\n' "$control"
        printf '%s\n' "Description: test package $name"
    } >"$root/DEBIAN/control"
    if [ "$script" != "-" ]; then
        printf '#!/bin/sh\n%s\n' "${script#*:}" >"$root/DEBIAN/${script%%:*}"
        chmod 0755 "$root/DEBIAN/${script%%:*}"
    fi
    local pool
    pool=$(repo_dir "$repo")/pool/main
    mkdir -p "$pool"
    dpkg-deb --root-owner-group -Zgzip --build "$root" "$pool/${name}_${version}_all.deb" >/dev/null
}

MANY=()
if [ "$VARIANT" = many ]; then
    for i in $(seq -f %03g 1 200); do
        MANY+=("zf-many-$i")
        PACKAGES+="tarvo|zf-many-$i|1.0-1|-|-"$'\n'
    done
fi
while IFS='|' read -r repo name version control script; do
    [ -n "$repo" ] || continue
    build_deb "$repo" "$name" "$version" "$control" "$script"
done <<<"$PACKAGES"

# The signing key: ed25519 without a passphrase, in a scratch GNUPGHOME.
export GNUPGHOME=$WORK/gnupg
mkdir -m 700 "$GNUPGHOME"
gpg --batch --pinentry-mode loopback --passphrase '' \
    --quick-gen-key "Ziradizi tests <tests@holvantis.example>" ed25519 sign never >"$WORK/gpg.log" 2>&1 ||
    { cat "$WORK/gpg.log" >&2; exit 1; }
gpg --batch --armor --export tests@holvantis.example >"$OUT/key.asc"

# repository REPO ORIGIN LABEL SUITE CODENAME VERSION COMPONENTS...: the
# indexes and the signed Release of one repository.
repository() {
    local dir release component
    dir=$(repo_dir "$1")
    local origin=$2 label=$3 suite=$4 codename=$5 version=$6
    shift 6
    mkdir -p "$dir/pool/main"
    for component in "$@"; do
        mkdir -p "$dir/dists/$codename/$component/binary-amd64"
        if [ "$component" = main ]; then
            (cd "$dir" && apt-ftparchive packages pool/main) >"$dir/dists/$codename/$component/binary-amd64/Packages"
        else
            : >"$dir/dists/$codename/$component/binary-amd64/Packages"
        fi
        gzip -n -k "$dir/dists/$codename/$component/binary-amd64/Packages"
    done
    release=(-o "APT::FTPArchive::Release::Origin=$origin" -o "APT::FTPArchive::Release::Label=$label"
             -o "APT::FTPArchive::Release::Suite=$suite" -o "APT::FTPArchive::Release::Codename=$codename"
             -o "APT::FTPArchive::Release::Architectures=amd64"
             -o "APT::FTPArchive::Release::Components=$*")
    [ -z "$version" ] || release+=(-o "APT::FTPArchive::Release::Version=$version")
    (cd "$dir/dists/$codename" && apt-ftparchive "${release[@]}" release .) >"$WORK/Release"
    mv "$WORK/Release" "$dir/dists/$codename/Release"
    gpg --batch --yes --pinentry-mode loopback --passphrase '' --local-user tests@holvantis.example \
        --clearsign -o "$dir/dists/$codename/InRelease" "$dir/dists/$codename/Release"
    gpg --batch --yes --pinentry-mode loopback --passphrase '' --local-user tests@holvantis.example \
        --armor --detach-sign -o "$dir/dists/$codename/Release.gpg" "$dir/dists/$codename/Release"
}

if [ "$VARIANT" = oldsys ]; then
    repository sysrepo Debian Debian oldstable bullseye "$((MAJOR - 1)).9" main contrib non-free
else
    repository sysrepo Debian Debian stable bookworm "$MAJOR.99" main contrib non-free
fi
repository tarvo Holvantis Tarvo bookworm bookworm "" main
repository addons Holvantis Tarvo bookworm bookworm "" main
if [ "$VARIANT" = unsigned ]; then
    rm "$(repo_dir tarvo)"/dists/bookworm/InRelease "$(repo_dir tarvo)"/dists/bookworm/Release.gpg
fi
if [ "$VARIANT" = foreignkey ]; then
    gpg --batch --pinentry-mode loopback --passphrase '' \
        --quick-gen-key "Stranger <stranger@holvantis.example>" ed25519 sign never >"$WORK/gpg.log" 2>&1 ||
        { cat "$WORK/gpg.log" >&2; exit 1; }
    release=$(repo_dir tarvo)/dists/bookworm
    gpg --batch --yes --pinentry-mode loopback --passphrase '' --local-user stranger@holvantis.example \
        --clearsign -o "$release/InRelease" "$release/Release"
    gpg --batch --yes --pinentry-mode loopback --passphrase '' --local-user stranger@holvantis.example \
        --armor --detach-sign -o "$release/Release.gpg" "$release/Release"
fi

# The header lists and package elements from the product's own files.
mkdir -p "$OUT/tarvo/dist" "$OUT/addons/dist"
TPOOL=$(repo_dir tarvo)/pool/main
"$RPM_HEADERS" cache "$TPOOL"/*.deb | gzip -n >"$OUT/tarvo/dist/headers.hdr.gz"
"$RPM_HEADERS" cache "$(repo_dir addons)"/pool/main/*.deb | gzip -n >"$OUT/addons/dist/headers.hdr.gz"
element() {
    "$RPM_HEADERS" xml "$1"
}
# The nodeb variant moves zf-base out of the pool; its element still
# comes from the file.
[ "$VARIANT" = nodeb ] && mv "$TPOOL/zf-base_1.0-2_all.deb" "$WORK/"
elem() {
    local file=$TPOOL/$1
    [ -e "$file" ] || file=$WORK/$1
    element "$file"
}

TARVO_RELEASE='id="TARVO_2_0" name="Tarvo 2.0" version="2.0" upgrade_allowed_from="0.1"'
products_file "$OUT/products.inf3" '<lazy_addon id="backup" name="Tarvo Backup" reference="addons/backup.inf3"/>'
product_file "$OUT/tarvo/tarvo.inf3" "$TARVO_RELEASE" Debian "$MAJOR" "debian-$MAJOR-x86_64.build.inf3"

# apt_attributes RELEASE_NAME: what a build description of this source
# adds to its build element: the release name and the APT source.
apt_attributes() {
    printf ' os_release_name="%s"\n       apt_source="apt/debian bookworm main"' "$1"
}

# action SEQUENCE STAGE COMMAND: one action of base's bootstrapper.
action() {
    printf '      <action sequence="%s" stage="%s" exec-cmd="%s"/>\n' "$1" "$2" "$3"
}
# component NAME DESCRIPTION KEY [DEB]: a component whose key package is
# KEY, with the package element of DEB (a file of the product pool).
component() {
    printf '  <component name="%s" description="%s">\n' "$1" "$2"
    printf '    <keypackages><keypackage name="%s"/></keypackages>\n' "$3"
    [ -z "${4:-}" ] || printf '    %s\n' "$(elem "$4")"
    printf '  </component>\n'
}
PREP='echo prep &gt;&gt; /tmp/actions.log; mkdir -p /tmp/seen; cp /etc/apt/sources.list /tmp/seen/ 2&gt;/dev/null; cp /etc/apt/sources.list.d/50lr_ziradizi.list /tmp/seen/ 2&gt;/dev/null; if [ -e /etc/apt/sources.list.rk_back ]; then echo yes; else echo no; fi &gt; /tmp/seen/backup'

{
    build_head Debian "$MAJOR" headers.hdr.gz tarvo zf-base "$TARVO_RELEASE" "$(apt_attributes "$RELEASE_NAME")"
    cat <<XML
  <component name="base" description="Base files">
    <keypackages><keypackage name="zf-base"/></keypackages>
    <bootstrapper>
XML
    printf '      %s\n' "$(elem zf-boot_1.0-1_all.deb)"
    action prep execute "$PREP"
    action post execute 'echo post &gt;&gt; /tmp/actions.log'
    action pkgs rollback 'echo pkgs-rollback &gt;&gt; /tmp/actions.log'
    printf '    </bootstrapper>\n    %s\n  </component>\n' "$(elem zf-base_1.0-2_all.deb)"
    component logs "Log collector" zf-logs zf-logs_1.0-2_all.deb
    component extra "Extra system tool" zz-extra
    component ghost "Never available" zz-ghost
    component java "Java runtime" sun-java6-jre sun-java6-jre_1.0-1_all.deb
    component broken "Broken package" zf-broken zf-broken_1.0-2_all.deb
    component slow "Slow package" zf-slow zf-slow_1.0-1_all.deb
    if [ ${#MANY[@]} -gt 0 ]; then
        printf '  <component name="many" description="Many packages">\n'
        printf '    <keypackages><keypackage name="%s"/></keypackages>\n' "${MANY[0]}"
        for name in "${MANY[@]}"; do printf '    %s\n' "$(elem "${name}_1.0-1_all.deb")"; done
        printf '  </component>\n'
    fi
    printf '</build>\n'
} >"$OUT/tarvo/debian-$MAJOR-x86_64.build.inf3"

cat >"$OUT/addons/backup.inf3" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<addon id="backup">
  <release id="backup-1.0" name="Tarvo Backup 1.0" version="1.0">
    <compatibility_info>
      <compatible product_id="tarvo" from_version="2.0" to_version="2.0"/>
    </compatibility_info>
    <build $(os_attributes Debian "$MAJOR")
           config="backup.build.inf3"/>
  </release>
</addon>
XML

{
    build_head Debian "$MAJOR" headers.hdr.gz backup zf-backup \
        'id="backup-1.0" name="Tarvo Backup 1.0" version="1.0" upgrade_allowed_from="1.0"' \
        "$(apt_attributes bookworm)"
    cat <<XML
  <component name="backup" description="Backup">
    <keypackages><keypackage name="zf-backup"/></keypackages>
    $(element "$(repo_dir addons)"/pool/main/zf-backup_1.0-1_all.deb)
  </component>
</build>
XML
} >"$OUT/addons/backup.build.inf3"

# apt reads file: sources as the user _apt.
chmod -R a+rX "$OUT"
