#!/usr/bin/env bash
# Another locker (swaylock) holds the session: the program refuses visibly, for both lock
# screens: status 69, one line on stderr, nothing of it left, and swaylock's lock untouched.
# First the same line locks and ends while the session is free, so that the refusal is the
# other locker's doing and not a refusal of every Wayland session. Where the compositor offers
# the session lock nothing is asked of logind (a stand-in on a bus of its own listens), neither
# for the lock nor for the refusal: the session is not handed to the desktop's own lock.
# Usage: refused.sh sway|labwc PROGRAM
# Exits 77 (skipped) when the Debian 13 root cannot be made or the compositor cannot run here.
# shellcheck source=compositor.sh
source "$(dirname "$0")/compositor.sh"
[ $# -eq 2 ] || fail "usage: $0 sway|labwc PROGRAM"
KARVELO=$2
# shellcheck source=program.sh
source "$WL_LIB_DIR/program.sh"
# shellcheck source=../../lib/logind_mock.sh
source "$WL_LIB_DIR/../../lib/logind_mock.sh"

wl_start "$1" --outputs 2
start_logind_mock
WL_CLIENT_ENV+=(DBUS_SYSTEM_BUS_ADDRESS="$LOGIND_BUS" XDG_SESSION_ID="$LOGIND_SESSION")
FORM_OUTPUT=$(wl_outputs | head -n 1)

step "the session free: the line locks"
pointer_to_middle "$FORM_OUTPUT"
start_lock a
expect_locked a "the session free"
type_password a "$PASSWORD"
wait_until 20 gone "$KARVELO_PID" || fail "the session free: the right password did not end the program"
wait_until 20 wl_desktop_shown || fail "the session free: the desktop did not come back"

step "swaylock holds the session"
"${WL_IN_SESSION[@]}" swaylock --color 00ff00 >>"$WORK/swaylock.log" 2>&1 &
SWAYLOCK_PID=$!
PIDS+=("$SWAYLOCK_PID")
wait_until 20 wl_every_output 00ff00 || fail "swaylock did not lock: $(tail -n 3 "$WORK/swaylock.log")"

for mode in a b; do
  case_name="lock screen $mode beside swaylock"
  step "$case_name"
  start_lock "$mode"
  wait_until 20 gone "$KARVELO_PID" || fail "$case_name: the program did not end (it cannot lock a session another locker holds)"
  status=0
  wait "$KARVELO_PID" || status=$?
  [ "$status" = "$REFUSED" ] || note_failure "$case_name: the program ended with status $status, not $REFUSED"
  lines=$(grep -c . "$ERR" || true)
  if [ "$lines" != 1 ] || ! grep -q '^karvelo98: ' "$ERR"; then
    note_failure "$case_name: stderr is not one line of the program's: $(cat "$ERR")"
  fi
  wait_until 10 none_of_ours_left || note_failure "$case_name: processes are left: $(our_processes | xargs)"
  alive "$SWAYLOCK_PID" || note_failure "$case_name: swaylock ended"
  wl_every_output 00ff00 || note_failure "$case_name: swaylock's lock is not on every output any more"
done

logind_asked && note_failure "logind was asked where the compositor offers the session lock: $(grep -E ' (GetSession|Lock)' "$LOGIND_LOG")"

wl_stop
finish_suite
