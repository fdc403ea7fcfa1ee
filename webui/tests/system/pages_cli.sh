#!/bin/bash
# System cases of the web back end's page commands with the real executable:
# the releases, the preferences, the product selection, the components and
# the parameters, the icons, and the build load's failures, driven through
# the project's test client. One case per call, each in its own sandbox:
#   pages_cli.sh CASE BUILD_DIR SOURCE_DIR
#
# Every case names the host web.test, makes "/usr/local/zf/etc" (the
# fixture's parameter file goes there), copies the script-package fixture
# source to /tmp/source with its header lists compressed, starts
# `W=(--without-ssl --source /tmp/source/products.inf3 --override-os-arch
# i686)` in the background and ends it with "exit".

. "$3/driver/tests/system/startup_lib.sh"

unset http_proxy https_proxy ftp_proxy all_proxy no_proxy HTTPS_PROXY ALL_PROXY NO_PROXY

GOLDEN=$SOURCE/webui/tests/golden
SCRIPTED_HTTP=$SOURCE/sources/tests/servers/scripted_http.py
W=(--without-ssl --source /tmp/source/products.inf3 --override-os-arch i686)
A=/tmp/a.xml

setup() {
    hostname web.test || fail "hostname"
    mkdir -p /usr/local/zf/etc
    prepare_source
    [ "${1:-}" = unfinished ] || finish_source
}

# ask COMMAND [ATTR=VALUE...]: the answer of one command in $A.
ask() {
    webui "$@" >"$A"
}
# ask_doc CHILDREN COMMAND [ATTR=VALUE...]: the answer of one command whose
# request carries the XML text CHILDREN after its `command`.
ask_doc() {
    local children=$1 name=$2 attributes="" item
    shift 2
    for item in "$@"; do attributes+=" ${item%%=*}=\"${item#*=}\""; done
    webui --document "<request><command value=\"$name\"$attributes/>$children</request>" >"$A"
}

# q EXPRESSION: the Python expression over the last answer's root `r`
# (ElementTree), printed (by the case's helper).
# A second argument is sys.argv[3] for the expression.
q() {
    helper xml "$A" "$1" "${2:-}" || fail "reading the answer with $1"
}
# is EXPRESSION EXPECTED WHAT [ARGUMENT]: q gives exactly EXPECTED (the
# trailing line ends of q's output dropped).
is() {
    local actual
    actual=$(q "$1" "${4:-}")
    [ "$actual" = "$2" ] || { cat "$A" >&2; echo >&2; fail "$3: $1 is '$actual', expected '$2'"; }
}
status_is() {
    is "r.get('status')" "$1" "$2"
}
# error_is error MESSAGE CLASS WHAT: an error answer with exactly that
# message (its final line end included) and class.
error_is() {
    [ "$1" = error ] || fail "error_is: the first word is the status 'error'"
    status_is error "$4"
    is "r.get('error_message') == sys.argv[3]" True "$4: the message '$2'" "$2"
    is "r.get('error_class')" "$3" "$4"
}
page_is() {
    ask get_current_page
    is "r.find('page').get('id')" "$1" "$2"
}

products_of() {
    printf '<products%s>%s</products>' "${2:+ $2}" "$1"
}
tarvo() {
    printf '<product id="tarvo" release_id="TARVO_1_0" %s/>' "$1"
}

# The releases answer is the one the in-process golden holds, and the
# session id reaches the web server's environment only as the back end
# writes it (the back end keeps it; not asserted here).
case_releases() {
    setup
    start_web "${W[@]}"
    ask get_releases_list session_id=s1
    local expected
    expected=$(content "$GOLDEN/releases_script_source.xml"; printf '\nx')
    same "$A" "${expected%x}" "the releases answer"
    stop_web
    expect_rc 0 "exit"
}

case_preferences() {
    setup
    start_web "${W[@]}"
    ask get_preferences
    same "$A" '<?xml version="1.0" encoding="UTF-8" standalone="yes" ?><ziradizi status="ok"><preferences><source type="local"><source path="/tmp/source/products.inf3" /><target path="/root/holvantis" /></source><proxy use="false" /></preferences></ziradizi>'$'\n' "the preferences of the start"
    stop_web

    start_web "${W[@]}" --proxy-host p.test --proxy-port 3128 --proxy-user u --proxy-password pw
    ask get_preferences
    has "$A" '<proxy use="true" host="p.test" port="3128"><auth user="u" password_set="true" /></proxy>' "a stored proxy password is only flagged"
    lacks "$A" 'pw"' "the proxy password is not answered"
    stop_web
    lacks "$LOG" "=pw" "the proxy password is not logged"

    start_web "${W[@]}" --proxy-host p.test --proxy-port 3128 --proxy-user u
    ask get_preferences
    has "$A" '<auth user="u" password_set="false" />' "no proxy password"
    stop_web

    # The maker's server, played by a local one.
    echo '127.0.0.1 updates.holvantis.example' >>/etc/hosts
    /usr/bin/python3 -m http.server --bind 127.0.0.1 --directory /tmp/source 80 >/tmp/http.out 2>/tmp/http.err &
    local server=$!
    wait_until "$server" 10 "the maker's server" eval '(exec 3<>/dev/tcp/127.0.0.1/80) 2>/dev/null'
    local url
    for url in http://updates.holvantis.example/ http://updates.holvantis.example; do
        start_web --without-ssl --override-os-arch i686 --source "$url"
        ask get_preferences
        is "r.find('preferences/source').get('type')" tarvo "the maker's server as $url"
        is "r.find('preferences/source/mirror')" None "the maker's server as $url"
        stop_web
    done
    kill "$server"
}

