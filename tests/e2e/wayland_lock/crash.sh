#!/usr/bin/env bash
# The program killed (SIGKILL) while each lock screen is up, on two outputs: the compositor
# keeps the session locked, and the guard brings the same lock back.
# - no screenshot taken from before the kill until the lock is back shows the desktop;
# - a new program puts the same lock screen back on every output;
# - the same password ends it: the guard and the new program end, nothing is left, and the
#   desktop comes back.
# Usage: crash.sh sway|labwc PROGRAM
# Exits 77 (skipped) when the Debian 13 root cannot be made or the compositor cannot run here.
# shellcheck source=compositor.sh
source "$(dirname "$0")/compositor.sh"
[ $# -eq 2 ] || fail "usage: $0 sway|labwc PROGRAM"
KARVELO=$2
# shellcheck source=program.sh
source "$WL_LIB_DIR/program.sh"

wl_start "$1" --outputs 2
POINTER_OUTPUT=$(pointer_output)

# Lock screen MODE is up, of a program other than OLD.
relocked() { local pid; lock_shown "$2" && pid=$(program_pid) && [ "$pid" != "$1" ]; }

for mode in a b; do
  case_name="lock screen $mode, killed"
  step "$case_name"
  pointer_to_middle "$POINTER_OUTPUT"
  start_lock "$mode"
  expect_locked "$mode" "$case_name"
  PROGRAM=$(program_pid) || fail "$case_name: no program process"

  wl_sampler_start
  wl_sampler_more 2
  kill -KILL "$PROGRAM"
  wait_until 30 gone "$PROGRAM" || fail "$case_name: the program outlived SIGKILL"
  if ! wait_until 30 relocked "$PROGRAM" "$mode"; then
    note_failure "$case_name: the lock did not come back within 30 s (on the screen: $LOCK_SEEN; program: $(program_pid || echo none))"
    wl_sampler_stop >/dev/null
    end_our_processes
    continue
  fi
  wl_sampler_more 2
  sampled=$(wl_sampler_stop)
  step "  back as $(program_pid); screenshots meanwhile: $sampled"
  [ "$(field "$sampled" exposed)" = 0 ] || note_failure "$case_name: the desktop showed: $sampled"

  [ "$mode" = b ] && FORM_OUTPUT=$POINTER_OUTPUT
  type_password "$mode" "$PASSWORD"
  wait_until 20 none_of_ours_left || note_failure "$case_name: processes left after the right password: $(our_processes | xargs)"
  wait_until 20 wl_desktop_shown || note_failure "$case_name: the desktop did not come back after the right password"
  end_our_processes
  wait "$KARVELO_PID" 2>/dev/null || true
done

wl_stop
finish_suite
