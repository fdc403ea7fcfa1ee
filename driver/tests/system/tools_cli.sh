#!/bin/bash
# Whole runs of the real binary through the system's own package tools,
# over the tool source that make_tool_source.sh generates once per test run
# (the case tool_source, into $BUILD/tests/tool-source), served over
# loopback HTTP inside each case's sandbox.
#
# The table: one row per tool and outcome, each row a CTest case of its own
# named tools_cli.<tool>.<outcome> (driver/tests/tools_cli.cmake reads the
# rows from this file):
#   success  exit 0, standard output "\n\n", the packages installed as the
#            tool says, the post action ran;
#   failure  the build's "broken" component fails in the package stage:
#            exit 1, the tool's error in the report, the "pkgs" "rollback"
#            action ran;
#   sigint   SIGINT while the prep action waits (synchronised on
#            /tmp/prep-ready): exit 1, "\nERROR: Interrupted by user\n\n";
# and after every row the tool's configuration is as before the run.
#
# A tool T takes part with one row line per outcome and these functions:
#   tool_setup_T        makes the sandbox a system with T (stand-ins, files)
#   tool_args_T         the OS options of its runs ("--override-os-...")
#   tool_installed_T    checks that the success row installed the packages
#   tool_failure_T      checks what the report says of the failure row
#   tool_restored_T     checks that T's configuration is back
# Further cases are functions case_<name>.

. "${0%/*}/startup_lib.sh"
. "${0%/*}/tools_lib.sh"

unset http_proxy https_proxy ftp_proxy all_proxy no_proxy HTTPS_PROXY ALL_PROXY NO_PROXY
export HOME=/root

TOOL_SOURCE=$BUILD/tests/tool-source
SRC=/tmp/toolsrc
ACTIONS=/opt/zt-actions.log

row() { :; }

#    tool    outcome
row  zypper  success
row  zypper  failure
row  zypper  sigint
row  yum     success
row  yum     failure
row  yum     sigint
row  up2date success
row  up2date failure
row  up2date sigint

# ---- The shared frame

# tool_base [VARIANT]: the rpm base of tool_rpm_base (tools_lib.sh), and a
# copy of the tool source in $SRC, turned into VARIANT of
# make_tool_source.sh, served on $PORT; $URL is its catalogue.
tool_base() {
    [ -e "$TOOL_SOURCE/.packages" ] || fail "no tool source in $TOOL_SOURCE (the case tool_source makes it)"
    tool_rpm_base "$TOOL_SOURCE"
    cp -a "$TOOL_SOURCE" "$SRC" || fail "copy of the tool source"
    "$SOURCE/driver/tests/system/make_tool_source.sh" "$SRC" "$BUILD/tests/tools/rpm_headers" "${1:-}" ||
        fail "variant ${1:-} of the tool source"
    serve "$SRC"
    URL=http://127.0.0.1:$PORT/products.inf3
}

# plant_modules: Python modules that a local user plants where the helper
# programs' Python might look for the modules they import (the old place of
# the up2date script in /tmp, the yum helper's directory, the current
# directory /tmp/cwd of the run, the directories PYTHONPATH and
# PYTHONUSERBASE name for the run): each writes its path into /opt/planted
# when imported.
plant_modules() {
    local dir module
    for dir in /tmp /usr/local/trv/bin /tmp/cwd /tmp/pythonpath /tmp/userbase/lib/python3.11/site-packages; do
        mkdir -p "$dir/up2date_client" "$dir/yum" || fail "the planted modules in $dir"
        for module in json os re getopt traceback yum/__init__ up2date_client/__init__ up2date_client/config; do
            printf "open('/opt/planted', 'a').write('%s\\n')\n" "$dir/$module" >"$dir/$module.py"
        done
    done
}

# tool_run TOOL [OPTION...]: the installation of everything of zt over $URL
# on TOOL's system, as a run ($rc, /tmp/t.out, /tmp/t.err).
tool_run() {
    local tool=$1
    shift
    run "$BIN" --source "$URL" $(tool_args_"$tool") --override-os-arch x86_64 \
        --select-product-id zt --select-release-latest --install-everything "$@"
}

# installed_names: the names of the installed packages, one line, sorted.
installed_names() {
    rpm -qa --queryformat '%{NAME}\n' | sort | tr '\n' ' '
}

