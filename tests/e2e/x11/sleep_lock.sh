#!/usr/bin/env bash
# Locked before the machine sleeps. An idle tool that holds sleep until the lock holds is let
# go only once the screen is covered and keyboard and pointer are held: --daemonize returns 0
# at that moment (and the status of a lock that cannot come up otherwise), and the descriptor
# xss-lock --transfer-sleep-lock hands over (XSS_SLEEP_LOCK_FD) is closed then, by the lock
# alone (the guard never has it). logind is python3-dbusmock's stand-in on a bus of its own.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../../lib/logind_mock.sh"
start_xvfb

PASSWORD=Sleep42
LINE="\\$PASSWORD\\\\a"
printf '%s\n' "$LINE" >"$WORK/line"
chmod 600 "$WORK/line"

# The lock ends with its password, and nothing of it is left.
unlock_and_end() {
  unlock a "$PASSWORD"
  expect "$1: the right password ends the lock" none_of_ours_left
  expect "$1: the keyboard comes free" keyboard_free
}

step "--daemonize returns 0 once the lock holds, the lock going on detached"
for form in "--daemonize --auto-start-fd 3" "-f $LINE"; do
  status=0
  # shellcheck disable=SC2086  # the switch and its arguments, one word each
  "$KARVELO" $form 3<"$WORK/line" >"$WORK/daemonize.log" 2>&1 || status=$?
  # Looked at the moment the command returns: no waiting for the lock to come.
  covered_now=0; locked_now=0; pointer_now=0
  covered && covered_now=1
  locked && locked_now=1
  pointer_held && pointer_now=1
  [ "$status" -eq 0 ] || fail "$form: status $status ($(cat "$WORK/daemonize.log"))"
  [ "$covered_now$locked_now$pointer_now" = 111 ] ||
    fail "$form: returned before the lock held (covered $covered_now, locked $locked_now, pointer $pointer_now)"
  [ -n "$(guard_pid)" ] || fail "$form: no guard stands behind the lock"
  program=$(program_pid)
  [ -n "$program" ] || fail "$form: the lock did not go on"
  [ "$(ps -o sid= -p "$program" | tr -d ' ')" = "$program" ] || fail "$form: the lock is not in a session of its own"
  unlock_and_end "$form"
done

step "--daemonize waits while another program keeps the keyboard from the lock"
start_helper break-grab --hold-keyboard
HOLDER=$HELPER_PID
"$KARVELO" -f "$LINE" >"$WORK/held.log" 2>&1 &
DAEMONIZE_PID=$!
PIDS+=("$DAEMONIZE_PID")
wait_until 10 covered || fail "the lock did not cover the screen"
# Covered, the pointer its own, but the keyboard not: the lock does not hold yet.
! wait_until 2 gone "$DAEMONIZE_PID" || fail "--daemonize returned while another program held the keyboard"
stop_helper "$HOLDER"
wait_until 10 gone "$DAEMONIZE_PID" || fail "--daemonize did not return once the keyboard came free"
locked_now=0
locked && locked_now=1
status=0
wait "$DAEMONIZE_PID" || status=$?
[ "$status" -eq 0 ] || fail "--daemonize returned status $status once the keyboard came free ($(cat "$WORK/held.log"))"
[ "$locked_now" = 1 ] || fail "--daemonize returned before the lock held the keyboard"
unlock_and_end "held keyboard"

step "--daemonize with a lock that cannot come up returns its status, not 0"
status=0
env -u DISPLAY XDG_SESSION_TYPE=wayland DBUS_SYSTEM_BUS_ADDRESS="unix:path=$WORK/no-bus" \
  "$KARVELO" -f "$LINE" >"$WORK/refused.log" 2>&1 || status=$?
[ "$status" -eq 69 ] || fail "a refused lock: status $status, not 69 ($(cat "$WORK/refused.log"))"
status=0
DISPLAY=:97 "$KARVELO" --daemonize --auto-start-fd 3 3<"$WORK/line" >"$WORK/nodisplay.log" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "no display: status $status, not 1 ($(cat "$WORK/nodisplay.log"))"
status=0
"$KARVELO" --daemonize >"$WORK/nolock.log" 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "--daemonize with no lock line: status $status, not 2"
grep -q -- "--daemonize" "$WORK/nolock.log" || fail "--daemonize with no lock line said nothing"
none_of_ours_left || fail "a start that did not lock left a process"

step "a bogus XSS_SLEEP_LOCK_FD is ignored"
for value in 0 2 -1 x3 99999999999 250; do
  XSS_SLEEP_LOCK_FD=$value "$KARVELO" -f "$LINE" >"$WORK/bogus.log" 2>&1 || fail "XSS_SLEEP_LOCK_FD=$value: $(cat "$WORK/bogus.log")"
  locked || fail "XSS_SLEEP_LOCK_FD=$value: not locked"
  unlock_and_end "XSS_SLEEP_LOCK_FD=$value"
done

step "xss-lock --transfer-sleep-lock: sleep is let go only once the lock holds"
start_logind_mock
logind_call() {
  DBUS_SYSTEM_BUS_ADDRESS=$LOGIND_BUS gdbus call --system --dest org.freedesktop.login1 \
    --object-path /org/freedesktop/login1 --method "$@"
}
sleep_inhibited() { logind_call org.freedesktop.login1.Manager.ListInhibitors | grep -q "'sleep'"; }
prepare_for_sleep() {
  logind_call org.freedesktop.DBus.Mock.EmitSignal org.freedesktop.login1.Manager PrepareForSleep b "[<$1>]" >/dev/null
}
DBUS_SYSTEM_BUS_ADDRESS=$LOGIND_BUS xss-lock --session="$LOGIND_SESSION" --transfer-sleep-lock -- \
  sh -c "exec '$KARVELO' --auto-start-fd 3 3<'$WORK/line'" >"$WORK/xss-lock.log" 2>&1 &
XSS_PID=$!
PIDS+=("$XSS_PID")
wait_until 10 sleep_inhibited || fail "xss-lock took no sleep inhibitor: $(cat "$WORK/xss-lock.log")"
start=$(now_us)
prepare_for_sleep true
covered_at="" released_at=""
deadline=$((SECONDS + 15))
while [ -z "$released_at" ] && [ "$SECONDS" -lt "$deadline" ]; do
  [ -z "$covered_at" ] && covered && covered_at=$(now_us)
  if ! sleep_inhibited; then
    released_at=$(now_us)
    # Sleep may come from here on: the lock must hold already.
    locked || fail "the sleep inhibitor was let go before the lock held"
    [ -n "$covered_at" ] || covered_at=$released_at
  fi
done
[ -n "$released_at" ] || fail "the sleep inhibitor was not let go within 15 s ($(cat "$WORK/xss-lock.log"))"
step "PrepareForSleep to the cover up: $(((covered_at - start) / 1000)) ms (first seen); to the inhibitor let go: $(((released_at - start) / 1000)) ms"
program=$(program_pid)
guard=$(guard_pid)
[ -n "$guard" ] || fail "no guard runs behind the lock"
unlock_and_end "xss-lock"
prepare_for_sleep false
step "passed"
