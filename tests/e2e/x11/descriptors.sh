#!/usr/bin/env bash
# What reaches the program on a descriptor instead of its command line: the auto-start line
# (--auto-start-fd), which locks as the same line on the command line would and is never to be
# read in /proc; and the lock a guard hands to the program it restarts (--resume-fd).
source "$(dirname "$0")/lib.sh"
start_xvfb

password_in_proc() {
  local p f
  for p in $(our_processes); do
    for f in cmdline environ; do
      tr '\0' '\n' <"/proc/$p/$f" 2>/dev/null | grep -q "$1" && return 0
    done
  done
  return 1
}

step "the auto-start line read from standard input locks, and its password ends it"
start_karvelo_stdin '\s3cret\Gone fishing\a'
[ -n "$(form_window Form1)" ] || fail "no lock screen"
expect "the lock takes the keyboard" keyboard_held
if password_in_proc s3cret; then fail "the password is readable in /proc"; fi
unlock a s3cret
expect_exit "right password"
expect "the keyboard comes free" keyboard_free
expect "no process of ours is left" none_of_ours_left

step "a descriptor that cannot be read: one line on stderr, status 2"
status=0
"$KARVELO" --auto-start-fd 57 >"$WORK/out.log" 2>"$WORK/err.log" || status=$?
[ "$status" -eq 2 ] || fail "status $status, not 2"
[ "$(wc -l <"$WORK/err.log")" -eq 1 ] || fail "stderr: $(cat "$WORK/err.log")"

step "killed outright, the lock comes back with its password handed over on a descriptor"
start_karvelo '\s3cret\Marquee\b'
[ -n "$(form_window Form3)" ] || fail "no lock screen"
kill -KILL "$KARVELO_PID"
wait "$KARVELO_PID" 2>/dev/null || true
restarted() { program_pid >/dev/null && [ "$(program_pid)" != "$KARVELO_PID" ] && visible Form3; }
expect "the lock is back" restarted
expect "the keyboard is held again" keyboard_held
expect "the guard hands keyboard and pointer to the new lock" lock_back
for p in $(our_processes); do
  if tr '\0' '\n' <"/proc/$p/cmdline" | grep -q s3cret; then fail "the password is on a command line"; fi
done
unlock b s3cret
expect "no process of ours is left" none_of_ours_left
expect "the keyboard comes free" keyboard_free
step "passed"
