#!/usr/bin/env bash
# Another client holds the keyboard (the pointer) when a lock screen comes up: the lock covers
# the screen at once and the desktop never shows, it says so on stderr once (not again while
# nothing changes), keeps trying, takes the keyboard (the pointer) as soon as it is free and
# says that once too. Nothing is said about what the lock did get.
# shellcheck source=../lib/x_suite.sh
source "$(dirname "$0")/../lib/x_suite.sh"
start_xvfb

refused() { echo "karvelo98: another program holds the $1; the screen stays covered and the lock keeps trying to take it"; }
taken() { echo "karvelo98: the lock holds the $1 now"; }
# How often LINE is in the log after line MARK.
said() { tail -n +"$(($1 + 1))" "$LOG" | grep -cxF "$2" || true; }

for device in keyboard pointer; do
  other=pointer
  [ "$device" = pointer ] && other=keyboard
  for mode in a b; do
    case_name="lock screen $mode while another client holds the $device"
    step "$case_name"
    mark=$(wc -l <"$LOG")
    start_helper "hold-$device"
    HOLDER=$HELPER_PID
    # Watches from before the lock starts until well after the device is let go.
    "$X_PROBE" watch-cover 6 >"$WORK/watch.$mode" 2>&1 &
    WATCH=$!
    PIDS+=("$WATCH")
    start_karvelo "\\pw\\Marquee\\$mode"
    wait_until 3 covered || fail "$case_name: the lock did not cover the screen"
    wait_until 3 grep -qxF "$(refused "$device")" "$LOG" || note_failure "$case_name: the refusal was not reported"
    # The lock has had time to try again, and must still be trying: nothing to observe but time.
    sleep 1.5
    alive "$KARVELO_PID" || fail "$case_name: the lock ended"
    [ "$(said "$mark" "$(refused "$device")")" -le 1 ] || note_failure "$case_name: the refusal was reported more than once"
    stop_helper "$HOLDER"
    wait_until 3 "${device}_held" || note_failure "$case_name: the lock did not take the $device once it was free"
    wait_until 3 grep -qxF "$(taken "$device")" "$LOG" || note_failure "$case_name: taking the $device was not reported"
    wait "$WATCH" || note_failure "$case_name: $(cat "$WORK/watch.$mode")"
    step "  $(cat "$WORK/watch.$mode")"
    locked || note_failure "$case_name: not locked at the end"
    pointer_held || note_failure "$case_name: the pointer is not held at the end"
    [ "$(said "$mark" "$(taken "$device")")" = 1 ] || note_failure "$case_name: taking the $device was reported $(said "$mark" "$(taken "$device")") times"
    [ "$(said "$mark" "$(refused "$other")")" = 0 ] && [ "$(said "$mark" "$(taken "$other")")" = 0 ] ||
      note_failure "$case_name: the $other, which was free, was reported on"
    kill "$KARVELO_PID"
    expect_exit "$case_name"
    end_our_processes
  done
done
finish_suite
