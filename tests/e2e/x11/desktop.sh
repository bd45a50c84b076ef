#!/usr/bin/env bash
# The lock on a desktop as people run it: openbox, a tint2 panel and the picom compositor
# (xrender backend), with both lock screens, unlocked by the mouse and by the keyboard. For
# each: the auto-start lock comes up and hides the panel; a wrong password keeps it; the
# screen-saver lock's prompt opens on the pointer's moves; the right password ends it; the
# panel, the keyboard and the pointer come back. The X server's memory is read before and
# during the lock (a compositor keeps a pixmap for every window it draws: the lock's must not
# cost it more than the screen they cover).
source "$(dirname "$0")/lib.sh"
for tool in openbox tint2 picom; do command -v "$tool" >/dev/null || fail "$tool is missing"; done
start_xvfb --wm openbox

start_tint2

picom --backend xrender --config /dev/null >"$WORK/picom.log" 2>&1 &
PIDS+=("$!")
# picom paints once it owns the screen's compositing selection. tint2 makes its panel window
# anew when a compositor comes (for a see-through panel): the panel is the dock window it has
# once picom is there, found again each time it is looked at.
compositing() { "$X_PROBE" compositor; }
wait_until 30 compositing || fail "picom did not start: $(tail -n 3 "$WORK/picom.log")"
panel_mapped() { local panel; panel=$(tint2_dock_window) && mapped "$panel"; }
panel_unmapped() { local panel; panel=$(tint2_dock_window) && unmapped "$panel"; }
expect "tint2's panel is mapped under picom" panel_mapped
step "under openbox, tint2 and picom"

rss_mib() { awk '/^VmRSS:/ { printf "%d", $2 / 1024 }' "/proc/$1/status"; }
PASSWORD=Desk70p
FAILED=()

# The saver lock's prompt: forty moves over its surface open it.
open_prompt() {
  local i
  for i in $(seq 1 45); do xdotool mousemove $((60 + i * 3)) $((60 + (i % 2) * 5)); done
}

desktop_case() {
  local mode=$1 by=$2 form=Form1
  [ "$mode" = b ] && form=Form3
  local before; before=$(rss_mib "$XVFB_PID")
  start_karvelo "\\$PASSWORD\\Gone fishing\\$mode"
  wait_until 10 visible "$form" || fail "lock screen $mode does not show: $("$X_PROBE" lock-windows | head -3 | paste -sd " ")"
  expect "lock screen $mode does not take the keyboard" keyboard_held
  expect "lock screen $mode does not hide the panel" panel_unmapped
  sleep 0.5
  step "  the X server: $before MiB before the lock, $(rss_mib "$XVFB_PID") MiB during it"
  [ $(($(rss_mib "$XVFB_PID") - before)) -lt 64 ] || fail "the lock cost the X server $(($(rss_mib "$XVFB_PID") - before)) MiB"

  unlock "$mode" wrong
  ! wait_until 1 gone "$KARVELO_PID" || fail "a wrong password ended lock screen $mode"
  panel_unmapped || fail "the panel came back after a wrong password"

  if [ "$by" = mouse ]; then
    unlock "$mode" "$PASSWORD"
  else
    # The prompt of the screen-saver lock needs the pointer's moves; the rest is the keyboard.
    # After the wrong password the normal lock's box has the focus again: the password, Tab
    # to "Ok", Enter.
    if [ "$mode" = b ]; then
      open_prompt
      xdotool mousemove $((SCREEN_W / 2 - 1)) $((SCREEN_H / 2 - 1)) click 1
    fi
    # shellcheck disable=SC2046  # one word per key on purpose
    xdotool key --delay 0 ctrl+a BackSpace End $(printf 'BackSpace %.0s' $(seq 1 20))
    xdotool type --delay 15 "$PASSWORD"
    xdotool key Tab Return
  fi
  expect_exit "lock screen $mode, the right password by $by"
  expect "the panel comes back after lock screen $mode" panel_mapped
  expect "the keyboard comes free" keyboard_free
  expect "the pointer comes free" pointer_free
  expect "no process of the lock is left" none_of_ours_left
}

for mode in a b; do
  for by in mouse keyboard; do
    step "lock screen $mode, unlocked by the $by"
    ( desktop_case "$mode" "$by" ) || { FAILED+=("lock screen $mode by the $by"); end_our_processes; }
  done
done
[ ${#FAILED[@]} -eq 0 ] || fail "${#FAILED[@]} cases failed: $(printf '[%s] ' "${FAILED[@]}")"
step "passed"
