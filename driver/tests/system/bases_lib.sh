# Prepared bases of the system cases: the package state that many cases set
# up alike (an rpm database with its packages, APT's lists with dpkg's
# state and the update source they came from) is made once per build tree
# and unpacked by every case that needs it, which costs one tar instead of
# the package tools' runs. Sourced after startup_lib.sh, whose BUILD,
# SOURCE and fail it uses.

# Where the bases are kept, one directory each; the self-test points this
# at a scratch directory.
BASES=${BASES:-$BUILD/tests/bases}

# What a base records: every change below these paths (relative to /), the
# build and source trees aside: where the package tools and the update
# sources of a set-up write (root's rpm database and macros among them).
# /usr and the rest of /root, which no set-up changes, stay out: a look
# at every file there costs seconds.
BASE_ROOTS=(etc var opt tmp root/.rpmdb root/.rpmmacros)
# Below them, the scratch space that any program may use beside a recipe
# (on the machine, many do): what is there is none of the recipe's doing,
# and a recipe leaves nothing there for the case to find.
BASE_SHARED=(var/tmp)

# The files of the machine that a set-up through the package tools depends
# on: the installed packages (the tools' own versions among them) and the
# tools' settings. A base made over other ones is not used.
base_host_files() {
    local files=(/var/lib/dpkg/status /etc/apt/apt.conf.d/* /etc/dpkg/dpkg.cfg.d/* /etc/rpm/*)
    local file
    for file in "${files[@]}"; do
        [ -f "$file" ] && printf '%s\n' "$file"
    done
}

# others_only TEXT: every line of TEXT (what find or tar said) tells only of
# what other programs did beside the recipe: a path gone by the time the
# tool got to it, or a directory (or a path gone by now) that changed while
# tar read it, which matters not: the record holds only a directory's own
# status. Otherwise TEXT goes to standard error, and the status is 1.
others_only() {
    local line path
    while IFS= read -r line; do
        case $line in
            "") continue ;;
            *": No such file or directory" | *": File removed before we read it") continue ;;
            "tar: "*": file changed as we read it")
                path=${line#tar: }
                path=/${path%: file changed as we read it}
                [[ ( -d $path && ! -L $path ) || ! ( -e $path || -L $path ) ]] && continue ;;
        esac
        printf '%s\n' "$1" >&2
        return 1
    done <<<"$1"
}

# base_paths FIND-TEST...: the paths below BASE_ROOTS but for BASE_SHARED
# (relative to /, NUL ended) that pass the find tests. A path that another
# program removes while find looks at it is left out.
base_paths() {
    local root roots=() shared=() said status
    for root in "${BASE_ROOTS[@]}"; do
        [[ -e /$root || -L /$root ]] && roots+=("$root")
    done
    for root in "${BASE_SHARED[@]}"; do
        shared+=(-o -path "$root")
    done
    # find's own option leaves out a file gone before find looks at it, but
    # not a directory gone before find reads it.
    { said=$(cd / && find "${roots[@]}" -ignore_readdir_race \
                 \( -path "${BUILD#/}" -o -path "${SOURCE#/}" -o -path "${BASES#/}" "${shared[@]}" \) -prune \
                 -o "$@" -print0 2>&1 >&3)
      status=$?; } 3>&1
    [ "$status" = 0 ] || { [ -n "$said" ] && others_only "$said"; }
}

# base_archive BASE: changed.tar in BASE of the paths its list "changed"
# names, directories without their content; a path gone before tar reads it
# stays out.
base_archive() {
    local said status
    { said=$(tar -C / --no-recursion --ignore-failed-read --null -T "$1/changed" -cf "$1/changed.tar" 2>&1 >&3)
      status=$?; } 3>&1
    # 1: a file changed as tar read it; 2: anything else went wrong, a path
    # gone among it unless --ignore-failed-read made that a warning.
    [ "$status" -le 1 ] || { printf '%s\n' "$said" >&2; return 1; }
    others_only "$said"
}

# prepared_base NAME INPUTS -- RECIPE [ARG...]: leaves the sandbox as
# "RECIPE ARG..." (a shell function) would. The first case that needs the
# base runs the recipe and records in $BASES/NAME-<digest> what it changed
# and removed below BASE_ROOTS (BASE_SHARED aside); every later one unpacks
# that record. The digest covers the recipe's text and words, INPUTS (a
# space-separated list of the files and directories the recipe reads: its
# scripts, fixtures, the build's tools) and the machine's package state
# (base_host_files), so an edited input makes a new base. Cases running side by side wait for the one
# that makes it, under a lock; a base is built under another name and
# renamed when whole, so a half-built one is never used. A recipe keeps
# its own output quiet and leaves behind only what the case should find
# (no server running, none of its own scratch files).
prepared_base() {
    local name=$1 inputs=$2
    [ "$3" = -- ] || fail "prepared_base: no -- before the recipe"
    shift 3
    local files sums key base lock
    # shellcheck disable=SC2086
    files=$(shopt -s globstar nullglob
            for input in $inputs; do
                if [ -d "$input" ]; then
                    for file in "$input"/**; do [ -f "$file" ] && printf '%s\n' "$file"; done
                else
                    printf '%s\n' "$input"
                fi
            done
            base_host_files)
    local -a listed
    mapfile -t listed <<<"$files"
    sums=$({ printf '%s\0' "$@"; declare -f "$1"; } | sha256sum - "${listed[@]}") ||
        fail "prepared_base: the inputs of $name"
    key=$(sha256sum <<<"$sums") || fail "prepared_base: the digest of $name"
    base=$BASES/$name-${key:0:24}
    if [ ! -d "$base" ]; then
        mkdir -p "$BASES" || fail "prepared_base: $BASES"
        exec {lock}>"$base.lock" && flock "$lock" || fail "prepared_base: lock of $base"
        if [ ! -d "$base" ]; then
            make_base "$base" "$@"
            exec {lock}>&-
            return 0
        fi
        exec {lock}>&-
    fi
    if [ -s "$base/deleted" ]; then
        local -a gone
        mapfile -d '' -t gone <"$base/deleted"
        rm -rf -- "${gone[@]/#//}" || fail "prepared_base: removing what $name removes"
    fi
    tar -C / -xpf "$base/changed.tar" || fail "prepared_base: unpacking $base"
}

# make_base BASE RECIPE [ARG...]: runs the recipe and records in BASE (built
# as BASE.new) what it changed (changed.tar: every path whose status changed
# after the start, directories without their content) and what it removed
# (deleted: the paths that were there before and are gone, NUL-separated).
make_base() {
    local base=$1 new=$1.new
    shift
    rm -rf "$new" && mkdir -p "$new" || fail "prepared_base: $new"
    base_paths >"$new/before" || fail "prepared_base: the paths before $1"
    # A change counts when its status time is later than the marker's; wait
    # until the clock has passed the marker's time, so that what the case
    # did just before does not count, and what the recipe does always does.
    : >"$new/marker"
    : >"$new/tick"
    until [ "$new/tick" -nt "$new/marker" ]; do : >"$new/tick"; done
    "$@" || fail "prepared_base: the recipe $*"
    base_paths -cnewer "$new/marker" >"$new/changed" &&
        base_paths >"$new/after" &&
        comm -z -23 <(sort -z "$new/before") <(sort -z "$new/after") >"$new/deleted" &&
        base_archive "$new" ||
        fail "prepared_base: recording what $1 did"
    rm -f "$new/before" "$new/after" "$new/marker" "$new/tick"
    mv "$new" "$base" || fail "prepared_base: $base"
}

# ---- The APT base

# The APT update source of make_apt_source.sh is served inside each case's
# sandbox on this port: APT's lists, which the base holds, are named after
# it. Each sandbox has a network namespace of its own, and the port lies
# below the range the kernel hands out, so it is always free.
APT_PORT=8631
APT_SRC=/tmp/aptsrc

# make_apt_source OUT [VARIANT]: OUT holds the APT update source of
# make_apt_source.sh's VARIANT.
make_apt_source() {
    cached_generate "$1" "$SOURCE/driver/tests/system/catalogue_lib.sh $BUILD/tests/tools/rpm_headers" \
        -- "$SOURCE/driver/tests/system/make_apt_source.sh" "$BUILD/tests/tools/rpm_headers" "${2:-}" ||
        fail "generating the APT source"
}

# apt_base append|dropin [VARIANT]: the APT base: the update source of
# make_apt_source.sh's VARIANT in $APT_SRC, its key trusted, APT pointed at
# the system repository only (in /etc/apt/sources.list, or in
# sources.list.d/system.list without a sources.list), its lists fetched
# from $APT_PORT, zz-oldlog 1.0-1 and zz-tool 1.0~rc1-1 installed, and the
# installed packages listed in /tmp/dpkg.before. Nothing serves the source
# afterwards.
apt_base() {
    prepared_base "apt-$1-${2:-plain}" \
        "$SOURCE/driver/tests/system/bases_lib.sh $SOURCE/driver/tests/system/startup_lib.sh
         $SOURCE/driver/tests/system/make_apt_source.sh $SOURCE/driver/tests/system/catalogue_lib.sh
         $SOURCE/driver/tests/system/fixture_server.py $BUILD/tests/tools/rpm_headers" \
        -- set_up_apt_base "$1" "${2:-}"
}
set_up_apt_base() {
    local mode=$1 variant=$2 server
    make_apt_source "$APT_SRC" "$variant"
    start_server aptbase /usr/bin/python3 "$SOURCE/driver/tests/system/fixture_server.py" \
        "$APT_SRC" /tmp/aptbase.requests "$APT_PORT"
    server=$!
    trust_apt_key "$APT_SRC/key.asc"
    rm -rf /etc/apt/sources.list.d /etc/apt/sources.list.rk_back
    mkdir -p /etc/apt/sources.list.d
    local line="deb http://127.0.0.1:$APT_PORT/sysrepo bookworm main contrib non-free"
    [ "$variant" = oldsys ] && line="deb http://127.0.0.1:$APT_PORT/sysrepo bullseye main contrib non-free"
    if [ "$mode" = append ]; then
        printf '%s\n' "$line" >/etc/apt/sources.list
        chmod 0644 /etc/apt/sources.list
    else
        rm -f /etc/apt/sources.list
        printf '%s\n' "$line" >/etc/apt/sources.list.d/system.list
    fi
    {
        apt-get update && apt-get install -y --allow-downgrades zz-oldlog=1.0-1 zz-tool=1.0~rc1-1
    } >/tmp/setup_apt.log 2>&1 || { cat /tmp/setup_apt.log >&2; fail "setting APT up"; }
    dpkg-query -W >/tmp/dpkg.before
    kill "$server"
    wait "$server" 2>/dev/null
    rm -f /tmp/aptbase.out /tmp/aptbase.err /tmp/aptbase.requests
}
