#!/bin/bash
# The fault table: one fault injected into a command-line installation per
# row, over the generated RPM source, over the script-package fixture, over
# the generated APT source (the real apt-get and dpkg), over the tool source
# (the real zypper, or the project's up2date stand-ins), over the generated
# FreeBSD ports source (through the FreeBSD tool stand-ins), inside a
# container through the stand-in container agent, in the mirroring run
# mode over the generated RPM source, and in the web interface's run mode
# and the console wizard over the generated APT source (the wizard's rows
# in text mode only),
# each row in a sandbox of its own; after the fault every invariant of
# faults_lib.sh is checked (the report and its class, the packages and
# actions as the install run leaves them, options.ini and the parameter
# file, no process left, lock slot 0 free, the status). Called as
#   faults_cli.sh ROW BUILD_DIR SOURCE_DIR
# with ROW the case of a row below (stage.fault.road), or "rpm_source"
# (case_rpm_source), which generates the RPM source that the rows share
# into the build tree (the CTest fixture of the rows).
# driver/tests/faults_cli.cmake registers one case per row line.
#
# A row: stage, fault, road, exit status (text mode), error class of the
# status document ("-" none, "busy" the busy report), injection, and the
# fault in words; its case is named stage.fault.road. A later road adds its
# rows here and its road functions to faults_lib.sh.

. "${0%/*}/faults_lib.sh"

#   stage      fault          road   exit class      injection
row all        none           rpm    0    -          inject_none                 "no fault, the whole installation"
row all        none           script 0    -          inject_none                 "no fault, the whole installation"
row catalogue  server_500     script 1    repository inject_server_500           "HTTP 500 for every file"
row catalogue  cut            script 0    -          inject_catalogue_cut        "every file's first transfer cut mid-file"
row catalogue  cut_always     script 1    repository inject_catalogue_cut_always "every transfer of products.inf3 cut after 100 bytes"
row catalogue  nested         script 1    repository inject_nested               "products.inf3 nested 60000 deep"
row catalogue  nested_http    rpm    1    repository inject_nested_http          "products.inf3 nested 60000 deep, over HTTP"
row catalogue  no_build       rpm    1    system     inject_no_build             "the build description is missing"
row selfupgrade cut_always    script 1    repository inject_selfupgrade_cut      "every transfer of the new installer cut after 1 MB"
row selfupgrade md5           script 1    system     inject_selfupgrade_md5      "the new installer's sum file names another sum"
row resolution sigint         rpm    1    user       inject_resolution_sigint    "SIGINT while the installed packages are read"
row resolution sigterm        rpm    1    user       inject_resolution_sigterm   "SIGTERM while the installed packages are read"
row resolution sighup         rpm    1    user       inject_resolution_sighup    "SIGHUP while the installed packages are read"
row resolution sigint         script 1    user       inject_resolution_sigint    "SIGINT while the header list is read"
row resolution sigterm        script 1    user       inject_resolution_sigterm   "SIGTERM while the header list is read"
row resolution sighup         script 1    user       inject_resolution_sighup    "SIGHUP while the header list is read"
row download   cut            rpm    0    -          inject_download_cut         "every file's first transfer cut mid-file"
row download   cut_always     rpm    1    repository inject_download_cut_always  "every transfer of a package cut after 100000 bytes"
row download   stall          rpm    1    repository inject_download_stall       "a package's transfers stall after 100000 bytes"
row download   md5            rpm    1    system     inject_download_md5         "a package whose MD5 differs"
row download   md5            script 1    system     inject_download_md5         "a package whose MD5 differs"
row download   disk_full      rpm    1    system     inject_download_disk_full   "the download directory full"
row download   sigint         rpm    1    user       inject_download_sigint      "SIGINT during a transfer"
row download   sigterm        rpm    1    user       inject_download_sigterm     "SIGTERM during a transfer"
row prep       fail           rpm    1    system     inject_prep_fail            "an action fails"
row prep       sigint         rpm    1    user       inject_prep_sigint          "SIGINT while an action runs"
row prep       sigterm        rpm    1    user       inject_prep_sigterm         "SIGTERM while an action runs"
row package    scriptlet      rpm    1    system     inject_scriptlet_fail       "a %pre scriptlet fails"
row package    script_fail    script 1    packages   inject_script_fail          "a script package fails"
row package    sigint_script  script 1    user       inject_script_sigint        "SIGINT during a script package"
row package    sigterm_script script 1    user       inject_script_sigterm       "SIGTERM during a script package"
row package    sigint_librpm  rpm    1    user       inject_librpm_sigint        "SIGINT during the librpm transaction"
row package    sigterm_librpm rpm    1    user       inject_librpm_sigterm       "SIGTERM during the librpm transaction"
row post       fail           rpm    1    system     inject_post_fail            "an action fails"
row post       sigterm        rpm    1    user       inject_post_sigterm         "SIGTERM while an action runs"
row settings   ini_full       script 1    system     inject_settings_full        "no room for the new options.ini or microupdates.xml"
row settings   params_full    script 1    system     inject_params_full          "no room for the parameter file"
row settings   params_foreign script 1    system     inject_params_foreign       "root's file of another program at the parameter file's path"
row settings   params_link    script 1    system     inject_params_link          "a symbolic link to root's file at the parameter file's path"
row lock       held           script 1    busy       inject_lock_held            "slot 0 held by another process"
row all        none           mu     0    -          inject_none                 "no fault, the installation and its patch"
row patch      sigterm        mu     1    user       inject_patch_sigterm        "SIGTERM while a patch's shell item runs"
row all        none           apt    0    -          inject_none                 "no fault, the whole installation"
row update     sigint         apt    1    user       inject_update_sigint        "SIGINT during apt-get update"
row update     sigterm        apt    1    user       inject_update_sigterm       "SIGTERM during apt-get update"
row configure  login_full     apt    1    system     inject_apt_login_full       "no room for APT's login file of a source with a login"
row download   disk_full      apt    1    packages   inject_apt_disk_full        "/var/cache/apt/archives full"
row package    apt_fail       apt    1    packages   inject_apt_fail             "the installation's apt-get fails"
row package    sigint_apt     apt    1    user       inject_apt_sigint           "SIGINT during the installation's apt-get"
row package    sigterm_apt    apt    1    user       inject_apt_sigterm          "SIGTERM during the installation's apt-get"
row package    sigterm_web    apt    1    user       inject_web_sigterm          "SIGTERM to the web interface's back end during its installation job"
row package    sigterm_wizard apt    1    user       inject_wizard_sigterm       "SIGTERM to the console wizard during its installation"
row package    sighup_wizard  apt    1    user       inject_wizard_sighup        "SIGHUP to the console wizard (its terminal closed) during its installation"
row all        none           zypper 0    -          inject_none                 "no fault, the whole installation"
row configure  login_full     zypper 1    system     inject_zypper_login_full    "no room for zypper's credentials file of a source with a login"
row configure  sigterm_addrepo zypper 1   user       inject_zypper_addrepo_sigterm "SIGTERM during zypper's addrepo of a source with a login"
row package    zypper_fail    zypper 1    packages   inject_zypper_fail          "the installation's zypper fails"
row package    sigterm_zypper zypper 1    user       inject_zypper_sigterm       "SIGTERM during the installation's zypper"
row all        none           zbagent 0   -          inject_zb_none              "no fault, the agent installs"
row package    agent_dies     zbagent 1   system     inject_zb_agent_dies        "the agent dies in the middle of its answer"
row package    agent_silent   zbagent 1   user       inject_zb_agent_silent      "the agent never answers; SIGINT"
row resolution sigterm_agent  zbagent 1   user       inject_zb_sigterm           "SIGTERM while the node's template list is awaited"
row all        none           yum    0    -          inject_none                 "no fault, the whole installation"
row package    yum_fail       yum    1    packages   inject_yum_fail             "the installation's yum transaction fails"
row package    sigterm_yum    yum    1    user       inject_yum_sigterm          "SIGTERM during the installation's yum helper"
row all        none           up2date 0   -          inject_none                 "no fault, the whole installation"
row configure  script_fail    up2date 1   system     inject_up2date_script_fail  "the client-configuration script fails"
row package    up2date_fail   up2date 1   packages   inject_up2date_fail         "the installation's up2date-nox fails"
row package    sigterm_up2date up2date 1  user       inject_up2date_sigterm      "SIGTERM during the installation's up2date-nox"
row all        none           freebsd 0   -          inject_none                 "no fault, the whole installation"
row configure  login_taken    freebsd 1   system     inject_fbsd_login_taken     "a directory where make.conf is made anew for a source with a login"
row package    port_fail      freebsd 1   dependencies inject_port_fail          "the build of a product port fails"
row package    sigterm_portupgrade freebsd 1 user     inject_portupgrade_sigterm  "SIGTERM during the portupgrade of a product port"
row all        none           repodata 0  -          inject_yum_none             "no fault, the whole installation"
row download   yum_cut        repodata 0  -          inject_yum_cut              "the first transfer of every file of the yum repository cut mid-file"
row resolution yum_cut_always repodata 1  repository inject_yum_cut_always       "every transfer of the yum repository's files cut after 100 bytes"
row download   yum_checksum   repodata 1  repository inject_yum_checksum         "the yum repository's zf-extra differs from its checksum"
row mirror     sigterm        mirror 1    user       inject_mirror_sigterm       "SIGTERM while a package is mirrored"

