#!/usr/bin/env bash
# "Keep Karvelo ready": the right password drops into the ready window, which stays above a
# window raised after it; a double-click locks again (through the options dialog, then with
# Auto-Start chosen from its popup menu straight away); closing it after a relock leaves the
# program running, and a termination signal then ends it.
source "$(dirname "$0")/lib.sh"
start_xvfb

start_window dock
PANEL=$WINDOW_ID
start_karvelo
OPTIONS=$(form_window Form2)
[ -n "$OPTIONS" ] || fail "no options dialog"

step "\"Keep Karvelo ready\" is ticked in the more-options dialog"
click_twips "$OPTIONS" $((3240 + 735 / 2)) $((2160 + 435 / 2))
MORE=$(form_window Form4)
[ -n "$MORE" ] || fail "no more-options dialog"
[ "$(xdotool getwindowname "$MORE")" = "More Karvelo Options" ] || fail "more-options caption"
# (Openbox puts a default icon of its own on a window that has none: asked on a bare server.)
if [ -z "${KARVELO_E2E_WM:-}" ]; then
  [[ "$(xprop -id "$MORE" _NET_WM_ICON)" == *"not found"* ]] || fail "the more-options dialog shows an icon its design does not have"
fi
click_twips "$MORE" $((2880 + 150)) 97
xdotool key alt+F4
expect "Alt+F4 closes the more-options dialog" hidden Form4

unlock_into_ready() {
  local lock
  lock=$(form_window Form1)
  [ -n "$lock" ] || fail "no lock screen"
  expect "the lock takes the keyboard" keyboard_held
  expect "the lock hides the panel" unmapped "$PANEL"
  xdotool type --delay 20 karvelo
  xdotool key Tab Return
  READY=$(form_window Form5)
  [ -n "$READY" ] || fail "no ready window"
  expect "the lock goes" hidden Form1
  expect "the ready window shows the panel again" mapped "$PANEL"
  alive "$KARVELO_PID" || fail "the program ended instead of keeping ready"
}

step "the right password releases into the ready window"
click_twips "$OPTIONS" $((2760 + 855 / 2)) $((480 + 375 / 2))
unlock_into_ready
[ "$(xdotool getwindowname "$READY")" = "Karvelo" ] || fail "ready window caption"
geometry "$READY"
# Right edge 5 twips inside the screen's, top at one 150th of the screen's height; a window
# manager's frame (about 3 pixels a side, a 21-pixel title bar) moves the client area in.
if [ -n "${KARVELO_E2E_WM:-}" ]; then right=1018 top=30; else right=1023 top=5; fi
[ $((X + WIDTH)) -ge "$right" ] && [ "$Y" -le "$top" ] || fail "the ready window is not at the top right: $X,$Y ${WIDTH}x$HEIGHT"

step "the ready window cannot be moved: the window manager is offered no move, and a move is undone"
# Motif hints: functions and decorations given (0x3); of the functions only close (0x20).
hints=$(xprop -id "$READY" _MOTIF_WM_HINTS)
[[ "$hints" == *"= 0x3, 0x20,"* ]] || fail "the ready window offers the window manager a move: $hints"
PLACE_X=$X PLACE_Y=$Y
xdotool windowmove "$READY" 100 300
at_place() { geometry "$READY"; [ "$X" = "$PLACE_X" ] && [ "$Y" = "$PLACE_Y" ]; }
expect "the ready window goes back to its place" at_place

step "the ready window stays above a window raised after it"
start_window normal
OTHER=$WINDOW_ID
xdotool windowraise "$OTHER"
expect "the ready window is back on top" "$X_PROBE" above "$READY" "$OTHER"

step "a double-click locks again through the options dialog"
geometry "$READY"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 4)) click --repeat 2 --delay 60 1
OPTIONS=$(form_window Form2)
[ -n "$OPTIONS" ] || fail "the double-click did not bring the options dialog"
expect "the ready window hides" hidden Form5
click_twips "$OPTIONS" $((2760 + 855 / 2)) $((480 + 375 / 2))
unlock_into_ready

step "with Auto-Start chosen from the popup menu, a double-click locks at once"
geometry "$READY"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 4)) click 3
# The menu opens at the pointer; "Auto-Start" is its first item.
xdotool mousemove_relative 20 10 click 1
geometry "$READY"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 4)) click --repeat 2 --delay 60 1
expect "Auto-Start locks at once" visible Form1
hidden Form2 || fail "the options dialog showed on the way"
unlock_into_ready

step "closing the ready window after a relock keeps the program; SIGTERM ends it"
xdotool key alt+F4
expect "Alt+F4 closes the ready window" hidden Form5
expect "the keyboard is free" keyboard_free
alive "$KARVELO_PID" || fail "closing after a relock ended the program"
kill -TERM "$KARVELO_PID"
expect_exit "SIGTERM"
step "passed"
