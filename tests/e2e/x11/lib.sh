# shellcheck shell=bash
# The end-to-end suites' own helpers on top of the shared X suite library: the program's
# forms found by name, where a window is, clicks given in twips, and bright pixels.
# Needs KARVELO and X_PROBE, set by CTest.
source "$(dirname "${BASH_SOURCE[0]}")/../../lib/x_suite.sh"

# Starts a window of another program (dock, dock-framed, popup, normal); WINDOW_ID is its id.
# shellcheck disable=SC2034  # for the suites
start_window() {
  start_helper window "$1"
  WINDOW_ID=$HELPER_OUT
}

# The one shown window of a form (its X class instance is the form's name); empty after 10 s.
# (The probe looks into the Composite overlay, where the lock screens are and xdotool does not look.)
form_window() {
  local found="" deadline=$((SECONDS + 10))
  while [ -z "$found" ] && [ "$SECONDS" -lt "$deadline" ]; do
    found=$("$X_PROBE" find "$1" 2>/dev/null || true)
    [ -n "$found" ] || sleep 0.05
  done
  echo "$found"
}
visible() { "$X_PROBE" find "$1" >/dev/null 2>&1; }
hidden() { ! visible "$1"; }

# kill_and_relock FORM: the program, its lock screen FORM up, killed outright; its guard brings
# the lock back and hands keyboard and pointer to the new program.
kill_and_relock() {
  expect "the lock takes the keyboard" keyboard_held
  kill -KILL "$KARVELO_PID"
  wait "$KARVELO_PID" 2>/dev/null || true
  expect "the lock comes back" visible "$1"
  expect "the guard hands keyboard and pointer to the new lock" lock_back
}

# Where a window's client area is on the screen, and its size: sets X, Y, WIDTH, HEIGHT.
# (xdotool's own geometry is off by the frame under a reparenting window manager.)
geometry() {
  local info
  info=$(xwininfo -id "$1")
  X=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  Y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  WIDTH=$(sed -n 's/^ *Width: *//p' <<<"$info")
  HEIGHT=$(sed -n 's/^ *Height: *//p' <<<"$info")
}

# A left click at a point of a window's client area, given in twips (15 a pixel).
# shellcheck disable=SC2034  # geometry sets them all
click_twips() {
  local X Y WIDTH HEIGHT
  geometry "$1"
  xdotool mousemove $((X + $2 / 15)) $((Y + $3 / 15)) click 1
}

# Counts pixels of a screen rectangle brighter than half white (W H X Y).
bright_pixels() {
  import -window root -crop "$1x$2+$3+$4" "$WORK/crop.png"
  convert "$WORK/crop.png" -colorspace Gray -threshold 50% -format '%[fx:int(mean*w*h+0.5)]' info:
}

# A real desktop panel: tint2 with its default configuration; PANEL is its dock window, mapped.
start_tint2() {
  HOME=$WORK tint2 -c /etc/xdg/tint2/tint2rc >"$WORK/tint2.log" 2>&1 &
  PIDS+=("$!")
  wait_until 15 tint2_dock_window || fail "tint2 showed no dock window: $(cat "$WORK/tint2.log")"
  PANEL=$(tint2_dock_window)
  expect "the panel is mapped" mapped "$PANEL"
}
tint2_dock_window() {
  local id
  for id in $(xdotool search --classname '^tint2$' 2>/dev/null); do
    xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DOCK && { echo "$id"; return 0; }
  done
  return 1
}
