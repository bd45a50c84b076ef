#!/usr/bin/env bash
# The lock started by the tools people already run: an idle timer (xautolock, whose -locknow
# starts its locker at once) and a lock daemon (xss-lock, started by the X screen saver's
# activation). Each starts the normal lock with an auto-start line; a wrong password keeps
# it, the right one ends it and no process of the lock is left.
source "$(dirname "$0")/lib.sh"
start_xvfb

PASSWORD=Idle42
LINE="\\$PASSWORD\\\\a"
lock_running() { [ -n "$(our_processes)" ]; }

# The line goes to the lock on a descriptor (--auto-start-fd), from a file only its owner can
# read, so the password shows on no command line: neither the tool's nor the program's.
printf '%s\n' "$LINE" >"$WORK/line"
chmod 600 "$WORK/line"
LOCKER_SH="exec '$KARVELO' --auto-start-fd 3 3<'$WORK/line'"
step "locker: $LOCKER_SH"

# The lock the tool started is the normal lock screen holding the keyboard; a wrong password
# keeps it, the right one ends every process of it.
check_lock_and_unlock() {
  local tool=$1
  expect "$tool: the normal lock screen shows" visible Form1
  expect "$tool: the lock takes the keyboard" keyboard_held
  ! grep -qa "$PASSWORD" /proc/[0-9]*/cmdline 2>/dev/null || fail "$tool: the password shows on a command line"
  unlock a wrong
  ! wait_until 1 none_of_ours_left || fail "$tool: a wrong password ended the lock"
  visible Form1 || fail "$tool: a wrong password took the lock screen down"
  keyboard_held || fail "$tool: a wrong password let the keyboard go"
  unlock a "$PASSWORD"
  expect "$tool: the right password ends the lock" none_of_ours_left
  expect "$tool: the keyboard comes free" keyboard_free
  hidden Form1 || fail "$tool: the lock screen stayed up"
}

step "xautolock -locknow starts the lock"
xautolock -time 10 -locker "$LOCKER_SH" -nocloseout -nocloseerr >"$WORK/xautolock.log" 2>&1 &
XAUTOLOCK_PID=$!
PIDS+=("$XAUTOLOCK_PID")
# -locknow finds the running xautolock through the display (it fails while none is there
# yet); xautolock reads the message on its next poll, about once a second, and one sent while
# it is still setting up can be lost: another is sent only when no lock came within 3 s.
locknow() {
  xautolock -locknow || return 1
  wait_until 3 lock_running
}
wait_until 15 locknow || fail "xautolock -locknow started no lock: $(cat "$WORK/xautolock.log")"
check_lock_and_unlock xautolock
alive "$XAUTOLOCK_PID" || fail "xautolock ended with the lock"
kill "$XAUTOLOCK_PID"

step "xss-lock starts the lock when the X screen saver is activated"
# xss-lock runs its locker without a shell.
xss-lock -- sh -c "$LOCKER_SH" >"$WORK/xss-lock.log" 2>&1 &
XSS_PID=$!
PIDS+=("$XSS_PID")
activate() {
  xset s activate
  wait_until 1 lock_running
}
wait_until 10 activate || fail "xss-lock started no lock: $(cat "$WORK/xss-lock.log")"
check_lock_and_unlock xss-lock
# Without a logind session (no system bus here) xss-lock warns at start and aborts on an
# assertion once it has started its locker; the lock it started is not affected.
if gone "$XSS_PID"; then
  grep -q "logind" "$WORK/xss-lock.log" || fail "xss-lock ended: $(cat "$WORK/xss-lock.log")"
  step "xss-lock ended after starting the lock: $(grep -m1 -o 'Assertion.*' "$WORK/xss-lock.log" || tail -n1 "$WORK/xss-lock.log")"
fi
step "passed"
