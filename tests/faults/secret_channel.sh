#!/usr/bin/env bash
# The auto-start line handed over on standard input (--auto-start-fd 0) is read by no other
# program: /proc/PID/cmdline and /proc/PID/environ of the program and of every process it
# starts, read as fast as can be from the exec on, never show the password, in any of 20
# starts. The lock it starts takes that password; a final CR LF is not part of it; a
# descriptor that cannot be read is one line on stderr and status 2; and the plain command
# line form works as before.
# shellcheck source=../lib/x_suite.sh
source "$(dirname "$0")/../lib/x_suite.sh"
start_xvfb

SECRET=s3cretPw
for run in $(seq 1 20); do
  mode=a
  [ $((run % 2)) = 0 ] && mode=b
  out=$(KARVELO_DEFAULT_PASSWORD=karvelo "$X_PROBE" watch-cmdline "$SECRET" 400 \
    --stdin "\\$SECRET\\Gone fishing\\$mode"$'\n' -- "$KARVELO" --auto-start-fd 0 2>>"$LOG")
  pid=$(field "$out" pid)
  [ "$(field "$out" leaks)" = 0 ] || note_failure "run $run (lock screen $mode): the password was readable: $out"
  [ "$run" = 1 ] && step "run 1: $out"
  # The program is no child of this shell: it is ended through the display's process list.
  if ! wait_until 10 locked; then
    note_failure "run $run: the line from standard input did not lock"
    end_our_processes
    break
  fi
  end_our_processes
  wait_until 5 gone "$pid" || fail "run $run: the program did not end"
done
step "$run starts watched"

for mode in a b; do
  step "lock screen $mode from standard input takes its password"
  start_karvelo_stdin "\\$SECRET\\Gone fishing\\$mode"
  expect "lock screen $mode from standard input does not lock" locked
  unlock "$mode" "$SECRET"
  expect_exit "lock screen $mode from standard input, right password"
done

step "a final CR LF is not part of the line"
KARVELO_DEFAULT_PASSWORD=karvelo "$KARVELO" --auto-start-fd 0 \
  < <(printf '%s\r\n' "\\$SECRET\\Gone fishing\\a") >>"$LOG" 2>&1 &
KARVELO_PID=$!
PIDS+=("$KARVELO_PID")
expect "the CR LF line does not lock" locked
unlock a "$SECRET"
expect_exit "the CR LF line, right password"

step "a descriptor that cannot be read: one line on stderr, status 2"
status=0
"$KARVELO" --auto-start-fd 9 >"$WORK/bad-fd.out" 2>"$WORK/bad-fd.err" 9<&- || status=$?
[ "$status" = 2 ] || note_failure "an unreadable descriptor ended with status $status, not 2"
[ "$(wc -l <"$WORK/bad-fd.err")" = 1 ] || note_failure "an unreadable descriptor: stderr was [$(cat "$WORK/bad-fd.err")]"
! covered || note_failure "an unreadable descriptor left the screen covered"

step "the plain command line form works as before"
start_karvelo "\\$SECRET\\Gone fishing\\a"
expect "the command line form does not lock" locked
unlock a "$SECRET"
expect_exit "the command line form, right password"
finish_suite
