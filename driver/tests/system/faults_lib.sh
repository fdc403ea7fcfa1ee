# Helpers of the fault table (faults_cli.sh): the roads a row runs on, the
# injections, and the checks that every row makes once its fault has hit.
# Sourced by faults_cli.sh, which is called as
#   faults_cli.sh ROW BUILD_DIR SOURCE_DIR
# inside a sandbox of its own.
#
# A road is an update source with the command line that installs from it
# and the state it leaves: "rpm" (the RPM source that make_rpm_source.sh
# generates with its "hooks" variant, once for all rows, installed over the
# RPM base of rpm_lib.sh) and "script" (a copy of the script-package fixture,
# whose zf-spam script runs a hook first) and "apt" (the APT source of
# make_apt_source.sh through the real apt-get and dpkg), "zypper" (the tool
# source through the real zypper), "up2date" (the tool source through the
# project's up2date stand-ins), "freebsd" (the generated FreeBSD ports
# source through the FreeBSD tool stand-ins), "zbagent" (the script
# fixture inside a container, installed by the stand-in container agent)
# and "mirror" (the generated RPM source mirrored, whose state is the
# mirror's files).
# A road brings
# road_setup_<road>
# and road_state_<road>; a later road whose package tool has a
# configuration of its own (APT sources, a yum repository file, zypper
# repositories, make.conf and the port options) also brings road_config_<road>, which prints that
# configuration: after every row it must be what it was before the run.
#
# A row runs its injection twice on a freshly set-up road: in text mode
# (exit status and report) and with "--enable-xml-output --no-daemon" (the
# status document, whose error_class is the report's class). After each run
# the invariants are checked:
#   - the exit status and the report (text), the status and class (XML);
#   - the road's state (rpm -qa, or what the scripts recorded) is the state
#     before, or the state that the install run leaves at the point where
#     the fault hit, never a mixture; and the actions log likewise;
#   - the package tool's configuration is as before (roads that have one);
#   - options.ini holds its old or its new content, the exported parameter
#     file is gone (or the entry that a row planted at its path is as it
#     was), and both directories hold what they held before (no temporary
#     file beside them);
#   - no process of the run is left (the remote status server excepted);
#   - lock slot 0 is free;
#   - "--query-status" names the failure (or the success).

. "${0%/*}/rpm_lib.sh"
. "${0%/*}/tools_lib.sh"

FAULTS_RPM_SOURCE=$BUILD/tests/faults-rpmsrc
FAULTS_INSTALLER=$BUILD/tests/faults_installer
SCRIPTED_HTTP=$SOURCE/sources/tests/servers/scripted_http.py
SCRIPT_FIXTURE=$SOURCE/tests/fixtures/script-source
SCRIPT_SRC=/tmp/source
SCRIPT_DIST=$SCRIPT_SRC/tarvo/1.0/dist-sh
SCRIPT_DESCRIPTION=$SCRIPT_SRC/tarvo/1.0/debian-i386.build.inf3
SCRIPTS_LOG=/opt/zf/installed.log
SETTINGS_DIR=/root/.ziradizi
SETTINGS=$SETTINGS_DIR/options.ini
# The installed micro-updates file beside it, and its content once the
# bookkeeping after a package installation has recorded the installed
# release (no patch recorded).
MUDB=$SETTINGS_DIR/microupdates.xml
MUDB_BOOKKEPT=$'<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>\n<patches />\n'
PARAMS_DIR=/usr/local/zf/etc
PARAMS=$PARAMS_DIR/params
TARGET=/root/holvantis
WRAPPERS=/tmp/faults-bin
REQUESTS=/tmp/requests.log
# The report of a cancelled run: the text alone, without advice.
CANCELLED=$'Interrupted by user\n'
# The wait of a hook: it announces itself, then waits up to 30 s for /tmp/go.
HOOK_WAIT='i=0; while [ ! -e /tmp/go ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done'

# ---------------------------------------------------------------------------
# The table

ROW_NAMES=()
declare -A ROW_STAGE ROW_FAULT ROW_ROAD ROW_EXIT ROW_CLASS ROW_INJECT ROW_WHAT

# row STAGE FAULT ROAD EXIT CLASS INJECTION WHAT: one row of the table, the
# case STAGE.FAULT.ROAD. EXIT is the exit status in text mode; CLASS the
# error class of the status document ("-" for a run that ends well, "busy"
# for the busy report); INJECTION the function that injects the fault and
# runs the installer; WHAT the fault in words.
row() {
    local name=$1.$2.$3
    ROW_NAMES+=("$name")
    ROW_STAGE[$name]=$1
    ROW_FAULT[$name]=$2
    ROW_ROAD[$name]=$3
    ROW_EXIT[$name]=$4
    ROW_CLASS[$name]=$5
    ROW_INJECT[$name]=$6
    ROW_WHAT[$name]=$7
}

# run_row NAME: the row in both modes, on a road set up afresh for each.
run_row() {
    local name=$1
    declare -F "${ROW_INJECT[$name]}" >/dev/null || fail "no injection ${ROW_INJECT[$name]}"
    declare -F "road_setup_${ROW_ROAD[$name]}" >/dev/null || fail "no road ${ROW_ROAD[$name]}"
    local modes="text xml"
    [[ ${ROW_INJECT[$name]} == inject_wizard_* ]] && modes=text
    for MODE in $modes; do
        set_up_road "${ROW_ROAD[$name]}"
        "${ROW_INJECT[$name]}"
        check_invariants "${ROW_EXIT[$name]}" "${ROW_CLASS[$name]}"
        tear_down_mode
    done
    echo "ROW [$name] ${ROW_STAGE[$name]}: ${ROW_WHAT[$name]} (${ROW_ROAD[$name]} road): exit ${ROW_EXIT[$name]}, class ${ROW_CLASS[$name]}, nothing lost"
}

# ---------------------------------------------------------------------------
# Roads