# ---------------------------------------------------------------------------
# Injections. Each runs the installer with its fault and says what the
# install run leaves behind: EXPECT_REPORT (the report of a failure),
# EXPECT_STATE (expect_rpm, expect_scripts), EXPECT_ACTIONS and, where only
# one is right, EXPECT_SETTINGS.

ALL_ACTIONS=$'prep-base\nprep-commit\npost-base\npost-commit\n'
# The advice under the text of a failure: of a run that changed nothing
# (or nothing that it cannot repeat), of a download that may work later,
# of a run that may have left the system services inoperable, and of a
# run that may have broken the installed software.
ADVICE_STABLE="$STABLE"$'\n'"$MAYBE"
ADVICE_AGAIN="$STABLE"$'\nPlease try installing packages again later.\n'"$MAYBE"
ADVICE_UNSURE="$UNSURE"$'\n'"$MAYBE"
ADVICE_BROKEN="$BROKEN"$'\n'"$NEED"

# The road's whole installation, as the control row leaves it.
expect_all() {
    if [ "$ROAD" = rpm ]; then
        expect_rpm_all
        EXPECT_ACTIONS=$ALL_ACTIONS
    elif [ "$ROAD" = apt ]; then
        expect_apt "$APT_ALL"
        EXPECT_ACTIONS=$'prep\npost\n'
    elif [ "$ROAD" = zbagent ]; then
        EXPECT_STATE=$BEFORE_STATE
    elif [ "$ROAD" = zypper ]; then
        expect_rpm "" "zt-boot-1.0-1 zt-base-1.0-1"
        EXPECT_ACTIONS=$'prep\npost\n'
    elif [ "$ROAD" = yum ]; then
        expect_yum 0 0
        EXPECT_ACTIONS=$'prep\npost\n'
    elif [ "$ROAD" = freebsd ]; then
        expect_freebsd "$FBSD_ALL" "prep post"
    elif [ "$ROAD" = up2date ]; then
        # The bootstrapper package twice: alone, then with the rest.
        expect_up2date "zt-boot zt-boot zt-base"
        EXPECT_ACTIONS=$'prep\npost\n'
    elif [ "$ROAD" = mu ]; then
        expect_mu mu1 mu2
        EXPECT_MUDB=("$MUDB_PATCHED")
    else
        expect_scripts zf-base zf-webmail zf-spam
    fi
}

# expect_mu NAME...: the micro-update road's scripts have all run, and of
# its patch's files these exist.
expect_mu() {
    local name
    EXPECT_STATE=$(printf 'zf-%s 1.0-2 installed\n' base webmail spam
                   for name; do printf '/opt/zf/%s.conf: mu\n' "$name"; done)
}

# catalogue_download_failed PREFIX WHY: the report of a products.inf3 that
# the scripted server's PREFIX did not give, for the reason WHY (curl's
# words); the run ends before the settings are saved.
catalogue_download_failed() {
    EXPECT_REPORT="Failed to read product information from the file products.inf3: Can't process products.inf3: Failed to download the package http://127.0.0.1:$PORT/$1/products.inf3:"$'\n'"$2"$'\n\n\n'"$ADVICE_STABLE"
    EXPECT_SETTINGS=("$OLD_SETTINGS")
}

