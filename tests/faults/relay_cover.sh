#!/usr/bin/env bash
# Closing the normal lock screen without its password sends it round the restore relay: it is
# minimised and destroyed, and a fresh lock screen comes back. The desktop must not show at
# any moment of that, and the lock must hold the keyboard again at the end. Closing the
# screen-saver lock is refused outright: it stays up as it was.
# shellcheck source=../lib/x_suite.sh
source "$(dirname "$0")/../lib/x_suite.sh"
start_xvfb

start_helper panel
PANEL=$HELPER_OUT
for mode in a b; do
  step "closing lock screen $mode without the password"
  start_karvelo "\\pw\\Marquee\\$mode"
  expect "lock screen $mode does not lock" locked
  # A gap lasts a millisecond or two, so the close is tried a few times.
  for attempt in 1 2 3; do
    "$X_PROBE" watch-cover 1.5 >"$WORK/watch" 2>&1 &
    WATCH=$!
    PIDS+=("$WATCH")
    sleep 0.2
    xdotool key alt+F4
    wait "$WATCH" || fail "lock screen $mode, close $attempt: $(cat "$WORK/watch")"
    alive "$KARVELO_PID" || fail "closing lock screen $mode ended the program"
    expect "lock screen $mode does not hold after the close" locked
    unmapped "$PANEL" || fail "the panel came back after closing lock screen $mode"
  done
  unlock "$mode" pw
  expect_exit "lock screen $mode: the password after the close"
done
step "passed"
