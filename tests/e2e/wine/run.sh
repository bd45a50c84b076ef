#!/usr/bin/env bash
# End-to-end test of Karvelo98.exe under Wine, on a virtual X display of its own.
# Usage: tests/e2e/wine/run.sh [path/to/Karvelo98.exe]
#   (default: build-win/src/forms/win32/Karvelo98.exe, as scripts/build-windows.sh makes it)
#
# Wine runs in a prefix of its own under a temporary directory and in its virtual desktop
# mode, where hiding our windows cannot stall on a window manager. The cases:
#   1. an ordinary start shows "Pre-Karvelo Options..."; its "Exit" button ends the program;
#   2. an auto-start line with mode "a" shows the normal lock screen; a wrong password typed
#      into it keeps the lock; the right one ends the program;
#   3. Wine ends the session under the lock without saying so (SM_SHUTTINGDOWN): the program
#      keeps the lock (it cannot tell this WM_ENDSESSION from one another program sends), and
#      when Wine ends it, its guard brings the lock back.
# Installs Wine, Xvfb, xdotool, x11-utils and ImageMagick when they are missing
# (scripts/install-missing.sh: as root, or through sudo);
# exits 77 when they are missing and cannot be installed, or when there is no executable.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
exe=$(realpath -m "${1:-$root/build-win/src/forms/win32/Karvelo98.exe}")
step_timeout=${KARVELO_WINE_TIMEOUT:-60}
desktop_w=1024
desktop_h=768

# 77: nothing to test (the cross build was skipped), which CTest reports as a skip.
[ -f "$exe" ] || { echo "wine-e2e: no executable at $exe (scripts/build-windows.sh builds it)" >&2; exit 77; }

# --- tools

"$root/scripts/install-missing.sh" --as wine-e2e --status 77 wine wine64 xvfb xdotool x11-utils imagemagick

# --- a display and a Wine prefix of our own (the shared X suite library: its Xvfb, waiting,
# clean-up, and Wine's output printed when a case fails)

# shellcheck disable=SC2034  # read by the library
SUITE=wine-e2e
# shellcheck source=../../lib/x_suite.sh
source "$root/tests/lib/x_suite.sh"
work=$WORK
LOG="$work/wine.log"
# shellcheck disable=SC2034  # read by the library
WAIT_POLL=0.2
program_pid=
on_cleanup '[ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ] && wineserver -k >/dev/null 2>&1'

fail() {
  echo "FAIL: $*" >&2
  if [ -n "${DISPLAY:-}" ] && command -v import >/dev/null; then
    import -window root "$work/failure.png" 2>/dev/null && cp "$work/failure.png" "${TMPDIR:-/tmp}/karvelo-wine-failure.png" &&
      echo "wine-e2e: screen saved to ${TMPDIR:-/tmp}/karvelo-wine-failure.png" >&2
  fi
  exit 1
}

# shellcheck source=lib.sh
source "$root/tests/e2e/wine/lib.sh"

start_wine 1280x1024 wine-e2e

# --- the program and its windows

start_program() {
  : >"$LOG"
  wine explorer "/desktop=karvelo,${desktop_w}x${desktop_h}" "$exe" "$@" >>"$work/wine.log" 2>&1 &
  program_pid=$!
  PIDS+=("$program_pid")
}

program_running() { kill -0 "$program_pid" 2>/dev/null; }
program_ended() { ! program_running; }

# Ends whatever still runs in the prefix, so that the next case starts afresh.
stop_program() {
  wineserver -k >/dev/null 2>&1 || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=
}

# The viewable X windows of our program (Wine names each after the title of its window).
viewable_program_windows() {
  xwininfo -root -tree | grep -i '"karvelo98.exe"' | awk '{print $1}' | while read -r id; do
    xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable" && echo "$id"
  done
}

titled_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
has_titled_window() { [ -n "$(titled_window "$1")" ]; }

# A lock screen: a viewable window of ours, without a title, that covers the whole desktop.
lock_window() {
  local id
  for id in $(viewable_program_windows); do
    local info
    info=$(xwininfo -id "$id" 2>/dev/null) || continue
    echo "$info" | grep -q "(has no name)" || continue
    echo "$info" | grep -q -- "-geometry ${desktop_w}x${desktop_h}+0+0" && { echo "$id"; return 0; }
  done
  return 1
}
has_lock_window() { lock_window >/dev/null; }

# Whether the lock screen's password box shows any character: the inside of the box, in the
# middle of the screen, is all white when it is empty (its left end, where the caret
# blinks in an empty box, is left out).
password_box_empty() {
  local white
  white=$(import -window root -crop 160x8+$((desktop_w / 2 - 82))+$((desktop_h / 2 - 4)) png:- 2>/dev/null |
    convert - -colorspace Gray -threshold 50% -format '%[fx:mean]' info:)
  [ "$white" = 1 ]
}
password_box_shows_text() { ! password_box_empty; }

# Clicks at a point of a window (pixels from its top left corner).
click_in() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
}