# catalogue_too_deep DIR: the report of DIR/products.inf3 nested too deep;
# the run ends before the settings are saved.
catalogue_too_deep() {
    EXPECT_REPORT="Can't parse $1/products.inf3: XML elements nested deeper than 256 levels"$'\n'"$ADVICE_STABLE"
    EXPECT_SETTINGS=("$OLD_SETTINGS")
}

inject_none() {
    run_installer
    expect_all
    EXPECT_SETTINGS=("$NEW_SETTINGS")
}

inject_server_500() {
    serve_scripted status/500
    run_installer
    catalogue_download_failed status/500 "The requested URL returned error: 500"
}

# The first transfer of every file is cut half-way, the retry brings it
# whole: the run ends well.
inject_catalogue_cut() {
    serve_scripted cut
    run_installer
    expect_all
    EXPECT_SETTINGS=("$NEW_SETTINGS")
}

inject_catalogue_cut_always() {
    serve_scripted cutafter/100
    run_installer
    local left=$(($(stat -c %s "$SCRIPT_SRC/products.inf3") - 100))
    catalogue_download_failed cutafter/100 "transfer closed with $left bytes remaining to read"
}

# deep_products FILE: a products.inf3 of 60000 nested elements.
deep_products() {
    /usr/bin/python3 -c 'import sys; n = 60000; sys.stdout.write("<?xml version=\"1.0\"?>" + "<a>" * n + "</a>" * n + "\n")' \
        >"$1" || fail "the deep products.inf3"
}

inject_nested() {
    deep_products "$SCRIPT_SRC/products.inf3"
    run_installer
    catalogue_too_deep "$SCRIPT_SRC"
}

inject_nested_http() {
    deep_products "$SRC/products.inf3"
    serve_scripted files
    run_installer
    catalogue_too_deep "$TARGET"
}

inject_no_build() {
    rm "$SRC/tarvo/1.0/centos-5-x86_64.build.inf3" || fail "removing the build description"
    run_installer
    EXPECT_REPORT="The file $SRC/tarvo/1.0/centos-5-x86_64.build.inf3 was not found."$'\n'"$STABLE"$'\nPlease try installing packages again later.\nPlease resolve this issue and try installing the packages again.'

    EXPECT_SETTINGS=("$OLD_SETTINGS")
}

# The self-upgrade rows: the script road's catalogue requires the next
# build (3.10.2), which its source offers in "Zedeviduv_Ozozirovi/" with a
# sum file. Whatever breaks the download, nothing of the attempt is left in
# the cache: no executable under the name that start-up runs, no record, no
# staging directory.
NEXT=$BUILD/tests/zedeviduv_ozozirovi_next
CACHE=/var/cache/zedeviduv_ozozirovi
NEEDS_NEWER=$'The required version \'3.10.2\' was not found on the server.\nThis could happen because of configuration error at the download site.'

# offer_next_build SUM: the offer, SUM in its sum file ("right": the
# offer's own); the cache starts empty. The download never gets as far as
# running the offer, so its first 2 MiB stand for the whole next build: the
# test server reads a file whole before it answers, which a loaded machine
# must not stretch beyond the installer's stall time.
offer_next_build() {
    local sum=$1 offer
    offer=$SCRIPT_SRC/Zedeviduv_Ozozirovi/offer
    mkdir -p "$SCRIPT_SRC/Zedeviduv_Ozozirovi"
    head -c 2097152 "$NEXT" >"$offer" || fail "the offered executable"
    [ "$sum" = right ] && { sum=$(md5sum <"$offer") && sum=${sum%% *}; }
    NAME=$(PROBE_ACTION=cached-name "$PROBE" --disable-self-upgrade --show-all-releases \
           "${HOST_ARGS[@]}" | head -n 1)
    [[ $NAME == zedeviduv_ozozirovi_?* ]] || fail "cached name '$NAME'"
    sed -i 's|^<vendors>$|<vendors>\n  <required_ziradizi version="3.10.2"/>|' "$SCRIPT_SRC/products.inf3"
    grep -q 'required_ziradizi version="3.10.2"' "$SCRIPT_SRC/products.inf3" || fail "requirement"
    mv "$offer" "$SCRIPT_SRC/Zedeviduv_Ozozirovi/$NAME" || fail "the offered executable"
    printf '%s\n' "$sum" >"$SCRIPT_SRC/Zedeviduv_Ozozirovi/$NAME.md5sum"
    rm -rf "$CACHE"
    EXPECT_SETTINGS=("$OLD_SETTINGS")
}

# Nothing of the attempt in the cache.
expect_no_new_executable() {
    [ ! -e "$CACHE/$NAME" ] || fail "an executable under the cached name ($MODE run)"
    [ -z "$(ls -A "$CACHE")" ] || { ls -lA "$CACHE" >&2; fail "files left in the cache ($MODE run)"; }
}

inject_selfupgrade_cut() {
    offer_next_build right
    serve_scripted cutafter/1000000
    run_installer
    local left=$((2097152 - 1000000))
    EXPECT_REPORT="$NEEDS_NEWER"$'\n'"Failed to download the package http://127.0.0.1:$PORT/cutafter/1000000/Zedeviduv_Ozozirovi/$NAME:"$'\n'"transfer closed with $left bytes remaining to read"$'\n'"$ADVICE_AGAIN"
    expect_no_new_executable
}

inject_selfupgrade_md5() {
    offer_next_build 0123456789abcdef0123456789abcdef
    serve_scripted files
    run_installer
    # The report names the file in the attempt's own staging directory.
    local staging
    staging=$(grep -o "$CACHE/\.staging-[A-Za-z0-9]\{6\}/" /tmp/t.out | head -n 1)
    [ -n "$staging" ] || { cat /tmp/t.out >&2; fail "the staging directory in the report ($MODE run)"; }
    EXPECT_REPORT="$NEEDS_NEWER"$'\n'"The MD5 checksum of the $staging$NAME file does not match the value specified in the configuration file."$'\n'"$ADVICE_STABLE"
    expect_no_new_executable
}