# run_row TOOL OUTCOME
run_row() {
    local tool=$1 outcome=$2 pid
    case $outcome in
        success)
            tool_base
            tool_setup_"$tool"
            plant_modules
            cd /tmp/cwd || fail "the planted current directory"
            export PYTHONPATH=/tmp/pythonpath PYTHONUSERBASE=/tmp/userbase
            tool_run "$tool"
            unset PYTHONPATH PYTHONUSERBASE
            cd - >/dev/null || fail "back from /tmp/cwd"
            [ ! -e /opt/planted ] || { cat /opt/planted >&2; fail "root imported a planted module"; }
            expect_rc 0
            same /tmp/t.out $'\n\n' "standard output of the success row"
            tool_installed_"$tool"
            same "$ACTIONS" $'prep\npost\n' "the actions of the success row"
            ;;
        failure)
            tool_base broken
            tool_setup_"$tool"
            tool_run "$tool"
            expect_rc 1
            tool_failure_"$tool"
            same "$ACTIONS" $'prep\npkgs-rollback\n' "the actions of the failure row"
            ;;
        sigint)
            tool_base
            tool_setup_"$tool"
            touch /tmp/block-prep
            "$BIN" --source "$URL" $(tool_args_"$tool") --override-os-arch x86_64 \
                --select-product-id zt --select-release-latest --install-everything \
                </dev/null >/tmp/t.out 2>/tmp/t.err &
            pid=$!
            wait_until "$pid" 10 /tmp/prep-ready test -s /tmp/prep-ready
            kill -INT "$pid"
            wait "$pid"
            rc=$?
            expect_rc 1
            same /tmp/t.out $'\nERROR: Interrupted by user\n\n' "standard output of the SIGINT row"
            ;;
        *) fail "no outcome '$outcome'" ;;
    esac
    tool_restored_"$tool"
}

# ---- zypper: the real one

# Another user's directory at the dry run's old fixed output name in /tmp
# neither stops the run nor is used.
tool_setup_zypper() {
    mkdir -m 0777 /tmp/rk3_zypper_output.xml || fail "the planted directory"
}
tool_args_zypper() { echo --override-os-vendor SuSE --override-os-version 11.1; }

# zypper_repositories: the aliases zypper lists, one line.
zypper_repositories() {
    zypper -x lr | sed -n 's/.*<repo alias="\([^"]*\)".*/\1/p' | tr '\n' ' '
}

tool_installed_zypper() {
    same <(installed_names; echo) "sysbase zt-base zt-boot zt-extra zt-lib "$'\n' "installed by zypper"
    has "$LOG" "Notice: seems zypper is ready to use" "the chooser's zypper configurator"
    has "$LOG" "--force-resolution -- zt-boot zt-base zt-extra zt-lib -zt-old -zt-old " \
        "the installation command"
    [ -d /tmp/rk3_zypper_output.xml ] && [ -z "$(ls -A /tmp/rk3_zypper_output.xml)" ] ||
        fail "the directory planted at the old output name changed"
    ! compgen -G '/tmp/rk3_zypper_??????' >/dev/null ||
        fail "the dry run's output stays after a successful installation"
}

tool_failure_zypper() {
    has /tmp/t.out "The Zypper utility failed to install the required packages." "the report"
    ! rpm -q zt-broken >/dev/null 2>&1 || fail "zt-broken installed despite its %pre"
}

tool_restored_zypper() {
    same <(zypper_repositories; echo) $'\n' "no product repository after the run"
    same /etc/zypp/vendors.d/holvantis.vendor $'[main]\nvendors = holvantis,lumrod\n' "the vendor file stays"
}

# ---- yum: the stand-in, the real helper program under Python 3 with the
# scripted yum library (tools_lib.sh)

tool_setup_yum() {
    yum_system
    # The broken variant's main run installs zt-broken: its transaction
    # fails.
    fake_yum_scenario 1 >/tmp/fake_yum_perform.zt-broken.json || fail "the failing scenario"
}
tool_args_yum() { echo --override-os-vendor CentOS --override-os-version 6.2; }

# The helper's runs as the scripted library recorded them: the solve run,
# the bootstrapper's perform run, the main perform run.
tool_installed_yum() {
    has "$LOG" "Notice: seems yum is ready to use" "the chooser's yum configurator"
    same <(installed_names; echo) "sysbase zt-old "$'\n' "yum's work is the stand-ins' only"
    in_order /opt/yum-standin/record <<<$'-y install yum-priorities\nclean all'
    in_order "$FAKE_YUM_RECORD" <<'LINES'
enable ZT_1_0-dist
priority ZT_1_0-dist 98
enable ZT_1_0-thirdparty
priority ZT_1_0-thirdparty 98
install zt-base
install zt-boot
install zt-extra
buildTransaction 2
install zt-boot
processTransaction 0
install zt-base
install zt-boot
install zt-extra
remove zt-old marked=1
processTransaction 0
LINES
}