case_set_preferences() {
    setup
    # The source served over HTTP, with its request log in /tmp/http.err.
    cp -r /tmp/source /tmp/served
    sed -i 's/name="Tarvo 1.0"/name="Tarvo 1.0 (served)"/' /tmp/served/tarvo/tarvo.inf3
    serve /tmp/source
    local url="http://127.0.0.1:$PORT/products.inf3"
    start_web --without-ssl --override-os-arch i686 --source "$url" --debug
    local target='<target path="/root/holvantis"/>'

    ask_doc "<preferences><source type=\"ftp\">$target</source></preferences>" set_preferences
    status_is bad_values "an unknown source type"
    is "r.find('preferences/source/error').text" "Invalid source type: ftp" "an unknown source type"
    ask_doc "<preferences><source>$target</source></preferences>" set_preferences
    is "r.find('preferences/source/error').text" "Attribute 'type' is empty" "no source type"
    ask_doc '<preferences><source type="local"><source path="/tmp/source/products.inf3"/></source></preferences>' set_preferences
    is "r.find('preferences/source/error').text" \
        "XML error: There is no child element 'target' in tag 'source'" "no target"
    ask_doc '<preferences><proxy use="true" host="p.test" port="x"/></preferences>' set_preferences
    error_is error $'Invalid number format.\n' "e_class broken" "a port that is not a number"

    # A mirror with a blank in its password can never be fetched: refused,
    # echoed masked, logged nowhere (--debug logs every request).
    ask_doc "<preferences><source type=\"mirror\"><mirror src=\"http://us:pa ss@mirror.test/x/\"/>$target</source></preferences>" set_preferences
    status_is bad_values "a blank in a mirror's password"
    is "r.find('preferences/source/mirror').get('src')" "http://us:***@mirror.test/x/" "the mirror echoed masked"
    is "r.find('preferences/source/mirror/error').text.startswith('The URL http://us:***@mirror.test/x/ has a blank')" \
        True "the refusal names the mirror masked"
    lacks "$A" "pa ss" "the password in the answer"
    lacks "$A" "ss@" "the password in the answer"
    ask get_preferences
    is "r.find('preferences/source/mirror').get('src')" "$url" "the source stays"
    # The same for a proxy given as a URL.
    ask_doc '<preferences><proxy use="true" host="http://us:pa ss@127.0.0.1" port="3128"/></preferences>' set_preferences
    status_is bad_values "a blank in a proxy's password"
    is "r.find('preferences/proxy').get('host')" "http://us:***@127.0.0.1" "the proxy echoed masked"
    is "r.find('preferences/proxy/error').text.startswith('The URL http://us:***@127.0.0.1 has a blank')" \
        True "the refusal names the proxy masked"
    lacks "$A" "pa ss" "the proxy's password in the answer"

    ask_doc "<preferences><source type=\"mirror\"><mirror src=\"$url\"/>$target</source></preferences>" set_preferences
    status_is ok "the same source and target"
    ask get_releases_list
    [ "$(grep -c 'GET /products.inf3 ' /tmp/http.err)" = 1 ] ||
        { cat /tmp/http.err >&2; fail "the catalogue of an unchanged source is not read again"; }

    stop_serving
    serve /tmp/served
    ask_doc "<preferences><source type=\"mirror\"><mirror src=\"http://127.0.0.1:$PORT/products.inf3\"/>$target</source></preferences>" set_preferences
    status_is ok "a new source"
    ask get_releases_list
    is "r.find('products/product/releases/release').get('name')" "Tarvo 1.0 (served)" \
        "the releases of the new source"

    # A proxy, then another, then none: each choice replaces the one before.
    ask_doc '<preferences><proxy use="true" host="p.test" port="3128"><auth use="true" user="u" password="pw"/></proxy></preferences>' set_preferences
    status_is ok "a proxy"
    ask get_preferences
    has "$A" '<proxy use="true" host="p.test" port="3128"><auth user="u" password_set="true" /></proxy>' "the proxy set is reported"
    ask_doc '<preferences><proxy use="true" host="p.test" port="3128"><auth use="true" user="u" password=""/></proxy></preferences>' set_preferences
    ask get_preferences
    has "$A" '<auth user="u" password_set="true" />' "an empty password keeps the stored one"
    ask_doc '<preferences><proxy use="true" host="q.test" port="8000"/></preferences>' set_preferences
    ask get_preferences
    has "$A" '<proxy use="true" host="q.test" port="8000"><auth user="u" password_set="true" /></proxy>' \
        "a second proxy replaces the first"
    ask_doc '<preferences><proxy use="false"/></preferences>' set_preferences
    status_is ok "no proxy"
    ask get_preferences
    has "$A" '<proxy use="false" />' "the proxy switched off is gone"

    stop_web
    stop_serving
    has "$LOG" "DEBUG: web_ui: command arrives:" "the requests are logged"
    lacks "$LOG" '"pw"' "the proxy password is not logged"
    lacks "$LOG" "u:pw" "the proxy password is not logged"
    lacks "$LOG" "pa ss" "the mirror's and the proxy's password are not logged"
    lacks "$LOG" "ss@" "the mirror's and the proxy's password are not logged"
}

