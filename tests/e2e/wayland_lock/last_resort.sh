#!/usr/bin/env bash
# The lock that cannot be started again, on two outputs: the program and each program the guard
# starts again killed (SIGKILL) right after its lock is back, four times in a row. Then the
# guard's last resort locks the session itself:
# - every output shows its prompt (its grey ground, the line and the box), none the desktop;
# - what is typed shows as marks in the box on every output; a wrong password ends nothing;
# - killed itself, it comes back;
# - the right password, typed from the keyboard alone, ends it: the desktop comes back and no
#   process of ours is left.
# Usage: last_resort.sh sway|labwc PROGRAM
# Exits 77 (skipped) when the Debian 13 root cannot be made or the compositor cannot run here.
# shellcheck source=compositor.sh
source "$(dirname "$0")/compositor.sh"
[ $# -eq 2 ] || fail "usage: $0 sway|labwc PROGRAM"
KARVELO=$2
# shellcheck source=program.sh
source "$WL_LIB_DIR/program.sh"

# The last resort's ground (forms/wayland/last_resort/prompt_scene.h).
GROUND=303030

# The last resort's own process.
last_resort_pid() {
  local pid
  for pid in $(our_processes); do
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = karvelo98-last- ] && { echo "$pid"; return 0; }
  done
  return 1
}
# Dark pixels in the middle of the box (300 x 20 of its 320 x 32) on OUTPUT's screenshot: the marks.
marks_in_box() {
  local OX OY OW OH
  wl_output_box "$2"
  convert "$1" -crop "300x20+$((OW / 2 - 150))+$((OH / 2 - 10))" +repage -colorspace Gray -threshold 50% -negate \
    -format '%[fx:int(mean*w*h+0.5)]' info:
}
# Every output shows the prompt: no desktop, mostly the ground, a bright box and line. With
# MARKS (more or none), the box on every output holds marks, or none.
last_resort_shown() {
  local marks=${1:-} output count desktop dominant bright
  shoot_outputs || { LOCK_SEEN="no screenshot"; return 1; }
  for output in "${!SHOT[@]}"; do
    desktop=$(wl_desktop_pixels "${SHOT[$output]}")
    dominant=$(wl_dominant "${SHOT[$output]}")
    LOCK_SEEN="$output: $desktop desktop pixels, mostly $dominant"
    [ "$desktop" = 0 ] && [ "$dominant" = "$GROUND" ] || return 1
    bright=$(bright_pixels "${SHOT[$output]}")
    LOCK_SEEN+=", $bright bright"
    [ "$bright" -ge 5000 ] || return 1
    count=$(marks_in_box "${SHOT[$output]}" "$output")
    LOCK_SEEN+=", $count dark in the box"
    case $marks in
      more) [ "$count" -ge 200 ] || return 1 ;;
      none) [ "$count" -le 10 ] || return 1 ;;
    esac
  done
}
# The guard has said N times that a restarted lock is back (its stderr is the program's). Read
# from the guard rather than from screenshots: a restarted lock that held 10 s would count as
# having worked, and screenshots under load take seconds.
back_times() { [ "$(grep -c 'the lock is back' "$ERR")" -ge "$1" ]; }

wl_start "$1" --outputs 2
step "four quick deaths"
start_lock a
expect_locked a "the first lock"
for death in 1 2 3 4; do
  PROGRAM=$(program_pid) || fail "death $death: no program process"
  kill -KILL "$PROGRAM"
  wait_until 30 gone "$PROGRAM" || fail "death $death: the program outlived SIGKILL"
  [ "$death" = 4 ] && { FOURTH=$(now_us); break; }
  wait_until 30 back_times "$death" || fail "death $death: the lock did not come back within 30 s: $(cat "$ERR")"
done

step "the last resort"
wait_until 30 last_resort_pid || fail "no last resort started within 30 s after the fourth death: $(cat "$ERR")"
step "  started $((($(now_us) - FOURTH) / 1000)) ms after the fourth death"
wait_until 30 last_resort_shown none ||
  fail "no last resort on every output within 30 s after the fourth death ($LOCK_SEEN); processes: $(our_processes | xargs)"
# Kept for a person to look at where asked (KARVELO_SHOTS: a folder).
[ -n "${KARVELO_SHOTS:-}" ] && cp "${SHOT[@]}" "$KARVELO_SHOTS/"
HELPER=$(last_resort_pid) || fail "the last resort shows, but no process of ours shows it"
step "  shown on every output $((($(now_us) - FOURTH) / 1000)) ms after it (screenshots included); its peak RSS $(awk '/^VmHWM/ { print $2 }' "/proc/$HELPER/status") KiB"

step "a wrong password"
wl_type "$WRONG"
wait_until 10 last_resort_shown more || note_failure "what was typed shows no marks in the box on every output ($LOCK_SEEN)"
[ -n "${KARVELO_SHOTS:-}" ] && for output in "${!SHOT[@]}"; do cp "${SHOT[$output]}" "$KARVELO_SHOTS/marks.$output.png"; done
wl_key Return
# Checked at once (the first wrong guesses wait for nothing): the box is empty again.
wait_until 10 last_resort_shown none || note_failure "the box did not empty after a wrong password ($LOCK_SEEN)"
sleep 1
last_resort_shown || note_failure "a wrong password ended the last resort ($LOCK_SEEN)"
alive "$HELPER" || note_failure "the last resort ended after a wrong password"

step "the last resort killed"
kill -KILL "$HELPER"
wait_until 10 gone "$HELPER" || fail "the last resort outlived SIGKILL"
back_again() { local pid; pid=$(last_resort_pid) && [ "$pid" != "$HELPER" ] && last_resort_shown none; }
wait_until 30 back_again || fail "the last resort did not come back after it was killed ($LOCK_SEEN)"

step "the right password"
wl_type "$PASSWORD"
wl_key Return
wait_until 20 none_of_ours_left || note_failure "processes left after the right password: $(our_processes | xargs)"
wait_until 20 wl_desktop_shown || note_failure "the desktop did not come back after the right password"
grep -q "asks for the password on every output" "$ERR" || note_failure "the guard did not say it locks the session itself: $(cat "$ERR")"
end_our_processes
wait "$KARVELO_PID" 2>/dev/null || true

wl_stop
finish_suite
