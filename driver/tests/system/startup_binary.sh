#!/bin/bash
# System cases of the installer executable: informational answers, option
# errors, the busy check and the lock, the log file, proxy export, mail and
# the exit paths. One case per call, each in its own sandbox:
#   startup_binary.sh CASE BUILD_DIR SOURCE_DIR

. "${0%/*}/startup_lib.sh"

# A run without a command option opens the console wizard; with standard
# input from /dev/null its welcome page meets the end of input at once.
CTRL_D_REPORT=$'\nERROR: You have just finished your session by pressing Ctrl + D.\n'"$STABLE"$'\nPlease try installing packages again later.\nPlease resolve this issue and try installing the packages again.\n'

# ends_with FILE TEXT WHAT: the file ends with TEXT.
ends_with() {
    local actual
    slurp actual "$1"
    [[ "$actual" == *"$2" ]] || { echo "--- $1:" >&2; cat -A "$1" >&2; fail "$3"; }
}

case_bare_version() {
    run "$BIN" --print-version-of-this-binary
    expect_rc 0 "bare version"
    same /tmp/t.out $'3.10.1\n' "bare version"
    same /tmp/t.err "" "bare version writes nothing on standard error"
    no_log "bare version"
}

case_version() {
    local expected=$'Holvantis Products Installer 3.10.1 (built on 2011-09-29 09:16)\n'
    local args
    for args in "--version" "-v" "--enable-xml-output --version"; do
        # shellcheck disable=SC2086
        run "$BIN" $args
        expect_rc 0 "$args"
        same /tmp/t.out "$expected" "$args"
    done
    no_log "version"
}

case_usage() {
    run "$BIN" --help
    expect_rc 0 "--help"
    cp /tmp/t.out /tmp/help.out
    local prefix=$'Usage: zedeviduv_ozozirovi [OPTIONS]\n\n Product and operating system updates source:\n'
    [[ "$(</tmp/help.out)" == "${prefix%$'\n'}"* ]] || fail "usage begins with the usage text"
    [ "$(wc -l </tmp/help.out)" -gt 20 ] || fail "usage holds all three parts"
    local option
    for option in --usage -h --hel "--enable-xml-output --help"; do
        # shellcheck disable=SC2086
        run "$BIN" $option
        expect_rc 0 "$option"
        cmp -s /tmp/t.out /tmp/help.out || fail "$option prints the same usage as --help"
    done
    no_log "usage"
}

case_source_types() {
    local header='Typename        Type of URL     Authentification    '
    run "$BIN" --show-additional-source-types
    expect_rc 0 "source types"
    same /tmp/t.out "$header"$'\n' "Debian lists no types"
    run "$BIN" --show-additional-source-types --override-os-vendor CentOS
    same /tmp/t.out "$header"$'\nrepomd          network         possible            \ndirectory       local           impossible          \n' "CentOS lists two types"
    run "$BIN" --enable-xml-output --show-additional-source-types
    expect_rc 0 "source types in XML"
    has /tmp/t.out 'status="ok"><sources /></ziradizi>' "XML form on Debian"
    no_log "source types"
}

case_sources() {
    run "$BIN" --show-additional-sources
    expect_rc 0 "sources"
    same /tmp/t.out $'Type            Priority        URL             \n' "no sources"
    run "$BIN" --show-additional-sources --add-source directory,500,/srv/pkgs
    has /tmp/t.out 'directory       500             /srv/pkgs       ' "one source"
    no_log "sources"
}

case_query_status() {
    run "$BIN" --query-status
    expect_rc 0 "query status"
    same /tmp/t.out "$NOT_RUNNING" "fresh status"
    ipcs -m | grep -q '^0x0004e7b0 .* 20564 ' || { ipcs -m >&2; fail "status segment 0x0004e7b0 of 20564 bytes"; }

    hold_slot0
    run "$BIN" --query-status
    expect_rc 0 "query status while another installer runs"
    same /tmp/t.out "$BUSY"$'\n' "busy status"
    run "$BIN" --enable-xml-output --query-status
    expect_rc 0 "query status in XML while busy"
    has /tmp/t.out 'status="query_busy"' "XML busy status"
    has /tmp/t.out '<stage stage="0" stage_n="0" id="" title="" />' "fresh record in XML"
    release_slot0

    "$STATUS_FIXTURE" stage 4 5 step a 'Step a' step x 'Installing x' fail boom || fail "status fixture"
    run "$BIN" --query-status
    same /tmp/t.out "$NOT_RUNNING"$'Ziradizi failed: boom\n\nOverall progress: 4/4: - Starting installation of packages\nCurrent step: 2/5: - Installing x\n' "failed record"
    no_log "query status"
}

# The option errors end in the handler of the options: report, exit 1, or
# exit 0 in XML mode when the XML flag came before the failure.
case_option_errors() {
    local refer=$'Refer to installer\'s help page for details (run Holvantis Products Installer with --help option).'
    run "$BIN" --show-releases --show-components
    expect_rc 1 "command conflict"
    same /tmp/t.out $'\nERROR: You specified wrong combination of options.\nThe options show-components and show-releases cannot be used together.\n'"$refer"$'\n\n' "command conflict"

    run "$BIN" --show-options
    expect_rc 1 "--show-options alone"
    same /tmp/t.out $'\nERROR: Option --show-options have effect only with --show-components\n\nNot all packages were installed.\nPlease resolve this issue and try installing the packages again.\nIf you cannot resolve the issue on your own, contact product technical support for assistance.\n' "--show-options alone"

    run "$BIN" --show-releases extra
    expect_rc 1 "argument after the options"
    same /tmp/t.out $'\nERROR: Command line parse error: There must be no more arguments after options.\nThe following arguments was found after last option:\nextra\n\n\n' "argument after the options"

    run "$BIN" --bogus
    expect_rc 1 "unknown option"
    has /tmp/t.out $'ERROR: ' "unknown option report"
    [ -s /tmp/t.err ] || fail "the parser's diagnostic on standard error"

    run "$BIN" --enable-xml-output --show-options
    expect_rc 0 "XML option error"
    has /tmp/t.out 'status="error"' "XML option error status"
    has /tmp/t.out 'error_class="internal"' "XML option error class"
    has /tmp/t.err 'ERROR: Option --show-options have effect only' "XML option error on standard error"

    run "$BIN" --show-options --enable-xml-output
    expect_rc 0 "XML flag before the check"
    has /tmp/t.out 'status="error"' "XML flag before the check"

    run "$BIN" --bogus --enable-xml-output
    expect_rc 1 "failure before the XML flag is read"
    has /tmp/t.out $'ERROR: ' "plain text before the XML flag"
    lacks /tmp/t.out '<?xml' "plain text before the XML flag"

    run "$BIN" --select-release-id=
    expect_rc 1 "empty release id"
    has /tmp/t.out 'An internal error occured in ravel-kit, rev.303666 Options, line 96.' "empty release id"

    no_log "option errors"
}

