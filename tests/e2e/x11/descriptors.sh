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

# refused CASE ARGUMENT SOURCE: the start ends with status 2 and one line on stderr within
# the reader's deadline (5 s) and a margin, showing nothing; SOURCE is what the descriptor is.
refused() {
  local what=$1 argument=$2 source=$3 status=0
  case "$source" in
    none) timeout 20 "$KARVELO" --auto-start-fd "$argument" >"$WORK/out.log" 2>"$WORK/err.log" || status=$? ;;
    zero) timeout 20 "$KARVELO" --auto-start-fd "$argument" </dev/zero >"$WORK/out.log" 2>"$WORK/err.log" || status=$? ;;
    # A pipe whose writer stays and never ends the line.
    open) timeout 20 "$KARVELO" --auto-start-fd "$argument" < <(printf '\\pw\\m\\a'; sleep 8) \
            >"$WORK/out.log" 2>"$WORK/err.log" || status=$? ;;
    # Longer than any line a lock may have, its end not yet come.
    long) timeout 20 "$KARVELO" --auto-start-fd "$argument" < <(head -c 300000 /dev/zero | tr '\0' x; sleep 8) \
            >"$WORK/out.log" 2>"$WORK/err.log" || status=$? ;;
    nul) timeout 20 "$KARVELO" --auto-start-fd "$argument" < <(printf '\\pw\0rd\\m\\a\n') \
            >"$WORK/out.log" 2>"$WORK/err.log" || status=$? ;;
  esac
  [ "$status" -eq 2 ] || fail "$what: status $status, not 2 (stderr: $(head -c 300 "$WORK/err.log"))"
  [ "$(wc -l <"$WORK/err.log")" -eq 1 ] || fail "$what: stderr: $(head -c 300 "$WORK/err.log")"
  grep -q '^karvelo98: ' "$WORK/err.log" || fail "$what: stderr: $(cat "$WORK/err.log")"
  echo "  $what: $(cat "$WORK/err.log")"
}
step "bad auto-start descriptors: status 2 and one line on stderr, nothing shown"
refused "a descriptor that cannot be read" 57 none
refused "no descriptor number" -1 none
refused "a number past any descriptor" 99999999999 none
refused "no number at all" x none
before=$SECONDS
refused "/dev/zero (NUL bytes, no end of line, ever)" 0 zero
refused "a pipe that never ends the line" 0 open
refused "a line longer than a lock's texts" 0 long
[ $((SECONDS - before)) -lt 15 ] || fail "the refusals took $((SECONDS - before)) s"
refused "a NUL in the line" 0 nul
[ -z "$(our_processes)" ] || fail "a refused start left a process: $(our_processes)"
hidden Form2 || fail "a refused start opened the options dialog"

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
