#!/bin/bash
# System cases of installation inside a container through the container
# agent: the real installer with the hand-over shim preloaded
# (tests/tools/zbagent/zblink_handover.c) and the stand-in agent
# (zbagent-standin) in the same sandbox, over a copy of the script-package
# fixture source (tests/fixtures/script-source). The cases: the chooser
# keeps the agent (package and component reports, the install request and
# the agent's answer), falls back to the system's own road when the agent is
# absent, refuses, never greets or offers no base template, and ends the run
# with its report on a bad or missing answer, a closed pipe, a huge or deep
# answer, and a user's interrupt while the agent is silent. One case per
# call, each in its own sandbox:
#   zbagent_cli.sh CASE BUILD_DIR SOURCE_DIR

. "${0%/*}/startup_lib.sh"

unset http_proxy https_proxy ftp_proxy all_proxy no_proxy HTTPS_PROXY ALL_PROXY NO_PROXY

FIXTURE=$SOURCE/tests/fixtures/script-source
SRC=/tmp/source
STANDIN=$BUILD/tests/tools/zbagent-standin
SHIM=$BUILD/tests/tools/zblink_handover.so
preload_env "$SHIM"
RECORDS=/tmp/agent
SCENARIO=/tmp/scenario.xml

# $C of the cases: the tarvo release of the fixture on a Debian 12 i686
# host inside a container; $I the same for installations.
C=("$BIN" --source "$SRC/products.inf3" --override-os-arch i686 --override-os-version 12
   --override-environment zb --select-product-id tarvo --select-release-latest)
I=("${C[@]}" --no-space-check)

# The report of a failed run whose error needs support.
report() {
    printf '\nERROR: %s\n%s\n%s\n' "$1" "$STABLE" "$NEED"
}
INCORRECT=$(report "Incorrect response from ZBAgent."; printf x)
INCORRECT=${INCORRECT%x}
SYSTEM_ROAD=$'  1. [I] zf-spam-1.0-2.i386\n'
USING="Holvantis Containers were detected. Trying to connect to ZBAgent..."

# ---- The update source

# A copy of the fixture with its header lists compressed; a variant makes
# spam's package an .rpm file ("rpm") in the build description and the
# header list.
prepare_source() {
    cp -r "$FIXTURE" "$SRC" || fail "copy of the fixture"
    if [ "${1:-}" = rpm ]; then
        sed -i 's/zf-spam_v1\.0_build2_os_Debian_12_i386\.sh/zf-spam-1.0-2.i386.rpm/' \
            "$SRC/tarvo/1.0/debian-i386.build.inf3" "$SRC/tarvo/1.0/dist-sh/tarvo.hdr" || fail "rpm variant"
    fi
    find "$SRC" -name '*.hdr' -exec gzip -n {} + || fail "header lists"
}

# ---- Scenarios

# A "package" record of a list answer.
rec() {
    printf '<package><name>%s</name><type>%s</type><platform>x86</platform><distributive>%s</distributive></package>' \
        "$1" "${3:-rpm}" "$2"
}

# The answer element of OP with a packet around the data; extra attributes
# in $3.
answer() {
    printf '<answer op="%s"%s><![CDATA[<packet id="{id}" version="3.0.3"><data>%s</data></packet>]]></answer>\n' \
        "$1" "${3:-}" "$2"
}

VERSION=$(answer get_version '<system><version>4.1.2</version></system>')
NODE_RECORDS=$(rec .tarvo8 .debian-12-x86; rec .tarvo8-spam .debian-12-x86; rec .tarvo8-logs .debian-12-x86
               rec .tarvo8-graphs .debian-12-x86; rec .tarvo8-stats .debian-12-x86
               rec .tarvo8-webmail .centos-5-x86; rec tarvo8-kmod .debian-12-x86)
NODE=$(answer list-node "<pkgm>$NODE_RECORDS</pkgm>")
CONTAINER=$(answer list-container "<pkgm>$(rec .tarvo8 .debian-12-x86)</pkgm>")
INSTALLED=$(answer install "<pkgm>$(rec .tarvo8-spam .debian-12-x86)$(rec zf-spam debian-12-x86)</pkgm>")