case_product_selection() {
    setup
    start_web "${W[@]}"
    ask_doc "$(products_of "$(tarvo '')<product id=\"other\" release_id=\"OTHER_1_0\"/>")" product_selection
    status_is warning "incompatible products"
    is "r.find('warning').text" "The products 'Other' and 'Tarvo' cannot be installed on the same server." \
        "the incompatibility"
    is "r.find('products') is not None" True "the releases come with the warning"
    ask get_releases_list
    is "[e.get('id') for e in r.iter() if e.get('selected') == 'true']" "[]" "no release selected"

    ask_doc "$(products_of '<product id="tarvo" release_id="9.9"/>')" product_selection
    error_is error $'There is no release with ID 9.9 in tarvo\n' user "an unknown release"

    ask_doc "$(products_of "$(tarvo 'installation_type="Typical" customize="false"')")" product_selection
    status_is ok "a preset"
    page_is params "a preset goes on to the parameters"
    ask_doc "$(products_of "$(tarvo 'installation_type="Custom"')")" product_selection
    status_is ok "Custom"
    page_is components "Custom stops at the components"

    [ ! -e /var/holvantis/feedback-enabled ] || fail "a consent before the test"
    ask_doc "$(products_of "$(tarvo 'customize="Yes"')" 'customer_feedback_enabled="true"')" product_selection
    status_is error "a bad boolean"
    is "r.get('error_class')" user "a bad boolean"
    [ -e /var/holvantis/feedback-enabled ] || fail "the consent is recorded before the products are read"
    ask set_locale
    error_is error "Invalid 'set_locale' request: not found child element locale in element request"$'\n' \
        internal "set_locale without a locale"
    ask_doc '<locale name="de_DE"/>' set_locale
    status_is ok "set_locale"
    stop_web
    expect_rc 0 "exit"
}

# Whether the installation job's progress says "completed".
job_completed() {
    webui get_progress >/tmp/progress.xml
    /usr/bin/python3 -c 'import sys, xml.etree.ElementTree as ET
p = ET.parse(sys.argv[1]).getroot().find("products/product/progress")
sys.exit(0 if p is not None and p.get("status") == "completed" else 1)' /tmp/progress.xml
}

case_components() {
    setup unfinished
    # zf-stats waits for /tmp/go, so that the job is still running while the
    # requests of the pages before it are refused.
    replace_script zf-stats $'#!/bin/sh\nwhile [ ! -e /tmp/go ]; do sleep 0.05; done\nmkdir -p /opt/zf && echo "zf-stats 1.0-2 installed" | tee -a /opt/zf/installed.log'
    finish_source
    # The requests and answers are logged too: no secret may be among them.
    start_web "${W[@]}" --debug
    ask_doc "$(products_of '<product id="tarvo"><components><component id="stats"/></components></product>')" component_selection
    status_is bad_page "component_selection on the releases page"
    is "r.find('page').get('id')" releases "component_selection on the releases page"

    ask_doc "$(products_of "$(tarvo 'installation_type="Custom"')")" product_selection
    ask get_components_list
    local expected
    expected=$(content "$GOLDEN/components_custom.xml"; printf '\nx')
    same "$A" "${expected%x}" "the component tree"

    local choice
    choice=$(products_of '<product id="tarvo"><components><component id="base"/><component id="stats"/></components></product>')
    ask_doc "$choice" component_selection
    status_is warning "a selection that needs more"
    is "[(c.get('id'), [q.get('id') for q in c]) for c in r.find('dependencies_info')]" \
        "[('stats', ['logs'])]" "the direct requirement"
    ask_doc "$choice" component_selection
    status_is ok "the same selection again"
    page_is params "on to the parameters"

    ask get_components_settings
    expected=$(content "$GOLDEN/params_custom.xml"; printf '\nx')
    same "$A" "${expected%x}" "the parameters"

    local settings='<setting id="admin_email" value="x"/>'
    ask_doc "$(products_of "<product id=\"tarvo\"><settings>$settings</settings></product>")" set_component_params
    status_is bad_values "a rejected value"
    is "[s.get('value') for s in r.iter('setting') if s.get('id') == 'admin_email']" "['x']" "the rejected value is shown"
    is "[s.findtext('error') for s in r.iter('setting') if s.get('id') == 'admin_email']" \
        "['Please specify an e-mail address in the format name@domain, for example: admin@example.com']" \
        "the error says why"
    page_is params "a rejected value stays on the parameters"
    ask get_progress
    status_is bad_page "no job starts"

    settings='<setting id="admin_email" value="admin@web.test"/><setting id="admin_password" value="Secret-123"/><setting id="api_key" value="Zk3yQ"/>'
    ask_doc "$(products_of "<product id=\"tarvo\"><settings>$settings</settings></product>")" set_component_params
    status_is ok "valid values"
    page_is installation "the installation starts"
    ask get_components_settings
    is "[(s.get('id'), s.get('value'), s.get('value_set')) for s in r.iter('setting') if s.get('id') in ('admin_password', 'api_key')]" \
        "[('admin_password', '', 'true'), ('api_key', '', 'true')]" "the secrets are only flagged"
    lacks "$A" "Zk3yQ" "the secret value is not answered"
    local refused='<products><product id="tarvo"><settings/></product></products>'
    ask_doc "$choice" component_selection
    error_is error $'background installation task in progress\n' internal "component_selection during the job"
    ask_doc "$refused" set_component_params
    error_is error $'background installation task in progress\n' internal "set_component_params during the job"
    ask_doc '<locale name="de_DE"/>' set_locale
    error_is error $'background installation task in progress\n' internal "set_locale during the job"
    ask_doc '<preferences/>' set_preferences
    error_is error $'background installation task in progress\n' internal "set_preferences during the job"
    ask_doc "$(products_of "$(tarvo 'installation_type="Custom"')")" product_selection
    error_is error $'background installation task in progress\n' internal "product_selection during the job"
    ask get_components_list
    status_is ok "the tree during the job"
    page_is installation "the tree does not change the page during the job"
    touch /tmp/go
    wait_until "$WEB_PID" 120 "the job's end" job_completed
    local package
    for package in zf-base zf-logs zf-graphs zf-stats; do
        has /opt/zf/installed.log "$package 1.0-2 installed" "$package is installed"
    done
    lacks /opt/zf/installed.log "zf-webmail" "webmail is not installed"
    has /opt/zf/params.seen 'api_key="Zk3yQ"' "the entered values reach the package"
    stop_web
    expect_rc 0 "exit"
    has "$LOG" "DEBUG: web_ui: command arrives:" "the requests are logged"
    # The masked copies stand whole after their heads, whatever the
    # look-ups behind the masking log.
    lacks "$LOG" $'DEBUG: web_ui: command arrives:\nDEBUG' "a line inside the request's copy"
    lacks "$LOG" 'answer sent: DEBUG' "a line inside the answer's copy"
    lacks "$LOG" "Zk3yQ" "the secret is not logged"
    lacks "$LOG" "Secret-123" "the password is not logged"
}

