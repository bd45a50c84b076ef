#!/usr/bin/env bash
# An ordinary start, "I'm done", a wrong password, the right one: the normal lock screen as a
# person meets it, with a desktop panel inside a frame (as a reparenting window manager keeps it).
source "$(dirname "$0")/lib.sh"
start_xvfb

start_window dock-framed
PANEL=$WINDOW_ID
start_karvelo

step "an ordinary start shows the options dialog"
OPTIONS=$(form_window Form2)
[ -n "$OPTIONS" ] || fail "no options dialog"
[ "$(xdotool getwindowname "$OPTIONS")" = "Pre-Karvelo Options..." ] || fail "options dialog caption"
mapped "$PANEL" || fail "the panel is hidden before any lock"

step "Shift+Tab walks back by the runtime's order to \"I'm done\", and Return there locks"
# The focus starts on the chosen option button. Back from the password box the other option
# button is passed over (not selected), so three steps back reach "I'm done", not "about".
xdotool key Tab shift+Tab shift+Tab shift+Tab Return
LOCK=$(form_window Form1)
[ -n "$LOCK" ] || fail "no lock screen"
expect "the options dialog hides" hidden Form2
expect "the lock takes the keyboard" keyboard_held
expect "the lock hides the panel" unmapped "$PANEL"
geometry "$LOCK"
[ "$WIDTH" = 1024 ] && [ "$HEIGHT" = 768 ] && [ "$X" = 0 ] && [ "$Y" = 0 ] || fail "the lock does not cover the screen"

step "with the lock-mouse option on, a pointer move over the lock pins the pointer"
xdotool mousemove 700 600
pinned() { [ "$(xdotool getmouselocation 2>/dev/null | cut -d' ' -f1-2)" = "x:350 y:0" ]; }
expect "the pointer is pinned at 350,0" pinned
# The server reports each warp as a motion, also the one to where the pointer already is: a
# lock that pinned again on it would spin for ever. Left alone, it must use no processor time.
xdotool mousemove 350 0
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$KARVELO_PID/stat"; }
before=$(cpu_ticks)
sleep 1
[ $(( $(cpu_ticks) - before )) -le 5 ] || fail "the pinned lock keeps the processor busy"

step "a pop-up notification and another program's focus do not get past the lock"
start_window popup
POPUP=$WINDOW_ID
expect "the lock covers a notification" "$X_PROBE" above "$LOCK" "$POPUP"
"$X_PROBE" take-focus "$POPUP"
expect "the lock takes the focus back" "$X_PROBE" focus-in "$LOCK"

step "a wrong password keeps the lock"
# The password box sits in the middle of the screen; "Ok" is 600 twips below it.
BOX="180 12 422 378"
xdotool type --delay 20 wrong
expect "typed characters show as stars" test "$(bright_pixels $BOX)" -lt 2150
xdotool key Tab Return
expect "the box is cleared" test "$(bright_pixels $BOX)" -ge 2155
alive "$KARVELO_PID" || fail "a wrong password ended the program"
visible Form1 || fail "a wrong password took the lock down"
keyboard_held || fail "a second client could grab the keyboard during the lock"
unmapped "$PANEL" || fail "the panel came back during the lock"

step "after a wrong password the focus is back in the box: what is typed straight away goes there"
xdotool type --delay 20 again
expect "typed after Enter on Ok, the characters show in the box" test "$(bright_pixels $BOX)" -lt 2150
xdotool mousemove $((SCREEN_W / 2)) $((SCREEN_H / 2 + 40)) click 1
expect "a click on Ok checks and clears the box" test "$(bright_pixels $BOX)" -ge 2155
xdotool type --delay 20 xx
expect "typed after a click on Ok, the characters show in the box" test "$(bright_pixels $BOX)" -lt 2150

step "closing the lock without the password brings it back"
xdotool key alt+F4
relocked() { local w; w=$("$X_PROBE" find Form1 2>/dev/null); [ -n "$w" ] && [ "$w" != "$LOCK" ]; }
expect "a new lock screen replaces the closed one" relocked
hidden Form4 || fail "the more-options dialog stayed up"
keyboard_held || fail "the keyboard came free during the relay"
unmapped "$PANEL" || fail "the panel came back during the relay"

step "the right password ends the program and gives the desktop back"
xdotool type --delay 20 karvelo
xdotool key Tab Return
expect_exit "right password"
keyboard_free || fail "the keyboard is still held"
mapped "$PANEL" || fail "the panel was not shown again"
step "passed"
