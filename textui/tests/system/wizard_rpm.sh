#!/bin/bash
# The console wizard's resolution on a simulated RPM system (see
# driver/tests/system/rpm_lib.sh), as transcripts: the answers from a file,
# standard output to a file, "--no-clear", no controlling terminal.
. "$3/driver/tests/system/rpm_lib.sh"
. "$3/textui/tests/system/wizard_lib.sh"

W_RPM=("$BIN" --no-clear --source "$SRC/products.inf3" --override-os-vendor CentOS
       --override-os-version 5.5 --override-os-arch x86_64)

transcript() {
    printf '%s\n' "$@" >/tmp/answers
    setsid -w "${W_RPM[@]}" </tmp/answers >/tmp/t.out 2>/tmp/t.err
    rc=$?
}

# The installation type "Stats only" (stats alone; the required base comes
# with it, and spam, an upgrade of the installed zf-spam 1.0-1). Next on
# the installation-types page resolves at once: stats needs zf-logs, which
# needs zf-graphs, and only the unselected logs and graphs list those, so
# one message names both components; Q on the packages page installs
# nothing. Then L: the components page comes with spam selected too. With
# zf-spam held, Next there ends the run with the refusal to replace it;
# nothing is installed.
case_resolution() {
    wizard_machine
    rpm_setup
    local build=$SRC/tarvo/1.0/centos-5-x86_64.build.inf3
    sed -i 's|^  <updates |  <installation_types><type name="Stats only" description="Statistics alone"><component>stats</component></type></installation_types>\n&|' \
        "$build"
    grep -q '<type name="Stats only"' "$build" || fail "the installation type in the build description"
    local before
    before=$(installed)

    # Welcome, source, Tarvo ticked, Next, no feedback, Next, Enter at the
    # message, Q.
    transcript "" "" 1 "" no "" "" Q
    expect_rc 0 "quit on the packages page"
    local need='The selected components also require the following components, which will be installed as well: graphs, logs'
    [ "$(grep -cxF -- "$need" /tmp/t.out)" = 1 ] ||
        { cat /tmp/t.out >&2; fail "one message naming the components pulled in"; }
    printf '%s\n' 'Select the installation type for Tarvo' "$need" '(press Enter to continue) ' \
        'Packages to install' | in_order /tmp/t.out
    unchanged "$before" "quit on the packages page"

    printf '%s\n' 'HOLD_PACKAGES=^zf-spam' >/root/.ziradizirc

    # Welcome, source, Tarvo ticked, Next, no feedback, L, Next.
    transcript "" "" 1 "" no L ""
    expect_rc 1 "a held package"
    has /tmp/t.out ' 3. [*] Spam filter' "spam selected on the components page"
    local refusal='Unable to replace the package zf-spam-1.0-1.noarch because you told the system not to do so.'
    report "$refusal" "$STABLE" 'Please resolve this issue and try installing the packages again.'
    has /tmp/t.out "$REPORT" "the report of the held package"
    printf '%s\n' 'Select the installation type for Tarvo' 'Product components: Tarvo' "ERROR: $refusal" |
        in_order /tmp/t.out
    [ "$(tail -n 3 /tmp/t.out | head -n 1)" = "ERROR: $refusal" ] ||
        { tail -n 5 /tmp/t.out >&2; fail "the report ends the output"; }
    lacks /tmp/t.out 'Packages to install' "the packages page"
    unchanged "$before" "a held package"
}

# unchanged BEFORE WHAT: rpm -qa lists what BEFORE lists.
unchanged() {
    [ "$(installed)" = "$1" ] || { installed >&2; fail "$2: rpm -qa changed"; }
}

run_case