# ---- The installation job over the script packages

DESCRIPTION=/tmp/source/tarvo/1.0/debian-i386.build.inf3
SPOOL=/var/holvantis/error-reports
VALUES='<setting id="admin_email" value="admin@web.test"/><setting id="admin_password" value="Secret-123"/><setting id="api_key" value="Zk3yQ"/>'

# start_job [PRODUCTS_ATTRIBUTES] COMPONENT...: a Custom selection of tarvo
# (`product` attributes $CHOICE, installation_type="Custom" when unset;
# the `products` element with the attributes given), the components
# named, then valid parameters when the parameters page comes; the answer
# that would start the job is in $A.
start_job() {
    ask_doc "$(products_of "$(tarvo "${CHOICE:-installation_type=\"Custom\"}")" "$1")" product_selection
    status_is ok "a Custom selection"
    shift
    local component components=""
    for component in "$@"; do components+="<component id=\"$component\"/>"; done
    ask_doc "$(products_of "<product id=\"tarvo\"><components>$components</components></product>")" component_selection
    status_is ok "the components $*"
    ask get_current_page
    if [ "$(q "r.find('page').get('id')")" = params ]; then
        ask_doc "$(products_of "<product id=\"tarvo\"><settings>$VALUES</settings></product>")" set_component_params
    fi
}

# await_job_end: get_progress every 200 ms until one has seen the job end
# (at most 120 s; the run has "--debug"). Every answer carries `products`
# and `console`; the first console is in /tmp/first.console, the last
# answer in $A.
await_job_end() {
    local tries=0 seen
    rm -f /tmp/first.console
    while :; do
        seen=$(count_lines "$LOG" 'bg_installation_job: finished = true')
        ask get_progress
        status_is ok "get_progress during the job"
        is "r.find('products') is not None and r.find('console') is not None" True "products and console"
        [ -e /tmp/first.console ] || q "r.find('console').text" >/tmp/first.console
        [ "$(count_lines "$LOG" 'bg_installation_job: finished = true')" -gt "$seen" ] && break
        tries=$((tries + 1))
        [ $tries -le 600 ] || fail "the job did not end"
        nap 0.2
    done
}

# The statuses of the last progress answer's products.
statuses_are() {
    is "[(p.get('id'), p.find('progress').get('status')) for p in r.iter('product')]" "$1" "$2"
}

# The report files of the error-report tool's spool, one per line.
reports() {
    find "$SPOOL" -maxdepth 1 -name 'report-*.txt' 2>/dev/null
}

# no_report WHAT: the job that has ended sent no report. The job hands a
# report to the error-report tool before it ends, and the run logs the
# tool's start ("Execute command ... send-error-report ... install") when
# it does: with no such line once the job has ended, none can come; a tool
# started would write its report to the spool.
no_report() {
    local line
    while IFS= read -r line; do
        [[ $line == *'Execute command '*send-error-report*' install'* ]] &&
            fail "$1 (the error-report tool ran: $line)"
    done <"$LOG"
    [ -z "$(reports)" ] || fail "$1"
}

