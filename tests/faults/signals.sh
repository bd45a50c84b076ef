#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP while either lock screen is up end the program the orderly way:
# the panel it hid is mapped again and the keyboard is free.
# shellcheck source=../lib/x_suite.sh
source "$(dirname "$0")/../lib/x_suite.sh"
start_xvfb

start_helper panel
PANEL=$HELPER_OUT
for mode in a b; do
  for signal in TERM INT HUP; do
    step "SIG$signal during lock screen $mode"
    start_karvelo "\\pw\\Marquee\\$mode"
    expect "lock screen $mode does not lock" locked
    expect "lock screen $mode does not hide the panel" unmapped "$PANEL"
    kill -"$signal" "$KARVELO_PID"
    expect_exit "SIG$signal during lock screen $mode"
    keyboard_free || fail "SIG$signal left the keyboard held"
    mapped "$PANEL" || fail "SIG$signal left the panel hidden"
  done
done
step "passed"
