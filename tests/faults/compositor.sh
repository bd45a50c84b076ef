#!/usr/bin/env bash
# The lock under a compositor (picom, xrender backend, as most X11 desktops without one of
# their own run it; and xcompmgr with shadows), as a table: lock screen × when the compositor
# starts (before the lock, during it, killed during it). In each case the owner must get back in with the mouse as
# without a compositor:
#   - a wrong password typed and "Ok" clicked keeps the lock;
#   - the screen-saver lock's prompt opens on the pointer's moves;
#   - the right password typed and "Ok" clicked ends the program;
#   - the desktop shows again at once after the end (not a black screen);
# and the 1 ms sampler sees the desktop in no sample while the lock is up. The X server's peak
# memory grows by less than 64 MiB over the case: a compositor keeps a pixmap for every window
# it draws, and lock windows larger than the screen once cost it a gigabyte.
source "$(dirname "$0")/defence_lib.sh"
command -v picom >/dev/null || fail "picom is missing"
start_xvfb
start_desktop

COMPOSITOR_PID=
COMPOSITOR=picom
start_compositor() {
  case $COMPOSITOR in
    picom) picom --backend xrender --no-fading-openclose --config /dev/null >>"$WORK/compositor.log" 2>&1 & ;;
    xcompmgr) xcompmgr -c >>"$WORK/compositor.log" 2>&1 & ;;
  esac
  COMPOSITOR_PID=$!
  PIDS+=("$COMPOSITOR_PID")
  # A case runs in a subshell: one that fails leaves its compositor for the next case to end.
  echo "$COMPOSITOR_PID" >"$WORK/compositor.pid"
  # Either paints once it owns the screen's compositing selection.
  wait_until 30 "$X_PROBE" compositor || fail "$COMPOSITOR did not start: $(tail -n 3 "$WORK/compositor.log")"
}
# What the screen shows under a compositor is its painting: the lock windows show once it has
# painted them, a frame or more (on a loaded machine, tens of milliseconds) after the server
# has them on top. The sampler watches from then on.
lock_painted() { ! desktop_shows; }
stop_compositor() {
  [ -n "$COMPOSITOR_PID" ] || return 0
  kill "$COMPOSITOR_PID" 2>/dev/null || true
  wait "$COMPOSITOR_PID" 2>/dev/null || true
  COMPOSITOR_PID=
}
desktop_shows() { "$X_PROBE" shows --colour "$DESKTOP_COLOUR"; }

peak_kib() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }

end_leftover_compositor() {
  local pid
  pid=$(cat "$WORK/compositor.pid" 2>/dev/null) || return 0
  alive "$pid" && kill "$pid" 2>/dev/null && wait_until 5 gone "$pid"
  rm -f "$WORK/compositor.pid"
}

compositor_case() {
  local mode=$1 when=$2
  end_leftover_compositor
  local peak_before; peak_before=$(peak_kib "$XVFB_PID")
  [ "$when" = before ] || [ "$when" = killed ] && start_compositor
  lock "$mode"
  [ "$when" = during ] && start_compositor
  [ "$when" = killed ] && stop_compositor
  wait_until 5 lock_painted || fail "$CASE: the desktop still shows 5 s after the lock came up"
  start_sampler 20000
  sleep 0.3
  # A wrong password keeps the lock.
  unlock_here "$mode" wrong-guess
  sleep 0.5
  alive "$KARVELO_PID" || fail "$CASE: a wrong password ended the lock"
  locked || fail "$CASE: a wrong password left the screen unlocked"
  stop_sampler
  SAMPLE=$SAMPLED
  step "  $SAMPLE"
  expect_unexposed "$CASE"
  unlock_here "$mode" "$PASSWORD"
  wait_until 10 gone "$KARVELO_PID" || fail "$CASE: the right password typed and clicked did not end the lock"
  local ended_at; ended_at=$(now_us)
  wait_until 3 desktop_shows || fail "$CASE: the desktop did not show again within 3 s of the end"
  step "  the desktop shows again $((($(now_us) - ended_at) / 1000)) ms after the end"
  expect_given_back "$CASE: the right password"
  stop_compositor
  local grown=$((($(peak_kib "$XVFB_PID") - peak_before) / 1024))
  step "  the X server's peak memory grew by $grown MiB"
  [ "$grown" -lt 64 ] || fail "$CASE: the X server's peak memory grew by $grown MiB"
}

# Right below the lock screen FORM's window at the root, a full-screen window of another client
# (the guard's cover).
guard_cover_below() {
  "$X_PROBE" covers --clients --where | awk -v form="$1" '
    $3 == "in=root" { if ($1 == form && below_client != "" && below_client != $2) found = 1; below_client = $2; next }
    { below_client = "" }
    END { exit !found }'
}

# A compositor came during the lock (the lock windows moved to the root), then the program is
# killed: the guard's cover follows them there, and the lock it brings back takes its password
# from the keyboard alone (no click).
killed_under_compositor_case() {
  local mode=$1
  end_leftover_compositor
  lock "$mode"
  start_compositor
  # The lock has moved to the root, the guard's cover with it (told by the program, a step
  # each on a loaded machine), and the compositor paints it.
  local form=Form1
  [ "$mode" = b ] && form=Form3
  wait_until 10 guard_cover_below "$form" || fail "$CASE: the guard's cover did not follow the lock to the root: $("$X_PROBE" covers --clients --where | paste -sd ' ')"
  wait_until 5 lock_painted || fail "$CASE: the desktop shows under the compositor"
  local program; program=$(program_pid) || fail "$CASE: no program"
  start_sampler 20000
  sleep 0.2
  kill -KILL "$program"
  wait_until 10 lock_back || fail "$CASE: the guard did not bring the lock back: $(tail -n 3 "$LOG")"
  sleep 0.5
  stop_sampler
  SAMPLE=$SAMPLED
  step "  $SAMPLE"
  expect_unexposed "$CASE"
  local restarted; restarted=$(program_pid) || fail "$CASE: no restarted program"
  unlock_by_keyboard "$mode" "$PASSWORD"
  wait_until 10 gone "$restarted" || fail "$CASE: the right password typed without a click did not end the restarted lock"
  wait_until 5 nothing_of_ours_left || fail "$CASE: processes of ours are left"
  stop_compositor
}

for mode in a b; do
  for when in before during killed; do
    run_case "lock screen $mode, picom $when" compositor_case "$mode" "$when"
  done
  run_case "lock screen $mode, picom during, the program killed" killed_under_compositor_case "$mode"
done
# xcompmgr paints on the root itself, with client-side shadows (-c).
if command -v xcompmgr >/dev/null; then
  COMPOSITOR=xcompmgr
  for mode in a b; do
    for when in before during; do
      run_case "lock screen $mode, xcompmgr -c $when" compositor_case "$mode" "$when"
    done
  done
fi
finish_cases