# A whole installation: its progress answers, the packages in their order,
# the values the products' scripts see (without the login secret), the
# console and log readers, and the clean-up by the next releases list.
case_installation_job() {
    setup unfinished
    replace_script zf-webmail $'#!/bin/sh\nmkdir -p /opt/zf && echo "zf-webmail 1.0-2 installed" | tee -a /opt/zf/installed.log\nenv >/opt/zf/webmail.env'
    finish_source
    # As after a self-upgrade restart, the browser's session id comes in
    # the environment: the web server takes the browser over with it, and
    # it reaches no package script.
    WEB_SECRET=abcdefghijabcdefghij RK_WEB_UI_SESSION_ID=handedonhandedonhandedon \
        start_web "${W[@]}" --debug
    wait_until "$WEB_PID" 10 "the web server's port" listens_on 8447
    http_get / handedonhandedonhandedon >/tmp/takeover.html
    [ "$(line1 /tmp/takeover.html)" = 303 ] || { cat /tmp/takeover.html >&2; fail "the handed-on session is not logged in"; }
    ask get_releases_list session_id=browser-session-1
    start_job "" base webmail spam
    status_is ok "the parameters start the job"
    await_job_end
    has /tmp/first.console 'Installation started in background' "the first console"
    [[ $(</tmp/first.console) == 'Installation started in background'* ]] || fail "the first console's start"
    is "[(p.tag, sorted(p.attrib.items()) == sorted({'id': 'tarvo', 'name': 'Tarvo', 'action': 'install', 'version': '1.0'}.items()), list(p.attrib)) for p in r.find('products')]" \
        "[('product', True, ['id', 'name', 'action', 'version'])]" "the product of the final answer"
    is "list(r.find('products/product/progress').attrib.items())" "[('status', 'completed'), ('percentage', '100')]" \
        "the final progress"
    same /opt/zf/installed.log $'zf-base 1.0-2 installed\nzf-webmail 1.0-2 installed\nzf-spam 1.0-2 installed\n' \
        "the packages in their order"
    has /opt/zf/params.seen 'api_key="Zk3yQ"' "the entered values reach the products' scripts"
    has /opt/zf/params.seen 'admin_email="admin@web.test"' "the entered values reach the products' scripts"
    lacks /opt/zf/webmail.env 'WEB_SECRET' "the login secret in a package script's environment"
    lacks /opt/zf/webmail.env 'browser-session-1' "the browser's session id in a package script's environment"
    lacks /opt/zf/webmail.env 'RK_WEB_UI_SESSION_ID' "the handed-on session id in a package script's environment"
    # Nor is the secret readable where the kernel keeps the environment the
    # back end and the web server were started with.
    local process
    for process in "$WEB_PID" $(pgrep -P "$WEB_PID"); do
        ! tr '\0' '\n' <"/proc/$process/environ" | grep -q abcdefghijabcdefghij ||
            fail "the login secret in /proc/$process/environ"
    done

    # The console and log readers after the end.
    ask get_progress_delta
    ask get_progress_delta
    is "r.find('console').text" '""' "a delta without new output"
    ask get_progress
    has "$A" 'Installation started in background' "get_progress returns the whole capture again"
    ask get_log size=1000000
    is "r.find('log').text.startswith('Installation started in background\n')" True "the log since the job's start"
    is "'zf-spam' in r.find('log').text" True "the log since the job's start"

    # The next releases list cleans up: no job, the releases page, the
    # parameters dropped with their file.
    ask get_releases_list
    status_is ok "the releases list after the job"
    is "r.find('products') is not None" True "the releases of a fresh catalogue"
    page_is releases "the page history after the clean-up"
    ask get_progress
    status_is bad_page "no job after the clean-up"
    [ ! -e /usr/local/zf/etc/params ] || fail "the parameter file stays after the parameters are dropped"
    stop_web
    expect_rc 0 "exit"
    lacks "$LOG" "Zk3yQ" "the secret parameter in the log"
    lacks "$LOG" "Secret-123" "the password in the log"
    lacks "$LOG" abcdefghijabcdefghij "the login secret in the log"
}

# A failing package script: every product fails, the console ends with the
# error, getenforce runs, and an error report goes to the tool's spool only
# with the feedback consent; a later job starts a new console.
case_failed_job() {
    setup unfinished
    replace_script zf-spam $'#!/bin/sh\necho "spam went wrong"\nexit 3'
    sed -i '0,/<build /s//<build send_feedback="yes" /' "$DESCRIPTION" || fail "send_feedback"
    grep -q '<build send_feedback="yes" ' "$DESCRIPTION" || fail "send_feedback"
    finish_source
    install_standins
    rm -rf /var/holvantis
    start_web "${W[@]}" --debug
    start_job "" base webmail spam
    status_is ok "the job starts"
    await_job_end
    statuses_are "[('tarvo', 'failed')]" "a failed job"
    is "(lambda c: c[c.rfind('Error: '):])(r.find('console').text)" \
        $'Error: An error occurred during installation of the zf-spam-1.0-2.i386 package.<br />\nAttention! Your software might be inoperable.<br />\nPlease, contact product technical support.<br />' \
        "the console ends with the error's report"
    [ -e /tmp/getenforce.record ] || fail "getenforce did not run after the failure"
    no_report "a report without the feedback consent"

    # The consent given with the next selection; the job fails again.
    ask get_releases_list
    status_is ok "the clean-up"
    start_job 'customer_feedback_enabled="true"' base webmail spam
    status_is ok "the second job starts"
    [ -e /var/holvantis/feedback-enabled ] || fail "the consent is recorded"
    await_job_end
    statuses_are "[('tarvo', 'failed')]" "the second job"
    [ "$(q "r.find('console').text.count('Installation started in background')")" = 1 ] ||
        fail "the second job's console holds the first one's"
    wait_until "$WEB_PID" 10 "a report in $SPOOL" yields reports
    [ "$(reports | wc -l)" = 1 ] || fail "one report"
    has "$(reports)" 'spam went wrong' "the report holds the failing script's output"
    stop_web
    expect_rc 0 "exit"
}

