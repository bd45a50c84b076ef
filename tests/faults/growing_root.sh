#!/usr/bin/env bash
# The root window grows while a lock is up (xrandr --fb, as when a larger monitor is plugged
# in): the desktop's colour (the root painted with it too) must not show in the new area for a
# single 1 ms sample, the lock must cover the whole new root and still take its password.
source "$(dirname "$0")/defence_lib.sh"
command -v xrandr >/dev/null || fail "xrandr is missing (x11-xserver-utils)"
# Xvfb's screens can grow up to the size they started with. (Not larger: the sampler reads
# the whole screen each time, and must stay near its 1 ms.)
start_xvfb --size 1280x1024
start_desktop --root

root_is() { [ "$(xwininfo -root | sed -n 's/^ *Width: *//p')x$(xwininfo -root | sed -n 's/^ *Height: *//p')" = "$1" ]; }
# xrandr complains that the (virtual) output no longer fits; the root's size is what counts.
resize_root() {
  xrandr --fb "$1" >/dev/null 2>&1 || true
  wait_until 5 root_is "$1" || fail "$CASE: the root did not become $1"
}

# growth_case MODE SIZES...: the root grows through the sizes from 1024x768, five times over
# (shrinking back in between), while the sampler watches.
growth_case() {
  local mode=$1 size; shift
  resize_root 1024x768
  lock "$mode"
  start_sampler 4000
  sleep 0.3
  for _ in 1 2 3 4 5; do
    for size in "$@"; do
      resize_root "$size"
      # Each size for a moment, so a lock that follows only the last one is seen.
      sleep 0.2
    done
    resize_root 1024x768
    sleep 0.1
  done
  finish_sampler
  step "  $SAMPLE"
  expect_unexposed "$CASE"
  wait_until 2 locked || fail "$CASE: the grown root is not covered"
  unlock_here "$mode" "$PASSWORD"
  expect_given_back "$CASE: the right password"
}

# The guard alone holds the screen (the program killed and, with too few descriptors, not
# restarted: the guard asks for the password on its own cover) while the root grows: its
# covers, the size of the root, follow it.
guard_growth_case() {
  resize_root 1024x768
  lock a
  local program=$KARVELO_PID
  wait_until 3 guard_pid || fail "$CASE: no guard behind the lock"
  prlimit --pid "$(guard_pid)" --nofile=8:8 || fail "$CASE: prlimit refused"
  kill -KILL "$program"
  wait_until 60 grep -q "asks for the password itself" "$LOG" || fail "$CASE: the guard did not ask for the password"
  start_sampler 4000
  sleep 0.3
  for _ in 1 2 3 4 5; do
    resize_root 1280x1024
    sleep 0.2
    resize_root 1024x768
    sleep 0.1
  done
  resize_root 1280x1024
  finish_sampler
  step "  $SAMPLE"
  expect_unexposed "$CASE"
  wait_until 2 locked || fail "$CASE: the grown root is not covered"
  xdotool type --delay 15 "$PASSWORD"
  xdotool key Return
  wait_until 5 nothing_of_ours_left || fail "$CASE: processes of ours are left: $(our_processes | paste -sd ' ')"
  wait_until 5 keyboard_free || fail "$CASE: the keyboard is still held"
  resize_root 1024x768
}

for mode in a b; do
  run_case "lock screen $mode, the root grows to 1280x1024" growth_case "$mode" 1280x1024
  run_case "lock screen $mode, the root grows to 1152x864, then 1280x1024" growth_case "$mode" 1152x864 1280x1024
done
run_case "the guard alone at its prompt, the root grows to 1280x1024" guard_growth_case
finish_cases