# The resolution reads the full information of the installed packages
# through one rpm query, which waits here; the reader gives the cancel its
# own context, as it does to every error of the query.
resolution_signal_rpm() {
    wrap rpm '*system_installed_%{NAME}-%{VERSION}-%{RELEASE}.%{ARCH}.rpm*' resolution
    signal_at resolution "$1"
    EXPECT_REPORT=$'Unable to retrieve the detailed information about the packages installed in the system:\n'"$CANCELLED"
}

# The script road's resolution reads the header list of the build through
# gunzip, which waits here; the installer reads its output to the end, so
# the hook is let go.
resolution_signal_script() {
    wrap gunzip '*tarvo.hdr.gz*' resolution
    signal_at resolution "$1" go
    EXPECT_REPORT=$CANCELLED
}
inject_resolution_sigint() { "resolution_signal_$ROAD" INT; }
inject_resolution_sigterm() { "resolution_signal_$ROAD" TERM; }
inject_resolution_sighup() { "resolution_signal_$ROAD" HUP; }

# The download rows install the big component alone: one package of 2 MiB
# (without the disk-space table, which a remote source's download adds).
BIG=(--select-product-id tarvo --select-release-latest --install-component big --no-space-check)

# big_download_failed PREFIX WHY: the report of the big package that the
# scripted server's PREFIX did not give, for the reason WHY (curl's words).
big_download_failed() {
    EXPECT_REPORT="Failed to download the package http://127.0.0.1:$PORT/$1/tarvo/1.0/dist/zf-big-1.0-1.noarch.rpm:"$'\n'"$2"$'\n'"$ADVICE_AGAIN"
}

inject_download_cut() {
    COMMAND_ARGS=("${BIG[@]}")
    serve_scripted cut
    run_installer
    expect_rpm "" zf-big-1.0-1
}

# Every transfer of the big package ends after 100000 bytes (the catalogue
# files are smaller): the download fails after its four transfers.
inject_download_cut_always() {
    COMMAND_ARGS=("${BIG[@]}")
    serve_scripted cutafter/100000
    run_installer
    local left=$(($(stat -c %s "$DIST/zf-big-1.0-1.noarch.rpm") - 100000))
    big_download_failed cutafter/100000 "transfer closed with $left bytes remaining to read"
}

# Every transfer of the big package stops sending after 100000 bytes and
# keeps the connection open: each fails at the stall time.
inject_download_stall() {
    COMMAND_ARGS=("${BIG[@]}")
    serve_scripted stallafter/100000
    run_installer
    big_download_failed stallafter/100000 "Operation too slow. Less than 1 bytes/sec transferred the last 1 seconds"
}

# One package of the road's source (zf-base's package, zf-webmail's script)
# gains a byte: the run stops at its check, before any package is touched.
inject_download_md5() {
    local file=$DIST/zf-base-1.0-2.noarch.rpm
    [ "$ROAD" = script ] && file=$SCRIPT_DIST/zf-webmail_v1.0_build2_os_Debian_12_i386.sh
    printf 'x' >>"$file" || fail "changing $file"
    run_installer
    EXPECT_REPORT="The MD5 checksum of the $file file does not match the value specified in the configuration file."$'\n'"$ADVICE_STABLE"
}

inject_download_disk_full() {
    COMMAND_ARGS=("${BIG[@]}")
    small_tmpfs "$TARGET" 1m
    serve_scripted files
    run_installer
    EXPECT_REPORT=$'File could not be downloaded, probably due to insufficient amount of free disk space.\n\n'"$ADVICE_STABLE"
}

# The big package comes slowly (1 KiB every 50 ms); the signal comes once
# the server has its request.
download_signal() {
    COMMAND_ARGS=("${BIG[@]}")
    serve_scripted slow
    signal_on_announcement "$1" "$REQUESTS" /slow/tarvo/1.0/dist/zf-big-1.0-1.noarch.rpm
    wait_installer
    EXPECT_REPORT=$CANCELLED
}
inject_download_sigint() { download_signal INT; }
inject_download_sigterm() { download_signal TERM; }

# A failing prep action: its rollback runs, the bootstrapper package stays.
inject_prep_fail() {
    hook_fail prep 3
    run_installer
    EXPECT_REPORT="An error occurred during performing of installation PREP actions (see log for details). Installation was rolled back."$'\n'"$ADVICE_UNSURE"
    expect_rpm "" zf-boot-1.0-1
    EXPECT_ACTIONS=$'prep-base\nprep-rollback\n'
}

# A cancel while a prep action runs: the error of the stopped command leaves
# the sequence, no commit or rollback runs, the bootstrapper package stays.
prep_signal() {
    signal_at prep "$1"
    EXPECT_REPORT=$CANCELLED
    expect_rpm "" zf-boot-1.0-1
    EXPECT_ACTIONS=$'prep-base\n'
}
inject_prep_sigint() { prep_signal INT; }
inject_prep_sigterm() { prep_signal TERM; }

# zf-base's %pre fails in the real run (a test run runs no scriptlet): the
# group before it stays, the package-failure actions run.
inject_scriptlet_fail() {
    hook_fail pre-zf-base 7
    run_installer
    EXPECT_REPORT="An error occurred during installation of packages."$'\n'"$ADVICE_BROKEN"
    expect_rpm zf-sysupd-1.0-1 "zf-boot-1.0-1 zf-sysupd-1.1-1"
    EXPECT_ACTIONS=$'prep-base\nprep-commit\npkgs-rollback\n'
}

inject_script_fail() {
    hook_fail sh-zf-spam 3
    run_installer
    EXPECT_REPORT=$'An error occurred during installation of the zf-spam-1.0-2.i386 package.\n'"$ADVICE_BROKEN"
    expect_scripts zf-base zf-webmail
}

# A cancel while zf-spam's script runs: the scripts before it stay done.
script_signal() {
    signal_at sh-zf-spam "$1"
    EXPECT_REPORT=$CANCELLED
    expect_scripts zf-base zf-webmail
}
inject_script_sigint() { script_signal INT; }
inject_script_sigterm() { script_signal TERM; }