# cancel stops the waiting package script and is answered as soon as the
# job has ended; the products fail, and no report is sent.
case_cancelled_job() {
    setup unfinished
    replace_script zf-spam $'#!/bin/sh\ntouch /tmp/spam.waiting\nwhile [ ! -e /tmp/go ]; do sleep 0.05; done'
    sed -i '0,/<build /s//<build send_feedback="yes" /' "$DESCRIPTION" || fail "send_feedback"
    finish_source
    rm -rf /var/holvantis
    start_web "${W[@]}" --debug
    ask cancel
    status_is bad_page "cancel without a job"
    start_job 'customer_feedback_enabled="true"' base webmail spam
    status_is ok "the job starts"
    wait_until "$WEB_PID" 60 "the waiting script" test -e /tmp/spam.waiting
    # The request alone is timed: the back end stops the script at once and
    # answers on the job's end, well within a second.
    local answer
    answer=$(/usr/bin/python3 -c 'import sys, time
sys.path.insert(0, sys.argv[1])
import webui_client as c
begin = time.monotonic()
r = c.send(c.command("cancel"))
print(r.get("status"), int((time.monotonic() - begin) * 1000))' "${WEBUI_CLIENT%/*}") || fail "cancel"
    [ "${answer% *}" = ok ] || fail "cancel answered ${answer% *}"
    [ "${answer#* }" -lt $((1000 * TIME_FACTOR)) ] || fail "cancel took ${answer#* } ms"
    ask get_progress
    statuses_are "[('tarvo', 'failed')]" "a cancelled job"
    no_report "a report after a cancel"
    stop_web
    expect_rc 0 "exit"
}

# SIGTERM to the back end while a package script runs: the script is
# stopped, the run ends at once with the interruption's report, and nothing
# of it stays: no process, no socket, no parameter file.
case_signal_during_job() {
    setup unfinished
    replace_script zf-spam $'#!/bin/sh\ntouch /tmp/spam.waiting\nwhile [ ! -e /tmp/go ]; do sleep 0.05; done'
    finish_source
    start_web "${W[@]}" --debug
    start_job "" base webmail spam
    status_is ok "the job starts"
    wait_until "$WEB_PID" 60 "the waiting script" test -e /tmp/spam.waiting
    kill -TERM "$WEB_PID"
    wait_until - 10 "the run's end after SIGTERM" ended "$WEB_PID"
    wait "$WEB_PID"
    rc=$?
    expect_rc 1 "SIGTERM during the job"
    same /tmp/t.out $'\nERROR: Interrupted by user\n\n' "the report"
    [ -z "$(leftovers)" ] || { leftovers >&2; fail "processes left"; }
    [ ! -e "$WEBUI_SOCKET" ] || fail "the socket is removed"
    [ ! -e /usr/local/zf/etc/params ] || fail "the parameter file is removed"
}

# Base and webmail installed already (base at the source's version,
# webmail newer): a job over them has nothing to install and fails with
# that text, without a report.
case_nothing_to_install() {
    setup
    sed -i '0,/<build /s//<build send_feedback="yes" /' "$DESCRIPTION" || fail "send_feedback"
    install_deb zf-base 1.0-2
    install_deb zf-webmail 2.0
    rm -rf /var/holvantis
    start_web "${W[@]}" --debug
    # An installed release offers no installation type: customised.
    CHOICE='customize="true"' start_job 'customer_feedback_enabled="true"' base webmail
    status_is ok "the job starts"
    await_job_end
    statuses_are "[('tarvo', 'failed')]" "nothing to install"
    has "$A" 'Error: You already have the latest version of product(s) and all selected components' \
        "the console names the reason"
    no_report "a report for nothing to install"
    stop_web
    expect_rc 0 "exit"
}

# full_job: the "Full" installation type of tarvo without the components
# page, with valid parameters; the job runs to its end and completes.
full_job() {
    ask_doc "$(products_of "$(tarvo 'installation_type="Full" customize="false"')")" product_selection
    status_is ok "the Full installation type"
    page_is params "Full goes on to the parameters"
    ask_doc "$(products_of "<product id=\"tarvo\"><settings>$VALUES</settings></product>")" set_component_params
    status_is ok "the job starts"
    await_job_end
    statuses_are "[('tarvo', 'completed')]" "the Full installation"
}

# A kernel component without "--allow-kernel-install", which is the
# command line's rule: the "Full" installation type of the demo's tarvo (the
# x86_64 build, on this host without an override), which takes the kernel
# module, goes on to the parameters, and the job installs the kernel with
# the rest.
case_kernel() {
    setup
    start_web --without-ssl --source /tmp/source/products.inf3 --debug
    full_job
    has /opt/zf/installed.log "kernel 2.6.18-1 installed" "the kernel script ran"
    stop_web
    expect_rc 0 "exit"
}

