#!/usr/bin/env bash
# A real desktop panel (tint2, a dock window) under a window manager (openbox): hidden while
# the lock is up, back after the right password.
source "$(dirname "$0")/lib.sh"
[ -n "${KARVELO_E2E_WM:-}" ] || fail "the panel suite runs under a window manager (KARVELO_E2E_WM)"
start_xvfb

step "tint2 shows its panel"
start_tint2

step "the lock hides the panel"
start_karvelo '\Panel7\\a'
expect "the normal lock screen shows" visible Form1
expect "the lock takes the keyboard" keyboard_held
expect "the lock hides the panel" unmapped "$PANEL"

step "a wrong password keeps it hidden"
unlock a wrong
! wait_until 1 gone "$KARVELO_PID" || fail "a wrong password ended the program"
unmapped "$PANEL" || fail "the panel came back after a wrong password"

step "the right password gives the panel back"
unlock a Panel7
expect_exit "right password"
expect "the panel comes back" mapped "$PANEL"
expect "the keyboard comes free" keyboard_free
expect "no process of the lock is left" none_of_ours_left
step "passed"