tool_failure_yum() {
    has /tmp/t.out $'\nERROR: Failed to run the Yum utility.\nThe Yum utility failed to install the required packages.\n' \
        "the report"
    in_order "$FAKE_YUM_RECORD" <<<$'install zt-broken\nprocessTransaction 1'
}

tool_restored_yum() { yum_restored; }

# ---- up2date: the project's stand-ins (up2date-nox, python and the client
# module; tests/standins/install-up2date-standins) on RedHat el4, registered

UP2DATE=/opt/up2date-nox
RHN=/etc/sysconfig/rhn

tool_setup_up2date() {
    "$SOURCE/tests/standins/install-up2date-standins" >/tmp/standins.log 2>&1 ||
        { cat /tmp/standins.log >&2; fail "the up2date stand-ins"; }
    # The failure row's broken package is the one up2date cannot install.
    printf 'zt-broken\n' >"$UP2DATE/fail-on"
}
tool_args_up2date() { echo --override-os-vendor RedHat --override-os-version el4; }

tool_installed_up2date() {
    same "$UP2DATE/record" $'--nosig -- zt-boot\n--nosig -- zt-boot zt-base zt-extra\n--nosig -- trv-updates-zt trv-hotfix-1\n' \
        "the up2date runs: the bootstrapper package, the ordinary packages, the updates"
    has "$LOG" "Notice: seems up2date is configured and ready to use." "the chooser's up2date configurator"
    has "$LOG" "add line 'yum ZT_1_0-dist-rpms http://127.0.0.1:$PORT/zt/1.0/dist/' to up2date's sources" \
        "the product's build directory in up2date's sources"
    has "$LOG" "add line 'yum ZT_1_0-thirdparty-rpms http://127.0.0.1:$PORT/zt/1.0/thirdparty/' to up2date's sources" \
        "the product's thirdparty directory in up2date's sources"
    same <(installed_names; echo) "sysbase zt-old "$'\n' "up2date installs, not the installer"
}

tool_failure_up2date() {
    has /tmp/t.out "The up2date utility failed to install the required packages." "the report"
    has "$UP2DATE/record" "--nosig -- zt-boot zt-base zt-extra zt-broken" "the failing run"
}

tool_restored_up2date() {
    same "$RHN/sources" $'up2date default\n' "up2date's sources as before the run"
    [ ! -e "$RHN/sources.rkback" ] && [ ! -e "$RHN/sources.rkcreated" ] || fail "a backup or marker is left"
    has "$RHN/up2date" "noReplaceConfig=0" "the client configuration keeps the script's change"
    ! ls -d /tmp/ziradizi_up2date_?????? 2>/dev/null || fail "the configuration script's directory is left"
}

# ---- Further cases

# The fixture of every case: the tool source, generated once per test run
# and published whole.
case_tool_source() {
    local work
    work=$(mktemp -d "$BUILD/tests/tool-source.XXXXXX") || fail "a work directory"
    "$SOURCE/driver/tests/system/make_tool_source.sh" "$work/out" "$BUILD/tests/tools/rpm_headers" ||
        fail "generating the tool source"
    . "$SOURCE/packages/tests/fixtures/rpm-fixture-lib.sh"
    publish_fixtures "$work/out" "$TOOL_SOURCE"
    rm -rf "$work"
}

# A held package that the run would remove stops it at the hold check.
case_zypper_hold() {
    tool_base
    printf 'HOLD_PACKAGES=zt-old\n' >/root/.ziradizirc
    tool_run zypper
    expect_rc 1
    has /tmp/t.out "Unable to remove the package zt-old because you told the system not to do so." \
        "the hold check"
    same <(installed_names; echo) "sysbase zt-old "$'\n' "nothing installed"
    tool_restored_zypper
}

# "--skip-cleanup" leaves the product repositories configured.
case_zypper_skip_cleanup() {
    tool_base
    tool_run zypper --skip-cleanup
    expect_rc 0
    same <(zypper_repositories; echo) $'ZT_1_0-dist ZT_1_0-thirdparty \n' "the repositories stay"
}