# A URL given with a blank or a control character in its user information
# can never be fetched: it is refused at once, named with its password
# masked, and the password shows nowhere: not in the report (text or XML),
# on standard error or in the status answer; the run ends before its log
# file opens. Rows: what|rc file line|arguments (eval'd)|the URL as the
# refusal names it. A run that goes on logs such a URL in its banner
# masked.
case_blank_in_url_password() {
    install_standins
    mkdir -p /root/.config
    local what rc args shown file
    while IFS='|' read -r what rc args shown; do
        printf '%s\n' "$rc" >/root/.config/.ziradizirc
        eval "run \"\$BIN\" --debug $args"
        expect_rc 1 "$what"
        has /tmp/t.out "The URL $shown has a blank or a control character"$'\nin its user name or password, so it cannot be fetched.\n' \
            "$what: the refusal names the URL masked"
        cp /tmp/t.out /tmp/text.out
        cp /tmp/t.err /tmp/text.err
        if [[ $rc == "#"* ]]; then
            eval "run \"\$BIN\" --enable-xml-output $args"
            expect_rc 0 "$what, XML"
            has /tmp/t.out '<ziradizi status="error" error_message="The URL '"$shown"' has a blank' \
                "$what: the XML refusal"
        fi
        rm /root/.config/.ziradizirc
        run "$BIN" --query-status
        expect_rc 0 "$what: the status"
        for file in /tmp/text.out /tmp/text.err /tmp/t.out /tmp/t.err; do
            lacks "$file" "pa ss" "$what: the password in $file"
            lacks "$file" "ss@" "$what: the password in $file"
            lacks "$file" "rcpass" "$what: the additional source's password in $file"
        done
        no_log "$what"
    done <<'EOF_ROWS'
--source|# none|--source 'http://us:pa ss@host/tarvo/products.inf3' --show-releases|http://us:***@host/tarvo/products.inf3
--source=, no scheme|# none|'--source=us:pa ss@host/tarvo/' --show-releases|us:***@host/tarvo/
SOURCE|SOURCE=http://us:pa ss@host/tarvo/products.inf3|--show-releases|http://us:***@host/tarvo/products.inf3
--add-source|# none|--add-source 'repomd,10,"http://us:pa ss@h/r/"' --show-releases|http://us:***@h/r/
ADDITIONAL_SOURCE|ADDITIONAL_SOURCE=repomd,10,"http://us:pa ss@h/r/",user,rcpass|--show-releases|http://us:***@h/r/
--proxy-host|# none|--proxy-host 'http://us:pa ss@proxy.test' --show-releases|http://us:***@proxy.test
PROXY_HOST|PROXY_HOST=us:pa ss@proxy.test|--show-releases|us:***@proxy.test
EOF_ROWS
}

# The secret words of the command line leave the run's argument area before
# anything is forked: the status server, which outlives the run, shows them
# masked in /proc, as the log does, while the run fetched with the real
# login (the fixture server answers 404 to anything).
case_secret_arguments_leave_the_command_line() {
    mkdir -p /tmp/empty
    start_server empty /usr/bin/python3 "$SOURCE/driver/tests/system/fixture_server.py" /tmp/empty /tmp/requests.log
    run "$BIN" --show-releases --source "http://zz:S3cretUrl@127.0.0.1:$PORT/products.inf3" \
        --proxy-password S3cretProxy --set-option admin_password=S3tOpt
    expect_rc 1 "no catalogue"
    has /tmp/requests.log /products.inf3 "the catalogue asked for"
    local server shown
    server=$(status_server)
    [ -n "$server" ] && [ -r "/proc/$server/cmdline" ] || fail "no status server"
    shown=$(tr '\0' ' ' <"/proc/$server/cmdline")
    shown=${shown%"${shown##*[! ]}"}
    [ "$shown" = "$BIN --show-releases --source http://zz:***@127.0.0.1:$PORT/products.inf3 --proxy-password ******** --set-option admin_password=********" ] ||
        fail "the status server's command line: $shown"
    has "$LOG" "Command line arguments: $BIN --show-releases --source http://zz:***@127.0.0.1:$PORT/products.inf3 --proxy-password ******** --set-option admin_password=******** " \
        "the banner"
}

# Another installer holds slot 0: working runs answer busy and exit 1, 0 in
# XML mode, without creating the log file.
case_busy() {
    hold_slot0
    run "$BIN" --show-releases
    expect_rc 1 "--show-releases while busy"
    same /tmp/t.out $'\nERROR: Installer is busy.\n' "--show-releases while busy"
    local args
    for args in "--show-components" "--install-everything" "" "--web-interface --without-ssl" \
                "--select-release-id r --mirror-os x"; do
        # shellcheck disable=SC2086
        run "$BIN" $args
        expect_rc 1 "busy: '$args'"
        same /tmp/t.out "$BUSY" "busy: '$args'"
    done

    run "$BIN" --enable-xml-output --show-releases
    expect_rc 0 "XML --show-releases while busy"
    has /tmp/t.out 'status="error" error_message="Installer is busy."' "XML busy error"
    has /tmp/t.err 'ERROR: Installer is busy.' "XML busy error on standard error"
    run "$BIN" --enable-xml-output --install-everything
    expect_rc 0 "XML install while busy"
    has /tmp/t.out 'status="install_busy"' "XML install busy"
    same /tmp/t.err "" "a busy report writes nothing on standard error"
    run "$BIN" --enable-xml-output --upgrade-installed-components
    has /tmp/t.out 'status="busy"' "XML upgrade busy"

    run "$BIN" --service-mode
    expect_rc 0 "launcher while busy"
    same /tmp/t.out $'\nBUSY: Another instance of Holvantis Products Installer is already running.\n\n' "launcher while busy"
    run "$BIN" --enable-xml-output --service-mode
    expect_rc 0 "XML launcher while busy"
    has /tmp/t.out '<ziradizi status="busy" error_message="Another instance of Holvantis Products Installer is already running.">' "XML launcher while busy"
    lacks /tmp/t.out secret "XML launcher while busy: a secret"
    [ -z "$(pgrep -f -- --web-interface)" ] || fail "a web interface started while busy"
    release_slot0
    no_log "busy"
}

case_lock_is_directory() {
    mkdir /tmp/zoz-odavezoza.lock
    run "$BIN" --show-components
    expect_rc 1 "lock file is a directory"
    has /tmp/t.out $'\nERROR: Unable to check whether another copy of Holvantis Products Installer is running.\nFailed to lock the file /tmp/zoz-odavezoza.lock due to system error: Is a directory\n' "lock failure report"
    run "$BIN" --enable-xml-output --show-components
    expect_rc 0 "lock failure in XML"
    has /tmp/t.out 'status="error"' "lock failure in XML"
    lacks /tmp/t.out 'error_class=' "lock failure has no class"
    run "$BIN" --enable-xml-output --query-status
    expect_rc 0 "query status with a broken lock file"
    has /tmp/t.out 'error_class="system"' "query status failure class"
    no_log "lock failure"
}

