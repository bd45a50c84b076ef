#!/usr/bin/env bash
# Another client holds the keyboard when a lock screen comes up: the lock covers the screen at
# once, keeps trying, takes the keyboard as soon as it is free, and the desktop never shows
# in between. The same with the pointer: the lock takes it once it is free.
# shellcheck source=../lib/x_suite.sh
source "$(dirname "$0")/../lib/x_suite.sh"
start_xvfb

for mode in a b; do
  step "lock screen $mode while another client holds the keyboard"
  start_helper hold-keyboard
  HOLDER=$HELPER_PID
  # Watches from before the lock starts until well after the keyboard is let go.
  "$X_PROBE" watch-cover 6 >"$WORK/watch.$mode" 2>&1 &
  WATCH=$!
  PIDS+=("$WATCH")
  start_karvelo "\\pw\\Marquee\\$mode"
  wait_until 3 covered || fail "the lock did not cover the screen while the keyboard was held elsewhere"
  # The lock has had time to try, and must still be trying: nothing to observe but time.
  sleep 1.5
  alive "$KARVELO_PID" || fail "the lock ended while the keyboard was held elsewhere"
  stop_helper "$HOLDER"
  wait_until 3 keyboard_held || fail "the lock did not take the keyboard once it was free"
  wait "$WATCH" || fail "lock screen $mode: $(cat "$WORK/watch.$mode")"
  step "  $(cat "$WORK/watch.$mode")"
  locked || fail "lock screen $mode is not locked at the end"
  kill "$KARVELO_PID"
  expect_exit "ending lock screen $mode"
done

for mode in a b; do
  step "lock screen $mode while another client holds the pointer"
  start_helper hold-pointer
  HOLDER=$HELPER_PID
  start_karvelo "\\pw\\Marquee\\$mode"
  expect "lock screen $mode does not lock while the pointer is held elsewhere" locked
  sleep 1
  alive "$KARVELO_PID" || fail "the lock ended while the pointer was held elsewhere"
  stop_helper "$HOLDER"
  wait_until 3 pointer_held || fail "lock screen $mode did not take the pointer once it was free"
  kill "$KARVELO_PID"
  expect_exit "ending lock screen $mode"
done
step "passed"
