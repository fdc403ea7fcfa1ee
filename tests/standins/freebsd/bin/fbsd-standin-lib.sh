# Shared part of the FreeBSD tool stand-ins, sourced by each of them (and
# found on PATH by use.perl, which a fixture package installs elsewhere).
#
# Journal: every call appends one line to /tmp/fbsd-standin.journal, the
# fields separated by tabs: the tool, the working directory, the arguments
# joined by blanks, then NAME=value for each of PORTSDIR, PACKAGESITE,
# PKGTOOLS_CONF, BATCH, PACKAGE_BUILDING, MASTER_SITES and
# MASTER_SITE_OVERRIDE that is set (an unset variable is left out).
#
# Control: /tmp/fbsd-standin.control holds lines of three tab-separated
# fields: a tool, a shell pattern and an action. The pattern is matched
# against the call's subject: the arguments joined by blanks, and for make
# the working directory, a blank and the arguments. The first line whose
# tool and pattern match decides:
#   fail N         exit with status N without doing anything else;
#   print TEXT     print TEXT (backslash escapes such as \n interpreted) and
#                  a line end, exit 0 without doing anything else;
#   block          write the journal line to /tmp/fbsd-standin.blocked, wait
#                  until /tmp/fbsd-standin.release exists, remove both and go
#                  on as usual; after 60 s without a release give up: exit
#                  124;
#   kill-parent S  send signal S to the parent process, which must be a
#                  shell (the one a runner started), and exit 1.
# Lines of other tools, non-matching lines and lines starting with "#" are
# passed over.

# The files live in /tmp, or in $FBSD_STANDIN_STATE_DIR when that is set (a
# unit test outside the sandbox points it at its scratch directory).
FBSD_STATE=${FBSD_STANDIN_STATE_DIR:-/tmp}
FBSD_JOURNAL=$FBSD_STATE/fbsd-standin.journal
FBSD_CONTROL=$FBSD_STATE/fbsd-standin.control
FBSD_BLOCKED=$FBSD_STATE/fbsd-standin.blocked
FBSD_RELEASE=$FBSD_STATE/fbsd-standin.release
FBSD_TAB='	'  # a tab
# The stand-in system make files, beside the tools (standin_bin is the
# directory of the sourcing tool, an absolute path). The tools work out
# their paths with no subshell: a port's build calls them some thousand
# times in a run of the tests, and each fork is a process.
FBSD_STANDIN_MK=${standin_bin:-$PWD}/../mk

# standin_start TOOL SUBJECT ARGUMENTS...: journals the call and obeys the
# control file.
standin_start() {
    standin_tool=$1
    standin_subject=$2
    shift 2
    standin_line="$standin_tool$FBSD_TAB$PWD$FBSD_TAB$*"
    for standin_var in PORTSDIR PACKAGESITE PKGTOOLS_CONF BATCH PACKAGE_BUILDING MASTER_SITES MASTER_SITE_OVERRIDE; do
        eval "standin_set=\${$standin_var+x}"
        if [ -n "$standin_set" ]; then
            eval "standin_line=\"\$standin_line\$FBSD_TAB\$standin_var=\$$standin_var\""
        fi
    done
    printf '%s\n' "$standin_line" >>"$FBSD_JOURNAL"
    [ -f "$FBSD_CONTROL" ] || return 0
    while IFS="$FBSD_TAB" read -r standin_ctool standin_cpattern standin_caction; do
        case $standin_ctool in '' | '#'*) continue ;; esac
        [ "$standin_ctool" = "$standin_tool" ] || continue
        # The pattern is a shell pattern on purpose (unquoted).
        # shellcheck disable=SC2254
        case $standin_subject in $standin_cpattern) ;; *) continue ;; esac
        standin_act "$standin_caction"
        return 0
    done <"$FBSD_CONTROL"
}

standin_act() {
    standin_verb=${1%% *}
    standin_arg=
    case $1 in *' '*) standin_arg=${1#* } ;; esac
    case $standin_verb in
        fail)
            echo "$standin_tool (stand-in): failing with status $standin_arg as the control file says" >&2
            exit "$standin_arg"
            ;;
        print)
            printf '%b\n' "$standin_arg"
            exit 0
            ;;
        block)
            printf '%s\n' "$standin_line" >"$FBSD_BLOCKED"
            standin_waited=0
            while [ ! -e "$FBSD_RELEASE" ]; do
                if [ "$standin_waited" -ge 600 ]; then
                    echo "$standin_tool (stand-in): not released within 60 s, giving up" >&2
                    rm -f "$FBSD_BLOCKED"
                    exit 124
                fi
                sleep 0.1
                standin_waited=$((standin_waited + 1))
            done
            rm -f "$FBSD_BLOCKED" "$FBSD_RELEASE"
            ;;
        kill-parent)
            standin_parent=$(cat "/proc/$PPID/comm" 2>/dev/null || true)
            case $standin_parent in
                sh | dash | bash) kill -s "$standin_arg" "$PPID" ;;
                *)
                    echo "$standin_tool (stand-in): parent '$standin_parent' is no shell, not killed" >&2
                    exit 2
                    ;;
            esac
            exit 1
            ;;
        *)
            echo "$standin_tool (stand-in): unknown control action '$1'" >&2
            exit 2
            ;;
    esac
}

# standin_bmake ARGUMENTS...: Debian's bmake with the stand-in system make
# files first, as the stand-in make runs it (no journal line).
standin_bmake() {
    bmake -m "$FBSD_STANDIN_MK" -m /usr/share/mk "$@"
}

# The package database and the ports directory the tools work on.
PKG_DBDIR=${PKG_DBDIR:-/var/db/pkg}
standin_portsdir() {
    printf '%s\n' "${PORTSDIR:-/usr/ports}"
}

# standin_name_part PKGNAME: the name before the last "-".
standin_name_part() {
    case $1 in
        *-*) printf '%s\n' "${1%-*}" ;;
        *) printf '%s\n' "$1" ;;
    esac
}
