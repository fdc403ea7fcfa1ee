#!/bin/sh
# Stand-in for /usr/local/bin/use.perl, which the fixture perl package and
# port install there: it only journals its arguments (through the shared
# stand-in part when that is on PATH, so that the control file applies).
lib=$(command -v fbsd-standin-lib.sh 2>/dev/null || true)
if [ -n "$lib" ]; then
    standin_bin=${lib%/*}
    . "$lib"
    standin_start use.perl "$*" "$@"
else
    printf 'use.perl\t%s\t%s\n' "$(pwd)" "$*" >>"${FBSD_STANDIN_STATE_DIR:-/tmp}/fbsd-standin.journal"
fi
