#!/bin/bash
# System cases of the command-line installation on a simulated RPM system
# that fail: a failing prep action and a failing post action, an rpm command
# that fails in its real run, a test run that rpm refuses, and a resolver
# failure (see rpm_lib.sh). One case per call, each in its own sandbox:
#   rpm_failures_cli.sh CASE BUILD_DIR SOURCE_DIR

. "${0%/*}/rpm_lib.sh"

# expect_report TEXT WHAT: standard output is exactly the report of an
# error whose report is TEXT.
expect_report() {
    same /tmp/t.out $'\nERROR: '"$1"$'\n' "$2"
}

# installed_now REMOVED ADDED WHAT: rpm -qa lists exactly the packages of
# $BEFORE without those of REMOVED plus those of ADDED (blank-separated).
installed_now() {
    local expected=$BEFORE name after
    for name in $1; do expected=$(printf '%s\n' "$expected" | grep -vxF "$name"); done
    expected=$( (printf '%s\n' "$expected"; for name in $2; do printf '%s\n' "$name"; done) | sort)
    after=$(installed)
    [ "$after" = "$expected" ] ||
        { echo "--- expected:" >&2; printf '%s\n' "$expected" >&2; echo "--- rpm -qa:" >&2
          printf '%s\n' "$after" >&2; fail "$3"; }
}

# commands_are EXPECTED WHAT: the commands the log shows are exactly the
# lines of EXPECTED.
commands_are() {
    local expected=$1
    [ "$(commands)" = "$expected" ] ||
        { echo "--- expected:" >&2; printf '%s\n' "$expected" >&2; echo "--- commands:" >&2
          commands >&2; fail "$2"; }
}

# Prep action fails: its rollback runs, the bootstrapper package stays, no
# product package is installed.
case_prep() {
    rpm_setup prep-fail
    BEFORE=$(installed)
    run "${R[@]}" --install-component base
    expect_rc 1 "install base with a failing prep action"
    expect_report "An error occurred during performing of installation PREP actions (see log for details). Installation was rolled back."$'\n'"$UNSURE"$'\n'"$MAYBE" \
        "report of err_prep_actions_failed"
    commands_are "$(pair "$DIST/zf-boot-1.0-1.noarch.rpm"
                    printf 'echo prep-base >> %s; exit 3\n' "$ACTIONS"; action prep-rollback)" \
        "the commands"
    same "$ACTIONS" $'prep-base\nprep-rollback\n' "the actions log"
    installed_now "" "zf-boot-1.0-1" "rpm -qa afterwards: zf-boot only"
}

# Post action fails after every package is installed: its rollback runs.
case_post() {
    rpm_setup post-fail
    BEFORE=$(installed)
    run "${R[@]}" --install-component base
    expect_rc 1 "install base with a failing post action"
    expect_report "An error occurred during performing of installation POST actions (see log for details)."$'\n'"$UNSURE"$'\n'"$MAYBE" \
        "report of err_post_actions_failed"
    commands_are "$(pair "$DIST/zf-boot-1.0-1.noarch.rpm"; action prep-base; action prep-commit
                    pair "$UPDATES/zf-sysupd-1.1-1.noarch.rpm"; pair "$DIST/zf-base-1.0-2.noarch.rpm"
                    printf 'echo post-base >> %s; exit 4\n' "$ACTIONS"; action post-rollback)" \
        "the commands"
    same "$ACTIONS" $'prep-base\nprep-commit\npost-base\npost-rollback\n' "the actions log"
    installed_now "zf-sysupd-1.0-1" "zf-boot-1.0-1 zf-base-1.0-2 zf-sysupd-1.1-1" \
        "rpm -qa afterwards: all three packages"
}