# A cancel while zf-mta-new's %pre runs in the librpm transaction: librpm
# finishes the transaction it has begun, so every package is installed;
# the package-failure actions run.
librpm_signal() {
    signal_at pre-zf-mta-new "$1" go
    EXPECT_REPORT=$CANCELLED
    expect_rpm_all
    EXPECT_ACTIONS=$'prep-base\nprep-commit\npkgs-rollback\n'
}
inject_librpm_sigint() { librpm_signal INT; }
inject_librpm_sigterm() { librpm_signal TERM; }

inject_post_fail() {
    hook_fail post 4
    run_installer
    EXPECT_REPORT="An error occurred during performing of installation POST actions (see log for details)."$'\n'"$ADVICE_UNSURE"
    expect_rpm_all
    EXPECT_ACTIONS=$'prep-base\nprep-commit\npost-base\npost-rollback\n'
}

inject_post_sigterm() {
    signal_at post TERM
    EXPECT_REPORT=$CANCELLED
    expect_rpm_all
    EXPECT_ACTIONS=$'prep-base\nprep-commit\npost-base\n'
}

# No room beside options.ini: the new file cannot be written, and the old
# one stays whole. The bookkeeping of the installed micro-updates after the
# installation cannot save its record either, which fails the run; its
# temporary file (named as mkstemp chose) is gone.
inject_settings_full() {
    small_tmpfs "$SETTINGS_DIR" 4k
    fill "$SETTINGS_DIR"
    run_installer
    expect_all
    EXPECT_SETTINGS=("$OLD_SETTINGS")
    EXPECT_MUDB=("")
    local temporary
    temporary=$(grep -o "$SETTINGS_DIR/mudb[A-Za-z0-9]\{6\}" /tmp/t.out | head -n 1)
    [ -n "$temporary" ] || { cat /tmp/t.out >&2; fail "the report names no temporary file"; }
    EXPECT_REPORT="Can't store installed patches DB to XML file $temporary"$'\n'"$UNSURE"$'\nPlease try installing packages again later.\n'"$MAYBE"
}

# A cancel while the patch's shell item runs: the packages stay installed,
# the patch's first file stays, the rest of it is not applied and the patch
# is not recorded.
inject_patch_sigterm() {
    signal_at patch TERM
    EXPECT_REPORT="can't apply patch tarvo-1.0~patch1"$'\n'"$CANCELLED"
    expect_mu mu1
    EXPECT_MUDB=("$MUDB_BOOKKEPT")
}

# No room for the exported parameter file: the export fails before any
# script runs.
inject_params_full() {
    small_tmpfs "$PARAMS_DIR" 4k
    fill "$PARAMS_DIR"
    run_installer
    EXPECT_REPORT="Unable to create the file $PARAMS: No space left on device"$'\n'"$ADVICE_STABLE"
}

# An entry at the exported file's path that this run did not make: the
# export refuses it and names why, before any script runs; the entry and
# the file it may name stay as they were, and the run removes nothing.
params_planted() {
    printf 'root:secret\n' >/etc/zf-victim || fail "the victim file"
    if [ "$1" = link ]; then
        ln -s /etc/zf-victim "$PARAMS" || fail "the planted link"
    else
        cp -p /etc/zf-victim "$PARAMS" || fail "the planted file"
    fi
    PARAMS_PLANTED=$(params_state)
    run_installer
    local what="a file"
    [ "$1" = link ] && what="a symbolic link"
    EXPECT_REPORT="Unable to create the file $PARAMS: it already exists ($what) and this run did not create it: it is left as it is and nothing is exported (remove it if an interrupted run left it)"$'\n'"$ADVICE_STABLE"
    has "$LOG" "ERROR: the parameters file $PARAMS already exists ($what) and this run did not create it" \
        "the refusal's reason ($MODE run)"
}
inject_params_foreign() { params_planted file; }
inject_params_link() { params_planted link; }

inject_lock_held() {
    hold_slot0
    run_query_status
    BEFORE_QUERY=$(content /tmp/q.out; printf x)
    run_installer
    EXPECT_SETTINGS=("$OLD_SETTINGS")
}

# The APT road's installation: the bootstrapper, then base with the
# system packages it needs (zz-tool upgraded from its release candidate).
APT_ALL=$'ii zf-boot 1.0-1\nii zf-base 1.0-2\nii zz-syslib 2.0-1\nii zz-tool 1.0-1'

# apt-get update waits in its wrapper (once: the update of the restore
# runs) until the signal has ended the run's command.
update_signal() {
    wrap apt-get '*update*' update
    printf '#!/bin/sh\n[ ! -e /tmp/hook.update.started ] || exit 0\ntouch /tmp/hook.update.started\n%s\n' \
        "$HOOK_WAIT" >/tmp/zf-hook.update && chmod +x /tmp/zf-hook.update || fail "hook update"
    signal_on_announcement "$1" /tmp/hook.update.started
    wait_installer
    EXPECT_REPORT=$CANCELLED
}
inject_update_sigint() { update_signal INT; }
inject_update_sigterm() { update_signal TERM; }

# The source's URL has a login, whose file APT's login directory has no
# room for: the file cut short goes, and the lines are never written.
inject_apt_login_full() {
    SOURCE_ARGS=(--source "http://zz:S3cr%40t@127.0.0.1:$PORT/products.inf3")
    mount -t tmpfs -o size=4k tmpfs /etc/apt/auth.conf.d || fail "tmpfs on APT's login directory"
    FAULT_MOUNTS+=(/etc/apt/auth.conf.d)
    fill /etc/apt/auth.conf.d
    run_installer
    EXPECT_REPORT=$'Failed to write to the file /etc/apt/auth.conf.d/50lr_ziradizi.conf: No space left on device.\n'"$ADVICE_STABLE"
}

# No free block where apt-get keeps the packages it downloads: the
# bootstrapper's installation fails before any action.
inject_apt_disk_full() {
    mount -t tmpfs -o size=16k tmpfs /var/cache/apt/archives || fail "tmpfs on the archives"
    FAULT_MOUNTS+=(/var/cache/apt/archives)
    mkdir /var/cache/apt/archives/partial || fail "the archives' partial directory"
    fill /var/cache/apt/archives
    run_installer
    EXPECT_REPORT="An error occurred on attempt to install packages."$'\n'"$ADVICE_BROKEN"
}

