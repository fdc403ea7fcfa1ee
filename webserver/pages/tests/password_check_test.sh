#!/bin/sh
# Writes the PAM services of password_check_test.cpp and runs that program
# (its path is the first argument) with pam_wrapper preloaded: all cases
# over the full set of services, then the start failure over a directory
# without "other".
set -e
modules=/usr/lib/x86_64-linux-gnu/pam_wrapper
system_modules=/usr/lib/x86_64-linux-gnu/security
dir=$(mktemp -d)
services=$dir/services
mkdir "$services"
passdb() {  # service password -> path
  printf 'root:%s:%s\n' "$2" "$1" > "$dir/passdb-$1"
  echo "$dir/passdb-$1"
}
for pair in system-auth:sys-pw common-auth:common-pw other:other-pw; do
  service=${pair%%:*}
  echo "auth required $modules/pam_matrix.so passdb=$(passdb "$service" "${pair#*:}")" > "$services/$service"
done
echo "auth required $modules/pam_matrix.so passdb=$(passdb echo right-pw) echo" > "$services/echo"
echo "auth required $modules/pam_matrix.so passdb=$(passdb verbose right-pw) verbose" > "$services/verbose"
db=$(passdb doubled right-pw)
printf 'auth required %s/pam_matrix.so passdb=%s\nauth required %s/pam_matrix.so passdb=%s\n' \
  "$modules" "$db" "$modules" "$db" > "$services/doubled"
printf 'auth required %s/pam_chatty.so num_lines=4 info error\nauth required %s/pam_matrix.so passdb=%s\n' \
  "$modules" "$modules" "$(passdb chatty right-pw)" > "$services/chatty"
# An account that PAM bars although its password is right.
printf 'auth required %s/pam_matrix.so passdb=%s\naccount required %s/pam_deny.so\n' \
  "$modules" "$(passdb locked right-pw)" "$system_modules" > "$services/locked"
# As on Debian, the account lines of the services above come from "other".
echo "account required $system_modules/pam_permit.so" >> "$services/other"
run() {  # service directory, program and arguments
  dir_=$1
  shift
  # pam_chatty is preloaded too, so that it stays loaded until the process
  # ends: it never frees the answers to its messages, and the leak checker
  # of an instrumented build can then name it (scripts/lsan-suppressions.txt).
  LD_PRELOAD="libpam_wrapper.so $modules/pam_chatty.so" PAM_WRAPPER=1 PAM_WRAPPER_SERVICE_DIR=$dir_ "$@"
}
# run_cases DIRECTORY PROGRAM ARGUMENTS...: run, and fail when the filter
# selected no case (a renamed case would otherwise pass unseen).
run_cases() {
  status=0
  run "$@" >"$dir/out" 2>&1 || status=$?
  cat "$dir/out"
  [ "$status" = 0 ] || exit "$status"
  if ! grep -q '^\[==========\] Running [1-9][0-9]* tests\{0,1\} from' "$dir/out"; then
    echo "no case ran with $*" >&2
    exit 1
  fi
}
program=$1
shift
run_cases "$services" "$program" --gtest_filter=-*StartFailure* "$@"
# Without an "other" service an unknown service cannot be started.
lonely=$dir/lonely
mkdir "$lonely"
cp "$services/common-auth" "$lonely/"
# When pam_start fails, libpam leaks what it had built of the service (the
# handle is gone: nothing is left to free), so an instrumented build skips
# the leak check of this run only.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  run_cases "$lonely" "$program" --gtest_filter=*StartFailure* "$@"
