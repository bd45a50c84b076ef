#!/usr/bin/env bash
# The program killed (SIGKILL) or sent a termination signal (SIGTERM, SIGINT, SIGHUP) while
# each lock screen is up, on two outputs: the compositor keeps the session locked, and the
# guard brings the same lock back.
# - a signal ends the program with status 128 plus its number, saying that a lock ends only
#   with its password;
# - no screenshot taken from before the kill until the lock is back shows the desktop;
# - a new program puts the same lock screen back on every output;
# - the same password ends it: the guard and the new program end, nothing is left, and the
#   desktop comes back; the screen-saver lock's from the keyboard alone after a kill.
# Usage: crash.sh sway|labwc PROGRAM
# Exits 77 (skipped) when the Debian 13 root cannot be made or the compositor cannot run here.
# shellcheck source=compositor.sh
source "$(dirname "$0")/compositor.sh"
[ $# -eq 2 ] || fail "usage: $0 sway|labwc PROGRAM"
KARVELO=$2
# shellcheck source=program.sh
source "$WL_LIB_DIR/program.sh"

wl_start "$1" --outputs 2
POINTER_OUTPUT=$(pointer_output)

# Lock screen MODE is up, of a program other than OLD.
relocked() { local pid; lock_shown "$2" && pid=$(program_pid) && [ "$pid" != "$1" ]; }

declare -A NUMBER=([TERM]=15 [INT]=2 [HUP]=1)
for mode in a b; do
  for kind in KILL TERM INT HUP; do
    case_name="lock screen $mode, SIG$kind"
    step "$case_name"
    pointer_to_middle "$POINTER_OUTPUT"
    start_lock "$mode"
    expect_locked "$mode" "$case_name"
    PROGRAM=$(program_pid) || fail "$case_name: no program process"
    [ "$PROGRAM" = "$KARVELO_PID" ] || fail "$case_name: the program is not the process started"

    wl_sampler_start
    wl_sampler_more 2
    kill -"$kind" "$PROGRAM"
    wait_until 30 gone "$PROGRAM" || fail "$case_name: the program outlived SIG$kind"
    if [ "$kind" != KILL ]; then
      status=0
      wait "$PROGRAM" || status=$?
      [ "$status" = $((128 + NUMBER[$kind])) ] || note_failure "$case_name: the program ended with status $status; stderr: $(cat "$ERR")"
      grep -q "SIG$kind under a lock screen: .* a lock ends only with its password" "$ERR" ||
        note_failure "$case_name: the program did not say that a lock ends only with its password; stderr: $(cat "$ERR")"
    fi
    if ! wait_until 30 relocked "$PROGRAM" "$mode"; then
      note_failure "$case_name: the lock did not come back within 30 s (on the screen: $LOCK_SEEN; program: $(program_pid || echo none))"
      wl_sampler_stop >/dev/null
      end_our_processes
      continue
    fi
    wl_sampler_more 2
    sampled=$(wl_sampler_stop)
    step "  back as $(program_pid); screenshots meanwhile: $sampled"
    [ "$(field "$sampled" exposed)" = 0 ] || note_failure "$case_name: the desktop showed: $sampled"

    [ "$mode" = b ] && FORM_OUTPUT=$POINTER_OUTPUT
    # The screen-saver lock brought back after a kill is ended from the keyboard alone (its
    # first key opens the prompt and goes into it); after a signal its prompt is opened by the
    # pointer's moves.
    typist=keyboard
    [ "$mode$kind" = bKILL ] && typist=keys
    type_password "$mode" "$PASSWORD" "$typist"
    wait_until 20 none_of_ours_left || note_failure "$case_name: processes left after the right password: $(our_processes | xargs)"
    wait_until 20 wl_desktop_shown || note_failure "$case_name: the desktop did not come back after the right password"
    end_our_processes
    wait "$KARVELO_PID" 2>/dev/null || true
  done
done

wl_stop
finish_suite
