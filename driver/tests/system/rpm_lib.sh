# Helpers of the system cases of the command-line installation on a
# simulated RPM system (CentOS 5.5 x86_64 through the "--override-os-*"
# options), over the RPM update source that make_rpm_source.sh generates
# (once per build tree, see cached_generate) and copies into the sandbox,
# with Debian's rpm and its database in /root/.rpmdb, both set up as bases
# made once per build tree (see prepared_base). Sourced by the case
# scripts, each called as
#   <script> CASE BUILD_DIR SOURCE_DIR
# inside a sandbox of its own.

. "$3/driver/tests/system/startup_lib.sh"
. "$3/driver/tests/system/bases_lib.sh"

unset http_proxy https_proxy ftp_proxy all_proxy no_proxy HTTPS_PROXY ALL_PROXY NO_PROXY
export HOME=/root

SRC=/tmp/rpmsrc
DIST=$SRC/tarvo/1.0/dist
UPDATES=$SRC/tarvo/1.0/updates
ACTIONS=/opt/zf-actions.log

R=("$BIN" --source "$SRC/products.inf3" --override-os-vendor CentOS --override-os-version 5.5
   --override-os-arch x86_64 --select-product-id tarvo --select-release-latest)

# make_source [VARIANT [DIR]]: generates the RPM update source in DIR
# ($SRC by default), changed as make_rpm_source.sh's VARIANT says.
make_source() {
    cached_generate "${2:-$SRC}" \
        "$SOURCE/driver/tests/system/catalogue_lib.sh $SOURCE/packages/tests/fixtures/rpm-fixture-lib.sh
         $SOURCE/sources/tests/fixtures $BUILD/tests/tools/rpm_headers" \
        -- "$SOURCE/driver/tests/system/make_rpm_source.sh" "$BUILD/tests/tools/rpm_headers" "${1:-}" ||
        fail "generating the RPM update source"
}

# The script files that the RPM bases' recipes come from.
RPM_BASE_SCRIPTS="$SOURCE/driver/tests/system/rpm_lib.sh $SOURCE/driver/tests/system/bases_lib.sh"

# rpm_base: the RPM base of $SRC: sysbase only in the database (it provides
# /bin/sh for the scriptlets), the other packages of $SRC/system installed.
rpm_base() {
    prepared_base rpm-db "$SRC/system $RPM_BASE_SCRIPTS" -- set_up_rpm_base "$SRC"
}
set_up_rpm_base() {
    rpm --initdb >/tmp/rpmbase.log 2>&1 || { cat /tmp/rpmbase.log >&2; fail "rpm --initdb"; }
    rpm -i --justdb "$1"/system/sysbase-*.rpm >>/tmp/rpmbase.log 2>&1 ||
        { cat /tmp/rpmbase.log >&2; fail "sysbase"; }
    local others=()
    for file in "$1"/system/*.rpm; do
        [[ "$file" == */sysbase-* ]] || others+=("$file")
    done
    rpm -i "${others[@]}" >>/tmp/rpmbase.log 2>&1 || { cat /tmp/rpmbase.log >&2; fail "the RPM base"; }
}

# rpm_setup [VARIANT [DIR]]: make_source's update source in DIR ($SRC by
# default) with the RPM base of it, as one base.
rpm_setup() {
    prepared_base "rpm-${1:-plain}" \
        "$RPM_BASE_SCRIPTS $SOURCE/driver/tests/system/startup_lib.sh
         $SOURCE/driver/tests/system/make_rpm_source.sh $SOURCE/driver/tests/system/catalogue_lib.sh
         $SOURCE/packages/tests/fixtures/rpm-fixture-lib.sh $SOURCE/sources/tests/fixtures
         $BUILD/tests/tools/rpm_headers" \
        -- set_up_rpm_source "${1:-}" "${2:-$SRC}"
}
set_up_rpm_source() {
    make_source "$1" "$2"
    set_up_rpm_base "$2"
}

installed() {
    rpm -qa --queryformat '%{NAME}-%{VERSION}-%{RELEASE}\n' | sort
}

# The commands the log shows, one per line, after "Execute command ",
# without the query of the installed packages and the SELinux type given to
# the error-report tool before the installation.
commands() {
    grep -o 'Execute command .*' "$LOG" | sed 's/^Execute command //' | grep -v '^rpm -qa ' |
        grep -vx 'chcon system_u:object_r:bin_t:s0 /usr/local/trv/admin/bin/send-error-report'
}

# nothing_downloaded WHAT: the run fetched no package file and ran no command.
nothing_downloaded() {
    ! grep -E 'FileFetcher: get file \(.*\)/.*\.rpm$' "$LOG" >&2 || fail "$1: a package file was fetched"
    [ -z "$(commands)" ] || { commands >&2; fail "$1: a command ran"; }
}

# report TEXT ADVICE...: $REPORT is what main prints for an error of that
# text whose codes select those advice lines.
report() {
    REPORT=$'\nERROR: '$1
    shift
    local line
    for line; do REPORT+=$'\n'$line; done
    REPORT+=$'\n'
}

# action WORD: the command of the action that appends WORD to the actions log.
action() {
    printf 'echo %s >> %s\n' "$1" "$ACTIONS"
}

# pair FILE [MODE]: the test run and the real run of "rpm -U" (or of MODE)
# for one file.
pair() {
    printf '%s\n' "rpm -${2:-U}  --test -- $1 " "rpm -${2:-U} -- $1 "
}

# base_installed DIST UPDATES WHAT BEFORE [QUOTE]: the result of installing
# base over the RPM base BEFORE (rpm -qa), with commands naming the packages
# in the given directories, each file name between QUOTEs.
base_installed() {
    local dist=$1 updates=$2 what=$3 before=$4 q=${5:-} expected
    expected=$(pair "$q$dist/zf-boot-1.0-1.noarch.rpm$q"; action prep-base; action prep-commit
               pair "$q$updates/zf-sysupd-1.1-1.noarch.rpm$q"; pair "$q$dist/zf-base-1.0-2.noarch.rpm$q"
               action post-base; action post-commit)
    [ "$(commands)" = "$expected" ] || { commands >&2; fail "$what: the commands"; }
    same "$ACTIONS" $'prep-base\nprep-commit\npost-base\npost-commit\n' "$what: the actions log"
    expected=$( (printf '%s\n' "$before" | grep -vx 'zf-sysupd-1.0-1'
                 printf '%s\n' zf-boot-1.0-1 zf-base-1.0-2 zf-sysupd-1.1-1) | sort)
    [ "$(installed)" = "$expected" ] || { installed >&2; fail "$what: rpm -qa afterwards"; }
    [ "$(tail -n 1 /tmp/t.err)" = "The packages were installed successfully." ] ||
        { cat /tmp/t.err >&2; fail "$what: the last line of stderr"; }
}
