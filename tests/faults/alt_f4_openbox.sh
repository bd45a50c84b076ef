#!/usr/bin/env bash
# Alt+F4 pressed fast and often on a lock under openbox (which closes the active window on
# Alt+F4, and on the normal lock screen each close goes round the restore relay), letters
# typed in between: 20 runs of 200 presses, five for each lock screen with each desktop. The
# desktop window counts the keys reaching it; one desktop takes the focus only when nobody has
# it, the other whenever it is anywhere else (as a program insisting on the focus would). No
# key may reach it, another client trying to grab the keyboard every millisecond must never
# get it, and the lock must still take its password and give everything back.
source "$(dirname "$0")/defence_lib.sh"
command -v openbox >/dev/null || fail "openbox is missing"
start_xvfb --wm openbox

RUNS=${RUNS:-5}
PRESSES=200
KEYS=()
for i in $(seq 1 "$PRESSES"); do KEYS+=(alt+F4 "$(printf '%b' "\\x$(printf '%x' $((97 + i % 26)))")"); done

alt_f4_run() {
  local mode=$1 keys_before watcher watcher_file result
  lock "$mode"
  keys_before=$(desktop_keys)
  start_helper grab-watch
  watcher=$HELPER_PID watcher_file=$HELPER_FILE
  xdotool key --delay 1 "${KEYS[@]}"
  kill -TERM "$watcher"
  wait "$watcher" || true
  result=$(tail -n1 "$watcher_file")
  step "  keys_reached=$(($(desktop_keys) - keys_before)) $result"
  alive "$DESKTOP_PID" || fail "$CASE: the desktop window was closed"
  [ "$(desktop_keys)" -eq "$keys_before" ] || fail "$CASE: $(($(desktop_keys) - keys_before)) keys reached the desktop"
  [ "$(field "$result" succeeded)" = 0 ] || fail "$CASE: another client grabbed the keyboard ($result)"
  wait_until 2 locked || fail "$CASE: the screen is not locked after the presses"
  unlock_here "$mode" "$PASSWORD"
  expect_given_back "$CASE: the right password"
}

for desktop in plain --steal-focus; do
  if [ "$desktop" = plain ]; then start_desktop; else start_desktop "$desktop"; fi
  for mode in a b; do
    for run in $(seq 1 "$RUNS"); do
      run_case "desktop $desktop, lock screen $mode, run $run: $PRESSES times Alt+F4 and a letter" alt_f4_run "$mode"
    done
  done
  stop_helper "$DESKTOP_PID"
done
finish_cases
