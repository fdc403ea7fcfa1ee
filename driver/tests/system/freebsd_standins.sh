#!/bin/bash
# The FreeBSD tool stand-ins (tests/standins/freebsd) and the fixture ports
# trees and update source behave as the ports tests rely on: the journal
# and the control file, the package registry tools, the stand-in make over
# the fixture tree (whose committed index must be what "make index" writes)
# and the source generator. Each case runs in a sandbox of its own.
. "${0%/*}/startup_lib.sh"

FBSD=$STANDINS/freebsd
PORTS_FIXTURE=$SOURCE/tests/fixtures/freebsd-ports
export PATH=$FBSD/bin:$PATH
JOURNAL=/tmp/fbsd-standin.journal
CONTROL=/tmp/fbsd-standin.control
TAB=$'\t'

# in_dir DIR COMMAND...: the command run in DIR (for `run`).
in_dir() {
    local dir=$1
    shift
    (cd "$dir" && "$@")
}

# same_file FILE EXPECTED-FILE WHAT: the two files are byte for byte equal.
same_file() {
    cmp -s "$1" "$2" || { diff "$2" "$1" >&2; fail "$3"; }
}

ports_tree() {
    rm -rf /usr/ports
    cp -r "$PORTS_FIXTURE/system/ports" /usr/ports || fail "copy of the system ports tree"
}

case_control_file() {
    printf '%s\n' "# a comment line" \
        "make${TAB}*/lang/perl5.8 -V PKGNAME${TAB}print perl-9.9\\nsecond line" \
        "pkg_delete${TAB}x*${TAB}fail 7" \
        "pkg_delete${TAB}*${TAB}fail 3" \
        "uname${TAB}-r${TAB}block" >"$CONTROL"
    ports_tree
    run in_dir /usr/ports/lang/perl5.8 make -V PKGNAME
    expect_rc 0 "print"
    same /tmp/t.out $'perl-9.9\nsecond line\n' "printed answer"
    run pkg_delete xyz
    expect_rc 7 "first matching line"
    run pkg_delete abc
    expect_rc 3 "second matching line"

    PACKAGE_BUILDING=yes BATCH= run uname -r &
    local waiter=$!
    wait_for_file /tmp/fbsd-standin.blocked
    kill -0 "$waiter" 2>/dev/null || fail "uname did not wait"
    touch /tmp/fbsd-standin.release
    wait "$waiter"
    [ ! -e /tmp/fbsd-standin.blocked ] && [ ! -e /tmp/fbsd-standin.release ] || fail "block files left"

    { printf 'make\t/usr/ports/lang/perl5.8\t-V PKGNAME\n'
      printf 'pkg_delete\t/tmp\txyz\n'
      printf 'pkg_delete\t/tmp\tabc\n'
      printf 'uname\t/tmp\t-r\tBATCH=\tPACKAGE_BUILDING=yes\n'; } >/tmp/expected
    same_file "$JOURNAL" /tmp/expected "journal lines"
}

case_package_tools() {
    mkdir -p /tmp/site /var/db/pkg /tmp/pkg/opt/tool
    echo 'A tool' >/tmp/pkg/+COMMENT
    echo bin >/tmp/pkg/opt/tool/bin
    (cd /tmp/pkg && tar cjf /tmp/site/tool-1.0_2.tbz .) || fail "package archive"
    serve /tmp/site
    export PACKAGESITE=http://127.0.0.1:$PORT/
    run pkg_add -r tool-1.0_2
    expect_rc 0 "pkg_add of a served package"
    [ "$(</opt/tool/bin)" = bin ] || fail "payload installed"
    has /var/db/pkg/tool-1.0_2/+CONTENTS "opt/tool/bin" "payload listed"
    run pkg_add -r missing-1.0
    expect_rc 1 "pkg_add of a missing package"
    [ ! -e /var/db/pkg/missing-1.0 ] || fail "missing package registered"
    stop_serving

    mkdir -p /var/db/pkg/ports-common-1.0 /var/db/pkg/trv-base-9.5.4 /var/db/pkg/foo-bar-2.0_1
    echo 'Base' >/var/db/pkg/trv-base-9.5.4/+COMMENT
    : >/var/db/pkg/pkgdb.db
    run pkg_info
    same /tmp/t.out $'foo-bar-2.0_1 \nports-common-1.0 \ntool-1.0_2 A tool\ntrv-base-9.5.4 Base\n' "pkg_info list"

    run pkg_delete 'ports-common-*'
    expect_rc 0 "pattern"
    run pkg_delete foo-bar
    expect_rc 0 "name part"
    run pkg_delete trv-base-9.5.4 foo
    expect_rc 1 "one argument matched nothing"
    run pkg_info
    same /tmp/t.out $'tool-1.0_2 A tool\n' "what pkg_delete left"
}

