#!/usr/bin/env bash
# A display with two X screens (:N.0 and :N.1), a coloured desktop on each: the lock covers
# both for the whole lock (the 1 ms sampler reads every screen), and gives screen 1 back with
# the rest once the right password is typed.
source "$(dirname "$0")/defence_lib.sh"
start_xvfb --screens 2
start_desktop

screen_1_shows_desktop() { "$X_PROBE" shows --screen 1 --colour "$DESKTOP_COLOUR"; }

screen_case() {
  local mode=$1
  lock "$mode"
  start_sampler 2000
  finish_sampler
  step "  $SAMPLE"
  screen_1_shows_desktop && fail "$CASE: screen 1 shows the desktop during the lock"
  expect_unexposed "$CASE"
  unlock_here "$mode" "$PASSWORD"
  expect_given_back "$CASE: the right password"
  wait_until 2 screen_1_shows_desktop || fail "$CASE: screen 1 stays covered after the password"
}

for mode in a b; do
  run_case "lock screen $mode on a display of two screens" screen_case "$mode"
done
finish_cases
