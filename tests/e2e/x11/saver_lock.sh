#!/usr/bin/env bash
# An auto-start line with mode "b": the black screen-saver lock, its marquee, the prompt after
# the set number of pointer moves, the password kept off the visible command line. Then the
# options dialog from the keyboard alone: an arrow key chooses the screen-saver lock, Tab
# reaches its marquee and password boxes and "I'm done", and the lock it starts ends on the
# password typed there with no pointer at all: its first key opens the prompt and goes into it.
# The same after the lock was killed and its guard brought it back.
source "$(dirname "$0")/lib.sh"
start_xvfb

start_window dock
PANEL=$WINDOW_ID
# Another program holds the keyboard when the lock starts.
"$X_PROBE" hold-keyboard >"$WORK/holder" &
HOLDER=$!
PIDS+=("$HOLDER")
expect "the other program holds the keyboard" grep -q held "$WORK/holder"
start_karvelo '\secret\Hello marquee\b'

step "the screen-saver lock comes up black while another program holds the keyboard"
LOCK=$(form_window Form3)
[ -n "$LOCK" ] || fail "no screen-saver lock"
hidden Form2 || fail "the options dialog shows"

step "the lock takes the keyboard once the other program lets go"
kill "$HOLDER"
wait "$HOLDER" 2>/dev/null || true
expect "the lock takes the keyboard" keyboard_held
[ "$(form_window Form3)" = "$LOCK" ] || fail "the lock did not stay up"
expect "the lock hides the panel" unmapped "$PANEL"
[ "$(bright_pixels 400 60 300 100)" -eq 0 ] || fail "the lock is not black"

step "the password is not on the visible command line"
CMDLINE=$(tr '\0' ' ' <"/proc/$KARVELO_PID/cmdline")
case "$CMDLINE" in *secret*) fail "the password shows: $CMDLINE" ;; esac
case "$CMDLINE" in *'Hello marquee'*) ;; *) fail "the marquee went too: $CMDLINE" ;; esac

step "the marquee moves"
# The label runs along a band 288 pixels down; two pictures of it a moment apart differ.
import -window root -crop 1024x33+0+288 "$WORK/marquee1.png"
marquee_moved() {
  import -window root -crop 1024x33+0+288 "$WORK/marquee2.png"
  [ "$(compare -metric AE "$WORK/marquee1.png" "$WORK/marquee2.png" null: 2>&1 || true)" != 0 ]
}
expect "the marquee stands still" marquee_moved

step "the prompt comes after 40 pointer moves over the lock, not before"
BOX="180 12 422 378"
for i in $(seq 1 39); do xdotool mousemove $((100 + (i % 2) * 7 + i)) 100; done
# The one wait on an absence: the 39 moves have had their time and no prompt showed.
sleep 0.5
[ "$(bright_pixels $BOX)" -eq 0 ] || fail "the prompt showed before the 40th move"
xdotool mousemove 300 120
expect "the prompt shows on the 40th move" test "$(bright_pixels $BOX)" -gt 2000

step "Alt+F4 does not close the screen-saver lock"
xdotool key alt+F4
xdotool mousemove 511 383 click 1
xdotool type --delay 20 sec
expect "the lock still answers" test "$(bright_pixels $BOX)" -lt 2150
[ "$(form_window Form3)" = "$LOCK" ] || fail "the screen-saver lock was closed"
xdotool key BackSpace BackSpace BackSpace
expect "the box empties again" test "$(bright_pixels $BOX)" -gt 2150

step "the right password ends the program"
xdotool mousemove 511 383 click 1
xdotool type --delay 20 secret
xdotool mousemove 512 440 click 1
expect_exit "right password"
keyboard_free || fail "the keyboard is still held"
mapped "$PANEL" || fail "the panel was not shown again"

step "the options dialog from the keyboard alone, through to a screen-saver lock"
start_karvelo
DIALOG=$(form_window Form2)
[ -n "$DIALOG" ] || fail "no options dialog"
expect "the options dialog has the focus" "$X_PROBE" focus-in "$DIALOG"
# Down on "Normal Karvelo Screen" selects "Karvelo Screen Saver"; Tab goes to the marquee box,
# on to "I'm done" and to the screen-saver password box; Shift+Tab back to "I'm done".
xdotool key --delay 30 Down Tab ctrl+a BackSpace
xdotool type --delay 20 "Keys only"
xdotool key --delay 30 Tab Tab ctrl+a BackSpace
xdotool type --delay 20 kb0nly
xdotool key --delay 30 shift+Tab Return
expect "no screen-saver lock after Return on I'm done" visible Form3
hidden Form1 || fail "the normal lock screen came up: the arrow key chose nothing"
expect "the lock takes the keyboard" keyboard_held
# Keys alone: Shift wakes the lock as a pointer move would (the prompt shows, empty), then the
# password, whose first key would have opened it all the same.
xdotool key shift
expect "a key shows the prompt" test "$(bright_pixels $BOX)" -gt 2000
xdotool type --delay 20 kb0nly
xdotool key --delay 30 Tab Return
expect_exit "the password set from the keyboard, typed with no pointer"

step "a screen-saver lock killed and brought back ends from the keyboard alone"
start_karvelo '\secret\M\b'
[ -n "$(form_window Form3)" ] || fail "no screen-saver lock"
kill_and_relock Form3
[ "$(bright_pixels $BOX)" -eq 0 ] || fail "the prompt shows before any key"
xdotool type --delay 20 secret
xdotool key --delay 30 Tab Return
expect "the password typed with no pointer ends the lock brought back" none_of_ours_left
keyboard_free || fail "the keyboard is still held"
step "passed"