# --- case 1: an ordinary start shows the options dialog; "Exit" ends the program

echo "wine-e2e: ordinary start"
start_program
wait_for "$step_timeout" 'the options dialog "Pre-Karvelo Options..." is shown' has_titled_window 'Pre-Karvelo Options\.\.\.'
has_lock_window && fail "an ordinary start shows a lock screen"
options=$(titled_window 'Pre-Karvelo Options\.\.\.')
# "Exit" lies at the bottom left of the client area (0, 2160 twips, 615 x 435; 15 twips a pixel).
eval "$(xdotool getwindowgeometry --shell "$options")"
frame=$(((WIDTH - 3930 / 15) / 2))
client_top=$((HEIGHT - 2550 / 15 - frame))
click_in "$options" $((frame + 20)) $((client_top + 2160 / 15 + 14))
wait_for "$step_timeout" '"Exit" has ended the program' program_ended
echo "ok   ordinary start: the options dialog is shown and Exit ends the program"
stop_program

# --- case 2: an auto-start line with mode "a" locks; only the right password unlocks

echo "wine-e2e: auto-start line with mode a"
start_program '\k7Pass\MarqueeText\a'
wait_for "$step_timeout" "the normal lock screen covers the desktop" has_lock_window
has_titled_window 'Pre-Karvelo Options\.\.\.' && fail "the auto-start line showed the options dialog"
lock=$(lock_window) || fail "the lock screen went before its window could be found"
# The password box sits in the middle of the screen; the pointer goes straight onto it (a move
# over the screen's own surface would pin the pointer elsewhere). Tab then goes to "Ok".
centre_x=$((desktop_w / 2))
centre_y=$((desktop_h / 2))
click_in "$lock" "$centre_x" "$centre_y"
wait_for "$step_timeout" "the lock screen shows its empty password box" password_box_empty
xdotool type --delay 40 'wrong pw'
wait_for "$step_timeout" "the typed password shows in the box" password_box_shows_text
xdotool key --delay 100 Tab Return
# A refused password is cleared from the box; the lock stays up.
wait_for "$step_timeout" "the wrong password has been cleared from the box" password_box_empty
sleep 1
program_running || fail "a wrong password ended the program"
has_lock_window || fail "a wrong password took the lock screen away"
echo "ok   auto-start a: the lock screen is up and a wrong password keeps it"

click_in "$lock" "$centre_x" "$centre_y"
xdotool type --delay 40 'k7Pass'
xdotool key --delay 100 Tab Return
wait_for "$step_timeout" "the right password has ended the program" program_ended
echo "ok   auto-start a: the right password ends the program"
stop_program

# --- case 2b: the screen-saver lock ended from the keyboard alone (no pointer move, no click):
# its first key brings up the prompt and goes into its box

echo "wine-e2e: auto-start line with mode b, keys alone"
start_program '\k7Pass\MarqueeText\b'
wait_for "$step_timeout" "the screen-saver lock covers the desktop" has_lock_window
sleep 1
xdotool type --delay 40 'k7Pass'
xdotool key --delay 100 Tab Return
wait_for "$step_timeout" "the password typed with no pointer has ended the screen-saver lock" program_ended
echo "ok   auto-start b: the password typed with no pointer ends the screen-saver lock"
stop_program

# --- case 3: Wine's session end does not take the lock down

echo "wine-e2e: Wine ends the session under the lock"
# A session's end counts only when Windows says the session is shutting down
# (SM_SHUTTINGDOWN); Wine never says so, so its WM_ENDSESSION is no more than the one any other
# program can send, and the lock keeps the desktop until Wine ends the process.
WINEDEBUG=-all,+msg,+win,+debugstr start_program '\k7Pass\MarqueeText\a'
wait_for "$step_timeout" "the normal lock screen covers the desktop" has_lock_window
timeout 120 wine explorer "/desktop=karvelo,${desktop_w}x${desktop_h}" wineboot.exe --end-session \
  >"$work/end-session.log" 2>&1 || fail "wineboot --end-session failed"
wait_for 10 "the program has been told that the session ends" grep -q '(WM_ENDSESSION)' "$work/wine.log"
# The taskbar shown (SetWindowPos with SWP_SHOWWINDOW alone) would be the desktop given back.
sed -n '/(WM_ENDSESSION)/,$p' "$work/wine.log" | grep -q 'SetWindowPos hwnd .*, 0,0 (0x0), flags 00000040' &&
  fail "the program gave the desktop back on a session end Windows did not announce"
echo "ok   session end without SM_SHUTTINGDOWN: the program keeps the lock"
# Wine then ends the program as it ends any process of the session; the guard, which has no
# window to be told with, stays, turns on Windows' lock and brings the lock back.
wait_for "$step_timeout" "the guard has brought the lock back" grep -q 'karvelo-guard: the lock is back' "$work/wine.log"
echo "ok   Wine ends the program: its guard brings the lock back"
stop_program

echo "wine-e2e: all cases passed"