# An unprivileged user made the lock file and holds slot 0 of it: it is not
# a file of root's, so the next run replaces it instead of reporting busy.
case_lock_of_another_user() {
    local lock=/tmp/zoz-odavezoza.lock stranger locktool
    locktool=$(reachable "$LOCKTOOL")
    coproc STRANGER { exec setpriv --reuid=65534 --regid=65534 --clear-groups "$locktool" hold 0; }
    read -r stranger <&"${STRANGER[0]}" || fail "the unprivileged user did not take slot 0"
    [ "$(stat -c '%u %h %a' "$lock")" = "65534 1 600" ] || fail "the unprivileged user's lock file"
    run "$BIN" --query-status
    expect_rc 0 "query status"
    same /tmp/t.out "$NOT_RUNNING" "query status beside the other user's lock file"
    [ "$(stat -c '%u %h %a' "$lock")" = "0 1 600" ] || fail "the lock file made anew"
    mkdir -p /tmp/empty-source
    run "$BIN" --source /tmp/empty-source --show-components
    expect_rc 1 "a working run"
    same /tmp/t.out $'\nERROR: '"$NO_CATALOGUE"$'\n' "the working run went ahead"
    kill -0 "$stranger" || fail "the unprivileged holder ended"
    eval "exec ${STRANGER[1]}>&-"
    wait "$STRANGER_PID"
}