# scenario ATTRIBUTES ELEMENTS...: writes the scenario file.
scenario() {
    local attributes=$1
    shift
    { printf '<scenario%s>\n' "$attributes"; printf '%s\n' "$@"; printf '</scenario>\n'; } >"$SCENARIO"
}
# Scenario S: the node and container of most cases, with an answer to the
# install request.
scenario_s() {
    scenario "" "$VERSION" "$NODE" "$CONTAINER" "$INSTALLED" "$@"
}

start_agent() {
    "$STANDIN" "$SCENARIO" "$RECORDS" >/tmp/agent.out 2>/tmp/agent.err &
    AGENT=$!
    wait_for_file /tmp/agent.out
    same /tmp/agent.out $'ready\n' "the stand-in agent listens"
}

# with_shim PROGRAM ARGS...: the program with the hand-over shim preloaded.
with_shim() {
    env "${PRELOAD_ENV[@]}" "$@"
}

# The exact bytes of request M of hand-over N, its NUL shown as "^@".
recorded() {
    [ -e "$RECORDS/$1" ] || fail "no request $1 was recorded"
    cat -v "$RECORDS/$1"
}
PKGM='" version="3.0.3"><target>pkgm</target><data><pkgm>'
REQUEST_0=$'<packet id="0" version="3.0.3"><data><system><get_version /></system></data></packet>\n^@'
REQUEST_1="<packet id=\"1$PKGM<list><options><type>apps</type></options></list></pkgm></data></packet>"$'\n^@'
REQUEST_2="<packet id=\"2$PKGM<list><veid></veid><options><type>apps</type></options></list></pkgm></data></packet>"$'\n^@'
install_request() {
    printf '<packet id="3%s%s</pkgm></data></packet>\n^@' "$PKGM" "$1"
}

# requests N COUNT: hand-over N recorded exactly COUNT requests.
requests() {
    local n
    n=$(find "$RECORDS" -name "$1.[0-9]*" | wc -l)
    [ "$n" = "$2" ] || { ls "$RECORDS" >&2; fail "hand-over $1: $n requests, expected $2"; }
}
handovers() {
    local n
    n=$(find "$RECORDS" -name 'handover.*' | wc -l)
    [ "$n" = "$1" ] || fail "$n hand-overs, expected $1"
}

setup_case() {
    prepare_source "${1:-}"
}

# ---- The agent serves the installation

case_show_packages() {
    setup_case
    scenario_s
    start_agent
    run with_shim "${C[@]}" --show-packages --install-component spam
    expect_rc 0 "show packages"
    same /tmp/t.out $'  1. [I] tarvo8-spam-1.0\n' "one placeholder per template"
    same "$RECORDS/handover.1" $'ok\n' "the hand-over record"
    [ "$(recorded 1.0)" = "$REQUEST_0" ] || fail "version request: $(recorded 1.0)"
    [ "$(recorded 1.1)" = "$REQUEST_1" ] || fail "node list request: $(recorded 1.1)"
    [ "$(recorded 1.2)" = "$REQUEST_2" ] || fail "container list request: $(recorded 1.2)"
    requests 1 3
    has /tmp/t.err "$USING"$'done\nConnected to ZBAgent successfully.\n' "the connection line"
    [ "$(grep -c "Warning: Template for component 'webmail'  with name 'tarvo8-webmail' not found" "$LOG")" = 2 ] ||
        fail "webmail is marked twice"
}

case_show_components() {
    setup_case
    scenario_s
    start_agent
    run with_shim "${C[@]}" --show-components
    expect_rc 0 "show components"
    has /tmp/t.out "  webmail           [error] - Webmail" "webmail lacks its template"
    has /tmp/t.out "  kmod              [error] - Kernel module" "kmod is no template"
    requests 1 3
}