# The "Full" installation type of the i386 build without the components
# page: it takes the component "backup" of the lazy addon, whose package
# source only a finished selection switches on, and the job installs its
# package with the rest.
case_full_with_lazy_addon() {
    setup
    start_web "${W[@]}" --debug
    full_job
    has "$A" 'zf-backup 1.0-1' "the addon's script ran"
    has /opt/zf/installed.log "zf-base 1.0-2 installed" "the product's scripts ran"
    stop_web
    expect_rc 0 "exit"
}

# The build's disk-space entry asks more than its file system has: the
# table with the shortage goes to the log and the job starts all the same;
# with "--no-space-check" no table is made.
case_disk_space() {
    setup unfinished
    sed -i 's|<diskspace>.*</diskspace>|<diskspace><directory_use path="/opt/zf-small" value="100M"/></diskspace>|' \
        "$DESCRIPTION" || fail "diskspace of the description"
    sed -i 's|<diskspace>.*</diskspace>||' /tmp/source/addons/tarvo-backup/1.0/debian-i386.build.inf3 ||
        fail "diskspace of the addon"
    grep -q 'path="/opt/zf-small" value="100M"' "$DESCRIPTION" || fail "diskspace entry"
    finish_source
    mkdir -p /opt/zf-small || fail "mount point"
    mount -t tmpfs -o size=16m tmpfs /opt/zf-small || fail "tmpfs on /opt/zf-small"
    local table=$'Following amount of diskpace required in directories:\n/opt/zf-small: 100.00 Mb.\nTotal required: 100.00 Mb, available 16.00 Mb.\nYou need to free up 84.00 Mb.\n'
    start_web "${W[@]}" --debug
    start_job "" base webmail spam
    status_is ok "the job starts although the space is short"
    await_job_end
    statuses_are "[('tarvo', 'completed')]" "the job with the space short"
    has "$LOG" "$table" "the disk-space table in the log"
    has /opt/zf/installed.log "zf-base 1.0-2 installed" "the packages are installed"
    stop_web
    expect_rc 0 "exit"

    local tables
    tables=$(count_lines "$LOG" 'Following amount of diskpace required in directories:')
    start_web "${W[@]}" --debug --no-space-check
    start_job "" base webmail spam
    status_is ok "the job starts with --no-space-check"
    await_job_end
    statuses_are "[('tarvo', 'completed')]" "the job with --no-space-check"
    [ "$(count_lines "$LOG" 'Following amount of diskpace required in directories:')" = "$tables" ] ||
        fail "a disk-space table with --no-space-check"
    stop_web
    expect_rc 0 "exit"
}

# A patch description that is not well formed is logged and left out, as
# any other unusable description: the product selection loads the release
# without its patches and the back end goes on.
case_bad_patch_description() {
    setup unfinished
    sed -i 's|config="1.0/debian-i386.build.inf3"|& patches="patches/mu.xml"|' /tmp/source/tarvo/tarvo.inf3
    grep -q 'patches="patches/mu.xml"' /tmp/source/tarvo/tarvo.inf3 || fail "the patches attribute"
    mkdir -p /tmp/source/tarvo/patches
    printf '<patches><product id="tarvo"' >/tmp/source/tarvo/patches/mu.xml
    finish_source
    start_web "${W[@]}"
    local custom
    custom=$(products_of "$(tarvo 'installation_type="Custom"')")
    ask_doc "$custom" product_selection
    status_is ok "a broken patch description"
    has "$LOG" "Unable to process patch config: tarvo/patches/mu.xml: Error parsing Element." \
        "the description left out is logged"
    ask get_components_list
    is "r.find('products/product').get('id')" tarvo "the tree of the release"
    stop_web
    expect_rc 0 "exit"
}

# A build description that is not well formed: the release list leaves
# the release out with a log line; selecting it is answered with the error,
# which is recorded; the back end goes on.
case_bad_build_description() {
    setup unfinished
    printf '<build os_name="Linux"' >/tmp/source/tarvo/1.0/debian-i386.build.inf3
    finish_source
    start_web "${W[@]}"
    ask get_releases_list
    status_is ok "the release list"
    is "[e.get('id') for e in r.iter('release')]" "['OTHER_1_0']" "the broken release is left out"
    has "$LOG" $'Can\'t get installation types for TARVO_1_0\n: ' "the release left out is logged"
    local custom
    custom=$(products_of "$(tarvo 'installation_type="Custom"')")
    ask_doc "$custom" product_selection
    status_is error "a broken build description"
    local text
    text=$(q "r.get('error_message')")
    ask get_current_page
    status_is ok "the next request is answered"
    ask_doc "$custom" product_selection
    status_is error "the failure is recorded"
    is "r.get('error_class')" internal "the failure is recorded"
    is "r.get('error_message').rstrip()" "$text" "the recorded text"
    stop_web
    expect_rc 0 "exit"
}