# The installation of base's packages (not its plan) fails as apt-get
# does: the bootstrapper and the prep action stay, the rollback runs.
inject_apt_fail() {
    wrap apt-get '*"* install "*zf-base=*' install
    hook_fail install 100
    run_installer
    EXPECT_REPORT="An error occurred on attempt to install packages."$'\n'"$ADVICE_BROKEN"
    expect_apt "ii zf-boot 1.0-1"
    EXPECT_ACTIONS=$'prep\npkgs-rollback\n'
}

# A cancel while zf-slow's preinst waits inside the installation run: the
# bootstrapper stays, the packages dpkg unpacked before zf-slow stay
# unpacked, zf-slow half-installed; the rollback runs.
apt_signal() {
    COMMAND_ARGS+=(--install-component slow)
    signal_on_announcement "$1" /tmp/slow.started
    wait_installer
    EXPECT_REPORT=$CANCELLED
    expect_apt $'ii zf-boot 1.0-1\niU zf-base 1.0-2\niU zz-syslib 2.0-1\niU zz-tool 1.0-1\niHR zf-slow 1.0-1'
    EXPECT_ACTIONS=$'prep\npkgs-rollback\n'
}
inject_apt_sigint() { apt_signal INT; }
inject_apt_sigterm() { apt_signal TERM; }

# The web interface's back end over the APT road: base and slow chosen
# through the socket (with no parameters to ask, that starts the
# installation job), and SIGTERM to the back
# end while zf-slow's preinst waits. The job is cancelled as the command
# line's run is, APT's sources are put back, and the web server and the
# job's commands are gone with the run.
web_request() {
    webui --document "<request><command value=\"$1\"/><products><product id=\"tarvo\"$2</product></products></request>" >/tmp/w.xml
    has /tmp/w.xml "<ziradizi status=\"$3\"" "$1"
}
inject_web_sigterm() {
    COMMAND_ARGS=(--web-interface --without-ssl)
    start_installer
    wait_until "$PID" 60 "the back end's socket" test -S "$WEBUI_SOCKET"
    web_request product_selection ' release_id="TARVO_2_0" installation_type="Custom">' ok
    web_request component_selection '><components><component id="base"/><component id="slow"/></components>' ok
    wait_until "$PID" 60 "zf-slow's preinst" test -e /tmp/slow.started
    kill -TERM "$PID" || fail "kill -TERM"
    wait_installer
    [ ! -e "$WEBUI_SOCKET" ] || fail "the back end's socket is left"
    EXPECT_REPORT=$CANCELLED
    STATUS_UNTOLD=yes
    # In XML mode the started web interface is announced by a status
    # document of its own, and its end is not an install command's.
    XML_PREFIX=
    if [ "$MODE" = xml ]; then
        REPORT_LEAD='<?xml version="1.0" encoding="UTF-8" standalone="yes" ?><ziradizi status="ok" />'$'\n'
    fi
    expect_apt $'ii zf-boot 1.0-1\niU zf-base 1.0-2\niU zz-syslib 2.0-1\niU zz-tool 1.0-1\niHR zf-slow 1.0-1'
    EXPECT_ACTIONS=$'prep\npkgs-rollback\n'
}

# The console wizard over the APT road, its answers read from a file: the
# welcome, source and proxy pages, Tarvo ticked, the feedback question,
# Custom, then only base (required) and Slow package on the components page,
# and the installation from the packages page. The signal comes while
# zf-slow's preinst waits (a closed terminal is SIGHUP). The run ends as the
# command line's cancelled run does, with the report after the pages, and
# APT's sources are put back. The wizard has no XML mode of its own: its
# rows run in text mode only.
WIZARD_ANSWERS=("" "" "" 1 "" "" 2 "" D 7 "" "")
wizard_signal() {
    printf '%s\n' "${WIZARD_ANSWERS[@]}" >/tmp/answers
    env "${RUN_ENV[@]}" "$INSTALLER" --no-clear "${SOURCE_ARGS[@]}" "${HOST_ARGS[@]}" \
        </tmp/answers >/tmp/t.out 2>/tmp/t.err &
    PID=$!
    wait_until "$PID" 60 "zf-slow's preinst" test -e /tmp/slow.started
    kill -s "$1" "$PID" || fail "kill -s $1"
    wait_installer
    # The pages go before the report: the report is what the checks compare.
    local report
    report=$(sed -n '/^ERROR: /,$p' /tmp/t.out; printf x)
    printf '\n%s' "${report%x}" >/tmp/t.out
    EXPECT_REPORT=$CANCELLED
    expect_apt $'ii zf-boot 1.0-1\niU zf-base 1.0-2\niU zz-syslib 2.0-1\niU zz-tool 1.0-1\niHR zf-slow 1.0-1'
    EXPECT_ACTIONS=$'prep\npkgs-rollback\n'
}
inject_wizard_sigterm() { wizard_signal TERM; }
inject_wizard_sighup() { wizard_signal HUP; }

# The installation of base's packages (not the bootstrapper's) fails as
# zypper does: the bootstrapper stays, the rollback runs, and the product
# repositories are gone from zypper afterwards.
inject_zypper_fail() {
    wrap zypper '*--auto-agree-with-licenses*zt-base*' install
    hook_fail install 8
    run_installer
    EXPECT_REPORT="The Zypper utility failed to install the required packages."$'\n'"$ADVICE_BROKEN"
    expect_rpm "" "zt-boot-1.0-1"
    EXPECT_ACTIONS=$'prep\npkgs-rollback\n'
}

# zypper_login_source: the road's source served on loopback HTTP, given
# with a login in its URL (the server asks for none).
zypper_login_source() {
    rm -f /tmp/loginsrv.out
    /usr/bin/python3 "$SOURCE/driver/tests/system/fixture_server.py" "$SRC" "$REQUESTS" \
        >/tmp/loginsrv.out 2>/tmp/loginsrv.err &
    HTTP_PIDS+=($!)
    wait_for_file /tmp/loginsrv.out
    read -r PORT </tmp/loginsrv.out
    [[ "$PORT" =~ ^[0-9]+$ ]] || { cat /tmp/loginsrv.err >&2; fail "the road's server did not start"; }
    SOURCE_ARGS=(--source "http://zz:S3cr%40t@127.0.0.1:$PORT/products.inf3")
}