# The node offers broken's template: the status check asks the agent for
# its key package "zf-nowhere".
broken_case() {
    setup_case
    scenario "" "$VERSION" \
        "$(answer list-node "<pkgm>$NODE_RECORDS$(rec .tarvo8-broken .debian-12-x86)</pkgm>")" \
        "$CONTAINER" "$1"
    start_agent
    run with_shim "${C[@]}" --show-components
    expect_rc 0 "show components"
    [ "$(recorded 1.3)" = "<packet id=\"3$PKGM<get_info><package><name>zf-nowhere</name><type>rpm</type><distributive>debian-12-x86</distributive></package></get_info></pkgm></data></packet>"$'\n^@' ] ||
        fail "package request: $(recorded 1.3)"
}
case_broken_found_by_agent() {
    broken_case "$(answer get_info '<pkgm><package><name>zf-nowhere</name><version>1.2-3</version></package></pkgm>')"
    has /tmp/t.out "  broken            [install] - Never available" "the agent's package"
}
case_broken_agent_error() {
    broken_case "$(answer get_info '<pkgm><error><code>3</code><message>no such package</message></error></pkgm>')"
    has /tmp/t.out "  broken            [error] - Never available" "no package"
    has /tmp/t.err $'ZBAgent error code: 3\nZBAgent error message:\n' "the agent's text"
}

case_unavailable_selection() {
    setup_case
    scenario_s
    start_agent
    run with_shim "${C[@]}" --show-packages --install-component webmail
    expect_rc 1 "webmail cannot be selected"
    same /tmp/t.out $'\nERROR: The component tarvo/webmail is not available.\n'"$STABLE"$'\n'"$MAYBE"$'\n' \
        "the component's report"
}

case_install_template() {
    setup_case
    scenario_s
    start_agent
    run with_shim "${I[@]}" --install-component spam
    expect_rc 0 "install"
    same /tmp/t.out $'\n\n' "standard output"
    [ "$(recorded 1.3)" = "$(install_request '<install><veid></veid><package><name>tarvo8-spam</name><type>zbtemplate</type></package></install>')" ] ||
        fail "install request: $(recorded 1.3)"
    in_order /tmp/t.err <<'EOF'
Installing the selected component using KX templates.
The following templates in the Container will be upgraded:
The following templates will be installed in the Container: 'tarvo8-spam'
The following new packages will be installed in the Container:
Starting installation of packages
ZBAgent has installed the packages successfully.
The packages were installed successfully.
EOF
    in_order "$LOG" <<'EOF'
Execute command chcon system_u:object_r:bin_t:s0 /usr/local/trv/admin/bin/send-error-report
Patch will not be installed since there are no patches available.
EOF
    ! grep -E 'FileFetcher: get file \(.*\)/.*\.(sh|rpm)$' "$LOG" >&2 || fail "a package file was fetched"
}

case_install_update_with_new_package() {
    setup_case rpm
    scenario "" "$VERSION" "$NODE" \
        "$(answer list-container "<pkgm>$(rec .tarvo8 .debian-12-x86)$(rec .tarvo8-spam .debian-12-x86)</pkgm>")" \
        "$INSTALLED"
    start_agent
    run with_shim "${I[@]}" --install-component spam
    expect_rc 0 "install"
    [ "$(recorded 1.3)" = "$(install_request '<update><veid></veid><package><name>tarvo8-spam</name><type>zbtemplate</type></package></update><install><veid></veid><package><name>zf-spam-1.0-2</name><type>rpm</type></package></install>')" ] ||
        fail "install request: $(recorded 1.3)"
    has /tmp/t.err "The following new packages will be installed in the Container: 'zf-spam'"$'\n' "the new package"
}

case_install_unsupported_package() {
    setup_case
    scenario "" "$VERSION" "$NODE" \
        "$(answer list-container "<pkgm>$(rec .tarvo8 .debian-12-x86)$(rec .tarvo8-spam .debian-12-x86)</pkgm>")" \
        "$INSTALLED"
    start_agent
    run with_shim "${I[@]}" --install-component spam
    expect_rc 1 "install"
    same /tmp/t.out $'\nERROR: New package: Unsupported pkg type: zf-spam-1.0-2.i386\n'"$STABLE"$'\n'"$NEED"$'\n' \
        "the report"
    requests 1 3
}

