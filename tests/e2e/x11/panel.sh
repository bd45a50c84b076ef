#!/usr/bin/env bash
# A real desktop panel (tint2, a dock window) under a window manager (openbox): hidden while
# the lock is up, back after the right password.
source "$(dirname "$0")/lib.sh"
[ -n "${KARVELO_E2E_WM:-}" ] || fail "the panel suite runs under a window manager (KARVELO_E2E_WM)"
start_xvfb

step "tint2 shows its panel"
export HOME=$WORK  # tint2 writes its configuration there
tint2 -c /etc/xdg/tint2/tint2rc >"$WORK/tint2.log" 2>&1 &
PIDS+=("$!")
dock_window() {
  local id
  for id in $(xdotool search --classname '^tint2$' 2>/dev/null); do
    xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DOCK && { echo "$id"; return 0; }
  done
  return 1
}
wait_until 15 dock_window || fail "tint2 showed no dock window: $(cat "$WORK/tint2.log")"
PANEL=$(dock_window)
expect "the panel is mapped" mapped "$PANEL"

step "the lock hides the panel"
start_karvelo '\Panel7\\a'
expect "the normal lock screen shows" visible Form1
expect "the lock takes the keyboard" keyboard_held
expect "the lock hides the panel" unmapped "$PANEL"

step "a wrong password keeps it hidden"
xdotool type --delay 20 wrong
xdotool key Tab Return
sleep 0.3
unmapped "$PANEL" || fail "the panel came back after a wrong password"
alive "$KARVELO_PID" || fail "a wrong password ended the program"

step "the right password gives the panel back"
xdotool key Tab
xdotool type --delay 20 Panel7
xdotool key Tab Return
expect_exit "right password"
expect "the panel comes back" mapped "$PANEL"
keyboard_free || fail "the keyboard is still held"
step "passed"
