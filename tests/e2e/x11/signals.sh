#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP during a lock end the program as every other end does: the
# keyboard comes free and the panels the lock hid come back. A lock killed outright is
# brought back by its guard.
source "$(dirname "$0")/lib.sh"
start_xvfb

start_window dock
PANEL=$WINDOW_ID
for signal in TERM INT HUP; do
  step "SIG$signal during a lock"
  start_karvelo '\pw\Marquee\a'
  [ -n "$(form_window Form1)" ] || fail "no lock screen"
  expect "the lock takes the keyboard" keyboard_held
  expect "the lock hides the panel" unmapped "$PANEL"
  kill -"$signal" "$KARVELO_PID"
  expect_exit "SIG$signal"
  keyboard_free || fail "SIG$signal left the keyboard held"
  # Under a window manager the map goes through it, after the program has ended.
  expect "SIG$signal left the panel hidden" mapped "$PANEL"
done

step "a lock killed outright comes back; its password then gives everything back"
start_karvelo '\pw\Marquee\a'
expect "the lock hides the panel" unmapped "$PANEL"
kill -KILL "$KARVELO_PID"
wait "$KARVELO_PID" 2>/dev/null || true
expect "the guard holds the keyboard" keyboard_held
expect "the lock comes back" visible Form1
expect "the guard hands keyboard and pointer to the new lock" lock_back
unlock a pw
expect "the keyboard comes free" keyboard_free
expect "the panel comes back" mapped "$PANEL"
expect "nothing of ours is left" none_of_ours_left
step "passed"