# The source's URL has a login, whose credentials file zypper's credentials
# directory has no room for: the file cut short goes, and no repository is
# added.
inject_zypper_login_full() {
    zypper_login_source
    mkdir -p /etc/zypp/credentials.d || fail "zypper's credentials directory"
    mount -t tmpfs -o size=4k tmpfs /etc/zypp/credentials.d || fail "tmpfs on zypper's credentials directory"
    FAULT_MOUNTS+=(/etc/zypp/credentials.d)
    fill /etc/zypp/credentials.d
    run_installer
    EXPECT_REPORT=$'Failed to write to the file /etc/zypp/credentials.d/ziradizi-1: No space left on device.\n'"$ADVICE_STABLE"
}

# SIGTERM while zypper adds the first repository of a source with a login:
# its credentials file, written before, goes with it.
inject_zypper_addrepo_sigterm() {
    zypper_login_source
    wrap zypper '*addrepo*' addrepo
    signal_at addrepo TERM
    EXPECT_REPORT=$'Unable to add repository to zypper\n'"$CANCELLED"
}

# SIGTERM while the installation's zypper runs: the whole command ends with
# the run, the rollback runs, the repositories go.
inject_zypper_sigterm() {
    wrap zypper '*--auto-agree-with-licenses*zt-base*' install
    signal_at install TERM
    EXPECT_REPORT=$CANCELLED
    expect_rpm "" "zt-boot-1.0-1"
    EXPECT_ACTIONS=$'prep\npkgs-rollback\n'
}

inject_zb_none() {
    zb_agent "$(zb_answer install "<pkgm>$(zb_template tarvo8-spam)</pkgm>")"
    run_installer
    expect_all
    EXPECT_SETTINGS=("$NEW_SETTINGS")
}

# The agent writes the start of its answer to the install request, then is
# killed: the answer pipe ends before the packet's NUL.
inject_zb_agent_dies() {
    zb_agent '<answer op="install" action="raw">&lt;packet id="3"&gt;&lt;data&gt;&lt;pkgm&gt;</answer>'
    start_installer
    wait_until "$PID" 60 "the install request" test -e "$ZB_RECORDS/1.3"
    kill -KILL "$ZB_AGENT"
    wait "$ZB_AGENT" 2>/dev/null
    ZB_AGENT=
    wait_installer
    EXPECT_REPORT="Failed to receive a response from ZBAgent: read: Broken pipe."$'\n'"$STABLE"$'\n'"$NEED"
}

# The agent reads the install request and never answers: the user's
# interrupt ends the wait.
inject_zb_agent_silent() {
    zb_agent '<answer op="install" action="silent"/>'
    start_installer
    wait_until "$PID" 60 "the install request" test -e "$ZB_RECORDS/1.3"
    kill -INT "$PID"
    wait_installer
    EXPECT_REPORT=$CANCELLED
}

# SIGTERM while the installer waits for the node's template list, in the
# configurator choice.
inject_zb_sigterm() {
    zb_agent ""
    sed -i 's|<answer op="list-node">|<answer op="list-node" action="silent">|' "$ZB_SCENARIO"
    kill "$ZB_AGENT"
    wait "$ZB_AGENT" 2>/dev/null
    rm -f /tmp/agent.out
    "$ZB_STANDIN" "$ZB_SCENARIO" "$ZB_RECORDS" >/tmp/agent.out 2>/tmp/agent.err &
    ZB_AGENT=$!
    wait_for_file /tmp/agent.out
    start_installer
    wait_until "$PID" 60 "the node list request" test -e "$ZB_RECORDS/1.1"
    kill -TERM "$PID"
    wait_installer
    EXPECT_REPORT=$CANCELLED
}

# The main transaction (the helper's perform run that installs zt-base, not
# the bootstrapper's) fails as yum's does: the bootstrapper's transaction
# stays, the rollback runs, and the repository file is gone afterwards.
inject_yum_fail() {
    fake_yum_scenario 1 >/tmp/fake_yum_perform.zt-base.json || fail "the failing scenario"
    run_installer
    EXPECT_REPORT="Failed to run the Yum utility."$'\n'"The Yum utility failed to install the required packages."$'\n'"$ADVICE_BROKEN"
    expect_yum 0 1
    EXPECT_ACTIONS=$'prep\npkgs-rollback\n'
}

# SIGTERM as the helper's main run starts: the helper's whole process
# group ends with the run, the rollback runs, the repository file goes.
inject_yum_sigterm() {
    signal_at yum-main TERM
    EXPECT_REPORT=$CANCELLED
    expect_yum 0
    EXPECT_ACTIONS=$'prep\npkgs-rollback\n'
}

# The client-configuration script fails (up2date's configuration cannot be
# read): the configuration ends before up2date's sources are touched.
inject_up2date_script_fail() {
    printf 'noReplaceConfig=[unreadable\n' >/etc/sysconfig/rhn/up2date
    run_installer
    EXPECT_REPORT=$'Failed to configure the up2date utility.\nCommand python exited with non-zero status (1).\n'"$ADVICE_STABLE"
}

# The installation of base's packages (not the bootstrapper's) fails as
# up2date-nox does: the bootstrapper stays, the rollback runs, and up2date's
# sources are put back.
inject_up2date_fail() {
    wrap up2date-nox '*zt-base*' install
    hook_fail install 1
    run_installer
    EXPECT_REPORT="The up2date utility failed to install the required packages."$'\n'"$ADVICE_BROKEN"
    expect_up2date "zt-boot"
    EXPECT_ACTIONS=$'prep\npkgs-rollback\n'
}

# SIGTERM while the installation's up2date-nox runs: the whole command ends
# with the run, whose error names the tool that was stopped; the rollback
# runs, the sources go back.
inject_up2date_sigterm() {
    wrap up2date-nox '*zt-base*' install
    signal_at install TERM
    EXPECT_REPORT=$'Failed to run the up2date utility.\n'"$CANCELLED"
    expect_up2date "zt-boot"
    EXPECT_ACTIONS=$'prep\npkgs-rollback\n'
}

