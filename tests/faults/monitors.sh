#!/usr/bin/env bash
# RandR monitors (xrandr --setmonitor) on one 2048x768 root: two monitors side by side, the
# primary one on the right. Defined before the lock, or changed while it is up (the primary
# moves to the left): the password box and "Ok" (found on the screen's pixels) lie wholly
# inside the primary monitor, never across two, and the desktop never shows on any monitor.
source "$(dirname "$0")/defence_lib.sh"
command -v xrandr >/dev/null || fail "xrandr is missing (x11-xserver-utils)"
start_xvfb --size 2048x768
# Also keeps a client connected: Xvfb forgets the monitors when its last client goes.
start_desktop

HALF=1024/270x768/200
# primary_on left|right: the two monitors, the output's own one replaced by the left one;
# PRIMARY_X is where the primary one starts (the saver lock's prompt is woken there). The
# server will not redefine a monitor that exists: each layout starts from none.
primary_on() {
  no_monitors
  if [ "$1" = right ]; then
    xrandr --setmonitor L "$HALF+0+0" screen --setmonitor '*R' "$HALF+1024+0" none >/dev/null
    PRIMARY_X=1024
  else
    xrandr --setmonitor '*L' "$HALF+0+0" screen --setmonitor R "$HALF+1024+0" none >/dev/null
    PRIMARY_X=0
  fi
  [ "$(xrandr --listmonitors | grep -c '^ *[0-9]*: ')" = 2 ] || fail "$CASE: xrandr did not set two monitors"
}
no_monitors() {
  xrandr --delmonitor L >/dev/null 2>&1 || true
  xrandr --delmonitor R >/dev/null 2>&1 || true
}

# Both controls wholly inside the primary monitor (PRIMARY_X, 0, 1024x768).
inside_primary() {
  controls_found || return 1
  local left=$PRIMARY_X right=$((PRIMARY_X + 1024))
  [ "$BOX_X" -ge "$left" ] && [ $((BOX_X + BOX_W)) -le "$right" ] && [ "$BOX_Y" -ge 0 ] && [ $((BOX_Y + BOX_H)) -le 768 ] &&
    [ "$OK_X" -ge "$left" ] && [ $((OK_X + OK_W)) -le "$right" ] && [ "$OK_Y" -ge 0 ] && [ $((OK_Y + OK_H)) -le 768 ]
}
expect_inside_primary() {
  wait_until 3 inside_primary ||
    fail "$CASE: the controls are not inside the primary monitor at x $PRIMARY_X: $("$X_PROBE" lock-controls)"
  step "  box at $BOX_X,$BOX_Y ${BOX_W}x$BOX_H, Ok at $OK_X,$OK_Y ${OK_W}x$OK_H (primary from x $PRIMARY_X)"
}

monitor_case() {
  local mode=$1 when=$2
  primary_on right
  lock "$mode"
  start_sampler 5000
  show_prompt "$mode"
  expect_inside_primary
  if [ "$when" = after ]; then
    primary_on left
    expect_inside_primary
    primary_on right
    expect_inside_primary
  fi
  finish_sampler
  step "  $SAMPLE"
  expect_unexposed "$CASE"
  unlock_here "$mode" "$PASSWORD"
  expect_given_back "$CASE: the right password"
}

for mode in a b; do
  run_case "lock screen $mode, monitors defined before the lock" monitor_case "$mode" before
  run_case "lock screen $mode, monitors changed while locked" monitor_case "$mode" after
done
finish_cases
