#!/usr/bin/env bash
# The lock started by the tools people already run: an idle timer (xautolock, whose -locknow
# starts its locker at once) and a lock daemon (xss-lock, started by the X screen saver's
# activation). Each starts the normal lock with an auto-start line; a wrong password keeps
# it, the right one ends it and no process of the lock is left.
source "$(dirname "$0")/lib.sh"
start_xvfb

PASSWORD=Idle42
LINE="\\$PASSWORD\\\\a"

# The lock's processes on this display (the program, and its guard where there is one).
lock_pids() {
  local file pid
  for file in $(grep -slxE 'karvelo98|karvelo98-guard' /proc/[0-9]*/comm); do
    pid=${file#/proc/}
    pid=${pid%/comm}
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "DISPLAY=$DISPLAY" && echo "$pid"
  done
  return 0
}
lock_running() { [ -n "$(lock_pids)" ]; }
no_lock_running() { [ -z "$(lock_pids)" ]; }

# The password goes to the lock through a descriptor where the program reads one
# (--auto-start-fd), so it shows on no command line; otherwise on the command line.
printf '%s\n' "$LINE" >"$WORK/line"
chmod 600 "$WORK/line"
# A program that reads the line from a descriptor answers an unreadable one with status 2;
# one that does not takes the arguments for an ordinary start and finds no display (status 1).
status=0
env -u DISPLAY "$KARVELO" --auto-start-fd 99 >/dev/null 2>&1 99>&- || status=$?
if [ "$status" = 2 ]; then FD_FORM=1; else FD_FORM=0; fi
if [ "$FD_FORM" = 1 ]; then
  LOCKER_SH="exec '$KARVELO' --auto-start-fd 3 3<'$WORK/line'"
else
  LOCKER_SH="exec '$KARVELO' '$LINE'"
fi
step "locker: $LOCKER_SH"

# Checks the lock is the normal lock screen holding the keyboard, then unlocks it.
check_lock_and_unlock() {
  local tool=$1
  expect "$tool: the normal lock screen shows" visible Form1
  expect "$tool: the lock takes the keyboard" keyboard_held
  for pid in $(lock_pids); do PIDS+=("$pid"); done
  if [ "$FD_FORM" = 1 ]; then
    ! grep -qa "$PASSWORD" /proc/[0-9]*/cmdline 2>/dev/null || fail "$tool: the password shows on a command line"
  fi
  xdotool type --delay 20 wrong
  xdotool key Tab Return
  sleep 0.3
  visible Form1 || fail "$tool: a wrong password took the lock down"
  keyboard_held || fail "$tool: a wrong password let the keyboard go"
  xdotool key Tab
  xdotool type --delay 20 "$PASSWORD"
  xdotool key Tab Return
  expect "$tool: the right password ends the lock" no_lock_running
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
activate() { xset s activate; sleep 0.2; lock_running; }
wait_until 10 activate || fail "xss-lock started no lock: $(cat "$WORK/xss-lock.log")"
check_lock_and_unlock xss-lock
# Without a logind session (no system bus here) xss-lock warns at start and aborts on an
# assertion once it has started its locker; the lock it started is not affected.
if gone "$XSS_PID"; then
  grep -q "logind" "$WORK/xss-lock.log" || fail "xss-lock ended: $(cat "$WORK/xss-lock.log")"
  step "xss-lock ended after starting the lock: $(grep -m1 -o 'Assertion.*' "$WORK/xss-lock.log" || tail -n1 "$WORK/xss-lock.log")"
fi
step "passed"
