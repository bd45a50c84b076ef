#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP during a lock do not end it: the program ends (status 128 plus the
# signal's number), the keyboard stays held (the guard takes it as the program goes), and the
# guard brings the same lock back, with the panel hidden again, whose password gives
# everything back. Outside a lock (the ready window) a
# signal is an ordinary end. A lock killed outright is brought back by its guard too.
source "$(dirname "$0")/lib.sh"
start_xvfb

start_window dock
PANEL=$WINDOW_ID
declare -A NUMBER=([TERM]=15 [INT]=2 [HUP]=1)
for signal in TERM INT HUP; do
  step "SIG$signal during a lock"
  start_karvelo '\pw\Marquee\a'
  [ -n "$(form_window Form1)" ] || fail "no lock screen"
  expect "the lock takes the keyboard" keyboard_held
  expect "the lock hides the panel" unmapped "$PANEL"
  wait_until 3 guard_pid || fail "no guard behind the lock"
  kill -"$signal" "$KARVELO_PID"
  expect_exit "SIG$signal" $((128 + NUMBER[$signal]))
  grep -q "SIG$signal under a lock screen: .* a lock ends only with its password" "$LOG" ||
    fail "SIG$signal: the program did not say that a lock ends only with its password"
  expect "SIG$signal let the keyboard go" keyboard_held
  expect "SIG$signal: the lock comes back" visible Form1
  expect "SIG$signal: the guard hands keyboard and pointer to the new lock" lock_back
  expect "SIG$signal: the lock brought back hides the panel" unmapped "$PANEL"
  unlock a pw
  expect "SIG$signal: the keyboard comes free after the password" keyboard_free
  expect "SIG$signal: the panel comes back after the password" mapped "$PANEL"
  expect "SIG$signal: nothing of ours is left" none_of_ours_left
done

step "SIGTERM in the ready window is an ordinary end"
start_karvelo '\pw\Marquee\c'
[ -n "$(form_window Form5)" ] || fail "no ready window"
kill -TERM "$KARVELO_PID"
expect_exit "SIGTERM in the ready window"
keyboard_free || fail "SIGTERM in the ready window left the keyboard held"
expect "SIGTERM in the ready window left the panel hidden" mapped "$PANEL"
expect "SIGTERM in the ready window left processes" none_of_ours_left

step "a lock killed outright comes back; its password then gives everything back"
start_karvelo '\pw\Marquee\a'
expect "the lock hides the panel" unmapped "$PANEL"
kill_and_relock Form1
unlock a pw
expect "the keyboard comes free" keyboard_free
expect "the panel comes back" mapped "$PANEL"
expect "nothing of ours is left" none_of_ours_left
step "passed"
