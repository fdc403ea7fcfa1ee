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
# with it) with L: the components page comes with spam selected too (an
# upgrade of the installed zf-spam 1.0-1). With zf-spam held, Next there
# ends the run with the refusal to replace it; nothing is installed.
case_hold() {
    wizard_machine
    make_source
    rpm_base
    local build=$SRC/tarvo/1.0/centos-5-x86_64.build.inf3
    sed -i 's|^  <updates |  <installation_types><type name="Stats only" description="Statistics alone"><component>stats</component></type></installation_types>\n&|' \
        "$build"
    grep -q '<type name="Stats only"' "$build" || fail "the installation type in the build description"
    local before
    before=$(installed)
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