# set_up_road ROAD: the road's source and base, the old settings file, the
# empty parameters directory, and the expectations of a run that the fault
# leaves as it was (the injection changes what it changes).
set_up_road() {
    ROAD=$1
    rm -rf "$SRC" "$SCRIPT_SRC" /root/.rpmdb /opt/zf-test /opt/zf "$ACTIONS" "$TARGET" \
        "$SETTINGS_DIR" "$PARAMS_DIR" "$WRAPPERS" "$LOG" /tmp/zf-hook.* /tmp/hook.*.started \
        /tmp/go "$REQUESTS" /tmp/t.out /tmp/t.err /tmp/q.out
    INSTALLER=$BIN
    RUN_ENV=()
    FAULT_MOUNTS=()
    HTTP_PIDS=()
    EXPECT_REPORT=
    EXPECT_ACTIONS=
    STATUS_UNTOLD=
    REPORT_LEAD=
    PARAMS_PLANTED=
    "road_setup_$ROAD"
    mkdir -p "$SETTINGS_DIR" "$PARAMS_DIR" || fail "the settings and parameters directories"
    printf '%s' "$OLD_SETTINGS" >"$SETTINGS" || fail "the old options.ini"
    BEFORE_STATE=$("road_state_$ROAD")
    EXPECT_STATE=$BEFORE_STATE
    BEFORE_CONFIG=$(road_config)
    EXPECT_SETTINGS=("$OLD_SETTINGS" "$NEW_SETTINGS")
    # No file before the run ("" for none), or the bookkept one.
    EXPECT_MUDB=("" "$MUDB_BOOKKEPT")
    run_query_status
    BEFORE_QUERY=$(content /tmp/q.out; printf x)
}

# The RPM road: base and mail of the generated source on the RPM base (the
# groups zf-sysupd and zf-base, then zf-mta-new replacing zf-mta-old in one
# librpm transaction, around base's prep and post actions). Its source has
# no parameters, so options.ini keeps its entries.
road_setup_rpm() {
    cp -r "$FAULTS_RPM_SOURCE" "$SRC" || fail "copy of the generated RPM source"
    rpm_base
    SOURCE_ARGS=(--source "$SRC/products.inf3")
    HOST_ARGS=(--override-os-vendor CentOS --override-os-version 5.5 --override-os-arch x86_64)
    COMMAND_ARGS=(--select-product-id tarvo --select-release-latest
                  --install-component base --install-component mail)
    OLD_SETTINGS=$'[tarvo]\nadmin_email="old@example.com"\n\n\n\n'
    NEW_SETTINGS=$OLD_SETTINGS
    # The status of the document: listed components are an install.
    XML_PREFIX=install_
}
road_state_rpm() {
    installed
}

# The script road: the Typical installation type of the script-package
# fixture (zf-base, zf-webmail, zf-spam in this order, one "sh" each) with
# two settings of base given, which the run exports and saves; the
# disk-space table is left out of the report. zf-spam's script runs the hook
# "sh-zf-spam" before it does anything.
road_setup_script() {
    cp -r "$SCRIPT_FIXTURE" "$SCRIPT_SRC" || fail "copy of the script-package fixture"
    local spam=zf-spam_v1.0_build2_os_Debian_12_i386.sh
    { printf '%s\n' '#!/bin/sh' '[ ! -x /tmp/zf-hook.sh-zf-spam ] || /tmp/zf-hook.sh-zf-spam || exit $?'
      tail -n +2 "$SCRIPT_FIXTURE/tarvo/1.0/dist-sh/$spam"; } >"$SCRIPT_DIST/$spam"
    restamp_script "$SCRIPT_DIST" "$SCRIPT_DESCRIPTION" "$spam"
    find "$SCRIPT_SRC" -name '*.hdr' -exec gzip -n {} + || fail "header lists"
    SOURCE_ARGS=(--source "$SCRIPT_SRC/products.inf3")
    HOST_ARGS=(--override-os-arch i686)
    COMMAND_ARGS=(--select-product-id tarvo --select-release-latest --installation-type Typical
                  --no-space-check --set-option admin_email=new@example.com
                  --set-option admin_password=Secret123)
    OLD_SETTINGS=$'[tarvo]\nadmin_email="old@example.com"\nwebroot="/var/www/old"\n\n\n\n'
    NEW_SETTINGS=$'[tarvo]\nwebroot="/var/www/old"\nadmin_email="new@example.com"\nadmin_password="Secret123"\n\n\n\n'
    # An installation type is not an install command: plain "ok", "error".
    XML_PREFIX=
}
road_state_script() {
    content "$SCRIPTS_LOG"
}

# The micro-update road: the script road whose tarvo 1.0 names a patch
# description with one patch (MU_PATCH): a new file "/opt/zf/mu1.conf", a
# shell item that runs the hook "patch", a new file "/opt/zf/mu2.conf".
MU_PATCH='<patches><product id="tarvo" version="1.0"><patch version="1" timestamp="t1"><package>
<file name="mu1.conf" target="/opt/zf/mu1.conf" md5="MD5" create_new="true"/>
<shell cmd="[ ! -x /tmp/zf-hook.patch ] || /tmp/zf-hook.patch"/>
<file name="mu2.conf" target="/opt/zf/mu2.conf" md5="MD5" create_new="true"/>
</package></patch></product></patches>'
MUDB_PATCHED=$'<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>\n<patches>\n    <product id="tarvo" version="1.0">\n        <patch version="1" timestamp="t1" />\n    </product>\n</patches>\n'
road_setup_mu() {
    road_setup_script
    local md5
    mkdir -p "$SCRIPT_SRC/tarvo/patches" || fail "the patches directory"
    printf 'mu\n' >"$SCRIPT_SRC/tarvo/patches/mu1.conf"
    printf 'mu\n' >"$SCRIPT_SRC/tarvo/patches/mu2.conf"
    md5=$(md5sum <"$SCRIPT_SRC/tarvo/patches/mu1.conf") && md5=${md5%% *}
    printf '%s\n' "${MU_PATCH//MD5/$md5}" >"$SCRIPT_SRC/tarvo/patches/mu.xml"
    sed -i 's|config="1.0/debian-i386.build.inf3"|& patches="patches/mu.xml"|' "$SCRIPT_SRC/tarvo/tarvo.inf3" &&
        grep -q 'patches="patches/mu.xml"' "$SCRIPT_SRC/tarvo/tarvo.inf3" || fail "the patches attribute"
    rm -f /etc/init.d/trv /usr/local/etc/rc.d/trv.sh
}
road_state_mu() {
    content "$SCRIPTS_LOG"
    local file
    for file in /opt/zf/mu1.conf /opt/zf/mu2.conf; do
        [ -e "$file" ] && printf '%s: %s\n' "$file" "$(content "$file")"
    done
    return 0
}