# The packages of the FreeBSD road's whole installation: the utility
# ports, then the product's ports.
FBSD_TOOLS="perl-5.8.9_3 ruby-1.8.7.248_1,1 db41-4.1.25_4 ruby18-bdb-0.6.5_1 portupgrade-2.4.6,2 ports-common-1.0"
FBSD_ALL="$FBSD_TOOLS trv-base-9.5.4 trv-webmail-9.5.4"

# A directory at the name where make.conf is made anew for the lines of a
# source with a login: the configuration stops before make.conf holds them
# and puts make.conf back; nothing is installed.
inject_fbsd_login_taken() {
    SOURCE_ARGS=(--source "http://fb:S3cr3t@127.0.0.1:$PORT/products.inf3")
    mkdir /etc/make.conf.new || fail "the directory at make.conf's new name"
    run_installer
    EXPECT_REPORT=$'Unable to modify the file /etc/make.conf.\nCan\'t write file /etc/make.conf.new\n'"$ADVICE_AGAIN"
    expect_freebsd "" ""
}

# The make of webmail's product port fails: base stays installed, the
# rollback of the packages runs, make.conf and the options go back.
inject_port_fail() {
    printf 'make\t/usr/ports/lumrod/trv-webmail lr-install\tfail 1\n' >>/tmp/fbsd-standin.control
    run_installer
    EXPECT_REPORT="Errors occurred during installation of a package from the port lumrod/trv-webmail."$'\n'"$BROKEN"$'\n'"$MAYBE"
    expect_freebsd "$FBSD_TOOLS trv-base-9.5.4" "prep pkgs-rollback"
}

# SIGTERM while portupgrade builds base's product port (the source whose
# ports lack the install targets): the portupgrade stand-in, blocked, ends
# with the run; nothing of base is registered, the rollback runs.
inject_portupgrade_sigterm() {
    FBSD_VARIANT=portupgrade road_setup_freebsd
    BEFORE_STATE=$(road_state_freebsd)
    BEFORE_CONFIG=$(road_config)
    printf 'portupgrade\t*lumrod/trv-base*\tblock\n' >>/tmp/fbsd-standin.control
    signal_on_announcement TERM /tmp/fbsd-standin.blocked
    wait_installer
    EXPECT_REPORT=$CANCELLED
    expect_freebsd "$FBSD_TOOLS" "prep pkgs-rollback"
}

# The yum road's installation, all of it: zf-plugin from the update source
# and zf-extra from the yum repository, whose downloaded copy is the
# repository's file.
expect_yum_all() {
    expect_rpm "" "zf-extra-1.0-1 zf-plugin-1.0-1"
    cmp -s "$YUM_COPY/Packages/zf-extra-1.0-1.noarch.rpm" "$SRC/extra/Packages/zf-extra-1.0-1.noarch.rpm" ||
        fail "the downloaded copy of zf-extra ($MODE run)"
}

inject_yum_none() {
    serve_yum files
    run_installer
    expect_yum_all
}

# The first transfer of every file of the repository (metadata and package)
# is cut half-way; the retries bring them whole, and their checksums hold.
inject_yum_cut() {
    serve_yum cut
    run_installer
    expect_yum_all
}

# Every transfer ends after 100 bytes: repomd.xml never arrives, and the
# source is not added.
inject_yum_cut_always() {
    serve_yum cutafter/100
    run_installer
    local left=$(($(stat -c %s "$SRC/extra/repodata/repomd.xml") - 100))
    EXPECT_REPORT="Failed to download the package ${YUM_URL}repodata/repomd.xml:"$'\n'"transfer closed with $left bytes remaining to read"$'\n'"$ADVICE_AGAIN"
}

# zf-extra gains a byte on the server after the metadata was made: its
# download fails the check and is removed, before anything is installed.
inject_yum_checksum() {
    printf 'x' >>"$SRC/extra/Packages/zf-extra-1.0-1.noarch.rpm" || fail "changing zf-extra"
    serve_yum files
    run_installer
    EXPECT_REPORT="The sha256 checksum of the file Packages/zf-extra-1.0-1.noarch.rpm does not match the one given by the repodata repository '$YUM_URL'."$'\n'"$ADVICE_STABLE"
    [ ! -e "$YUM_COPY/Packages/zf-extra-1.0-1.noarch.rpm" ] || fail "the download that failed its check was kept ($MODE run)"
}

# The RPM source comes slowly (1 KiB every 50 ms); the run ends while its
# big package arrives. The packages before it are mirrored whole, the big
# one leaves nothing behind.
inject_mirror_sigterm() {
    serve_scripted slow
    signal_on_announcement TERM "$REQUESTS" /slow/tarvo/1.0/dist/zf-big-1.0-1.noarch.rpm
    wait_installer
    EXPECT_REPORT=$CANCELLED
    local package
    EXPECT_STATE=$( {
        printf '%s\n' products.inf3 tarvo/tarvo.inf3 tarvo/1.0/centos-5-x86_64.build.inf3
        for package in zf-base-1.0-2 zf-boot-1.0-1 zf-fail-1.0-1 zf-spam-1.0-2 zf-stats-1.0-1 \
            zf-logs-1.0-1 zf-graphs-1.0-1 zf-cyc-a-1.0-1 zf-cyc-b-1.0-1 kernel-2.6.18-1 \
            zf-mta-new-2.0-1 zf-libuser-1.0-1 zf-lib-1.0-1 zf-future-1.0-1; do
            printf 'tarvo/1.0/dist/%s.noarch.rpm\n' "$package"
        done; } | LC_ALL=C sort)
}

# ---------------------------------------------------------------------------

# The RPM source of the rows, generated once into the build tree.
case_rpm_source() {
    rm -rf "$FAULTS_RPM_SOURCE.new"
    make_source hooks "$FAULTS_RPM_SOURCE.new"
    rm -rf "$FAULTS_RPM_SOURCE"
    mv "$FAULTS_RPM_SOURCE.new" "$FAULTS_RPM_SOURCE" || fail "publishing the RPM source"
}

# A row of the table, or a case of its own (the RPM source).
if [ -n "${ROW_ROAD[$CASE]+set}" ]; then
    run_row "$CASE"
    echo "PASS [$CASE]"
else
    run_case
fi