# "--show-packages" lists what zypper's dry run added and restores.
case_zypper_show_packages() {
    tool_base
    tool_run zypper --show-packages
    expect_rc 0
    has /tmp/t.out "zt-lib" "the package that zypper adds"
    same <(installed_names; echo) "sysbase zt-old "$'\n' "nothing installed"
    tool_restored_zypper
}

# An update source whose server asks for a login (scripted_http.py serves
# the tool source under /auth/ to "zz:Zy7Qx4Lm" alone), given in the rc
# file: zypper takes it from credentials files of root's alone, which go
# with the repositories, and installs. Another user ("nobody") who reads
# every process's command line and everything of zypper's that it may open,
# over and over while the run goes on, sees the zypper commands but never
# the password; nor does any file hold it after the run.
case_zypper_login() {
    tool_base
    tool_setup_zypper
    local pw=Zy7Qx4Lm credentials=/etc/zypp/credentials.d
    SCRIPTED_HTTP_CREDENTIALS="zz:$pw" start_server authsrv /usr/bin/python3 \
        "$SOURCE/sources/tests/servers/scripted_http.py" "$SRC" /tmp/auth.requests
    (umask 077; printf 'SOURCE=http://zz:%s@127.0.0.1:%s/auth/products.inf3\n' "$pw" "$PORT" >/root/.ziradizirc) ||
        fail "the rc file"
    watch_proc "$pw" -- /etc/zypp /var/cache/zypp /var/log/zypper.log

    # The prep action waits while the repositories and their logins are there.
    touch /tmp/block-prep /tmp/run.start
    "$BIN" $(tool_args_zypper) --override-os-arch x86_64 --select-product-id zt --select-release-latest \
        --install-everything </dev/null >/tmp/t.out 2>/tmp/t.err &
    local pid=$!
    wait_until "$pid" 60 "the prep action" test -s /tmp/prep-ready
    same <(stat -c '%n %a %U' "$credentials"/*) \
        "$credentials/ziradizi-1 600 root"$'\n'"$credentials/ziradizi-2 600 root"$'\n' "the credentials files"
    same "$credentials/ziradizi-1" "username=zz"$'\npassword='"$pw"$'\n' "a credentials file"
    same <(zypper -x lr | sed -n 's/.*<url>\(.*\)<\/url>.*/\1/p') \
        "http://127.0.0.1:$PORT/auth/zt/1.0/dist/?credentials=ziradizi-1"$'\n'"http://127.0.0.1:$PORT/auth/zt/1.0/thirdparty/?credentials=ziradizi-2"$'\n' \
        "the repositories' URLs"
    rm /tmp/block-prep
    wait "$pid"
    rc=$?
    end_watch "the zypper road" "zypper addrepo "

    expect_rc 0
    tool_installed_zypper
    tool_restored_zypper
    has /tmp/auth.requests /auth/zt/1.0/dist/repodata/repomd.xml "zypper's requests to the server"
    [ -z "$(ls -A "$credentials")" ] || fail "credentials left: $(ls -A "$credentials")"
    # Of the files written since the run started, root's too (zypper keeps
    # the logins of the URLs it is given in /root/.zypp), none holds it. The
    # pattern names the password without holding it.
    local holding
    holding=$(find /etc /var /tmp /root /run /opt -type f -newer /tmp/run.start \
        -exec grep -l -e 'Zy7Q[x]4Lm' {} +)
    [ -z "$holding" ] || fail "files holding the password after the run: $holding"
}

# yum_system_run VENDOR VERSION: the whole run goes through the yum
# configurator and the helper on that system.
yum_system_run() {
    rm -f "$LOG" "$FAKE_YUM_RECORD"
    run "$BIN" --source "$URL" --override-os-vendor "$1" --override-os-version "$2" \
        --override-os-arch x86_64 --select-product-id zt --select-release-latest --install-everything
    expect_rc 0 "$1 $2"
    has "$LOG" "Notice: seems yum is ready to use" "the yum configurator on $1 $2"
    in_order "$FAKE_YUM_RECORD" <<<$'remove zt-old marked=1\nprocessTransaction 0'
    yum_restored
}

# The chooser makes the yum configurator on the yum systems (RedHat after
# the Red Hat network check, which finds no registration).
case_yum_chooser() {
    tool_base
    yum_system
    yum_system_run CentOS 6.2
    yum_system_run RedHat el6
    yum_system_run CloudLinux 6
}

# CentOS 5 takes yum when the rc file says USE_YUM=yes; its build declares
# the yum catalogue with minimal version 3.2.22, from which yum is installed
# (through the program's own rpm installer) before the run goes on.
case_yum_centos5_installs_yum() {
    tool_base
    yum_system
    printf 'USE_YUM=yes\n' >/root/.ziradizirc
    run "$BIN" --source "$URL" --override-os-vendor CentOS --override-os-version 5.5 \
        --override-os-arch x86_64 --select-product-id zt --select-release-latest --install-everything
    expect_rc 0 "CentOS 5.5"
    has "$LOG" "Trying to update Yum utility..." "the installation of yum"
    has "$LOG" $'\nYum was successfully installed/upgraded.\n' "the installation of yum"
    same <(rpm -q --queryformat '%{VERSION}\n' yum) $'3.2.22\n' "yum from the declared catalogue"
    in_order "$FAKE_YUM_RECORD" <<<$'remove zt-old marked=1\nprocessTransaction 0'
    yum_restored
}

# A declared yum catalogue that cannot be read: the chooser logs the first
# failure, tries once more, and the second failure ends the run before
# anything is configured.
case_yum_catalogue_unreadable() {
    tool_base
    printf 'USE_YUM=yes\n' >/root/.ziradizirc
    sed -i 's|yum source="[^"]*"|yum source="/tmp/nowhere/products.inf3"|' "$SRC/zt/1.0/centos-5.build.inf3" ||
        fail "the build description"
    run "$BIN" --source "$URL" --override-os-vendor CentOS --override-os-version 5.5 \
        --override-os-arch x86_64 --select-product-id zt --select-release-latest --install-everything
    expect_rc 1 "an unreadable yum catalogue"
    has /tmp/t.out "/tmp/nowhere/products.inf3" "the catalogue's failure in the report"
    [ "$(grep -c 'Trying to update Yum utility\.\.\.$' "$LOG")" = 2 ] || fail "two attempts"
    [ ! -e "$YUM_REPO_FILE" ] && [ ! -e "$YUM_HELPER" ] || fail "configured although yum is not usable"
}

# Builds that allow no native package manager: the chooser passes yum over
# (it would need /usr/bin/yum, which is missing), and the program's own rpm
# installer installs the packages.
case_yum_native_managers_disabled() {
    tool_base no-repodata
    tool_run yum
    expect_rc 0 "the program's own installer"
    has "$LOG" "The native package managers of the system (such as yum and zypper) are not
supported for the products being installed." "the chooser's notice"
    same <(installed_names; echo) "sysbase zt-base zt-boot zt-extra zt-lib zt-old "$'\n' "installed by rpm"
    [ ! -e "$YUM_REPO_FILE" ] && [ ! -e "$YUM_HELPER" ] || fail "yum was configured"
}

# An update source in a local directory: up2date gets "dir" lines.
case_up2date_local_source() {
    tool_base
    tool_setup_up2date
    URL=$SRC/products.inf3
    tool_run up2date
    expect_rc 0
    has "$LOG" "add line 'dir ZT_1_0-dist-rpms $SRC/zt/1.0/dist/' to up2date's sources" "a dir line"
    tool_restored_up2date
}

# The rc file forbids up2date on a registered RedHat el4: the chooser goes
# on to Yum (the version text begins with a letter, which sorts after "5"),
# and up2date's files stay untouched.
case_up2date_not_allowed() {
    tool_base
    tool_setup_up2date
    # The yum helper's python in the place of up2date's link to python3.
    rm /usr/bin/python || fail "up2date's python"
    yum_system
    printf 'ALLOW_TO_USE_UP2DATE=no\n' >/root/.ziradizirc
    tool_run up2date
    expect_rc 0
    [ ! -e "$UP2DATE/record" ] || fail "up2date-nox ran"
    has "$LOG" "Notice: seems yum is ready to use" "the chooser's yum configurator"
    in_order "$FAKE_YUM_RECORD" <<<$'install trv-updates-zt\nremove zt-old marked=1\nprocessTransaction 0'
    yum_restored
    same "$RHN/sources" $'up2date default\n' "up2date's sources untouched"
    same "$RHN/up2date" $'noReplaceConfig=1\npkgSkipList=["kernel*"]\n' "the client configuration untouched"
}

# ---- Dispatch: a row "<tool>.<outcome>" or a case.
if [[ "$CASE" == *.* ]]; then
    run_row "${CASE%%.*}" "${CASE#*.}"
    echo "PASS [$CASE]"
else
    run_case
fi
