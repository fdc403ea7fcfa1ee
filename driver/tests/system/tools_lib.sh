# Set-up helpers of the runs through the system's own package tools: the
# rpm base of every tool and the stand-ins of yum, which Debian lacks;
# shared by tools_cli.sh and the fault table's roads (faults_lib.sh).
# Sourced after startup_lib.sh, whose SOURCE, STANDINS and fail it uses.

. "$SOURCE/driver/tests/system/bases_lib.sh"

# The yum helper program as the configurator writes it, the repository file
# it writes, and the scripted yum library's scenario and record (the
# library's fixed paths).
YUM_HELPER=/usr/local/trv/bin/yum_install
YUM_REPO_FILE=/etc/yum.repos.d/ziradizi-sources.repo
FAKE_YUM_SCENARIO=/tmp/fake_yum_scenario.json
FAKE_YUM_RECORD=/tmp/fake_yum_record

# tool_rpm_base SOURCE: the rpm database at /var/lib/rpm (the macro in
# /root/.rpmmacros, with HOME=/root, where zypper, rpm and librpm all look)
# holding the tool source's sysbase (glibc and /bin/sh for zypper's system
# check and the scriptlets, in the database only) and zt-old; a base made
# once per build tree (see prepared_base in bases_lib.sh).
tool_rpm_base() {
    export HOME=/root
    prepared_base rpm-tool \
        "$1/system $SOURCE/driver/tests/system/tools_lib.sh $SOURCE/driver/tests/system/bases_lib.sh" \
        -- set_up_tool_rpm_base "$1"
}
set_up_tool_rpm_base() {
    printf '%%_dbpath /var/lib/rpm\n' >/root/.rpmmacros
    {
        rpm --initdb && rpm -i --justdb "$1"/system/sysbase-*.rpm && rpm -i "$1"/system/zt-old-*.rpm
    } >/tmp/rpmbase.log 2>&1 || { cat /tmp/rpmbase.log >&2; fail "the rpm base"; }
}

# yum_system: the sandbox becomes a Red Hat system with yum:
#   - the yum stand-in as /usr/bin/yum (tests/standins/yum; it records in
#     /opt/yum-standin/record);
#   - /usr/bin/python, which the helper program names, runs Python 3 with
#     the scripted yum library in Python 3's dist-packages. A perform run
#     of the helper (no "-s") that installs NAME reads
#     /tmp/fake_yum_perform.NAME.json in place of the scenario when that
#     file exists; one that installs zt-base (the installation's main run)
#     first runs the hook /tmp/zf-hook.yum-main when it is there, and ends
#     with the hook's status when that is not 0;
#   - the scenario: "base" and "updates" enabled, the product sections
#     known and disabled, zt-old installed; every resolution installs
#     zt-boot, zt-base, zt-extra and zt-lib and removes zt-old, and every
#     transaction ends well.
yum_system() {
    install -m 0755 "$STANDINS/yum" /usr/bin/yum || fail "the yum stand-in"
    rm -rf /opt/yum-standin /etc/yum /etc/yum.repos.d /usr/local/trv "$FAKE_YUM_RECORD" \
        /tmp/fake_yum_perform.*.json
    mkdir -p /etc/yum.repos.d || fail "yum's repository directory"
    cp -r "$STANDINS/pyfakes/yum" /usr/lib/python3/dist-packages/ || fail "the scripted yum library"
    cat >/usr/bin/python <<'SH' || fail "the python of the helper program"
#!/bin/sh
# Python 3 in the place of the system's Python 2, for the yum helper program
# with the scripted yum library (driver/tests/system/tools_lib.sh).
# The interpreter's own options come first ("-c" runs a text at once).
options=
while [ $# -gt 0 ]; do
    case $1 in
        -c) exec /usr/bin/python3 $options "$@" ;;
        -*) options="$options $1"; shift ;;
        *) break ;;
    esac
done
mode=perform
previous=
names=
for argument; do
    case $argument in
        -s|--solve) mode=solve ;;
        -p|--perform) mode=perform ;;
    esac
    [ "$previous" = -i ] && names="$names $argument"
    previous=$argument
done
if [ "$mode" = perform ]; then
    for name in $names; do
        if [ -f "/tmp/fake_yum_perform.$name.json" ]; then
            ZIRADIZI_FAKE_YUM_SCENARIO=/tmp/fake_yum_perform.$name.json
            export ZIRADIZI_FAKE_YUM_SCENARIO
        fi
        if [ "$name" = zt-base ] && [ -x /tmp/zf-hook.yum-main ]; then
            /tmp/zf-hook.yum-main || exit $?
        fi
    done
fi
exec /usr/bin/python3 $options "$@"
SH
    chmod 0755 /usr/bin/python || fail "the python of the helper program"
    fake_yum_scenario 0 >"$FAKE_YUM_SCENARIO" || fail "the scripted yum library's scenario"
}

# fake_yum_scenario RETURN_CODE: the scenario of yum_system whose
# transactions end with RETURN_CODE.
fake_yum_scenario() {
    cat <<JSON
{"repos": [{"id": "base", "enabled": true}, {"id": "updates", "enabled": true},
           {"id": "ZT_1_0-dist"}, {"id": "ZT_1_0-thirdparty"}],
 "installed": ["zt-old"],
 "resolutions": [{"code": 2, "members": [
     {"name": "zt-boot", "state": "i"}, {"name": "zt-base", "state": "i"},
     {"name": "zt-extra", "state": "i"}, {"name": "zt-lib", "state": "i"},
     {"name": "zt-old", "state": "e"}]}],
 "events": [["Installing", "zt-base", 1, 4, 1, 5], ["Erasing", "zt-old", 5, 5, 5, 5]],
 "return_code": $1}
JSON
}

# yum_restored: the repository file is gone; the helper program stays, the
# very text of package_tools/yum/yum_install.py.
yum_restored() {
    [ ! -e "$YUM_REPO_FILE" ] || fail "the repository file is left after the run"
    cmp -s "$YUM_HELPER" "$SOURCE/package_tools/yum/yum_install.py" || fail "the helper program"
}
