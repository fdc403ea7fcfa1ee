# Helpers of the system cases of the command-line installation through the
# real apt-get, apt-cache, dpkg and debconf of this Debian system, over the
# APT update source that make_apt_source.sh generates and fixture_server.py
# serves on loopback, with the APT base of bases_lib.sh (made once per build
# tree, see prepared_base). Sourced by the case scripts, each called as
#   <script> CASE BUILD_DIR SOURCE_DIR
# inside a sandbox of its own.

. "$3/driver/tests/system/startup_lib.sh"
. "$3/driver/tests/system/bases_lib.sh"

unset http_proxy https_proxy ftp_proxy all_proxy no_proxy HTTPS_PROXY ALL_PROXY NO_PROXY
export HOME=/root

SRC=$APT_SRC
FIXTURE_SERVER=$SOURCE/driver/tests/system/fixture_server.py
REQUESTS=/tmp/requests.log
ACTIONS=/tmp/actions.log
H=$'## This is temporary appended by Ziradizi for \n## specify source of product\'s packages for APT.\n'

# setup_apt append|dropin [VARIANT [SERVER-OPTION...]]: the APT base of
# that mode and VARIANT (apt_base), its source served on $PORT with the
# server's options, and what the checks compare: ORIG (/tmp/orig.list and
# its mode in $ORIG_MODE) and the installed packages (/tmp/dpkg.before).
# Sets $A, $L and $LB.
setup_apt() {
    local mode=$1 variant=${2:-}
    shift 2 2>/dev/null || shift $#
    apt_base "$mode" "$variant"
    start_server aptsrv /usr/bin/python3 "$FIXTURE_SERVER" "$@" "$SRC" "$REQUESTS" "$APT_PORT"
    save_orig
    rm -f "$LOG"
    : >"$REQUESTS"
    A=("$BIN" --source "http://127.0.0.1:$PORT/products.inf3" --select-product-id tarvo
       --select-release-latest)
    L="deb http://127.0.0.1:$PORT/tarvo/apt/debian bookworm main"
    LB="deb http://127.0.0.1:$PORT/addons/apt/debian bookworm main"
}

# save_orig: ORIG ($ORIG, /tmp/orig.list, $ORIG_MODE) is the sources list as
# it is now.
save_orig() {
    if [ -e /etc/apt/sources.list ]; then
        cp /etc/apt/sources.list /tmp/orig.list
        ORIG_MODE=$(stat -c %a /etc/apt/sources.list)
        ORIG=$(cat /tmp/orig.list; printf x)
        ORIG=${ORIG%x}
    else
        rm -f /tmp/orig.list
        ORIG_MODE=none
        ORIG=
    fi
}

# restored WHAT: the sources list has ORIG's bytes and mode, and neither the
# backup nor the drop-in list exists.
restored() {
    if [ "$ORIG_MODE" = none ]; then
        [ ! -e /etc/apt/sources.list ] || fail "$1: /etc/apt/sources.list exists"
    else
        cmp -s /tmp/orig.list /etc/apt/sources.list ||
            { diff /tmp/orig.list /etc/apt/sources.list >&2; fail "$1: the sources list differs from ORIG"; }
        [ "$(stat -c %a /etc/apt/sources.list)" = "$ORIG_MODE" ] || fail "$1: the mode of the sources list"
    fi
    [ ! -e /etc/apt/sources.list.rk_back ] || fail "$1: the backup is left"
    [ ! -e /etc/apt/sources.list.d/50lr_ziradizi.list ] || fail "$1: the drop-in list is left"
}

# version_of NAME: the installed version of the package, "" when none.
version_of() {
    dpkg-query -W -f='${db:Status-Abbrev} ${Version}\n' "$1" 2>/dev/null | awk '$1 == "ii" { print $2 }'
}

# installed_as NAME VERSION WHAT
installed_as() {
    [ "$(version_of "$1")" = "$2" ] || { dpkg -l >&2; fail "$3: $1 is not installed at $2"; }
}
not_installed() {
    [ -z "$(version_of "$1")" ] || fail "$2: $1 is installed"
}

# count TEXT FILE: how many lines of FILE hold TEXT.
count() {
    grep -cF -- "$1" "$2"
}

# error_out TEXT WHAT: the run failed with exit status 1 and standard output
# begins with "\nERROR: " and TEXT.
error_out() {
    expect_rc 1 "$2"
    local out
    out=$(content /tmp/t.out; printf x)
    [[ "${out%x}" == $'\nERROR: '"$1"* ]] || { cat -A /tmp/t.out >&2; fail "$2: standard output"; }
}
