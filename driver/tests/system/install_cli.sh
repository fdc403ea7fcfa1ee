#!/bin/bash
# System cases of the command-line installation of shell-script packages
# over the script-package update source (tests/fixtures/script-source): the
# README's demo run, what the scripts do and in which order, a failing
# script, the XML report, a Debian comparison word in the header list, the
# kernel rule, the disk-space check, the demo while another program holds
# the status server's port and the installed program on a server. One case
# per call, each in its own sandbox:
#   install_cli.sh CASE BUILD_DIR SOURCE_DIR

. "${0%/*}/script_lib.sh"
. "$SOURCE/textui/tests/system/wizard_lib.sh"

XML_DECLARATION='<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>'
# The report of the failing zf-spam script: the text of "err_inst_shpkg"
# and the advice of its codes (a broken system, contact support).
SPAM_FAILED=$'An error occurred during installation of the zf-spam-1.0-2.i386 package.\n'"$BROKEN"$'\n'"$NEED"
# The report of "err_kern_inst": its text and the advice of its codes (an
# unchanged system, resolve it first).
KERNEL_REFUSED=$'The packages selected for installation include a new kernel of the operating system.\nTo allow the kernel installation, run the Holvantis Products Installer utility with the --allow-kernel-install option.\n'"$STABLE"$'\n'"$MAYBE"

# The commands the log shows, one per line, after "Execute command ",
# without the SELinux type given to the error-report tool before the
# installation.
commands() {
    grep -o 'Execute command .*' "$LOG" | sed 's/^Execute command //' |
        grep -vx 'chcon system_u:object_r:bin_t:s0 /usr/local/trv/admin/bin/send-error-report'
}

# The stderr lines of a successful Typical run, in this order.
typical_progress() {
    local arch=$1
    printf '%s\n' "Determining the packages that need to be installed." \
        "Starting installation of packages"
    for name in zf-base zf-webmail zf-spam; do
        printf '%s\n' "Installing the package $name-1.0-2.$arch" "$name 1.0-2 installed"
    done
    printf '%s\n' "The packages were installed successfully."
}