case_ports_tree() {
    ports_tree
    # The committed index is what the tree's own "make index" writes.
    cp /usr/ports/INDEX-8 /tmp/INDEX-8.committed
    run in_dir /usr/ports make index
    expect_rc 0 "make index"
    same_file /usr/ports/INDEX-8 /tmp/INDEX-8.committed "INDEX-8 of the fixture tree"
    same_file /usr/ports/INDEX-8.dist /tmp/INDEX-8.committed "INDEX-8.dist of the fixture tree"
    run in_dir / make -V PORTSDIR .MAIN
    same /tmp/t.out $'\n' "PORTSDIR at /"

    # Options files and /etc/make.conf reach the ports.
    mkdir -p /var/db/ports/squirrelmail
    printf '_OPTIONS_READ=squirrelmail-1.4.21\nWITH_DATABASE=true\nWITHOUT_LDAP=true\n' \
        >/var/db/ports/squirrelmail/options
    printf 'MASTER_SITE_OVERRIDE=ftp://a/${DIST_SUBDIR}/\n' >/etc/make.conf
    run in_dir /usr/ports make -V MASTER_SITE_OVERRIDE .MAIN
    same /tmp/t.out $'ftp://a//\n' "make.conf read, -V expanded"
    run in_dir /usr/ports/mail/squirrelmail make all install clean
    expect_rc 0 "source build"
    same /var/db/pkg/squirrelmail-1.4.21/+OPTIONS $'WITH_DATABASE\nWITHOUT_LDAP\n' "options make saw"
    run in_dir /usr/ports/mail/squirrelmail make install
    expect_rc 1 "second install of an installed port"

    run portupgrade lang/perl5.8
    expect_rc 1 "portupgrade of a port not installed, without -N"
    run portupgrade --verbose -w --log-file '/tmp/pu_%s::%s.log' --results-file /tmp/results -N lang/perl5.8
    expect_rc 0 "portupgrade -N"
    [ -d /var/db/pkg/perl-5.8.9_3 ] || fail "perl installed"
    same /tmp/results $'+ lang/perl5.8 (perl-5.8.9_3)\n' "results file"
    same /tmp/pu_lang::perl5.8.log $'building lang/perl5.8\n' "log file from its template"
    mkdir /tmp/unwritable
    run portupgrade --results-file /tmp/unwritable lang/perl5.8
    expect_rc 1 "portupgrade with a results file it cannot write"
    has /tmp/t.err "portupgrade (stand-in): cannot write /tmp/unwritable" "the stand-in's complaint"

    rm /usr/ports/INDEX-8
    run portsdb -F
    expect_rc 0 "portsdb -F"
    same_file /usr/ports/INDEX-8 /tmp/INDEX-8.committed "fetched index"
    run portsdb -u && [ -e /usr/ports/INDEX-8.db ] || fail "portsdb -u"
    run pkgdb --update && [ -e /var/db/pkg/pkgdb.db ] || fail "pkgdb --update"

    run ruby -e 'require "pkgtools"; init_pkgtools_global; load_config(); $pkg_sites.map { |i| print i; print "\n"}'
    expect_rc 0 "the pkgtools question"
    run ruby -e 'require "pkgtools"'
    expect_rc 2 "any other ruby call"
}

case_update_source() {
    "$SOURCE/tests/fixtures/freebsd-source/make-source.sh" /tmp/src || fail "make-source.sh"
    "$SOURCE/tests/fixtures/freebsd-source/make-source.sh" /tmp/src-pu portupgrade || fail "portupgrade variant"
    local rel=/tmp/src/tarvo/9.5.4
    for f in products.inf3 tarvo/tarvo.inf3 tarvo/9.5.4/freebsd-8-i386.build.inf3 tarvo/9.5.4/dist/headers.hdr.gz \
             tarvo/9.5.4/dist/lumrod-ports.tgz tarvo/9.5.4/updates/ports.tgz \
             tarvo/9.5.4/updates/packages/All/perl-5.8.9_3.tbz \
             "tarvo/9.5.4/updates/packages/All/ruby-1.8.7.248_1,1.tbz" \
             tarvo/9.5.4/updates/packages/All/ruby18-bdb-0.6.5_1.tbz \
             "tarvo/9.5.4/updates/packages/All/portupgrade-2.4.6,2.tbz"; do
        [ -s "/tmp/src/$f" ] || fail "generated $f"
    done
    zcat $rel/dist/headers.hdr.gz | grep -c '^F: lumrod/' >/tmp/t.out
    same /tmp/t.out $'4\n' "four ports in the header list"
    tar xzf $rel/dist/lumrod-ports.tgz -C /tmp && tar xzf /tmp/src-pu/tarvo/9.5.4/dist/lumrod-ports.tgz -C /opt ||
        fail "product archives"
    has /tmp/share/mk/tarvo.install.mk $'lr-install-check:' "make way"
    lacks /opt/share/mk/tarvo.install.mk $'\nlr-install' "portupgrade way"
    lacks /opt/ports/lumrod/ports-common/files/share/mk/tarvo.install.mk "lr-install-check:" \
        "portupgrade way in ports-common"
    tar tjf $rel/updates/packages/All/perl-5.8.9_3.tbz >/tmp/t.out
    has /tmp/t.out "./usr/local/bin/use.perl" "perl carries use.perl"
}

run_case
