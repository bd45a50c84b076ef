# Shared by the end-to-end suites: a private Xvfb, waiting on what can be observed, clean-up.
# A suite sources this file, then calls start_xvfb; everything it started is ended on exit.
# Needs: KARVELO (the program), PROBE, TEST_WINDOW (helpers), set by the CTest command line.
set -euo pipefail

SUITE=$(basename "$0" .sh)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/karvelo-e2e-$SUITE.XXXXXX")
PIDS=()
XVFB_PID=

cleanup() {
  local status=$?
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  if [ "$status" -ne 0 ] && [ -s "$WORK/karvelo.log" ]; then
    echo "--- program output ---" >&2
    cat "$WORK/karvelo.log" >&2
  fi
  rm -rf "$WORK"
  exit "$status"
}
trap cleanup EXIT

fail() { echo "FAIL [$SUITE]: $*" >&2; exit 1; }
step() { echo "[$SUITE] $*"; }

# Runs the command until it succeeds; fails the suite after SECONDS.
wait_until() {
  local seconds=$1; shift
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.05
  done
}
expect() { local what=$1; shift; wait_until 10 "$@" || fail "$what"; }

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

start_xvfb() {
  local fdfile="$WORK/display"
  : >"$fdfile"
  Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp 9>"$fdfile" 2>"$WORK/xvfb.log" &
  XVFB_PID=$!
  wait_until 15 grep -q . "$fdfile" || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
  export DISPLAY=":$(head -n1 "$fdfile")"
  step "Xvfb on $DISPLAY"
  # KARVELO_E2E_WM=openbox runs the suite under a reparenting window manager.
  if [ -n "${KARVELO_E2E_WM:-}" ]; then
    "$KARVELO_E2E_WM" --sm-disable >"$WORK/wm.log" 2>&1 &
    PIDS+=("$!")
    wait_until 15 wm_running || fail "$KARVELO_E2E_WM did not start"
    step "under $KARVELO_E2E_WM"
  fi
}

alive() { [ -e "/proc/$1" ] && ! grep -q '^[0-9]* ([^)]*) Z' "/proc/$1/stat" 2>/dev/null; }
gone() { ! alive "$1"; }

# Starts the program with the arguments given; KARVELO_PID is its process.
start_karvelo() {
  "$KARVELO" "$@" >"$WORK/karvelo.log" 2>&1 &
  KARVELO_PID=$!
  PIDS+=("$KARVELO_PID")
}

# Waits for the program to end and checks it ended with status 0.
expect_exit() {
  wait_until 10 gone "$KARVELO_PID" || fail "$1: the program is still running"
  local status=0
  wait "$KARVELO_PID" || status=$?
  [ "$status" -eq 0 ] || fail "$1: the program ended with status $status"
}

# Starts a helper window (dock, dock-framed, popup, normal); WINDOW_ID is its id.
start_window() {
  local out="$WORK/window.$1.$RANDOM"
  "$TEST_WINDOW" "$1" >"$out" 2>/dev/null &
  PIDS+=("$!")
  wait_until 10 grep -q . "$out" || fail "helper window $1 did not start"
  WINDOW_ID=$(head -n1 "$out")
}

# The one shown window of a form (its X class instance is the form's name); empty after 10 s.
# (xdotool gives up on a search when a window vanishes under it, so each try is a new search.)
form_window() {
  local found="" deadline=$((SECONDS + 10))
  while [ -z "$found" ] && [ "$SECONDS" -lt "$deadline" ]; do
    found=$(xdotool search --onlyvisible --classname "^$1\$" 2>/dev/null | head -n1 || true)
    [ -n "$found" ] || sleep 0.05
  done
  echo "$found"
}
visible() { [ -n "$(xdotool search --onlyvisible --classname "^$1\$" 2>/dev/null)" ]; }
hidden() { ! visible "$1"; }

keyboard_held() { ! "$PROBE" grab-keyboard >/dev/null; }
keyboard_free() { "$PROBE" grab-keyboard >/dev/null; }
mapped() { "$PROBE" mapped "$1"; }
unmapped() { ! "$PROBE" mapped "$1"; }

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
