#!/usr/bin/env bash
# Termination signals. Under either lock screen SIGTERM, SIGINT and SIGHUP never give the
# desktop back: the program ends with status 128 plus the signal's number and says that a lock
# ends only with its password; its guard keeps the screen covered (a 1 ms sampler never sees
# the desktop) and keyboard and pointer held, and brings the same lock back, which hides the
# panel again and whose password (typed without a click) then ends everything. Outside a lock screen (the
# options dialog, the ready window) a signal is an ordinary end: status 0, the guard ends too,
# the panel is shown, keyboard and pointer are free and no process of ours is left.
# shellcheck source=../lib/x_suite.sh
source "$(dirname "$0")/../lib/x_suite.sh"
start_xvfb

start_helper panel
PANEL=$HELPER_OUT
start_desktop

declare -A NUMBER=([TERM]=15 [INT]=2 [HUP]=1)
SAID="a lock ends only with its password"
form_of() { if [ "$1" = b ]; then echo Form3; else echo Form1; fi; }
lock_form_up() { "$X_PROBE" lock-windows | awk -v f="$1" '$2 == f { found = 1 } END { exit !found }'; }
# A lock screen of a program other than OLD_PID is up.
relocked() { local pid; pid=$(program_pid) && [ "$pid" != "$1" ] && lock_form_up "$2"; }
said() { grep -c "$SAID" "$LOG" || true; }

for mode in a b; do
  for signal in TERM INT HUP; do
    case_name="lock screen $mode, SIG$signal"
    step "$case_name"
    start_karvelo "\\pw\\Marquee\\$mode"
    expect "$case_name: no lock" locked
    expect "$case_name: no lock screen" lock_form_up "$(form_of "$mode")"
    expect "$case_name: the panel is not hidden" unmapped "$PANEL"
    wait_until 3 guard_pid || note_failure "$case_name: no guard behind the lock"
    said_before=$(said)

    start_sampler 20000
    kill -"$signal" "$KARVELO_PID"
    expect_exit "$case_name" $((128 + NUMBER[$signal]))
    [ "$(said)" -gt "$said_before" ] || note_failure "$case_name: the program did not say that a lock ends only with its password"
    if wait_until 3 relocked "$KARVELO_PID" "$(form_of "$mode")"; then
      sleep 0.3
      stop_sampler
      [ "$(field "$SAMPLED" exposed)" = 0 ] || note_failure "$case_name: the desktop showed: $SAMPLED"
      wait_until 3 unmapped "$PANEL" || note_failure "$case_name: the lock brought back left the panel shown"
      wait_until 3 lock_back || note_failure "$case_name: the guard did not hand keyboard and pointer over"
      unlock_by_keyboard "$mode" pw
      wait_until 10 none_of_ours_left || note_failure "$case_name: processes left after the right password: $(our_processes)"
      keyboard_free || note_failure "$case_name: the keyboard is held after the right password"
      pointer_free || note_failure "$case_name: the pointer is held after the right password"
      expect "$case_name: the panel is not shown again" mapped "$PANEL"
    else
      stop_sampler
      note_failure "$case_name: the lock did not come back within 3 s (the desktop: $SAMPLED; keyboard free: $(keyboard_free && echo yes || echo no))"
    fi
    end_our_processes
  done
done

# Outside a lock screen a signal is an ordinary end.
for start in options ready; do
  for signal in TERM INT HUP; do
    case_name="$start, SIG$signal"
    step "$case_name"
    if [ "$start" = options ]; then start_karvelo; form=Form2; else start_karvelo '\pw\Marquee\c'; form=Form5; fi
    expect "$case_name: no $form" "$X_PROBE" find "$form"
    kill -"$signal" "$KARVELO_PID"
    expect_exit "$case_name"
    wait_until 5 none_of_ours_left || note_failure "$case_name: processes left: $(our_processes)"
    keyboard_free || note_failure "$case_name: the keyboard is held"
    pointer_free || note_failure "$case_name: the pointer is held"
    mapped "$PANEL" || note_failure "$case_name: the panel is hidden"
    end_our_processes
  done
done
finish_suite