# The installed release's build description is missing from the source (not
# the maker's server): the release goes from the catalogue and no half
# loaded component tree stays.
case_missing_build_of_installed_release() {
    setup unfinished
    rm /tmp/source/tarvo/1.0/debian-i386.build.inf3
    finish_source
    install_deb zf-base 1.0-1
    start_web "${W[@]}"
    ask get_releases_list
    status_is ok "the releases without the broken one"
    is "r.find('products') is not None" True "the releases are answered"
    # "other" declares the installed tarvo incompatible: it is gone too.
    is "[e.get('id') for e in r.iter('release')] + [e.get('id') for e in r.iter('product')]" "[]" \
        "the broken release is gone"
    has "$LOG" $'Info: Recover on error during working without current release in repository.\n(Error was: ' \
        "the recovery is logged"
    ask get_components_list
    error_is error $'releases not selected yet\n' internal "no component tree"
    stop_web
    expect_rc 0 "exit"
}

# ask_icon ATTR=VALUE...: asks for an icon until its download has ended
# (at most 10 s): the answer of the icon or of its failure in $A.
ask_icon() {
    local tries=0
    while ask get_product_icon "$@"; grep -q 'has not been downloaded yet' "$A"; do
        tries=$((tries + 1))
        [ $tries -le $((100 * TIME_FACTOR)) ] || fail "the icon's download did not end"
        nap 0.1
    done
}

# The icons of a product whose icon URLs point to the scripted server.
case_icons() {
    setup unfinished
    mkdir -p /tmp/icons
    printf 'enabled icon\001\377' >/tmp/icons/on.png
    printf 'disabled icon' >/tmp/icons/off.png
    start_server icons /usr/bin/python3 "$SCRIPTED_HTTP" /tmp/icons /tmp/icons.requests
    local base="http://127.0.0.1:$PORT"
    product_icons tarvo "$base/files/on.png" "$base/status/404/off.png"
    product_icons other "file:///etc/passwd" ""
    finish_source
    start_web "${W[@]}"

    ask_icon prod_id=tarvo enabled=true
    status_is ok "the enabled icon"
    is "__import__('base64').b64decode(r.find('data').text) == open('/tmp/icons/on.png', 'rb').read()" \
        True "the enabled icon's bytes"
    is "r.find('data').get('encoding')" base64 "the enabled icon"

    ask_icon prod_id=tarvo enabled=false
    status_is error "an error status"
    is "r.get('error_class')" system "an error status"
    is "'Failed to download the package $base/status/404/off.png:' in r.get('error_message') and 'The requested URL returned error: 404' in r.get('error_message')" \
        True "an error status names the URL and the status"

    ask_icon prod_id=other enabled=true
    status_is error "a file URL"
    is "'Protocol \"file\" not supported' in r.get('error_message')" True "a file URL"
    lacks "$A" "root:" "no file content is answered"

    ask get_product_icon prod_id=other enabled=false
    error_is error $'A URL for a product icon is not defined.\n' repository "no disabled icon"
    ask get_product_icon prod_id=nothing enabled=false
    error_is error $'A URL for a product icon is not defined.\n' repository "an unknown product"
    ask get_product_icon prod_id=tarvo enabled=Yes
    status_is error "a bad boolean"
    is "r.get('error_class')" user "a bad boolean"
    stop_web
    expect_rc 0 "exit"
}

# The components of the installed release for an update: the installed
# release is selected and loaded at the start, its upgradable components
# selected.
case_components_for_update() {
    setup
    install_deb zf-base 1.0-1
    start_web "${W[@]}"
    ask get_components_for_update
    status_is ok "the tree for an update"
    is "r.find('products/product').get('id')" tarvo "the installed product"
    is "[(c.get('action'), c.get('selected')) for c in r.iter('component') if c.get('id') == 'base']" \
        "[('upgrade', 'true')]" "base can be upgraded and is selected"
    page_is components "on the components page"
    stop_web
    expect_rc 0 "exit"
}

# On the FreeBSD ports road (the stand-ins of tests/standins/freebsd, the
# generated FreeBSD source): the system ports chosen in the preferences are
# kept by the configurator of the next product selection.
case_system_ports_kept() {
    export PATH=$STANDINS/freebsd/bin:$PATH
    "$SOURCE/tests/fixtures/freebsd-source/make-source.sh" /tmp/freebsd-source >/tmp/make-source.log 2>&1 ||
        { cat /tmp/make-source.log >&2; fail "the FreeBSD source"; }
    rm -f /etc/make.conf /etc/make.conf.rkbackup
    rm -rf /usr/ports /var/db/pkg /var/db/ports
    # A system ports tree of no known date.
    mkdir -p /usr/ports
    printf 'all:\n' >/usr/ports/Makefile
    serve /tmp/freebsd-source
    cd /root || fail "cd /root"
    start_web --without-ssl --source "http://127.0.0.1:$PORT/products.inf3" --override-os-name FreeBSD \
        --override-os-vendor FreeBSD --override-os-version 8.2 --override-os-arch i386
    ask_doc '<preferences><ports use="system"><cvsup use="false"/><master_site_override/><target path="/usr/ports"/></ports></preferences>' \
        set_preferences
    status_is ok "system ports in the preferences"
    ask_doc "$(products_of '<product id="tarvo" release_id="TARVO_9_5_4" installation_type="Custom"/>')" \
        product_selection
    has "$LOG" $'do not touch system ports, banned from config options\n' "the system ports are kept"
    stop_web
    stop_serving
}

run_case
