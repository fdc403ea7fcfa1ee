#!/bin/sh
# get_home_dir() against an edited password database, through home_dir_probe.
# Runs inside tests/sandbox/run-in-sandbox: it rewrites /etc/passwd.
#
#   home_dir_test.sh PROBE

set -u
probe_built=$1
failures=0

check() {  # check NAME EXPECTED ACTUAL
    if [ "$2" = "$3" ]; then
        echo "ok:   $1"
    else
        printf 'FAIL: %s\n  expected: %s\n  got:      %s\n' "$1" "$2" "$3"
        failures=$((failures + 1))
    fi
}

check_log() {  # check_log NAME FILE TEXT: the log file holds the line TEXT
    if grep -qxF -- "$3" "$2"; then
        echo "ok:   $1"
    else
        printf 'FAIL: %s\n  no line "%s" in the log:\n' "$1" "$3"
        sed 's/^/    /' "$2"
        failures=$((failures + 1))
    fi
}

last_mount_type() {
    findmnt -n -o FSTYPE --mountpoint "$1" | tail -n 1
}

# The machine's own /etc must never be touched: the sandbox lays an overlay
# over it and a fresh tmpfs over /tmp.
if [ "$(last_mount_type /etc)" != overlay ] || [ "$(last_mount_type /tmp)" != tmpfs ]; then
    echo "FAIL: not inside tests/sandbox/run-in-sandbox; /etc/passwd left alone" >&2
    exit 1
fi

work=$(mktemp -d) || exit 1
chmod 0777 "$work"
# A copy that another user id can run, whatever the build tree's permissions.
probe=$work/probe
cp "$probe_built" "$probe" && chmod 0755 "$probe" || exit 1

other_uid=12345
if getent passwd "$other_uid" >/dev/null; then
    echo "FAIL: uid $other_uid has a password entry; pick another one" >&2
    exit 1
fi

# Root's entry names a home that differs from HOME.
awk -F: -v OFS=: '$3 == 0 { $6 = "/srv/adminhome" } { print }' /etc/passwd >"$work/passwd" &&
    cat "$work/passwd" >/etc/passwd || exit 1

out=$(HOME=/home/elsewhere "$probe" --log "$work/debug.log" 3 </dev/null)
check "root: the password database, not HOME" "/srv/adminhome
/srv/adminhome" "$out"
check_log "root: uid logged" "$work/debug.log" "DEBUG: get_home_dir: myUID=0"
check_log "root: entry found" "$work/debug.log" \
    "DEBUG: get_home_dir: passwdLine not NULL, get value /srv/adminhome"
check_log "root: answer logged" "$work/debug.log" "DEBUG: get_home_dir: return /srv/adminhome"
check "root: one scan for two calls" 1 "$(grep -c '^DEBUG: get_home_dir: return ' "$work/debug.log")"

HOME=/home/elsewhere "$probe" --log "$work/normal.log" 2 </dev/null >/dev/null
check "debug lines are level 3" 0 "$(grep -c 'DEBUG: get_home_dir' "$work/normal.log")"

# A user id without an entry falls back to /root, which exists.
out=$(HOME=/home/elsewhere setpriv --reuid="$other_uid" --regid="$other_uid" --clear-groups \
          "$probe" --log "$work/nobody.log" 3 </dev/null)
check "uid without entry: /root" "/root
/root" "$out"
check_log "uid without entry: fallback logged" "$work/nobody.log" \
    "DEBUG: get_home_dir: passwdLine is NULL, return /root"

# The second call answers from the cache: the probe reads its step line only
# after /etc/passwd is gone.
(
    tries=0
    until [ -s "$work/cached.out" ] || [ "$tries" -ge 200 ]; do
        sleep 0.05
        tries=$((tries + 1))
    done
    rm -f /etc/passwd
    echo step
) | "$probe" >"$work/cached.out"
check "second call from the cache" "/srv/adminhome
/srv/adminhome" "$(cat "$work/cached.out")"
check "/etc/passwd removed between the calls" absent "$( [ -e /etc/passwd ] && echo present || echo absent)"
# A new process, with nothing cached, no longer finds root's entry.
check "fresh process after the removal" "/root
/root" "$("$probe" </dev/null)"

rm -rf "$work"
if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