# The base component with a prep and a post action that touch markers: the
# agent's road runs neither, whether the installation succeeds or fails.
case_install_runs_no_action() {
    setup_case
    sed -i 's|<component name="base" description="Base files">|&<bootstrapper><action sequence="prep" stage="execute" exec-cmd="touch /tmp/prep-ran"/><action sequence="post" stage="execute" exec-cmd="touch /tmp/post-ran"/></bootstrapper>|' \
        "$SRC/tarvo/1.0/debian-i386.build.inf3" || fail "actions"
    # An empty container: base's template is installed, not upgraded, so its
    # script package is no new package for the agent.
    scenario "" "$VERSION" "$NODE" "$(answer list-container '<pkgm/>')" "$INSTALLED"
    start_agent
    run with_shim "${I[@]}" --install-component base
    expect_rc 0 "install"
    [ ! -e /tmp/prep-ran ] && [ ! -e /tmp/post-ran ] || fail "an action ran"
    kill "$AGENT"
    wait "$AGENT"
    rm -rf "$RECORDS" /tmp/agent.out
    scenario "" "$VERSION" "$NODE" "$(answer list-container '<pkgm/>')" \
        "$(answer install '' ' action="close-answer"')"
    start_agent
    run with_shim "${I[@]}" --install-component base
    expect_rc 1 "failed install"
    [ ! -e /tmp/prep-ran ] && [ ! -e /tmp/post-ran ] || fail "an action ran"
}

# ---- Fallbacks to the system's own road

# fallback_case TEXT: the system road's package list, with TEXT on the
# console.
fallback_case() {
    start_agent
    run with_shim "${C[@]}" --show-packages --install-component spam
    expect_rc 0 "the system's road"
    same /tmp/t.out "$SYSTEM_ROAD" "the system's package list"
    [ -z "$1" ] || has /tmp/t.err "$1" "the console says why"
}

case_fallback_no_device() {
    setup_case
    scenario ' device="absent"' "$VERSION"
    fallback_case "$USING"$'Warning! Failed to connect to ZBAgent: open: No such file or directory\n'
    handovers 0
}
case_fallback_refused() {
    setup_case
    scenario ' handover="EPERM"' "$VERSION"
    fallback_case "$USING"$'Warning! Failed to connect to ZBAgent: ioctl: Operation not permitted\n'
    handovers 1
}
case_fallback_closes_before_greeting() {
    setup_case
    scenario "" '<greeting action="close-answer"/>' "$VERSION"
    fallback_case "$USING"$'failed\n'
    has "$LOG" "Error during connect to ZBAgent:: read: Broken pipe" "the reason in the log"
}
case_fallback_no_base_template() {
    setup_case
    scenario "" "$VERSION" "$(answer list-node "<pkgm>$(rec tarvo8 .debian-12-x86)</pkgm>")"
    fallback_case $'Warning: an KX template for the base component was not found on the node.\n'
    requests 1 2
}
case_fallback_standard_template() {
    setup_case
    scenario "" "$VERSION" "$NODE" \
        "$(answer list-container "<pkgm>$(rec centos-5 centos-5-x86 standard)</pkgm>")"
    fallback_case $'Warning: unable to install the product using KX templates because the standard templates were found inside the Container.\n'
}
case_fallback_not_allowed() {
    setup_case
    scenario_s
    mkdir -p /root && printf 'ALLOW_TO_USE_ZBAGENT=no\n' >/root/.ziradizirc
    fallback_case ""
    lacks /tmp/t.err "Holvantis Containers" "no connection attempt"
    handovers 0
}
case_rc_environment() {
    setup_case
    scenario_s
    mkdir -p /root && printf 'OVERRIDE_ENVIRONMENT=zb\n' >/root/.ziradizirc
    start_agent
    local without=()
    local word
    for word in "${C[@]}"; do
        [ "$word" = --override-environment ] || [ "$word" = zb ] || without+=("$word")
    done
    run with_shim "${without[@]}" --show-packages --install-component spam
    expect_rc 0 "show packages"
    same /tmp/t.out $'  1. [I] tarvo8-spam-1.0\n' "the agent's road"
}

# ---- Failures of the run

# failure_case REPORT COMMAND...: the run fails with exactly REPORT, well
# before the agent's 300 s greeting limit: a failure is seen when it comes,
# not when a wait runs out. The bound leaves room for a loaded machine and
# the sanitizer build (a run takes about 1 s alone, up to 6 s under load).
failure_case() {
    local report=$1 start
    shift
    start_agent
    start=$SECONDS
    run with_shim "$@"
    expect_rc 1 "a failed run"
    same /tmp/t.out "$report" "the report"
    [ $((SECONDS - start)) -le 30 ] || fail "the run took $((SECONDS - start)) s"
}