# readme_demo [ARG...]: the README's first command, run as it is written
# after the build (the command line comes from README.md itself), with the
# arguments given added.
readme_demo() {
    local line command prefix args
    line=$(grep -m1 '^    ./scripts/install-deps ' "$SOURCE/README.md") || fail "README run command"
    command=${line##*&& }
    prefix='tests/sandbox/run-in-sandbox ./build/zedeviduv_ozozirovi '
    [[ "$command" == "$prefix"* ]] || fail "the README runs the installer in the sandbox: $command"
    args=${command#"$prefix"}
    # This case already runs in a sandbox of its own; the installer is the
    # one of this build, run from the top of the source tree.
    cd "$SOURCE" || fail "cd $SOURCE"
    eval "run \"\$BIN\" $args \"\$@\""
    cd /tmp || fail "cd /tmp"
}

# The README's demo: what it shows and what the scripts wrote.
case_readme() {
    # Shell-script packages take no system package tool: APT stays as it was.
    tar -C /etc -cf /tmp/apt-before.tar apt 2>/dev/null
    readme_demo
    expect_rc 0 "README demo"
    tar -C /etc -cf /tmp/apt-after.tar apt 2>/dev/null
    cmp -s /tmp/apt-before.tar /tmp/apt-after.tar || fail "README demo: /etc/apt changed"
    lacks "$LOG" "Execute command apt-" "README demo: an apt command ran"
    same /tmp/t.out $'\n\n' "README demo: empty report"
    typical_progress x86_64 | in_order /tmp/t.err
    same "$INSTALLED" $'zf-base 1.0-2 installed\nzf-webmail 1.0-2 installed\nzf-spam 1.0-2 installed\n' \
        "README demo: what the scripts wrote"
}

# readme_line START: the README's first command line (a line of a code
# block, indented by four blanks or more) that begins with START, without its
# indentation.
readme_line() {
    local line
    line=$(awk -v start="$1" '/^    / { sub(/^ +/, ""); if (index($0, start) == 1) { print; exit } }' \
        "$SOURCE/README.md")
    [ -n "$line" ] || fail "the README's command line beginning with '$1'"
    printf '%s\n' "$line"
}

# The README's road to a server: `cmake --install` puts the program under the
# prefix the administrator chooses, and that copy works alone, with the build
# and source trees out of its sight: run by name, it installs the demo
# product; its web interface stops on the README's "exit", and the one that
# --service-mode leaves stops on the README's pkill line. The libraries that the
# README has a server install are those the program loads.
case_on_a_server() {
    local prefix=/opt/ziradizi-server program
    # The install writes its list of files into the build tree: this case's
    # goes into an overlay of its own, and the build tree stays as it was.
    mkdir -p /tmp/build-overlay/upper /tmp/build-overlay/work || fail "mkdir"
    mount -t overlay build-overlay \
        -o "lowerdir=$BUILD,upperdir=/tmp/build-overlay/upper,workdir=/tmp/build-overlay/work" "$BUILD" ||
        fail "an overlay over the build tree"
    cmake --install "$BUILD" --prefix "$prefix" >/tmp/cmake-install.out 2>&1 ||
        { cat /tmp/cmake-install.out >&2; fail "cmake --install"; }
    program=$prefix/sbin/zedeviduv_ozozirovi
    (cd "$prefix" && find . | sort) >/tmp/installed.files
    same /tmp/installed.files $'.\n./sbin\n./sbin/zedeviduv_ozozirovi\n' "what the install puts in place"
    [ "$(stat -c %a "$program")" = 755 ] || fail "the installed program's mode"

    # Every library the program loads comes from a package that the README
    # names, and it names no other (but the C and C++ runtimes every Debian
    # system has). A sanitized build is no server's: it loads the
    # sanitizers' runtimes and links otherwise.
    if grep -qx 'ZIRADIZI_SANITIZE:STRING=' "$BUILD/CMakeCache.txt"; then
        local packages multiarch
        packages=$(readme_line "apt-get install lib") || fail "the README's libraries"
        printf '%s\n' ${packages#apt-get install } | sort >/tmp/named.packages
        multiarch=$(gcc -print-multiarch) || fail "gcc -print-multiarch"
        readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' >/tmp/loaded.libraries
        [ -s /tmp/loaded.libraries ] || fail "readelf names no library"
        while read -r library; do
            dpkg -S "*/$multiarch/$library" | head -n 1 | cut -d: -f1
        done </tmp/loaded.libraries | grep -vx -e libc6 -e libgcc-s1 -e 'libstdc++6' | sort -u \
            >/tmp/loaded.packages
        same /tmp/named.packages "$(cat /tmp/loaded.packages)"$'\n' "the libraries' packages the README names"
    fi

    # The stop commands, read before the source tree is out of sight.
    local exit_command kill_command
    exit_command=$(readme_line "python3 -c 'import socket; s = socket.socket(socket.AF_UNIX)")
    kill_command=$(readme_line 'pkill ')
    prepare_source
    # Out of sight: what the installed program might still read from the trees.
    mount -t tmpfs -o mode=0755 out-of-sight "$BUILD" || fail "hiding the build tree"
    mount -t tmpfs -o mode=0755 out-of-sight "$SOURCE" || fail "hiding the source tree"
    export PATH="$prefix/sbin:$PATH"
    cd / || fail "cd /"

    run zedeviduv_ozozirovi --source "$SRC/products.inf3" --select-product-id tarvo --select-release-latest \
        --installation-type Typical
    expect_rc 0 "the installed program's demo"
    same "$INSTALLED" $'zf-base 1.0-2 installed\nzf-webmail 1.0-2 installed\nzf-spam 1.0-2 installed\n' \
        "what the demo's scripts wrote"

    zedeviduv_ozozirovi --web-interface --without-ssl --disable-browser --source "$SRC/products.inf3" \
        </dev/null >/tmp/t.out 2>/tmp/t.err &
    local web=$!
    wait_until "$web" 60 "the back end's socket" test -S /tmp/zizezore_dezad_erirez
    eval "$exit_command" >/tmp/exit.answer || fail "the README's exit command"
    wait "$web"
    rc=$?
    expect_rc 0 "the web interface after the README's exit"

    run zedeviduv_ozozirovi --service-mode --source "$SRC/products.inf3"
    expect_rc 0 "--service-mode"
    wait_until - 60 "the web interface of --service-mode to listen" listens_on 8447
    eval "$kill_command" || fail "the README's kill command"
    wait_until - 30 "the web interface of --service-mode to end" not_running_web
    cd /tmp || fail "cd /tmp"
}

# not_running_web: no process whose command line holds --web-interface.
not_running_web() {
    ! pgrep -f -- --web-interface >/dev/null
}

# Another user's program listens on the status server's port before the
# demo: the run installs as ever, without a status server, and its log
# says why there is none instead of naming a server that never listened.
case_status_port_taken() {
    setpriv --reuid=65534 --regid=65534 --clear-groups /usr/bin/python3 -c '
import socket, time
listener = socket.socket()
listener.bind(("0.0.0.0", 10108))
listener.listen(1)
time.sleep(300)' &
    local holder=$!
    wait_until - 10 "the other program to listen on port 10108" listens_on 10108
    readme_demo
    expect_rc 0 "README demo beside the port's holder"
    same "$INSTALLED" $'zf-base 1.0-2 installed\nzf-webmail 1.0-2 installed\nzf-spam 1.0-2 installed\n' \
        "the demo's scripts"
    has "$LOG" $'\nServer for reporting status did not start: port 10108: ERROR on binding: Address already in use\n' \
        "why the run has no status server"
    lacks "$LOG" "Server for reporting status run OK" "a status server said to run"
    lacks "$LOG" "answers requests without a cookie" "requests said to be answered"
    [ "$("$LOCKTOOL" test 1)" = 0 ] || fail "a process holds the status server's lock slot"
    kill "$holder"
}

# ask(): one status request to the server on loopback, its answer ("refused"
# when nothing listens). Python, for `python3 -c`, followed by what uses it.
STATUS_ASK='import os, socket
def ask():
    try:
        with socket.create_connection(("127.0.0.1", 10108), timeout=5) as s:
            s.sendall(b"<status/>")
            s.shutdown(socket.SHUT_WR)
            answer = b""
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    return answer.decode()
                answer += chunk
    except OSError:
        return "refused"
'

# Another local user has taken every shared-memory identifier of the
# system (nobody, kernel.shmmni of them, which outlive the process), so root's
# runs can have no status segment. The demo says so once on its console and
# in its log, and the status server it starts still tells its true
# progress: a monitor that asks throughout the demo is answered its stages,
# never stage 0 once a later one was told, and finished at its end;
# --query-status answers that the progress is unavailable. The server such
# a run leaves behind answers unavailable while another installer holds the
# lock, and the next run puts a server of its own in its place.
no_status_server() {
    [ "$("$LOCKTOOL" test 1)" = 0 ]
}
case_status_without_a_segment() {
    setpriv --reuid=65534 --regid=65534 --clear-groups python3 -c 'import ctypes, sys
libc = ctypes.CDLL(None, use_errno=True)
while libc.shmget(0, 1, 0o1000 | 0o600) >= 0:
    pass
sys.exit(0 if ctypes.get_errno() == 28 else 1)' || fail "nobody filling the identifiers"
    [ "$(awk 'NR > 1 && $8 == 65534' /proc/sysvipc/shm | wc -l)" = "$(cat /proc/sys/kernel/shmmni)" ] ||
        fail "nobody holds every identifier"

    # The monitor, asking from before the demo: a request every few
    # milliseconds, one answer a line.
    python3 -c "$STATUS_ASK"'
import time
with open("/tmp/answers", "w") as out:
    while not os.path.exists("/tmp/monitor.stop"):
        out.write(ask() + "\n")
        out.flush()
        time.sleep(0.002)' &
    local monitor=$!
    wait_for_file /tmp/answers
    readme_demo
    expect_rc 0 "README demo without a segment"
    same "$INSTALLED" $'zf-base 1.0-2 installed\nzf-webmail 1.0-2 installed\nzf-spam 1.0-2 installed\n' \
        "the demo's scripts"
    local told="Error: Can't create/access to shm segment: No space left on device"
    local why="The progress of this run is not shared: only a status server started by this run reports it, and --query-status answers that it is unavailable."
    [ "$(count_lines /tmp/t.err "$told")" = 1 ] && [ "$(count_lines /tmp/t.err "$why")" = 1 ] ||
        { cat /tmp/t.err >&2; fail "the console told once"; }
    [ "$(count_lines "$LOG" "$told")" = 1 ] && [ "$(count_lines "$LOG" "$why")" = 1 ] ||
        fail "the log told once"
    wait_until - 10 "the monitor told finished" holds /tmp/answers '<progress finished="true">'
    touch /tmp/monitor.stop
    wait "$monitor"

    # Every answer true: the progress, in order, to its end; refused only
    # before the server listens and after it told the end.
    local answer stage last=-1 ended=0 told_stages=""
    while IFS= read -r answer; do
        if [ "$answer" = refused ]; then
            [ "$last" = -1 ] || [ "$ended" = 1 ] || fail "refused in the middle of the run"
            continue
        fi
        [[ $answer == '<progress'* ]] || fail "not a progress answer: $answer"
        [ "$ended" = 0 ] || fail "an answer after the end: $answer"
        [[ $answer =~ \<stage\ stage=\"([0-9]+)\" ]] || fail "no stage: $answer"
        stage=${BASH_REMATCH[1]}
        [ "$stage" -ge "$last" ] || fail "stage $stage told after stage $last: $answer"
        [ "$stage" = "$last" ] || told_stages+=" $stage"
        last=$stage
        [[ $answer != '<progress finished="true">'* ]] || ended=1
    done </tmp/answers
    echo "stages told:$told_stages"
    [ "$ended" = 1 ] && [ "$last" = 4 ] || fail "the end of the installation not told"
    wait_until - 10 "the status server's end" no_status_server

    local unavailable="the shared status segment cannot be created or opened (No space left on device)"
    run "$BIN" --query-status
    expect_rc 0 "--query-status"
    same /tmp/t.out "$NOT_RUNNING""The progress of the installation is unavailable: $unavailable."$'\n' \
        "--query-status"
    run "$BIN" --enable-xml-output --query-status
    has /tmp/t.out '<ziradizi status="query_ok" error_message="Holvantis Products Installer is not running."><error text="status unavailable: '"$unavailable"'" /></ziradizi>' \
        "--query-status in XML"

    # A report's server outlives it, unread; while another installer holds
    # the lock, it cannot tell that one's progress.
    local report=("$BIN" --source "$SOURCE/tests/fixtures/script-source/products.inf3"
                  --select-product-id tarvo --select-release-latest --show-components)
    run "${report[@]}"
    expect_rc 0 "a report"
    local first
    first=$(status_server)
    [ -n "$first" ] && kill -0 "$first" || fail "the report's status server"
    hold_slot0
    answer=$(python3 -c "$STATUS_ASK"'print(ask())')
    [[ $answer == '<error text="status unavailable: this server reads the status of the installer with pid '*", not of the one that runs now (pid $HOLDER)\" />" ]] ||
        fail "another installer's progress told: $answer"
    release_slot0
    # The next run's server takes the place of the one that cannot read it.
    run "${report[@]}"
    expect_rc 0 "the next report"
    has "$LOG" "Server for reporting status is replaced: pid=$first cannot read the status of this run" \
        "the first server replaced"
    [ "$(status_server)" != "$first" ] && ended "$first" || fail "a server of the next run's own"
    answer=$(python3 -c "$STATUS_ASK"'print(ask())')
    [[ $answer == '<progress finished="true">'* ]] || fail "the next report's end: $answer"
}

# After the README's demo the product reads as installed in every front
# end, as a real product does: the demo's packages leave on the system what
# the installer reads. Its administrator password is secure: the products'
# scripts get it, the settings file does not keep it.
case_readme_installed() {
    wizard_machine
    readme_demo --set-option admin_email=admin@example.com --set-option admin_password=Secret123
    expect_rc 0 "README demo"
    same /root/.ziradizi/options.ini $'[tarvo]\nadmin_email="admin@example.com"\n\n\n\n' \
        "the settings file without the password"
    has /opt/zf/params.seen 'admin_password="Secret123"' "the password reaches the products' scripts"
    local demo=(--source "$SOURCE/tests/fixtures/script-source/products.inf3")

    # The command line: the components' states, and the README's command
    # again installs nothing.
    run "$BIN" "${demo[@]}" --select-product-id tarvo --select-release-latest --show-components
    expect_rc 0 "--show-components"
    same /tmp/t.out "\
  base              [up2date] - Base files
  webmail           [up2date] - Webmail
  spam              [up2date] - Spam filter
  logs              [install] - Log collector
  graphs            [install] - Graphs
  stats             [install] - Statistics
  kmod              [install] - Kernel module
  broken            [error] - Never available
  dblite            [install] - Light database server
  dbfull            [install] - Full database server
" "the components after the demo"
    rm -f "$LOG"
    readme_demo
    expect_rc 1 "the README's command again"
    has /tmp/t.out "ERROR: You cannot select an installation type for a product that is already installed." \
        "an installation type for the installed product"
    lacks "$LOG" "Execute command sh " "a script ran again"
    same "$INSTALLED" $'zf-base 1.0-2 installed\nzf-webmail 1.0-2 installed\nzf-spam 1.0-2 installed\n' \
        "the scripts ran once"

    # The web interface's back end: the installed version, the release up to
    # date and six components still to add.
    start_web --without-ssl "${demo[@]}"
    webui get_releases_list >/tmp/releases.xml
    stop_web
    expect_rc 0 "the web interface"
    [ "$(/usr/bin/python3 -c 'import sys, xml.etree.ElementTree as ET
print([(p.get("id"), p.get("current_version"),
        [(r.get("id"), r.get("action"), r.get("num_of_not_installed_components")) for r in p.iter("release")])
       for p in ET.parse(sys.argv[1]).getroot().iter("product")])' /tmp/releases.xml)" = \
        "[('tarvo', '1.0', [('TARVO_1_0', 'up2date', '6')])]" ] ||
        { cat /tmp/releases.xml >&2; fail "the releases answer after the demo"; }

    # The console wizard: the release ticked as the installed one, the
    # installed components marked.
    t start "$BIN" "${demo[@]}"
    to_releases
    t wait '^1\. \[\*\] Tarvo$'
    t wait '^  2\. \(\*\) Tarvo 1\.0 \(currently installed\)$'
    t key Enter
    t wait 'problems\? \[Yes\]:$'
    t key Enter
    t wait '^Product components: Tarvo'
    t screen | grep -E '^ ?[0-9]+\. ' >/tmp/components.screen
    same /tmp/components.screen "\
 1. [=] Base files
 2. [=] Webmail
 3. [=] Spam filter
 4. [ ] Log collector
 5. [ ] Graphs
 6. [ ] Statistics
 7. [ ] Kernel module
 8. [!] Never available
 9. ( ) Light database server
10. ( ) Full database server
" "the components page after the demo"
    t kill
}

# Typical: one "sh" group per script, in list order, no test run.
case_script_content() {
    prepare_source
    finish_source
    run "${S[@]}" --installation-type Typical
    expect_rc 0 "Typical"
    typical_progress i386 | in_order /tmp/t.err
    same "$INSTALLED" $'zf-base 1.0-2 installed\nzf-webmail 1.0-2 installed\nzf-spam 1.0-2 installed\n' \
        "what the scripts wrote"
    local expected=""
    for name in zf-base zf-webmail zf-spam; do
        expected+="sh $DIST/$(script_file $name) "$'\n'
    done
    [ "$(commands; printf x)" = "${expected}x" ] || { commands >&2; fail "the commands"; }
}

# The zf-spam script fails with status 3 after writing its line.
prepare_failing_spam() {
    prepare_source
    replace_script zf-spam $'#!/bin/sh\necho "spam went wrong"\nexit 3'
    finish_source
}

case_script_failure() {
    prepare_failing_spam
    cp "$STANDINS/mail" /usr/bin/mail || fail "the mail stand-in"
    run "${S[@]}" --installation-type Typical --notify-email admin@example.com
    expect_rc 1 "failing script"
    # The disk-space table of the build's entry for /usr/local (its
    # available figure compared as "A"), then the report.
    sed -E 's/^(Total required: 11\.00 Mb, available )[0-9]+\.[0-9]{2}( Mb\.)$/\1A\2/' /tmp/t.out >/tmp/t.norm
    same /tmp/t.norm $'Following amount of diskpace required in directories:\n/usr/local: 11.00 Mb.\nTotal required: 11.00 Mb, available A Mb.\n\n\nERROR: '"$SPAM_FAILED"$'\n' \
        "the disk-space table and the report of the failing script"
    has "$LOG" "Some errors were encountered during installation.$DIST/$(script_file zf-spam) "$'\n' \
        "the failing script right after the level-1 line"
    # Level 1: in the report mail, which takes the lines of levels 0 and 1
    # only.
    has /tmp/mail.record $'\nSome errors were encountered during installation.'"$DIST/$(script_file zf-spam) "$'\n' \
        "the level-1 line in the mail"
    lacks /tmp/mail.record "Execute command" "a level-2 line in the mail"
    same "$INSTALLED" $'zf-base 1.0-2 installed\nzf-webmail 1.0-2 installed\n' \
        "the scripts before the failing one"
    lacks /tmp/t.err "The packages were installed successfully." "no success line"
}

# The XML report of an install: "install_ok", "install_error" with the
# failing script, and plain "ok" for an installation type (no prefix).
case_xml() {
    prepare_source
    finish_source
    run "${S[@]}" --enable-xml-output --no-daemon --install-component base \
        --install-component webmail --install-component spam
    expect_rc 0 "XML install"
    same /tmp/t.out "$XML_DECLARATION<ziradizi status=\"install_ok\" />"$'\n' "install_ok document"
    [ -s "$INSTALLED" ] || fail "XML install: nothing installed"

    rm -rf "$SRC" /opt/zf
    prepare_failing_spam
    run "${S[@]}" --enable-xml-output --no-daemon --install-component base \
        --install-component webmail --install-component spam
    expect_rc 0 "XML install with a failing script"
    same /tmp/t.out "$XML_DECLARATION<ziradizi status=\"install_error\" error_message=\"${SPAM_FAILED//$'\n'/\&#x0A;}\" error_class=\"packages\" />"$'\n' \
        "install_error document"

    rm -rf "$SRC" /opt/zf
    prepare_source
    finish_source
    run "${S[@]}" --enable-xml-output --no-daemon --installation-type Typical
    expect_rc 0 "XML installation type"
    same /tmp/t.out "$XML_DECLARATION<ziradizi status=\"ok\" />"$'\n' "ok document"
}

# A header list written with Debian's comparison words: zf-base requires
# "zf-dblite >> 1.0", read as ">=" with a level-2 line that names the word,
# and Typical installs with zf-dblite.
case_debian_comparison() {
    prepare_source
    sed -i '/^P:zf-base = 1.0-2$/a R:zf-dblite >> 1.0' "$DIST/tarvo.hdr" || fail "the requirement"
    grep -qx 'R:zf-dblite >> 1.0' "$DIST/tarvo.hdr" || fail "the requirement"
    finish_source
    run "${S[@]}" --installation-type Typical
    expect_rc 0 "Typical with a Debian comparison word"
    has "$LOG" $'The dependency \'zf-dblite >> 1.0\' compares with \'>>\', none of =, <, <=, >=, >: it is read as \'>=\'.\n' \
        "the level-2 line"
    has "$INSTALLED" $'zf-dblite 5.0-1 installed\n' "the required package installed"
}

# A kernel package needs "--allow-kernel-install"; refused before anything
# is downloaded or run.
case_kernel() {
    prepare_source
    finish_source
    run "${S[@]}" --install-component kmod
    expect_rc 1 "kernel without the option"
    same /tmp/t.out $'\nERROR: '"$KERNEL_REFUSED"$'\n' "report of err_kern_inst"
    grep -q "Execute command" "$LOG" && fail "a command ran without --allow-kernel-install"
    grep -q "FileFetcher: get file .*/kernel_" "$LOG" && fail "the kernel script was fetched"
    [ ! -e "$INSTALLED" ] || fail "a script ran without --allow-kernel-install"

    rm -f "$LOG"
    run "${S[@]}" --install-component kmod --allow-kernel-install
    expect_rc 0 "kernel with the option"
    [ "$(commands)" = "sh $DIST/kernel_v2.6.18_build1_os_Debian_12_i386.sh " ] ||
        { commands >&2; fail "the kernel script through sh"; }
    grep -q "FileFetcher: get file .*/kernel_" "$LOG" || fail "the kernel script was not fetched"
    same "$INSTALLED" $'kernel 2.6.18-1 installed\n' "the kernel script ran"
}

# The build description asks 100M in /opt/zf-small, a 16 MiB tmpfs, and the
# other loaded build (the lazy addon) asks nothing: the table of the check
# and the refusal (which names the download target, not the short
# directory) before the parameters are exported or a script runs.
# "--no-space-check" skips the check and the table, and the same run
# installs.
case_disk_space() {
    prepare_source
    local addon=$SRC/addons/tarvo-backup/1.0/debian-i386.build.inf3
    sed -i 's|<diskspace>.*</diskspace>|<diskspace><directory_use path="/opt/zf-small" value="100M"/></diskspace>|' \
        "$DESCRIPTION" || fail "diskspace of the description"
    sed -i 's|<diskspace>.*</diskspace>||' "$addon" || fail "diskspace of the addon"
    grep -q 'path="/opt/zf-small" value="100M"' "$DESCRIPTION" || fail "diskspace entry in the description"
    grep -q 'diskspace' "$addon" && fail "diskspace entry left in the addon"
    finish_source
    mkdir -p /opt/zf-small /usr/local/zf/etc || fail "directories"
    mount -t tmpfs -o size=16m tmpfs /opt/zf-small || fail "tmpfs on /opt/zf-small"
    # The export would create the parameter file in this directory (and
    # remove it when the run ends): its time stamp shows whether it did.
    local stamp
    stamp=$(stat -c %y /usr/local/zf/etc)
    local options=(--set-option admin_email=admin@example.com --set-option admin_password=Secret123)

    run "${S[@]}" --installation-type Typical "${options[@]}"
    expect_rc 1 "not enough space"
    same /tmp/t.out $'Following amount of diskpace required in directories:\n/opt/zf-small: 100.00 Mb.\nTotal required: 100.00 Mb, available 16.00 Mb.\nYou need to free up 84.00 Mb.\n\n'$'\nERROR: There is not enough free disk space to install the packages into the /root/holvantis directory.\n'"$STABLE"$'\n'"$MAYBE"$'\n' \
        "the disk-space table and the report of err_no_space"
    [ ! -e "$INSTALLED" ] || fail "a script ran although the space is short"
    grep -q "Execute command" "$LOG" && fail "a command ran although the space is short"
    [ "$(stat -c %y /usr/local/zf/etc)" = "$stamp" ] || fail "a parameter file was written"

    run "${S[@]}" --installation-type Typical "${options[@]}" --no-space-check
    expect_rc 0 "--no-space-check"
    same /tmp/t.out $'\n\n' "no disk-space table with --no-space-check"
    same "$INSTALLED" $'zf-base 1.0-2 installed\nzf-webmail 1.0-2 installed\nzf-spam 1.0-2 installed\n' \
        "the scripts ran with --no-space-check"
    [ -s /opt/zf/params.seen ] || fail "the parameters were exported with --no-space-check"
}

# Serves the script source over HTTP and sets the caller's H to a Typical
# installation of tarvo from it.
serve_typical_install() {
    prepare_source
    finish_source
    serve "$SRC"
    H=("$BIN" --source "http://127.0.0.1:$PORT/products.inf3" --override-os-arch i686
       --select-product-id tarvo --select-release-latest --installation-type Typical)
}

# The download directory of a run from an HTTP source must be one that only
# root can change. Another user's /tmp/holvantis, and "holvantis" from a
# working directory of that user, are refused before the server is asked,
# with the directory and the owner named, nothing written there and nothing
# installed; a directory root made before, and one below /tmp that the run
# makes, take the downloads and the scripts run.
case_target_owners() {
    local H
    serve_typical_install
    mkdir -m 0755 /tmp/holvantis /tmp/work /opt/dl || fail "the directories"
    chown nobody: /tmp/holvantis /tmp/work || fail "another user's directories"
    mkdir -m 0775 /opt/shared && chgrp staff /opt/shared || fail "the group's directory"
    local row cwd target refused level owner why
    # Working directory, --target, the directory named, its level that
    # someone else could change, that level's owner and what is wrong.
    for row in "/tmp /tmp/holvantis /tmp/holvantis /tmp/holvantis nobody belongs to neither root nor the user running the installer" \
               "/tmp/work holvantis /tmp/work/holvantis /tmp/work nobody belongs to neither root nor the user running the installer" \
               "/tmp /opt/shared/holvantis /opt/shared/holvantis /opt/shared root can be written by the group staff"; do
        read -r cwd target refused level owner why <<<"$row"
        cd "$cwd" || fail "cd $cwd"
        run "${H[@]}" --target "$target"
        cd /tmp || fail "cd /tmp"
        expect_rc 1 "--target $target from $cwd"
        same /tmp/t.out $'\nERROR: The download directory '"$refused"' is refused: '"$level"', owned by '"$owner, $why"'. Whoever can change it can change the downloaded files.'$'\n'"$STABLE"$'\n'"$MAYBE"$'\n' \
            "the refusal of --target $target from $cwd"
        [ -z "$(find /tmp/holvantis /tmp/work /opt/shared -mindepth 1)" ] || fail "--target $target from $cwd: written there"
        [ ! -e "$INSTALLED" ] || fail "--target $target from $cwd: a script ran"
    done
    lacks /tmp/http.err "GET " "a file was requested for a refused directory"

    for target in /opt/dl /tmp/fresh/holvantis; do
        rm -rf /opt/zf
        run "${H[@]}" --target "$target"
        expect_rc 0 "--target $target"
        same "$INSTALLED" $'zf-base 1.0-2 installed\nzf-webmail 1.0-2 installed\nzf-spam 1.0-2 installed\n' \
            "--target $target: what the scripts wrote"
        [ -f "$target/tarvo/1.0/dist-sh/$(script_file zf-base)" ] || fail "--target $target: the download"
    done
    [ "$(stat -c '%U %a' /tmp/fresh /tmp/fresh/holvantis)" = $'root 755\nroot 755' ] ||
        fail "the levels the run made: $(stat -c '%n %U %a' /tmp/fresh /tmp/fresh/holvantis)"
    stop_serving
}

# An empty download directory, given with --target or as TARGET in the rc
# file, would be "/": each is refused by its name before anything is
# fetched, and nothing is written into "/" (looked at around each run).
case_empty_target() {
    local H
    serve_typical_install
    local before given
    for given in --target --target= TARGET; do
        before=$(ls -A /)
        case $given in
        --target) run "${H[@]}" --target "" ;;
        --target=) run "${H[@]}" --target= ;;
        TARGET)
            mkdir -p /root/.config || fail "mkdir /root/.config"
            printf 'TARGET=""\n' >/root/.config/.ziradizirc
            run "${H[@]}"
            rm /root/.config/.ziradizirc ;;
        esac
        [ "$(ls -A /)" = "$before" ] ||
            fail "$given with an empty value: written into /: $(diff <(printf '%s\n' "$before") <(ls -A /))"
        expect_rc 1 "$given with an empty value"
        if [ "$given" = TARGET ]; then
            same /tmp/t.out $'\nERROR: Syntax error in Holvantis Products Installer\'s configuration file:\n\'TARGET\' - parameter value is missing.\nAll lines should be in the format \'parameter_name=parameter_value\'.\n\n' \
                "the refusal of an empty TARGET"
        else
            same /tmp/t.out $'\nERROR: The option --target needs a value, but an empty one was given.\n\n' \
                "the refusal of $given with an empty value"
        fi
    done
    lacks /tmp/http.err "GET " "a file was requested for an empty download directory"
    [ ! -e "$INSTALLED" ] || fail "a script ran"
    stop_serving
}

run_case