# zf-fail's %pre exits 7: its test run passes, its real run fails. The
# groups before it stay installed, the one after it (zf-spam) never runs,
# and the package-failure actions run instead of the post actions.
case_rpm() {
    rpm_setup
    BEFORE=$(installed)
    run "${R[@]}" --install-component base --install-component fail --install-component spam
    expect_rc 1 "install with zf-fail"
    expect_report "An error occurred during installation of packages."$'\n'"$BROKEN"$'\n'"$NEED" \
        "report of err_inst_rpms_cmd"
    has "$LOG" $'error: %prein(zf-fail-1.0-1.noarch) scriptlet failed, exit status 7\n' \
        "rpm's scriptlet failure in the log"
    commands_are "$(pair "$DIST/zf-boot-1.0-1.noarch.rpm"; action prep-base; action prep-commit
                    pair "$UPDATES/zf-sysupd-1.1-1.noarch.rpm"; pair "$DIST/zf-base-1.0-2.noarch.rpm"
                    pair "$DIST/zf-fail-1.0-1.noarch.rpm"; action pkgs-rollback)" \
        "the commands"
    same "$ACTIONS" $'prep-base\nprep-commit\npkgs-rollback\n' "the actions log"
    installed_now "zf-sysupd-1.0-1" "zf-boot-1.0-1 zf-base-1.0-2 zf-sysupd-1.1-1" \
        "rpm -qa afterwards: zf-spam still 1.0-1, no zf-fail"
}

# rpm refuses zf-future's rpmlib requirement, which the package model leaves
# out: the test run fails and nothing changes.
case_test_run() {
    rpm_setup
    BEFORE=$(installed)
    run "${R[@]}" --install-component future
    expect_rc 1 "install future"
    expect_report "Installation will not continue"$'\n'"$UNSURE"$'\n'"$NEED" \
        "report of err_installation_stopped"
    has "$LOG" $'rpmlib(ZiradiziFutureFeature) <= 9.9-1 is needed by zf-future-1.0-1.noarch\n' \
        "rpm's failed dependency in the log"
    commands_are "rpm -U  --test -- $DIST/zf-future-1.0-1.noarch.rpm " "only the test run"
    installed_now "" "" "rpm -qa unchanged"
}

# Without the updates source zf-base's "zf-sysupd >= 1.1" is unresolved: the
# resolver's error carries its dependency report, which the resolver has
# already explained in the log, so the error itself is not logged.
case_resolver() {
    rpm_setup
    BEFORE=$(installed)
    run "${R[@]}" --install-component base --disable-tarvo-sys-updates
    expect_rc 1 "install base without the updates source"
    local dependency_report message
    dependency_report=$'\n\nThe following could cause the installation failure:\n1) zf-base-1.0-2.noarch: No suitable solutions were found\nfor the "zf-sysupd >= 1.1" dependency.\n\n2) The dependency for "zf-sysupd >= 1.1" required\n by the "zf-base-1.0-2.noarch" package could not be resolved.\n\n'
    message='Unable to install the "zf-base-1.0-2.noarch" package.'"$dependency_report"
    expect_report "$message"$'\n'"$STABLE"$'\n'"$NEED" "report of the resolver's error"
    has "$LOG" $'The requested package "zf-base" could not be installed: dependency \'zf-sysupd >= 1.1\' is unresolved\n' \
        "the requested package's line"
    has "$LOG" $'Searching problems for the "zf-base" package.\n    zf-base-1.0-2.noarch: No suitable solutions were found\nfor the "zf-sysupd >= 1.1" dependency.\nThe dependency for "zf-sysupd >= 1.1" required\n by the "zf-base-1.0-2.noarch" package could not be resolved.\n' \
        "the resolver's explanation"
    lacks "$LOG" "Error: " "an error line for the resolver's error"
    nothing_downloaded "resolver failure"
    installed_now "" "" "rpm -qa unchanged"

    # XML mode: the same report, class "dependencies".
    rm -f "$LOG"
    run "${R[@]}" --install-component base --disable-tarvo-sys-updates --enable-xml-output --no-daemon
    expect_rc 0 "XML mode"
    local escaped
    escaped=$(printf '%s' "$message"$'\n'"$STABLE"$'\n'"$NEED" |
              sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g' |
              sed -e ':a' -e 'N' -e '$!ba' -e 's/\n/\&#x0A;/g'; printf x)
    escaped=${escaped%x}
    same /tmp/t.out "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?><ziradizi status=\"install_error\" error_message='$escaped' error_class=\"dependencies\" />"$'\n' \
        "the XML status document"
    lacks "$LOG" "Error: " "an error line for the resolver's error in XML mode"
    nothing_downloaded "resolver failure in XML mode"
}

run_case
