# Helpers of the system cases of the command-line installation of
# shell-script packages over a copy of the script-package update source
# (tests/fixtures/script-source), installed for Debian on an i686 host.
# Sourced by the case scripts, each called as
#   <script> CASE BUILD_DIR SOURCE_DIR
# inside a sandbox of its own.

. "$(dirname "$0")/startup_lib.sh"

unset http_proxy https_proxy ftp_proxy all_proxy no_proxy HTTPS_PROXY ALL_PROXY NO_PROXY

FIXTURE=$SOURCE/tests/fixtures/script-source
SRC=/tmp/source
DIST=$SRC/tarvo/1.0/dist-sh
DESCRIPTION=$SRC/tarvo/1.0/debian-i386.build.inf3
INSTALLED=/opt/zf/installed.log
# The command line of the i386 cases: the tarvo release of the fixture on an
# i686 host.
S=("$BIN" --source "$SRC/products.inf3" --override-os-arch i686 --select-product-id tarvo
   --select-release-latest)

script_file() {
    printf '%s_v1.0_build2_os_Debian_12_i386.sh' "$1"
}

# prepare_source: a copy of the fixture in $SRC; `finish_source` compresses
# its header lists, as an update source serves them.
prepare_source() {
    cp -r "$FIXTURE" "$SRC" || fail "copy of the fixture"
}
finish_source() {
    find "$SRC" -name '*.hdr' -exec gzip -n {} + || fail "header lists"
}

# replace_script NAME TEXT: the i386 script of package NAME becomes TEXT;
# its MD5 and size follow in the build description and the header list.
replace_script() {
    local file
    file=$(script_file "$1")
    printf '%s\n' "$2" >"$DIST/$file"
    restamp_script "$DIST" "$DESCRIPTION" "$file"
}