# files_with_modes FILE...: each FILE that exists, with its mode and its
# bytes; the roads' configuration checks compare this before and after.
files_with_modes() {
    local file
    for file in "$@"; do
        [ -e "$file" ] || continue
        printf '%s %s\n' "$file" "$(stat -c %a "$file")"
        od -c "$file"
    done
}

# The APT road: the base component of the source that make_apt_source.sh
# generates, served by fixture_server.py, installed by the real apt-get and
# dpkg over the APT base of bases_lib.sh (made once per build tree, see
# prepared_base): the system repository alone in /etc/apt/sources.list,
# zz-oldlog 1.0-1 and zz-tool 1.0~rc1-1 installed. Its source has no
# parameters, so options.ini keeps its entries; its configuration is APT's
# sources (road_config_apt).
road_setup_apt() {
    unset http_proxy https_proxy ftp_proxy all_proxy no_proxy HTTPS_PROXY ALL_PROXY NO_PROXY
    SRC=$APT_SRC
    ACTIONS=/tmp/actions.log
    rm -rf "$SRC" "$ACTIONS" /tmp/seen /tmp/slow.started
    # What an earlier mode installed, or left half-installed, goes first.
    local left
    left=$(dpkg-query -W -f '${Package}\n' 'zf-*' 'zz-*' 2>/dev/null)
    if [ -n "$left" ]; then
        dpkg --purge --force-all $left >/tmp/setup_apt.log 2>&1 ||
            { cat /tmp/setup_apt.log >&2; fail "the packages of the earlier mode"; }
    fi
    apt_base append
    # An earlier mode's lists go only now: the case that makes the base must
    # make it from the machine's own APT set-up, so that the base records the
    # removal of the machine's lists for every case that unpacks it.
    rm -rf /etc/apt/sources.list.rk_back
    find /etc/apt/sources.list.d -mindepth 1 -delete
    rm -f /tmp/aptsrv.out
    /usr/bin/python3 "$SOURCE/driver/tests/system/fixture_server.py" "$SRC" "$REQUESTS" "$APT_PORT" \
        >/tmp/aptsrv.out 2>/tmp/aptsrv.err &
    HTTP_PIDS+=($!)
    wait_for_file /tmp/aptsrv.out
    read -r PORT </tmp/aptsrv.out
    [[ "$PORT" =~ ^[0-9]+$ ]] || { cat /tmp/aptsrv.err >&2; fail "the APT source's server did not start"; }
    : >"$REQUESTS"
    SOURCE_ARGS=(--source "http://127.0.0.1:$PORT/products.inf3")
    HOST_ARGS=()
    COMMAND_ARGS=(--select-product-id tarvo --select-release-latest --install-component base)
    OLD_SETTINGS=$'[tarvo]\nadmin_email="old@example.com"\n\n\n\n'
    NEW_SETTINGS=$OLD_SETTINGS
    XML_PREFIX=install_
}
road_state_apt() {
    dpkg-query -W -f '${db:Status-Abbrev} ${Package} ${Version}\n' 'zf-*' 'zz-*' 2>/dev/null |
        awk '$1 !~ /^[up]n/ { print $1, $2, $3 }' | sort
}
# APT's sources: the list with its mode and bytes, the backup, the drop-in
# list and the login file when they exist.
road_config_apt() {
    files_with_modes /etc/apt/sources.list /etc/apt/sources.list.rk_back \
        /etc/apt/sources.list.d/50lr_ziradizi.list /etc/apt/auth.conf.d/50lr_ziradizi.conf
}
# tool_road VENDOR VERSION: what the roads of the system's own package
# tools share: a copy of the generated tool source in $SRC (a local path),
# the rpm base of tool_rpm_base (tools_lib.sh), and the installation of its
# base component on that system.
TOOL_SOURCE=$BUILD/tests/tool-source
tool_road() {
    [ -e "$TOOL_SOURCE/.packages" ] || fail "no tool source in $TOOL_SOURCE"
    unset http_proxy https_proxy ftp_proxy all_proxy no_proxy HTTPS_PROXY ALL_PROXY NO_PROXY
    SRC=/tmp/toolsrc
    ACTIONS=/opt/zt-actions.log
    rm -rf "$SRC" "$ACTIONS" /tmp/prep-ready /tmp/block-prep /var/lib/rpm
    cp -a "$TOOL_SOURCE" "$SRC" || fail "copy of the tool source"
    tool_rpm_base "$SRC"
    SOURCE_ARGS=(--source "$SRC/products.inf3")
    HOST_ARGS=(--override-os-vendor "$1" --override-os-version "$2" --override-os-arch x86_64)
    COMMAND_ARGS=(--select-product-id zt --select-release-latest --install-component base)
    OLD_SETTINGS=$'[zt]\nadmin_email="old@example.com"\n\n\n\n'
    NEW_SETTINGS=$OLD_SETTINGS
    XML_PREFIX=install_
}
# The zypper road: the tool road on SuSE 11.1 through the real zypper,
# whose rpm database is /var/lib/rpm; a repository of the system's own
# ("own") and the vendor file of an earlier run are there before. Its
# configuration is zypper's repositories and the vendor file
# (road_config_zypper).
road_setup_zypper() {
    rm -rf /etc/zypp/repos.d /var/cache/zypp /tmp/rk3_zypper_??????
    tool_road SuSE 11.1
    mkdir -p /etc/zypp/repos.d /etc/zypp/vendors.d
    printf '[main]\nvendors = holvantis,lumrod\n' >/etc/zypp/vendors.d/holvantis.vendor
    zypper addrepo -t rpm-md "$SRC/sysrepo" own >/tmp/setup_zypper.log 2>&1 ||
        { cat /tmp/setup_zypper.log >&2; fail "the zypper base"; }
}
road_state_zypper() {
    rpm -qa --queryformat '%{NAME}-%{VERSION}-%{RELEASE}\n' | sort
}
# zypper's repositories (alias and URL, as "zypper lr" lists them), the
# vendor file and the credentials files of a run.
road_config_zypper() {
    zypper -x lr 2>/dev/null | grep -o 'alias="[^"]*"\|<url>[^<]*</url>'
    od -c /etc/zypp/vendors.d/holvantis.vendor
    files_with_modes /etc/zypp/credentials.d/ziradizi-*
}
# The container-agent road: the script-package fixture inside a container
# ("--override-environment zb"), with the hand-over shim preloaded and the
# stand-in agent (tests/tools/zbagent/) serving the node and container of
# scenario S of zbagent_cli.sh; the agent installs spam's template. The
# installer itself installs nothing: its state is the script log, which
# stays empty, and it runs no action. Each injection starts the agent with
# its scenario (zb_agent).
ZB_STANDIN=$BUILD/tests/tools/zbagent-standin
ZB_RECORDS=/tmp/agent
ZB_SCENARIO=/tmp/scenario.xml
road_setup_zbagent() {
    road_setup_script
    if [ -n "${ZB_AGENT:-}" ]; then
        kill "$ZB_AGENT" 2>/dev/null
        wait "$ZB_AGENT" 2>/dev/null
        ZB_AGENT=
    fi
    rm -rf "$ZB_RECORDS" /tmp/agent.out
    preload_env "$BUILD/tests/tools/zblink_handover.so"
    RUN_ENV=("${PRELOAD_ENV[@]}")
    HOST_ARGS=(--override-os-arch i686 --override-os-version 12 --override-environment zb)
    # spam has no parameters: options.ini keeps its entries.
    COMMAND_ARGS=(--select-product-id tarvo --select-release-latest --install-component spam
                  --no-space-check)
    NEW_SETTINGS=$OLD_SETTINGS
    XML_PREFIX=install_
}
road_state_zbagent() {
    content "$SCRIPTS_LOG"
}
# The yum road: the plugin component of the RPM source's "extra" variant
# (generated once into the build tree by additional_sources_cli.sh's case
# "source") over the RPM base. zf-plugin needs a path that only zf-extra of
# the yum repository $SRC/extra provides, which each injection names as an
# additional source served by the scripted server (serve_yum). The
# repository's checksums are checked before anything of it is used.
EXTRA_RPM_SOURCE=$BUILD/tests/extra-rpmsrc
road_setup_repodata() {
    [ -e "$EXTRA_RPM_SOURCE/products.inf3" ] || fail "no generated source in $EXTRA_RPM_SOURCE"
    cp -r "$EXTRA_RPM_SOURCE" "$SRC" || fail "copy of the generated RPM source"
    rpm_base
    SOURCE_ARGS=(--source "$SRC/products.inf3")
    HOST_ARGS=(--override-os-vendor CentOS --override-os-version 5.5 --override-os-arch x86_64)
    COMMAND_ARGS=(--select-product-id tarvo --select-release-latest --install-component plugin)
    OLD_SETTINGS=$'[tarvo]\nadmin_email="old@example.com"\n\n\n\n'
    NEW_SETTINGS=$OLD_SETTINGS
    XML_PREFIX=install_
}
road_state_repodata() {
    installed
}
# serve_yum PREFIX: the scripted server over the road's source on a free
# port; the run gets the additional yum source $YUM_URL
# (http://127.0.0.1:$PORT/PREFIX/extra/), whose local copies go to
# $YUM_COPY, and the installer whose retries do not wait 15 s.
serve_yum() {
    coproc SCRIPTED { exec /usr/bin/python3 "$SCRIPTED_HTTP" "$SRC" "$REQUESTS"; }
    HTTP_PIDS+=("$SCRIPTED_PID")
    read -r PORT <&"${SCRIPTED[0]}" || fail "the scripted HTTP server did not start"
    YUM_URL=http://127.0.0.1:$PORT/$1/extra/
    YUM_COPY=$TARGET/$(printf '%s' "$YUM_URL" | tr -c 'A-Za-z0-9_-' '_')
    COMMAND_ARGS+=(--add-source "repomd,500,$YUM_URL")
    INSTALLER=$FAULTS_INSTALLER
}
# zb_answer OP DATA [ATTRIBUTES]: an answer element of the scenario.
zb_answer() {
    printf '<answer op="%s"%s><![CDATA[<packet id="{id}"><data>%s</data></packet>]]></answer>\n' \
        "$1" "${3:-}" "$2"
}
zb_template() {
    printf '<package><name>.%s</name><type>rpm</type><platform>x86</platform><distributive>.debian-12-x86</distributive></package>' "$1"
}
# zb_agent INSTALL_ANSWER: the stand-in agent with scenario S and that
# answer to the install request, started and listening.
zb_agent() {
    {
        printf '<scenario>\n'
        zb_answer get_version '<system><version>4.1.2</version></system>'
        zb_answer list-node "<pkgm>$(zb_template tarvo8)$(zb_template tarvo8-spam)</pkgm>"
        zb_answer list-container "<pkgm>$(zb_template tarvo8)</pkgm>"
        printf '%s\n</scenario>\n' "$1"
    } >"$ZB_SCENARIO"
    "$ZB_STANDIN" "$ZB_SCENARIO" "$ZB_RECORDS" >/tmp/agent.out 2>/tmp/agent.err &
    ZB_AGENT=$!
    wait_for_file /tmp/agent.out
}

