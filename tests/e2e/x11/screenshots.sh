#!/usr/bin/env bash
# Takes the pictures in docs/screenshots: the options dialog, the more-options dialog, both lock
# screens and the ready window, on a private Xvfb under a window manager that honours the
# windows' hints (IceWM; openbox draws every button whatever a window asks for).
# Usage: tests/e2e/x11/screenshots.sh [BUILD_DIR]   (default: build)
ROOT=$(cd "$(dirname "$0")/../../.." && pwd)
BUILD=${1:-$ROOT/build}
export KARVELO=$BUILD/karvelo98 X_PROBE=$BUILD/karvelo_x_probe
export KARVELO_DEFAULT_PASSWORD=karvelo
if [ -z "${KARVELO_E2E_WM:-}" ]; then
  for wm in icewm openbox; do command -v "$wm" >/dev/null && { KARVELO_E2E_WM=$wm; break; }; done
fi
export KARVELO_E2E_WM
source "$ROOT/tests/e2e/x11/lib.sh"
OUT=$ROOT/docs/screenshots
mkdir -p "$OUT"
start_xvfb
shot_window() { import -frame -window "$1" "$OUT/$2"; step "$OUT/$2"; }
shot_screen() { import -window root "$OUT/$1"; step "$OUT/$1"; }

start_karvelo
OPTIONS=$(form_window Form2)
[ -n "$OPTIONS" ] || fail "no options dialog"
sleep 0.5  # the window manager draws its frame
shot_window "$OPTIONS" options-dialog.png

click_twips "$OPTIONS" $((3240 + 735 / 2)) $((2160 + 435 / 2))
MORE=$(form_window Form4)
[ -n "$MORE" ] || fail "no more-options dialog"
click_twips "$MORE" $((2880 + 150)) 97   # Keep Karvelo ready
sleep 0.5
shot_window "$MORE" more-options-dialog.png
xdotool key alt+F4
expect "more-options closes" hidden Form4

click_twips "$OPTIONS" $((2760 + 855 / 2)) $((480 + 375 / 2))
[ -n "$(form_window Form1)" ] || fail "no lock screen"
xdotool type --delay 20 karv
sleep 0.3
shot_screen normal-lock-screen.png
xdotool type --delay 20 elo
xdotool key Tab Return
READY=$(form_window Form5)
[ -n "$READY" ] || fail "no ready window"
sleep 0.5
geometry "$READY"
import -window root -crop "260x90+$((1024 - 260))+0" "$OUT/ready-window.png"
step "$OUT/ready-window.png"
kill -TERM "$KARVELO_PID"
expect_exit "SIGTERM"

start_karvelo '\secret\Karvelo 98 keeps this desk\b'
[ -n "$(form_window Form3)" ] || fail "no screen-saver lock"
for i in $(seq 1 40); do xdotool mousemove $((100 + (i % 2) * 7 + i)) 100; done
expect "the prompt shows" test "$(bright_pixels 180 12 422 378)" -gt 2000
xdotool mousemove 511 383 click 1
xdotool type --delay 20 sec
# The marquee leaves over the left edge first and comes back from the right: wait until it
# crosses the middle (about 20 seconds for this text).
sleep 20
shot_screen screen-saver-lock.png
# A signal leaves a lock for its guard to bring back: status 128 + SIGTERM, and the clean-up
# ends the guard.
kill -TERM "$KARVELO_PID"
expect_exit "SIGTERM under the lock" 143
step "done"