case_fail_wrong_greeting() {
    setup_case
    scenario "" '<greeting><![CDATA[<answer/>]]></greeting>' "$VERSION"
    failure_case "$INCORRECT" "${C[@]}" --show-packages --install-component spam
    requests 1 0
}
case_fail_truncated_greeting() {
    setup_case
    scenario "" '<greeting><![CDATA[<packet id="0"><data>]]></greeting>' "$VERSION"
    failure_case "$INCORRECT" "${C[@]}" --show-packages --install-component spam
}
case_fail_greeting_xml_status() {
    setup_case
    scenario "" '<greeting><![CDATA[<answer/>]]></greeting>' "$VERSION"
    start_agent
    run with_shim "${C[@]}" --show-packages --install-component spam --enable-xml-output --no-daemon
    expect_rc 0 "XML mode"
    has /tmp/t.out 'status="install_error"' "the status"
    has /tmp/t.out 'error_class="system"' "the error class"
}
case_fail_agent_error_on_install() {
    setup_case
    scenario "" "$VERSION" "$NODE" "$CONTAINER" \
        "$(answer install '<pkgm><error><code>8</code><message>no room</message></error></pkgm>')"
    failure_case "$(report "ZBAgent failed to process a request.")"$'\n' "${I[@]}" --install-component spam
    has /tmp/t.err $'ZBAgent error code: 8\nZBAgent error message:\n' "the agent's text"
}
case_fail_answer_pipe_closed() {
    setup_case
    scenario "" "$VERSION" "$NODE" "$CONTAINER" "$(answer install '' ' action="close-answer"')"
    failure_case "$(report "Failed to receive a response from ZBAgent: read: Broken pipe.")"$'\n' \
        "${I[@]}" --install-component spam
}
case_fail_request_pipe_closed() {
    setup_case
    scenario "" "$VERSION" "$NODE" \
        "$(answer list-container "<pkgm>$(rec .tarvo8 .debian-12-x86)</pkgm>" ' action="close-request"')"
    failure_case "$(report "Failed to submit a request to ZBAgent: write: Broken pipe.")"$'\n' \
        "${I[@]}" --install-component spam
}
case_fail_oversized_answer() {
    setup_case
    scenario "" "$VERSION" "$NODE" "$CONTAINER" '<answer op="install" action="oversize" size="16777217"/>'
    failure_case "$(report "Failed to receive a response from ZBAgent: read: Message too long.")"$'\n' \
        "${I[@]}" --install-component spam
}
case_fail_deep_node_list() {
    setup_case
    scenario "" "$VERSION" '<answer op="list-node" action="nest" size="100000"/>'
    failure_case "$INCORRECT" "${C[@]}" --show-packages --install-component spam
    has "$LOG" "Error: Parse error in XML from ZBAgent: : XML elements nested deeper than 256 levels" \
        "the nesting guard"
}

# ---- A silent agent and the user's interrupt

# interrupt_case WHAT CONDITION...: SIGINT to the run once CONDITION holds;
# the run ends within 2 seconds with the user's report.
interrupt_case() {
    local what=$1 start
    shift
    start_agent
    env "${PRELOAD_ENV[@]}" "${I[@]}" --install-component spam </dev/null >/tmp/t.out 2>/tmp/t.err &
    local pid=$!
    wait_until "$pid" 10 "$what" "$@"
    start=$SECONDS
    kill -INT "$pid"
    wait "$pid"
    rc=$?
    expect_rc 1 "interrupted"
    same /tmp/t.out $'\nERROR: Interrupted by user\n\n' "the report"
    [ $((SECONDS - start)) -le 2 ] || fail "the run took $((SECONDS - start)) s after SIGINT"
}
console_has() {
    grep -qF "$1" /tmp/t.err
}
case_silent_greeting() {
    setup_case
    scenario "" '<greeting action="silent"/>'
    interrupt_case "the connection line" console_has "Holvantis Containers"
}
case_silent_node_list() {
    setup_case
    scenario "" "$VERSION" '<answer op="list-node" action="silent"/>'
    interrupt_case "the node list request" test -e "$RECORDS/1.1"
}
case_silent_install() {
    setup_case
    scenario "" "$VERSION" "$NODE" "$CONTAINER" '<answer op="install" action="silent"/>'
    interrupt_case "the install request" test -e "$RECORDS/1.3"
}

run_case