case_log_file() {
    run "$BIN" --proxy-password=first --proxy-pa second --proxy-password third
    expect_rc 1 "wizard at the end of input"
    [ "$(stat -c %a "$LOG")" = 600 ] || fail "log file mode 0600"
    has "$LOG" $'\n\nHolvantis Products Installer 3.10.1 (built on 2011-09-29 09:16 svn rev. 303666) started at (timezone UTC) ' "banner"
    has "$LOG" "Command line arguments: $BIN --proxy-password=******** --proxy-pa ******** --proxy-password ******** "$'\n\n' "arguments, masked"
    lacks "$LOG" first "masked password"
    lacks "$LOG" second "masked password"
    lacks "$LOG" third "masked password"
    has "$LOG" "Error: You have just finished your session by pressing Ctrl + D." "handler's log line"
    [ "$(grep -c 'started at' "$LOG")" = 1 ] || fail "one run logged"

    run "$BIN"
    [ "$(grep -c 'started at' "$LOG")" = 2 ] || fail "the log is appended to"
    run "$BIN" --truncate-log
    [ "$(grep -c 'started at' "$LOG")" = 1 ] || fail "--truncate-log empties the log"

    # Secrets of the rc file stay out of the log and the mail body too; a
    # key the program does not know (here a mistyped password key) is named
    # on the console, in the log and in the mail, its value nowhere.
    install_standins
    mkdir -p /root/.config
    printf '%s\n' 'PROXY_PASSWORD=rcsecret' 'ADDITIONAL_SOURCE=repomd,10,http://h/r/,user,rcpass' \
        'PROXY_PASS=rcmistyped' >/root/.config/.ziradizirc
    run "$BIN" --truncate-log --notify-email a@example.com
    has "$LOG" "Option from rc file:: 'PROXY_PASSWORD' = '********'" "rc password masked"
    has "$LOG" "http://h/r/,user,********" "rc source password masked"
    has "$LOG" "Option from rc file:: 'PROXY_PASS' = '********'" "unknown rc key's value masked"
    local file unknown=$'Unknown parameter in rc file: \'PROXY_PASS\'\n'
    for file in /tmp/t.err "$LOG" /tmp/mail.record; do
        has "$file" "$unknown" "the unknown rc key named in $file"
        lacks "$file" rcmistyped "the unknown rc key's value in $file"
    done
    lacks /tmp/t.out rcmistyped "the unknown rc key's value in the report"
    lacks "$LOG" rcsecret "rc password in the log"
    lacks "$LOG" rcpass "rc source password in the log"
    lacks /tmp/mail.record rcsecret "rc password in the mail"
    lacks /tmp/mail.record rcpass "rc source password in the mail"

    # A malformed entry (a colon for the equal sign, a value that begins
    # with "#") is named by its error; its value, here a password, shows
    # nowhere: not in the report, on standard error, in the log or the mail.
    local line expected
    while IFS='|' read -r line expected; do
        printf '%s\n' 'NOTIFY_EMAIL=a@example.com' "$line" >/root/.config/.ziradizirc
        rm -f /tmp/mail.record
        run "$BIN" --notify-email a@example.com
        expect_rc 1 "malformed rc entry '$line'"
        has /tmp/t.out $'\nERROR: Syntax error in Holvantis Products Installer\'s configuration file:\n'"$expected" \
            "the malformed entry named: '$line'"
        for file in /tmp/t.out /tmp/t.err "$LOG" /tmp/mail.record; do
            lacks "$file" rcsecret "the malformed entry's value in $file: '$line'"
        done
    done <<'EOF_ROWS'
PROXY_PASSWORD: rcsecret|'PROXY_PASSWORD'.
PROXY_PASSWORD rcsecret|'PROXY_PASSWORD'.
PROXY_PASSWORD=#rcsecret|'PROXY_PASSWORD' - parameter value is missing.
PROXY_PASSWORD #rcsecret|'PROXY_PASSWORD'
EOF_ROWS
    rm /root/.config/.ziradizirc

    rm -f "$LOG"
    run "$BIN" --separate-logs
    no_log "--separate-logs"
    local separate
    separate=$(ls /tmp/ziradizi3_*.log) || fail "separate log"
    [[ "$separate" =~ ^/tmp/ziradizi3_[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{4}\.log$ ]] || fail "separate log name: $separate"
    has "$separate" "started at (timezone UTC)" "separate log content"
}

case_proxy_and_umask() {
    install_standins
    run "$BIN" --proxy-host proxy.test --proxy-port 3128 --proxy-user u --proxy-password p
    expect_rc 1 "wizard at the end of input"
    has /tmp/getenforce.record 'FTP_PROXY=proxy.test:3128' "FTP_PROXY exported"
    has /tmp/getenforce.record 'HTTP_PROXY=proxy.test:3128' "HTTP_PROXY exported"
    has /tmp/getenforce.record 'HTTP_PROXY_AUTH=u:p' "HTTP_PROXY_AUTH exported"
    has /tmp/getenforce.record 'umask 0022' "umask 022"
    has "$LOG" 'Disabled' "getenforce output logged"

    rm -f /tmp/getenforce.record
    FTP_PROXY=ftp.caller:21 HTTP_PROXY=http.caller:80 run "$BIN" --proxy-host proxy.test \
        --proxy-port 3128 --proxy-user u --proxy-password p
    has /tmp/getenforce.record 'FTP_PROXY=ftp.caller:21' "caller's FTP_PROXY kept"
    has /tmp/getenforce.record 'HTTP_PROXY=http.caller:80' "caller's HTTP_PROXY kept"
    lacks /tmp/getenforce.record 'HTTP_PROXY_AUTH' "no authentication for the caller's proxy"

    rm -f /tmp/getenforce.record
    run "$BIN"
    lacks /tmp/getenforce.record 'PROXY' "nothing exported without a proxy host"

    # No probe for option errors, informational failures and busy answers.
    rm -f /tmp/getenforce.record
    run "$BIN" --bogus
    rm -f /tmp/zoz-odavezoza.lock
    mkdir /tmp/zoz-odavezoza.lock
    run "$BIN" --query-status
    run "$BIN" --show-components
    rmdir /tmp/zoz-odavezoza.lock
    hold_slot0
    run "$BIN" --show-components
    release_slot0
    [ ! -e /tmp/getenforce.record ] || fail "getenforce ran outside a working-mode failure"

    # The probe found in /usr/bin first; none at all runs nothing.
    mv /usr/sbin/getenforce /usr/bin/getenforce
    run "$BIN"
    has /tmp/getenforce.record 'umask 0022' "/usr/bin/getenforce runs"
    remove_getenforce
    rm -f /tmp/getenforce.record
    run "$BIN"
    expect_rc 1 "no getenforce"
    ends_with /tmp/t.out "$CTRL_D_REPORT" "no getenforce: usual report"
}

case_mail() {
    install_standins
    run "$BIN" --notify-email admin@example.com --version
    expect_rc 0 "--version with mail"
    has /tmp/mail.record $'arg: -s\narg: The Panel was successfully updated.\narg: admin@example.com' "success mail"
    has /tmp/mail.record $'Command line arguments: ' "mail body holds the banner"
    has /tmp/mail.record $'\n\n---\nHolvantis Products Installer.\n--- end' "mail body ending"

    rm -f /tmp/mail.record
    MAIL_STANDIN_LOCKTOOL=$LOCKTOOL run "$BIN" --notify-email admin@example.com
    expect_rc 1 "failed run with mail"
    has /tmp/mail.record 'arg: Failed to update the Panel.' "failure mail"
    has /tmp/mail.record $'slot 0 holder: 0\n' "slot 0 released before the mail"
    has /tmp/mail.record 'Error: You have just finished your session by pressing Ctrl + D.' "failure in the mail body"
    has "$LOG" 'A message was sent to admin@example.com' "mail logged"

    rm -f /tmp/mail.record
    run "$BIN" --notify-email 'a@example.com;touch /tmp/pwned' --version
    expect_rc 0 "odd address"
    [ ! -e /tmp/pwned ] || fail "the address ran a command"
    has /tmp/mail.record 'arg: a@example.com;touch /tmp/pwned' "the address reaches mail as one word"

    rm -f /tmp/mail.record
    run "$BIN" --notify-email a@example.com --bogus
    run "$BIN" --version
    run "$BIN"
    [ ! -e /tmp/mail.record ] || fail "mail sent without an address"
}

# Exit statuses of the working-mode failures, and the exit line of --debug.
case_exit_paths() {
    run "$BIN" --debug
    expect_rc 1 "failed working run"
    has "$LOG" 'Exit with error' "exit line with --debug"
    rm -f "$LOG"
    run "$BIN" --debug --enable-xml-output
    expect_rc 0 "failed working run in XML"
    has /tmp/t.out 'status="error"' "XML failure report"
    lacks "$LOG" 'Exit with error' "no exit line in XML mode"
    rm -f "$LOG"
    TARVO_INSTALLER_DEBUG= run "$BIN"
    has "$LOG" 'Exit with error' "TARVO_INSTALLER_DEBUG switches debug on"
}

case_placeholders() {
    run "$BIN"
    expect_rc 1 "wizard"
    has /tmp/t.out 'Welcome to the Holvantis Installation and Upgrade Wizard!' "welcome page"
    ends_with /tmp/t.out "$CTRL_D_REPORT" "the end of input on the welcome page"
    # The web interface serves its back end until "exit", over an empty
    # local source (the default source would be the network).
    mkdir -p /tmp/empty-source
    start_web --without-ssl --source /tmp/empty-source
    stop_web
    has /tmp/t.err 'Please visit http://' "plain HTTP address"
    expect_rc 0 "web interface"
    same /tmp/t.out $'\n\n' "web interface success report"
    [ ! -e /root/.ziradizi/ziradizi.pem ] || fail "no certificate without SSL"
    run "$BIN" --ssl-cert /nonexistent --web-interface
    expect_rc 1 "missing certificate"
    has /tmp/t.out '/nonexistent' "err_misfile names the path"
    # Without a certificate the run makes one and goes on.
    start_web --source /tmp/empty-source
    stop_web
    has /tmp/t.err 'Please visit https://' "HTTPS address"
    expect_rc 0 "made certificate"
    [ -s /root/.ziradizi/ziradizi.pem ] || fail "the default certificate is made"

    # The command-line flow reads the catalogue of an empty local source and
    # fails at once.
    run "$BIN" --source /tmp/empty-source --show-components
    expect_rc 1 "command line"
    same /tmp/t.out $'\nERROR: '"$NO_CATALOGUE"$'\n' "command line without a catalogue"
    run "$BIN" --query-status
    has /tmp/t.out $'Ziradizi failed: '"$NO_CATALOGUE"$'\n' "the status records the failure"
}

# XML-mode install: the answer comes at once and a detached process goes on.
case_xml_daemon() {
    mkdir -p /tmp/empty-source
    run "$BIN" --enable-xml-output --source /tmp/empty-source --install-everything
    expect_rc 0 "XML daemon start"
    [ "$(grep -c 'error_message="Installation started"' /tmp/t.out)" = 1 ] || fail "one answer"
    has /tmp/t.out 'status="install_ok"' "install prefix"
    # The detached process ends with the catalogue failure in the log.
    wait_until - 10 "the detached run to reach the command-line flow" \
        grep -qsF "Error: ${NO_CATALOGUE%%$'\n'*}" "$LOG"
    has "$LOG" 'Installer was successfully started. The packages are being installed in the background mode.' "daemon log line"

    rm -f "$LOG"
    run "$BIN" --enable-xml-output --source /tmp/empty-source --install-everything --no-daemon
    expect_rc 0 "--no-daemon"
    has /tmp/t.out 'status="install_error"' "--no-daemon reports the failure"
    has /tmp/t.out 'error_class="repository"' "--no-daemon error class"
    has /tmp/t.out 'error_message="Failed to read product information from the file products.inf3, versions.inf3: Can&apos;t process products.inf3: The file /tmp/empty-source/products.inf3 was not found.&#x0A;' "--no-daemon report"
}

# The launcher prints the secret and starts the web interface in the
# background with the same arguments, quoted.
case_launcher() {
    mkdir -p /root/.ziradizi /tmp/empty-source && : >/root/.ziradizi/ziradizi.pem
    # An empty local source: the default one would be the network.
    run "$BIN" --service-mode --source /tmp/empty-source '--target=/tmp/x$(touch /tmp/pwned)' --target=/tmp/é
    expect_rc 0 "launcher"
    local out
    slurp out /tmp/t.out
    [[ "$out" =~ ^$'Holvantis Products Installer daemon launched.\nThe secret is valid for 30 minutes.\nSecret: '([a-z]{20})$ ]] || { cat -A /tmp/t.out >&2; fail "launcher answer"; }
    local secret=${BASH_REMATCH[1]}
    wait_until - 60 "the background run's back end" test -S "$WEBUI_SOCKET"
    # Its web server is named in the log once forked, after the socket.
    wait_until - 30 "the background run's web server" yields web_server_pid
    local server
    server=$(web_server_pid)
    webui exit >/tmp/exit.answer
    has /tmp/exit.answer '<ziradizi status="ok" />' "the background run answers exit"
    wait_until - 30 "the background run's end" holds "$LOG" 'DEBUG: web server PID='"$server"' was stopped.'
    wait_until - 10 "the socket's removal" test ! -e "$WEBUI_SOCKET"
    has "$LOG" ' --target=/tmp/x$(touch /tmp/pwned) --target=/tmp/é --web-interface --with-ssl --disable-browser '$'\n' "background arguments"
    has "$LOG" 'DEBUG: ignore option --service-mode because environment variable WEB_SECRET is allready contains value.' "WEB_SECRET reached the background run"
    [ -s /root/.ziradizi/ziradizi.pem ] || fail "the empty certificate is replaced"
    [ ! -e /tmp/pwned ] || fail "an argument ran a command"
    [ -n "$secret" ] || fail "secret"

    rm -f "$LOG"
    run "$BIN" --enable-xml-output --service-mode
    expect_rc 0 "XML launcher"
    has /tmp/t.out 'status="ok" error_message="Holvantis Products Installer daemon launched."><data secret="' "XML launcher"
}

# The secrets of the command line reach the web interface that the
# launcher starts in its environment, never in a command line, which every
# local user reads in /proc: a watcher running as nobody finds them in no
# command line but the administrator's own, typed with them (neither the
# shell that starts the web interface nor the web interface itself, from
# its first moment to its end), and in no environment. The command line's
# proxy password wins over the rc file's there as here. The fixture server,
# as a proxy, records each request's Proxy-Authorization and Authorization
# headers.
case_launcher_proxy_password() {
    prepare_source
    finish_source
    mkdir -p /root/.ziradizi /root/.config && : >/root/.ziradizi/ziradizi.pem
    printf '%s\n' 'PROXY_PASSWORD=Pr0xyOld1' >/root/.config/.ziradizirc
    start_server proxy /usr/bin/python3 "$SOURCE/driver/tests/system/fixture_server.py" --proxy-auth \
        /tmp/source /tmp/proxy.log
    watch_proc Pr0xy
    run_watched "$BIN" --service-mode --source http://uu:Pr0xyUrl@updates.example/products.inf3 \
        --override-os-arch i686 --set-option admin_password=Pr0xyOpt \
        --proxy-host 127.0.0.1 --proxy-port "$PORT" --proxy-user u --proxy-password Pr0xyOld2 \
        --proxy-pa=Pr0xyNew
    expect_rc 0 "launcher"
    wait_until - 60 "the background run's back end" test -S "$WEBUI_SOCKET"
    webui get_releases_list >/tmp/releases.answer
    has /tmp/releases.answer 'status="ok"' "the releases through the proxy"
    # Every request through the proxy carries the command line's password,
    # and the source's login.
    carried_by_every_request /tmp/proxy.log "the web interface's requests" \
        "Proxy-Authorization u:Pr0xyNew" "Authorization uu:Pr0xyUrl"
    webui exit >/tmp/exit.answer
    has /tmp/exit.answer '<ziradizi status="ok" />' "the background run answers exit"
    wait_until - 30 "the background run's end" holds "$LOG" 'was stopped.'
    end_watch "the web interface of the launcher" \
        "$BIN --service-mode --source http://uu:***@updates.example/products.inf3 --override-os-arch i686 --set-option admin_password=******** --proxy-host 127.0.0.1 --proxy-port $PORT --proxy-user u --web-interface --with-ssl --disable-browser"
    lacks "$LOG" Pr0xy "a proxy password in the log"
}

# crashed_without_core PID DIR WHAT: SIGSEGV for the process, whose working
# directory is DIR; once it has ended, DIR holds no core (nor anything else).
crashed_without_core() {
    local pid=$1 dir=$2 what=$3
    kill -SEGV "$pid" || fail "$what: no process to crash"
    # A child of this shell is waited for; another's counts as ended once
    # it is a zombie, which its parent may reap later.
    wait "$pid" 2>/dev/null
    wait_until - 10 "$what: its end" eval "ended $pid || [[ \$(ps -o stat= -p $pid) == Z* ]]"
    [ -z "$(ls -A "$dir")" ] || { ls -l "$dir" >&2; fail "$what left a core in its working directory"; }
}

# A crash under an unlimited core size writes no core of a process that
# holds secrets: the command line's installer, with a source login and a
# proxy password, while it waits for its catalogue; the web interface's back
# end and its web server, with the one-time secret as well. A shell crashed
# the same way leaves its core, so the kernel writes cores here (without,
# the case is skipped).
case_crashes_leave_no_core() {
    ulimit -c unlimited || fail "no unlimited core size"
    mkdir -p /root/crash/shell /root/crash/installer /root/crash/server /root/crash/backend
    { (cd /root/crash/shell && exec sh -c 'kill -SEGV $$'); } 2>/dev/null
    if [ ! -s /root/crash/shell/core ]; then
        echo "SKIP [$CASE]: the kernel writes no core into the working directory here (core_pattern: $(cat /proc/sys/kernel/core_pattern))"
        exit 77
    fi
    start_server silent /usr/bin/python3 -c '
import socket, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen()
print(s.getsockname()[1], flush=True)
c, _ = s.accept()
c.recv(65536)
print("asked", flush=True)
time.sleep(120)'
    (cd /root/crash/installer &&
        exec "$BIN" --show-releases --source "http://zz:S3cretUrl@127.0.0.1:$PORT/products.inf3" \
            --proxy-password S3cretProxy </dev/null >/tmp/t.out 2>/tmp/t.err) &
    local installer=$!
    wait_until "$installer" 20 "the catalogue's request" grep -q asked /tmp/silent.out
    crashed_without_core "$installer" /root/crash/installer "the installer"

    set_up_web
    local args=(--without-ssl --source /tmp/source/products.inf3 --override-os-arch i686 --proxy-password S3cretProxy)
    cd /root/crash/server || fail "cd"
    rm -f "$LOG"
    WEB_SECRET=s3cretwebsecretzzzzz start_web "${args[@]}"
    wait_until "$WEB_PID" 10 "the web server's log line" yields web_server_pid
    crashed_without_core "$(web_server_pid)" /root/crash/server "the web server"
    kill -TERM "$WEB_PID" 2>/dev/null
    wait "$WEB_PID"
    cd /root/crash/backend || fail "cd"
    rm -f "$LOG"
    WEB_SECRET=s3cretwebsecretzzzzz start_web "${args[@]}"
    wait_until "$WEB_PID" 10 "the web server's log line" yields web_server_pid
    crashed_without_core "$WEB_PID" /root/crash/backend "the web interface's back end"
}

# The account opr (uid 4242, its home /home/opr of mode 0755) for the runs
# of a user other than root, and a copy of the program and of the demo's
# source that it reaches (see `reachable`): OTHER_BIN, and OTHER_SELECT, the
# options that select the demo's product.
add_other_user() {
    echo 'opr:x:4242:4242::/home/opr:/bin/sh' >>/etc/passwd
    echo 'opr:x:4242:' >>/etc/group
    mkdir -m 0755 /home/opr && chown 4242:4242 /home/opr
    OTHER_BIN=$(reachable "$BIN")
    local source
    source=$(reachable "$SOURCE/tests/fixtures/script-source")
    OTHER_SELECT=(--source "$source/products.inf3" --select-product-id tarvo --select-release-latest)
}

# as_other_user COMMAND...: runs the command as opr.
as_other_user() {
    setpriv --reuid=4242 --regid=4242 --clear-groups "$@"
}

# A user other than root (opr, with a home; nobody, whose home does not
# exist): every run that would install is refused at the start with the
# same text and changes nothing, the web interface over HTTPS too, which
# makes no certificate first; what only reads still answers.
case_not_root() {
    add_other_user
    local select=("${OTHER_SELECT[@]}")
    local refused=$'\nERROR: Holvantis Products Installer must be run as root to install or upgrade products.\nRun it again as root.\n\n'
    # What a run could leave behind: files in /tmp (the lock, the log, the
    # web interface's socket) and in the user's home, shared memory (the
    # status segment), a process still running, installed packages.
    state() {
        (
            shopt -s nullglob dotglob
            local file
            for file in /tmp/* /home/opr/* /dev/shm/* /nonexistent; do
                [[ $file == /tmp/t.out || $file == /tmp/t.err ]] || echo "$file"
            done
        )
        cat /proc/sysvipc/shm
        [ -e /opt/zf ] && echo "/opt/zf"
        running zedeviduv_ozozi && echo "a run still running"
        return 0
    }
    : >/tmp/t.out
    : >/tmp/t.err
    local before what args
    before=$(state)
    # user|road|arguments (eval'd, so "${select[@]}" expands to the source
    # and release selection)
    local user
    while IFS='|' read -r user what args; do
        eval "run setpriv --reuid=$user --regid=$user --clear-groups timeout 20 \"\$OTHER_BIN\" $args"
        expect_rc 1 "$what"
        same /tmp/t.out "$refused" "$what: the refusal"
        [ "$(state)" = "$before" ] || { state >&2; fail "$what: something changed"; }
    done <<'EOF_ROWS'
4242|console wizard|"${select[@]}"
4242|console wizard, named|--console-interface "${select[@]}"
4242|command-line install|"${select[@]}" --installation-type Typical
4242|command-line install, everything|"${select[@]}" --install-everything
4242|command-line upgrade|"${select[@]}" --upgrade-installed-components
4242|web interface|--web-interface --without-ssl "${select[@]}"
4242|web interface, HTTPS|--web-interface "${select[@]}"
4242|web interface, by interaction mode|--set-user-interaction-mode=webUI --without-ssl "${select[@]}"
4242|web interface, by interaction mode, HTTPS|--set-user-interaction-mode=webUI "${select[@]}"
4242|service mode|--service-mode "${select[@]}"
65534|web interface of nobody|--web-interface --without-ssl "${select[@]}"
65534|web interface of nobody, HTTPS|--web-interface "${select[@]}"
65534|web interface of nobody, by interaction mode, HTTPS|--set-user-interaction-mode=webUI "${select[@]}"
65534|service mode of nobody|--service-mode "${select[@]}"
EOF_ROWS

    # In XML mode the refusal is the XML report, with exit status 0 as
    # every XML answer; no daemon is started.
    run as_other_user "$OTHER_BIN" --enable-xml-output "${select[@]}" --installation-type Typical
    expect_rc 0 "XML install"
    has /tmp/t.out '<ziradizi status="error" error_message="Holvantis Products Installer must be run as root to install or upgrade products.&#x0A;Run it again as root.&#x0A;" error_class="user" />' "XML install: the refusal"
    [ "$(state)" = "$before" ] || { state >&2; fail "XML install: something changed"; }

    # What only reads answers as before.
    while IFS='|' read -r what args expected; do
        eval "run as_other_user \"\$OTHER_BIN\" $args"
        expect_rc 0 "$what"
        has /tmp/t.out "$expected" "$what: its answer"
        lacks /tmp/t.out "must be run as root" "$what: refused"
    done <<'EOF_ROWS'
--help|--help|Usage: zedeviduv_ozozirovi [OPTIONS]
--version|--version|Holvantis Products Installer 3.10.1
--query-status|--query-status|Holvantis Products Installer is not running.
--show-components|"${select[@]}" --show-components|base              [install] - Base files
--show-packages of an install|"${select[@]}" --installation-type Typical --show-packages|zf-base
EOF_ROWS
}

# What stands at root's shared names: the lock file and the log file (type,
# owner, mode, inode, size, time of change) and the status segment (its
# line of /proc/sysvipc/shm up to the times of the last attachment,
# detachment and change, which every attachment moves). The line's last two
# fields, the bytes of the segment resident and swapped, are left out: they
# are the kernel's memory accounting and change on a busy machine with no
# process at the segment (8192 resident bytes at one look, 4096 at the next,
# every other field the same).
roots_state() {
    local file
    for file in /tmp/zoz-odavezoza.lock "$LOG"; do
        stat -c '%n %F %u %a %i %s %Z' "$file" 2>&1
    done
    awk '$1 == 321456 { NF = 14; print }' /proc/sysvipc/shm
}

# After root's first run, the reports of another user answer as they did
# before it: they take, make and change none of root's lock file, log and
# status segment, leave nothing in /tmp or shared memory and no process
# behind, and keep their log in the user's home. While root's installer
# runs, they answer busy as root's own reports do.
case_reports_of_another_user_beside_root() {
    add_other_user
    local select=("${OTHER_SELECT[@]}")
    run "$BIN" "${select[@]}" --installation-type Typical
    expect_rc 0 "root's install"
    [ "$(stat -c '%u %a' /tmp/zoz-odavezoza.lock "$LOG")" = $'0 600\n0 600' ] ||
        fail "root's lock file and log"
    [ "$(awk '$1 == 321456 { print $3, $8, $10 }' /proc/sysvipc/shm)" = "600 0 0" ] ||
        fail "root's status segment"
    # The install's status server would remove the segment whenever it
    # ends: it ends now, and root's status query makes the segment anew.
    stop_status_server
    run "$BIN" --query-status
    expect_rc 0 "root's status query"
    local before others
    before=$(roots_state)
    # Anything else in /tmp and shared memory.
    others() {
        (
            shopt -s nullglob dotglob
            local file
            for file in /tmp/* /dev/shm/*; do
                case $file in /tmp/t.out | /tmp/t.err | "$LOG" | /tmp/zoz-odavezoza.lock) ;;
                              *) echo "$file" ;; esac
            done
        )
        awk '$1 != 321456' /proc/sysvipc/shm
    }
    local others_before what args expected
    others_before=$(others)

    # what|arguments (eval'd)|a line of the answer
    while IFS='|' read -r what args expected; do
        eval "run as_other_user \"\$OTHER_BIN\" $args"
        expect_rc 0 "$what"
        has /tmp/t.out "$expected" "$what: its answer"
        lacks /tmp/t.out "Not all packages were installed" "$what: a failure report"
        lacks /tmp/t.err "Can't create/access to shm segment" "$what: the status segment"
        [ "$(roots_state)" = "$before" ] || { roots_state >&2; fail "$what: root's files changed"; }
        [ "$(others)" = "$others_before" ] || { others >&2; fail "$what: left something behind"; }
        [ -z "$(ps -u 4242 -o pid=)" ] || { ps -u 4242 -f >&2; fail "$what: a process left running"; }
    done <<'EOF_ROWS'
--show-components|"${select[@]}" --show-components|base              [up2date] - Base files
--show-packages|"${select[@]}" --install-component graphs --show-packages|[I] zf-graphs-1.0-2.x86_64
--check-updates|"${select[@]}" --check-updates|tarvo TARVO_1_0 (Tarvo 1.0)
--show-releases|--source "${select[1]}" --show-releases|tarvo TARVO_1_0 (Tarvo 1.0)
--query-status|--query-status|Holvantis Products Installer is not running.
EOF_ROWS

    # The user's own log, in its state directory: its four reports (the
    # status query, root's as well, opens no log).
    local own=/home/opr/.ziradizi/ziradizi3.log
    [ "$(stat -c '%u %a' "$own")" = "4242 600" ] || fail "the other user's log"
    [ "$(grep -c 'started at' "$own")" = 4 ] || fail "the other user's log holds its four reports"
    has "$own" "Command line arguments: $OTHER_BIN --source " "the other user's log: its runs"

    # A user whose home directory does not exist (nobody's is /nonexistent)
    # keeps no log, without a word.
    [ "$(getent passwd 65534 | cut -d: -f6)" = /nonexistent ] && [ ! -e /nonexistent ] ||
        fail "nobody's home"
    run setpriv --reuid=65534 --regid=65534 --clear-groups "$OTHER_BIN" "${select[@]}" --show-components
    expect_rc 0 "nobody's report"
    has /tmp/t.out "base              [up2date] - Base files" "nobody's report: its answer"
    lacks /tmp/t.err "log file" "nobody's report: a word about the log"
    [ ! -e /nonexistent ] || fail "nobody's report made its home"
    [ "$(roots_state)" = "$before" ] || { roots_state >&2; fail "nobody's report: root's files changed"; }
    [ "$(others)" = "$others_before" ] || { others >&2; fail "nobody's report: left something behind"; }

    # While root's installer runs, the reports say so.
    hold_slot0
    run as_other_user "$OTHER_BIN" "${select[@]}" --show-components
    expect_rc 1 "--show-components while root's installer runs"
    same /tmp/t.out "$BUSY" "--show-components while root's installer runs"
    run as_other_user "$OTHER_BIN" --query-status
    expect_rc 0 "--query-status while root's installer runs"
    same /tmp/t.out "$BUSY"$'\n' "--query-status while root's installer runs"
    release_slot0
    [ "$(roots_state)" = "$before" ] || { roots_state >&2; fail "busy answers: root's files changed"; }

    # A report that fails, another user's or root's, gives the whole report
    # of its error: what failed, the packages' state, the advice.
    local who
    for who in as_other_user env; do
        run "$who" "$OTHER_BIN" --source /nonexistent/products.inf3 --select-product-id tarvo \
            --select-release-latest --show-components
        expect_rc 1 "$who: a report over a missing source"
        has /tmp/t.out "/nonexistent/products.inf3 was not found" "$who: the report's failure"
        has /tmp/t.out "$STABLE" "$who: the report's failure"
    done
}

# Root's run replaces a log file and a status segment that are not root's:
# what a report of another user left there before, or a link, a file or a
# FIFO and a segment that another user planted. A link is removed, never
# followed; the run logs as usual, with one warning line for each
# replacement and no segment error on the console.
case_roots_run_replaces_what_another_user_left() {
    add_other_user
    local select=("${OTHER_SELECT[@]}")
    # The other user's report first, then root's install.
    run as_other_user "$OTHER_BIN" "${select[@]}" --show-components
    expect_rc 0 "the other user's report"
    run "$BIN" "${select[@]}" --installation-type Typical
    expect_rc 0 "root's install"
    lacks /tmp/t.err "Can't create/access to shm segment" "root's install: the status segment"
    lacks /tmp/t.err "cannot open the log file" "root's install: the log file"
    has "$LOG" "Command line arguments: $BIN --source " "root's log: the install's banner"
    has "$LOG" "The packages were installed successfully." "root's log: the install"
    [ "$(awk '$1 == 321456 { print $3, $8, $10 }' /proc/sysvipc/shm)" = "600 0 0" ] ||
        fail "root's status segment"

    printf 'precious\n' >/tmp/precious
    chmod 0644 /tmp/precious
    local what plant size
    # what|how the log's name is planted|the planted segment's size
    while IFS='|' read -r what plant size; do
        # The last run's status server would replace the planted segment as
        # it ends.
        stop_status_server
        rm -f "$LOG"
        ipcrm -M 321456 2>/dev/null
        eval "$plant" || fail "$what: planting"
        as_other_user python3 -c 'import ctypes, sys
libc = ctypes.CDLL(None, use_errno=True)
sys.exit(0 if libc.shmget(321456, int(sys.argv[1]), 0o1000 | 0o666) >= 0 else 1)' "$size" ||
            fail "$what: planting the segment"
        run "$BIN" "${select[@]}" --show-components
        expect_rc 0 "$what: root's report"
        lacks /tmp/t.err "Can't create/access to shm segment" "$what: the status segment"
        [ "$(stat -c '%F %u %h %a' "$LOG")" = "regular file 0 1 600" ] || fail "$what: the log made anew"
        has "$LOG" "Command line arguments: $BIN --source " "$what: root's log"
        [ "$(grep -c '^Warning: the log file /tmp/ziradizi3.log was made anew (' "$LOG")" = 1 ] ||
            fail "$what: one warning for the log"
        [ "$(grep -c '^Warning: the status segment 321456 belonged to another user' "$LOG")" = 1 ] ||
            fail "$what: one warning for the segment"
        lacks "$LOG" planted "$what: the planted file's text"
        [ "$(awk '$1 == 321456 { print $3, $4, $8, $10 }' /proc/sysvipc/shm)" = "600 20564 0 0" ] ||
            fail "$what: the status segment made anew"
        same /tmp/precious $'precious\n' "$what: the link's target"
        [ "$(stat -c '%u %h %a' /tmp/precious)" = "0 1 644" ] || fail "$what: the link's target"
    done <<'EOF_ROWS'
a symbolic link to a file of root's|as_other_user ln -s /tmp/precious "$LOG"|20564
a file of the other user|as_other_user sh -c 'echo planted >"$1"' - "$LOG"|100
a second name of a file of root's|ln /tmp/precious "$LOG"|20564
a FIFO|as_other_user mkfifo "$LOG"|100
EOF_ROWS
}

# Another user's directories at the lock file's and the log's names, each
# with a file in it, cannot be removed: root's install moves them aside,
# whole, makes its own files at the names and installs.
case_roots_install_moves_another_users_directories() {
    add_other_user
    local name
    for name in /tmp/zoz-odavezoza.lock "$LOG"; do
        as_other_user mkdir "$name" || fail "planting $name"
        as_other_user sh -c 'echo planted >"$1/x"' - "$name" || fail "planting $name/x"
    done
    run "$BIN" "${OTHER_SELECT[@]}" --installation-type Typical
    expect_rc 0 "root's install"
    lacks /tmp/t.out "Unable to check whether another copy" "root's install: the lock"
    lacks /tmp/t.err "cannot open the log file" "root's install: the log file"
    has /opt/zf/installed.log "zf-base" "root's install: the packages"
    for name in /tmp/zoz-odavezoza.lock "$LOG"; do
        [ -f "$name" ] && [ ! -L "$name" ] && [ "$(stat -c '%u %h %a' "$name")" = "0 1 600" ] ||
            fail "$name made anew"
    done
    has "$LOG" "Command line arguments: $BIN --source " "root's log: the install's banner"
    has "$LOG" "The packages were installed successfully." "root's log: the install"
    local kind aside
    for kind in "lock file /tmp/zoz-odavezoza.lock" "log file $LOG"; do
        [ "$(grep -c "^Warning: the $kind was made anew (a directory of another user, moved to " "$LOG")" = 1 ] ||
            fail "one warning for the $kind"
        aside=$(sed -n "s|^Warning: the $kind was made anew (a directory of another user, moved to \(.*\))\.\$|\1|p" "$LOG")
        [ -n "$aside" ] || fail "the $kind's directory: where it went"
        [ "$(stat -c '%F %u' "$aside")" = "directory 4242" ] || fail "the $kind's directory moved aside"
        same "$aside/x" $'planted\n' "the $kind's directory: what it holds"
    done
}

# A local user who plants at the lock file's and the log's names in a loop,
# while root's files are missing (a fresh /tmp, or after a cleaner removed
# them), no longer keeps root's runs from their lock and their log: root's
# file takes the name in one step, whatever stands there then. Two loops of
# the user's run at once, one making directories, one making and removing
# directories and symbolic links by turns; of 20 installs of root's, each
# after the cleaner, at least 19 go on, each with its log.
case_roots_installs_beside_planting_loops() {
    add_other_user
    local lock=/tmp/zoz-odavezoza.lock how i ok=0 planters=()
    printf 'precious\n' >/tmp/precious
    for how in directories turns; do
        # Niced once started: the loops take what the runs leave of the
        # processors (a niced start of Python can take many seconds on a
        # busy machine).
        as_other_user python3 -c 'import os, sys
how, names = sys.argv[1], sys.argv[2:]
os.nice(19)
open("/tmp/planter." + how, "w").close()
while True:
    for name in names:
        try:
            os.mkdir(name)
        except OSError:
            pass
        if how == "turns":
            for step in (os.rmdir, lambda n: os.symlink("/tmp/precious", n), os.unlink):
                try:
                    step(name)
                except OSError:
                    pass
' "$how" "$lock" "$LOG" &
        planters+=($!)
        wait_until - 60 "the $how planter's start" test -e "/tmp/planter.$how"
    done
    for ((i = 0; i < 20; i++)); do
        # The cleaner: root's files and the demo's package go; the planters
        # find the names free.
        rm -f "$lock" "$LOG" 2>/dev/null
        dpkg --purge zf-base >/dev/null 2>&1
        run "$BIN" "${OTHER_SELECT[@]}" --install-component base
        if [ "$rc" = 0 ] && holds "$LOG" "Command line arguments: $BIN --source " &&
            holds "$LOG" "The packages were installed successfully."; then
            ok=$((ok + 1))
        else
            echo "run $i: exit status $rc" >&2
            cat /tmp/t.out /tmp/t.err >&2
        fi
    done
    kill "${planters[@]}"
    wait "${planters[@]}" 2>/dev/null
    echo "$ok of 20 runs went on in $SECONDS s"
    [ "$ok" -ge 19 ] || fail "$ok of 20 runs went on"
    same /tmp/precious $'precious\n' "the links' target"
}

# A full /tmp: root's run goes on without its log, and standard error tells
# so once, with the log file's name and the system's reason. The run's
# output goes to /run, as /tmp takes nothing.
case_full_tmp_is_told_once() {
    # The small /tmp hides whatever lies below the sandbox's own, the source
    # and build trees too where they lie there: the run reads copies.
    mkdir -p /run/full-tmp || fail "no /run/full-tmp"
    cp "$BIN" /run/full-tmp/ && cp -R "$SOURCE/tests/fixtures/script-source" /run/full-tmp/ ||
        fail "cannot copy the program and the demo's source"
    cd /run/full-tmp || fail "cd /run/full-tmp"
    mount -t tmpfs -o size=64k tmpfs /tmp || fail "tmpfs on /tmp"
    dd if=/dev/zero of=/tmp/filler bs=4k >/dev/null 2>&1
    ./"${BIN##*/}" --source /run/full-tmp/script-source/products.inf3 --select-product-id tarvo \
        --select-release-latest --show-components </dev/null >/run/t.out 2>/run/t.err
    rc=$?
    [ "$rc" = 0 ] || { cat /run/t.out /run/t.err >&2; fail "the report: exit status $rc"; }
    # Checked without the case's helper, which the small /tmp may hide.
    grep -qxF "  base              [install] - Base files" /run/t.out || { cat /run/t.out >&2; fail "the report"; }
    [ -f "$LOG" ] && [ ! -s "$LOG" ] || fail "the log file is there, empty"
    # Told where the log lost its first text, the banner of the start.
    [ "$(line1 /run/t.err)" = "Warning: cannot write to the log file /tmp/ziradizi3.log: No space left on device. The log of this run is incomplete." ] &&
        [ "$(grep -c 'log file' /run/t.err)" = 1 ] || { cat /run/t.err >&2; fail "the lost log told once"; }
}

# The deprecated mirroring mode: its notice, then the flow's own checks.
case_mirroring() {
    run "$BIN" --source /srv/mirror --select-release-id r1 --mirror-os x
    expect_rc 1 "local mirroring source"
    has /tmp/t.err 'Notice: The mirroring mode is deprecated' "deprecation notice on standard error"
    same /tmp/t.out $'\nERROR: Mirroring is possible only from a network source of updates.\nA local source of updates cannot be mirrored.\n\n' "local source report"
    run "$BIN" --enable-xml-output --source /srv/mirror --select-release-id r1 --mirror-os x
    expect_rc 0 "local mirroring source in XML"
    has /tmp/t.out 'error_class="user"' "local mirroring source is the user's error"
    # A network source: the fixture update source served on the sandbox's
    # own loopback, so the catalogue is read and the mirror walks it; r1 is
    # no release of it.
    serve "$SOURCE/tests/fixtures/update-source"
    run "$BIN" --source "http://127.0.0.1:$PORT/" --select-release-id r1 --mirror-os x
    stop_serving
    expect_rc 1 "network mirroring source"
    has /tmp/t.err 'File downloading addons/backup.inf3: ' "network source serves the whole catalogue"
    has /tmp/t.err "Unable to find release with ID(s)  'r1'" "the missing release on standard error"
    same /tmp/t.out $'\nERROR: The release version you specified is not present on the server.\nTo find out which release versions are available, run the Holvantis Products Installer utility with the --show-releases option.\n\n' "missing release report"
}

run_case