# The up2date road: the tool road on a registered RedHat el4 through the
# project's up2date stand-ins (tests/standins/install-up2date-standins):
# up2date-nox "installs" a run's packages by listing their names, over the
# rpm database of the tool road (sysbase and zt-old), which the installer
# reads for the installed packages. Its configuration is up2date's sources
# file with the backup and marker of a run (road_config_up2date).
UP2DATE_INSTALLED=/opt/up2date-nox/installed
road_setup_up2date() {
    rm -rf /tmp/ziradizi_up2date_*
    tool_road RedHat el4
    "$SOURCE/tests/standins/install-up2date-standins" >/tmp/setup_up2date.log 2>&1 ||
        { cat /tmp/setup_up2date.log >&2; fail "the up2date base"; }
}
road_state_up2date() {
    content "$UP2DATE_INSTALLED" | sort
}
# up2date's sources file, its backup and the marker of a file a run
# created, each with its mode and bytes when it exists.
road_config_up2date() {
    files_with_modes /etc/sysconfig/rhn/sources /etc/sysconfig/rhn/sources.rkback \
        /etc/sysconfig/rhn/sources.rkcreated
}
#   expect_up2date NAMES: the names the stand-in installed (a name once per
#   run that named it).
expect_up2date() {
    EXPECT_STATE=$(for name in $1; do printf '%s\n' "$name"; done | sort)
}
# The yum road: the tool road on CentOS 6.2 through the yum stand-in and
# the real helper program under Python 3 with the scripted yum library
# (yum_system of tools_lib.sh); a repository file of the system's own is
# there before. yum installs nothing for real: the road's state is rpm's
# database and the transactions that the scripted library ran, with their
# return codes. Its configuration is yum's repository directory
# (road_config_yum).
road_setup_yum() {
    tool_road CentOS 6.2
    yum_system
    printf '[own]\nname=own\nbaseurl=file:///srv/own\nenabled=1\n' >/etc/yum.repos.d/own.repo ||
        fail "the system's own repository file"
}
road_state_yum() {
    rpm -qa --queryformat '%{NAME}-%{VERSION}-%{RELEASE}\n' | sort
    grep -h '^processTransaction ' "$FAKE_YUM_RECORD" 2>/dev/null
    return 0
}
# yum's repository directory: every file with its mode and bytes.
road_config_yum() {
    files_with_modes /etc/yum.repos.d/*
}
# The FreeBSD road: base and webmail of the update source that
# tests/fixtures/freebsd-source/make-source.sh generates (once per mode,
# served on loopback), installed on a FreeBSD 8.2 given by the override
# options through the FreeBSD stand-ins (tests/standins/freebsd, first on
# the run's PATH). The system has a make.conf of its own that already holds
# the include block a run leaves, the options of a system port and the
# options of trv-base as a run writes them. Its state is the registered
# packages and the actions that ran (the fixture's actions touch
# /tmp/trv-*); its configuration is make.conf and every port options file
# (road_config_freebsd): a run, whatever stops it, leaves them byte-identical.
FBSD_SRC=/tmp/freebsd-source
FBSD_INCLUDE=$'\n## This is appended by Ziradizi from Lumrod for \n## make software installation from ports with proper params.\n.if exists(/usr/local/etc/make.conf)\n.include "/usr/local/etc/make.conf"\n.endif\n\n\n'
road_setup_freebsd() {
    [ -e /etc/localtime ] || fail "this machine has no /etc/localtime"
    rm -rf "$FBSD_SRC" /etc/make.conf /etc/make.conf.rkbackup /etc/make.conf.new /usr/ports /var/db/pkg \
        /var/db/ports /usr/local/etc/make.conf /usr/local/etc/pkgtools.conf.lumrod /tmp/trv-* \
        /tmp/fbsd-standin.* /tmp/ziradizi_last_deployProductPorts /root/LAST_PRODUCT_PORTS_URLS_FILE
    "$SOURCE/tests/fixtures/freebsd-source/make-source.sh" "$FBSD_SRC" ${FBSD_VARIANT:+"$FBSD_VARIANT"} \
        >/tmp/make_source.log 2>&1 || { cat /tmp/make_source.log >&2; fail "the FreeBSD update source"; }
    unset http_proxy https_proxy ftp_proxy all_proxy no_proxy HTTPS_PROXY ALL_PROXY NO_PROXY
    serve "$FBSD_SRC"
    HTTP_PIDS+=("$HTTP_PID")
    printf 'CPUTYPE?=i686\n%s' "$FBSD_INCLUDE" >/etc/make.conf || fail "the system's make.conf"
    mkdir -p /var/db/ports/perl5.8 /var/db/ports/trv-base /var/db/ports/squirrelmail ||
        fail "the port options directories"
    printf '_OPTIONS_READ=perl-5.8.9_3\nWITH_THREADS=true\n' >/var/db/ports/perl5.8/options &&
    fbsd_options trv-base 9.5.4 WITHOUT_IPV6 WITH_SSL >/var/db/ports/trv-base/options &&
    fbsd_options squirrelmail 1.4.21 WITH_DATABASE WITHOUT_LDAP >/var/db/ports/squirrelmail/options ||
        fail "the port options files"
    ACTIONS=/tmp/trv-actions.none
    RUN_ENV=(PATH="$SOURCE/tests/standins/freebsd/bin:$PATH")
    SOURCE_ARGS=(--source "http://127.0.0.1:$PORT/products.inf3")
    HOST_ARGS=(--override-os-name FreeBSD --override-os-vendor FreeBSD --override-os-version 8.2
               --override-os-arch i386)
    COMMAND_ARGS=(--select-product-id tarvo --select-release-latest --install-component base
                  --install-component webmail)
    OLD_SETTINGS=$'[tarvo]\nadmin_email="old@example.com"\n\n\n\n'
    NEW_SETTINGS=$OLD_SETTINGS
    XML_PREFIX=install_
}
# The mirror road: the build of the generated RPM source mirrored into
# $MIRROR by the deprecated mirroring run mode (the injection serves the
# source). Its state is the mirror's files, each named as it is when it
# holds the source's bytes, else with "broken " before it; a temporary file
# of a download shows too. The mirroring run mode reads and writes no
# settings.
MIRROR=/tmp/mirror
road_setup_mirror() {
    rm -rf "$MIRROR"
    cp -r "$FAULTS_RPM_SOURCE" "$SRC" || fail "copy of the generated RPM source"
    HOST_ARGS=()
    COMMAND_ARGS=(--target "$MIRROR" --select-release-id TARVO_1_0 --mirror-os centos-5-x86_64.build.inf3)
    OLD_SETTINGS=$'[tarvo]\nadmin_email="old@example.com"\n\n\n\n'
    NEW_SETTINGS=$OLD_SETTINGS
    XML_PREFIX=
}
road_state_mirror() {
    [ -d "$MIRROR" ] || return 0
    local file
    (cd "$MIRROR" && find . -type f -printf '%P\n' | LC_ALL=C sort) | while IFS= read -r file; do
        if cmp -s "$MIRROR/$file" "$SRC/$file"; then
            printf '%s\n' "$file"
        else
            printf 'broken %s\n' "$file"
        fi
    done
}

# fbsd_options PORT VERSION OPTION...: the options file of PORT as a run
# writes it, every OPTION set to true.
fbsd_options() {
    local option
    printf '%s\n' "# This file is auto-generated by Holvantis ziradizi in the same format with 'make config' do." \
        "# No user-servicable parts inside!" "# Options for $1$2" "_OPTIONS_READ=$1-$2"
    for option in "${@:3}"; do printf '%s=true\n' "$option"; done
}
road_state_freebsd() {
    ls /var/db/pkg 2>/dev/null
    ls /tmp/trv-* 2>/dev/null
    return 0
}
# make.conf and every port options file, each with its mode and bytes.
road_config_freebsd() {
    files_with_modes /etc/make.conf /var/db/ports/*/options
}
#   expect_freebsd PACKAGES ACTIONS: the packages before plus PACKAGES,
#   and the actions of base whose names are in ACTIONS (prep, post,
#   pkgs-rollback).
expect_freebsd() {
    local name
    EXPECT_STATE=$( { printf '%s\n' "$BEFORE_STATE"; for name in $1; do printf '%s\n' "$name"; done; } |
                    sed '/^$/d' | sort -u
                    for name in $2; do printf '/tmp/trv-%s-base\n' "$name"; done | sort)
}
#   expect_yum CODE...: the state before, and one transaction of the
#   scripted yum library per CODE, ended with that return code.
expect_yum() {
    local code
    EXPECT_STATE=$(printf '%s\n' "$BEFORE_STATE"; for code; do printf 'processTransaction %s\n' "$code"; done)
    EXPECT_STATE=$(printf '%s\n' "$EXPECT_STATE" | sed '/^$/d')
}
#   expect_apt PACKAGES: dpkg's state is the state before with these
#   packages (lines "status name version", as road_state_apt prints them)
#   in place of the versions of the same names.
expect_apt() {
    local expected=$BEFORE_STATE line name
    while IFS= read -r line; do
        name=${line#* }
        expected=$(printf '%s\n' "$expected" | awk -v n="${name%% *}" '$2 != n')
        expected+=$'\n'"$line"
    done <<<"$1"
    EXPECT_STATE=$(printf '%s\n' "$expected" | sed '/^$/d' | sort)
}

# What the road looks like when the fault hit where a run that began had
# done some of its work.
#   expect_rpm REMOVED ADDED: rpm -qa is the set before without the
#   packages of REMOVED plus those of ADDED (blank-separated lists).
expect_rpm() {
    local expected=$BEFORE_STATE name
    for name in $1; do expected=$(printf '%s\n' "$expected" | grep -vxF "$name"); done
    EXPECT_STATE=$( (printf '%s\n' "$expected"; for name in $2; do printf '%s\n' "$name"; done) |
                    sed '/^$/d' | sort)
}
#   expect_scripts NAME...: the scripts of these packages have run, in order.
expect_scripts() {
    EXPECT_STATE=$(for name; do printf '%s 1.0-2 installed\n' "$name"; done)
}
# The RPM road's installation, all of it (the control row, and the faults
# after which the install run keeps every package: post actions, the librpm
# transaction begun).
expect_rpm_all() {
    expect_rpm "zf-sysupd-1.0-1 zf-mta-old-1.0-1" \
        "zf-boot-1.0-1 zf-sysupd-1.1-1 zf-base-1.0-2 zf-mta-new-2.0-1"
}

# ---------------------------------------------------------------------------
# Running the installer

# The command line of the row in the current mode.
installer_command() {
    CMD=(env "${RUN_ENV[@]}" "$INSTALLER" "${SOURCE_ARGS[@]}" "${HOST_ARGS[@]}" "${COMMAND_ARGS[@]}")
    [ "$MODE" = xml ] && CMD+=(--enable-xml-output --no-daemon)
    return 0
}

# run_installer: runs the row's command to its end.
run_installer() {
    installer_command
    run "${CMD[@]}"
}

# start_installer: starts the row's command in the background ($PID).
start_installer() {
    installer_command
    "${CMD[@]}" </dev/null >/tmp/t.out 2>/tmp/t.err &
    PID=$!
}

# wait_installer: waits (bounded: a cancelled command may take 30 s to end
# before it is killed) for the installer; its status in $rc.
wait_installer() {
    local tries=0
    while kill -0 "$PID" 2>/dev/null; do
        tries=$((tries + 1))
        [ $tries -le 600 ] || { kill -KILL "$PID"; fail "the installer did not end within 60 s"; }
        nap 0.1
    done
    wait "$PID"
    rc=$?
}

# signal_on_announcement SIGNAL FILE [LINE]: starts the row's command
# ($PID) and, once FILE exists (and holds the line LINE) while it runs,
# sends it SIGNAL (bounded: 60 s).
signal_on_announcement() {
    start_installer
    if [ -n "${3:-}" ]; then
        wait_until "$PID" 60 "$3" has_line "$2" "$3"
    else
        wait_until "$PID" 60 "$2" test -e "$2"
    fi
    kill -s "$1" "$PID" || fail "kill -s $1"
}

# Hooks of the fixture scripts. hook_fail POINT STATUS: the hook ends with
# STATUS. hook_wait POINT: the hook announces /tmp/hook.POINT.started and
# waits for /tmp/go.
hook_fail() {
    printf '#!/bin/sh\nexit %s\n' "$2" >"/tmp/zf-hook.$1" && chmod +x "/tmp/zf-hook.$1" ||
        fail "hook $1"
}
hook_wait() {
    printf '#!/bin/sh\ntouch /tmp/hook.%s.started\n%s\n' "$1" "$HOOK_WAIT" >"/tmp/zf-hook.$1" &&
        chmod +x "/tmp/zf-hook.$1" || fail "hook $1"
}

# signal_at POINT SIGNAL [go]: the installer, with the hook POINT waiting;
# once the hook has announced itself the installer gets SIGNAL. With "go"
# the hook is let go at once (a transaction that must finish what it has
# begun, a command whose runner the installer waits for); otherwise the
# hook goes on waiting until the checks are done, so that a hook that
# outlives the installer shows.
signal_at() {
    hook_wait "$1"
    signal_on_announcement "$2" "/tmp/hook.$1.started"
    [ "${3:-}" = go ] && touch /tmp/go
    wait_installer
}

# wrap PROGRAM PATTERN POINT: a program of that name in front of PATH for
# the installer, which runs the hook POINT when its arguments match the
# shell pattern PATTERN, then the real program.
wrap() {
    local real
    real=$(command -v "$1") || fail "$1 is not installed"
    mkdir -p "$WRAPPERS"
    printf '#!/bin/sh\ncase "$*" in %s) /tmp/zf-hook.%s || exit $? ;; esac\nexec %s "$@"\n' \
        "$2" "$3" "$real" >"$WRAPPERS/$1" && chmod +x "$WRAPPERS/$1" || fail "wrapper of $1"
    RUN_ENV=(PATH="$WRAPPERS:$PATH")
}

# serve_scripted PREFIX: the scripted loopback HTTP server over the road's
# source on a free port ($PORT); the run's source becomes
# http://127.0.0.1:$PORT/PREFIX/ (see
# scripted_http.py for the prefixes), its downloads are logged in
# $REQUESTS, and the installer is the one whose retries do not wait 15 s.
serve_scripted() {
    local root=$SRC
    [ "$ROAD" = script ] && root=$SCRIPT_SRC
    coproc SCRIPTED { exec /usr/bin/python3 "$SCRIPTED_HTTP" "$root" "$REQUESTS"; }
    HTTP_PIDS+=("$SCRIPTED_PID")
    read -r PORT <&"${SCRIPTED[0]}" || fail "the scripted HTTP server did not start"
    SOURCE_ARGS=(--source "http://127.0.0.1:$PORT/$1/products.inf3")
    INSTALLER=$FAULTS_INSTALLER
}

# small_tmpfs DIR SIZE: an empty tmpfs of SIZE on DIR for the rest of the
# mode (what DIR held is copied in first).
small_tmpfs() {
    local saved=/tmp/saved.$RANDOM
    mkdir -p "$1" "$saved" && cp -a "$1/." "$saved/" || fail "saving $1"
    mount -t tmpfs -o "size=$2" tmpfs "$1" || fail "tmpfs on $1"
    FAULT_MOUNTS+=("$1")
    cp -a "$saved/." "$1/" || fail "restoring $1 on its tmpfs"
    rm -rf "$saved"
}
# fill DIR: DIR's file system left without a free block.
fill() {
    dd if=/dev/zero of="$1/filler" bs=4096 status=none 2>/dev/null
    [ "$(stat -f -c %a "$1")" = 0 ] || fail "$1 is not full"
}

# ---------------------------------------------------------------------------
# The checks

# check_invariants EXIT CLASS: every check of the table after one run.
check_invariants() {
    check_report "$1" "$2"
    check_state
    check_settings
    no_process_left
    [ "$("$LOCKTOOL" test 0)" = "${HOLDER:-0}" ] || fail "lock slot 0 is held after the run"
    check_query_status "$1" "$2"
}

# check_report EXIT CLASS: the exit status and the report (text mode), or
# the status document with its class (XML mode).
check_report() {
    if [ "$MODE" = text ]; then
        expect_rc "$1" "$MODE run"
        if [ "$2" = busy ]; then
            same /tmp/t.out "$BUSY" "the busy report"
        elif [ "$1" = 0 ]; then
            same /tmp/t.out $'\n\n' "the empty report of a run that ended well"
        else
            same /tmp/t.out $'\nERROR: '"$EXPECT_REPORT"$'\n' "the report"
        fi
        return 0
    fi
    expect_rc 0 "$MODE run"
    # What the run prints before its end ($REPORT_LEAD), then the end.
    local document=$REPORT_LEAD'<?xml version="1.0" encoding="UTF-8" standalone="yes" ?><ziradizi status='
    if [ "$2" = busy ]; then
        local message=${BUSY#$'\nBUSY: '}
        document+="\"busy\" error_message=\"$(xml_value "${message%$'\n'}")\" />"
    elif [ "$1" = 0 ]; then
        document+="\"${XML_PREFIX}ok\" />"
    else
        local quote='"'
        [[ "$EXPECT_REPORT" == *'"'* ]] && quote="'"
        document+="\"${XML_PREFIX}error\" error_message=$quote$(xml_value "$EXPECT_REPORT")$quote"
        document+=" error_class=\"$2\" />"
    fi
    same /tmp/t.out "$document"$'\n' "the status document"
}

# xml_value TEXT: TEXT as the status document writes an attribute value.
xml_value() {
    local value
    value=$(printf '%sx' "$1" | sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' \
                -e 's/"/\&quot;/g' -e "s/'/\\&apos;/g" | sed -e ':a' -e 'N' -e '$!ba' -e 's/\n/\&#x0A;/g')
    printf '%s' "${value%x}"
}

# road_config: the package tool's configuration that the road's
# configurator changes during a run (road_config_<road>, when the road has
# one), printed whole; nothing for a road without one.
road_config() {
    if declare -F "road_config_$ROAD" >/dev/null; then "road_config_$ROAD"; fi
    return 0
}

check_state() {
    local state
    state=$("road_state_$ROAD")
    [ "$state" = "$EXPECT_STATE" ] ||
        { echo "--- expected:" >&2; printf '%s\n' "$EXPECT_STATE" >&2; echo "--- found:" >&2
          printf '%s\n' "$state" >&2; fail "the $ROAD road's state ($MODE run)"; }
    local actions
    actions=$(content "$ACTIONS"; printf x)
    [ "${actions%x}" = "$EXPECT_ACTIONS" ] ||
        { content "$ACTIONS" | cat -A >&2; fail "the actions that ran ($MODE run)"; }
    # The configurator put the package tool's configuration back.
    [ "$(road_config)" = "$BEFORE_CONFIG" ] ||
        { road_config >&2; fail "the package tool's configuration is not restored ($MODE run)"; }
}

# options.ini holds its old or its new content, the parameter file is gone,
# and nothing else is beside them but the web interface's login key, which
# its front end keeps there from its start.
check_settings() {
    local settings listing
    settings=$(content "$SETTINGS"; printf x)
    settings=${settings%x}
    local expected matched=
    for expected in "${EXPECT_SETTINGS[@]}"; do
        [ "$settings" = "$expected" ] && matched=yes
    done
    [ -n "$matched" ] ||
        { printf '%s' "$settings" | cat -A >&2; fail "options.ini is neither its old nor its new content"; }
    listing=$(cd "$SETTINGS_DIR" && find . -mindepth 1 ! -name filler ! -name microupdates.xml ! -name web-login.key | sort)
    [ "$listing" = "./options.ini" ] || { echo "$listing" >&2; fail "files beside options.ini"; }
    # The installed micro-updates file: absent or bookkept before, its old or
    # its new content after.
    local mudb=
    [ -e "$MUDB" ] && mudb=$(content "$MUDB"; printf x) && mudb=${mudb%x}
    matched=
    for expected in "${EXPECT_MUDB[@]}"; do
        [ "$mudb" = "$expected" ] && matched=yes
    done
    [ -n "$matched" ] ||
        { printf '%s' "$mudb" | cat -A >&2; fail "microupdates.xml is neither its old nor its new content"; }
    if [ -n "$PARAMS_PLANTED" ]; then
        [ "$(params_state)" = "$PARAMS_PLANTED" ] ||
            { params_state >&2; fail "the entry planted at $PARAMS changed ($MODE run)"; }
        return 0
    fi
    [ ! -e "$PARAMS" ] || fail "the exported parameter file is left"
    listing=$(cd "$PARAMS_DIR" && find . -mindepth 1 ! -name filler | sort)
    [ -z "$listing" ] || { echo "$listing" >&2; fail "files left in $PARAMS_DIR"; }
}

# params_state: the entries of the parameters directory (kind, link target,
# size, modification time) and the content at $PARAMS, through a link too.
params_state() {
    (cd "$PARAMS_DIR" && find . -mindepth 1 ! -name filler -printf '%p %y %l %s %T@\n' | sort)
    content "$PARAMS"
}

# No process is left but the sandbox's first process, this script with its
# children (the servers it started, the lock holder) and the remote status
# server, which outlives a run by design. A process that has ended and not
# yet been reaped does not count.
no_process_left() {
    local server stat line fields pid ppid state left=()
    server=$("$LOCKTOOL" test 1)
    declare -A parent
    declare -A status
    for stat in /proc/[0-9]*/stat; do
        read -r line <"$stat" 2>/dev/null || continue
        read -r -a fields <<<"${line##*) }"
        pid=${line%% *}
        status[$pid]=${fields[0]}
        parent[$pid]=${fields[1]}
    done
    for pid in "${!parent[@]}"; do
        [ "$pid" = 1 ] || [ "$pid" = "$server" ] || [ "${status[$pid]}" = Z ] && continue
        ppid=$pid
        while [ "$ppid" != 1 ] && [ "$ppid" != 0 ] && [ "$ppid" != "$$" ] && [ -n "$ppid" ]; do
            ppid=${parent[$ppid]:-}
        done
        [ "$ppid" = "$$" ] && continue
        left+=("$pid")
    done
    if [ ${#left[@]} -gt 0 ]; then
        for pid in "${left[@]}"; do
            printf '%s %s\n' "$pid" "$( { tr '\0' ' ' </proc/"$pid"/cmdline; } 2>/dev/null)" >&2
        done
        fail "processes of the run are left ($MODE run)"
    fi
}

run_query_status() {
    "$BIN" --query-status </dev/null >/tmp/q.out 2>/tmp/q.err || fail "--query-status"
}

# check_query_status EXIT CLASS: "--query-status" names the failure, the
# success, or (for a run that never began, and for the mirroring run mode,
# which keeps no status) what it named before; after a web-interface run
# ($STATUS_UNTOLD) it names no end.
check_query_status() {
    run_query_status
    if [ "$2" = busy ]; then
        same /tmp/q.out "${BEFORE_QUERY%x}" "the status of a run that never began"
    elif [ "$ROAD" = mirror ]; then
        same /tmp/q.out "${BEFORE_QUERY%x}" "the status after a mirroring run"
    elif [ -n "$STATUS_UNTOLD" ]; then
        # The web interface's run records its progress but not its end.
        has /tmp/q.out $'is not running.\n' "the status after a web-interface run"
        lacks /tmp/q.out 'Ziradizi finished.' "the status of a cancelled run names no success"
    elif [ "$1" = 0 ]; then
        has /tmp/q.out $'\n\nZiradizi finished. \n' "the status names the success"
    else
        has /tmp/q.out $'\n\nZiradizi failed: '"$EXPECT_REPORT"$'\n' "the status names the failure"
    fi
}

# The end of a mode: hooks let go, servers stopped, the row's mounts gone.
tear_down_mode() {
    local pid dir
    touch /tmp/go
    for pid in "${HTTP_PIDS[@]}"; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    for dir in "${FAULT_MOUNTS[@]}"; do umount "$dir" || fail "umount $dir"; done
    [ -z "${HOLDER:-}" ] || { release_slot0; HOLDER=; }
    # The hooks that waited end within their next tenth of a second.
    nap 0.2
    return 0
}
