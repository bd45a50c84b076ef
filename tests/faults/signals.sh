#!/usr/bin/env bash
# Ordinary ends while either lock screen is up (SIGTERM, SIGINT, SIGHUP, the right password)
# end the program the orderly way, with status 0, and its guard with it: the panel it hid is
# mapped again, keyboard and pointer are free and no process of ours is left.
# shellcheck source=../lib/x_suite.sh
source "$(dirname "$0")/../lib/x_suite.sh"
start_xvfb

start_helper panel
PANEL=$HELPER_OUT
for mode in a b; do
  for end in TERM INT HUP password; do
    case_name="lock screen $mode, $end"
    step "$case_name"
    start_karvelo "\\pw\\Marquee\\$mode"
    expect "$case_name: no lock" locked
    expect "$case_name: the panel is not hidden" unmapped "$PANEL"
    wait_until 3 guard_pid || note_failure "$case_name: no guard behind the lock"
    if [ "$end" = password ]; then unlock "$mode" pw; else kill -"$end" "$KARVELO_PID"; fi
    expect_exit "$case_name"
    wait_until 5 none_of_ours_left || note_failure "$case_name: processes left: $(our_processes)"
    keyboard_free || note_failure "$case_name: the keyboard is held"
    pointer_free || note_failure "$case_name: the pointer is held"
    mapped "$PANEL" || note_failure "$case_name: the panel is hidden"
    end_our_processes
  done
done
finish_suite
