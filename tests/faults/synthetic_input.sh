#!/usr/bin/env bash
# Input another client sends with XSendEvent (the server marks it send_event) counts for
# nothing on a lock screen, as a table: lock screen × what is sent (the password's keys and
# Enter, which must not even reach the box; a click on "Ok" after the right password was really typed; both; for the screen-saver
# lock, the pointer moves that would open its prompt). After each, the lock is still up, and
# the password typed for real (XTEST, as xdotool and a keyboard give it) still ends it.
# Then a program guessing through XTEST (a wrong password and a click on "Ok", as fast as the lock
# takes them): three wrong tries are free, then each check waits (1 s, doubling); the tries a
# second are measured, and the right password typed after the guessing still ends the lock.
# And bursts through XTEST as fast as the server takes them (100,000 keys into the box, 100,000
# pointer moves): the lock stays up and covered, and the password typed then ends it.
source "$(dirname "$0")/defence_lib.sh"
start_xvfb
start_desktop

still_locked() {
  sleep 0.7
  alive "$KARVELO_PID" || fail "$CASE: the program ended"
  locked || fail "$CASE: the screen is no longer locked"
}
box_empty() { controls_found && [ "$BOX_INK" -lt 30 ]; }

synthetic_case() {
  local mode=$1 sent=$2
  lock "$mode"
  start_sampler 30000
  sleep 0.3
  case $sent in
    keys)
      show_prompt "$mode"
      find_controls
      click_box
      "$X_PROBE" send-keys "$PASSWORD-and-more" >/dev/null
      still_locked
      ! box_holds_text || fail "$CASE: synthetic keys reached the password box"
      ;;
    click)
      show_prompt "$mode"
      find_controls
      click_box
      xdotool type --delay 15 "$PASSWORD"
      "$X_PROBE" synthetic click $((OK_X + OK_W / 2)) $((OK_Y + OK_H / 2))
      still_locked
      ;;
    both)
      show_prompt "$mode"
      find_controls
      click_box
      "$X_PROBE" send-keys "$PASSWORD" >/dev/null
      "$X_PROBE" synthetic click $((OK_X + OK_W / 2)) $((OK_Y + OK_H / 2))
      still_locked
      ;;
    moves)
      "$X_PROBE" synthetic moves 60 60 120
      sleep 0.5
      ! controls_found || fail "$CASE: synthetic pointer moves opened the prompt"
      ;;
  esac
  stop_sampler
  SAMPLE=$SAMPLED
  expect_unexposed "$CASE"
  unlock_here "$mode" "$PASSWORD"
  expect_given_back "$CASE: the right password typed for real"
}

guessing_case() {
  lock a
  find_controls
  click_box
  local tries=0 started ended
  started=$(now_us)
  # Twelve seconds of guessing: each guess is a wrong password and "Ok", the next typed as
  # soon as the lock has emptied the box (its check has run).
  while [ $(($(now_us) - started)) -lt 12000000 ]; do
    click_box
    xdotool type --delay 0 "a-wrong-guess-$tries"
    wait_until 5 box_holds_text || fail "$CASE: the guess did not reach the box"
    click_ok
    wait_until 40 box_empty || fail "$CASE: the box was not emptied after a wrong password"
    tries=$((tries + 1))
  done
  ended=$(now_us)
  local rate
  rate=$(awk -v n="$tries" -v us="$((ended - started))" 'BEGIN { printf "%.2f", n / (us / 1e6) }')
  step "  $tries wrong passwords checked in 12 s ($rate a second)"
  # Three free, then waits of 1, 2 and 4 s fit in 12 s; a fifth wait (8 s) does not.
  [ "$tries" -le 7 ] || fail "$CASE: $tries wrong passwords were checked in 12 s"
  [ "$tries" -ge 4 ] || fail "$CASE: only $tries wrong passwords were checked in 12 s"
  alive "$KARVELO_PID" || fail "$CASE: the guessing ended the program"
  # The right password is delayed like any check, never refused.
  click_box
  clear_box
  xdotool type --delay 15 "$PASSWORD"
  local typed; typed=$(now_us)
  click_ok
  wait_until 40 gone "$KARVELO_PID" || fail "$CASE: the right password after the guessing did not end the lock"
  step "  the right password ended the lock $((($(now_us) - typed) / 1000)) ms after its click"
  expect_given_back "$CASE: the right password after the guessing"
}

# The program used no CPU time for half a second.
program_idle() {
  local before
  before=$(cut -d' ' -f14,15 "/proc/$KARVELO_PID/stat")
  sleep 0.5
  [ "$(cut -d' ' -f14,15 "/proc/$KARVELO_PID/stat")" = "$before" ]
}

burst_case() {
  local kind=$1 out
  lock a
  find_controls
  click_box
  start_sampler 600000
  out=$("$X_PROBE" xtest-burst "$kind" "${XTEST_BURST:-100000}") || fail "$CASE: the burst was not sent: $out"
  # An X server drops no client: the program takes the burst at its own pace, covered all the
  # while, and is idle again before the password is typed.
  local taken
  taken=$(now_us)
  wait_until 120 program_idle || fail "$CASE: the program was still busy with the burst after 120 s"
  step "  $out; the program took it in $((($(now_us) - taken) / 1000)) ms more"
  alive "$KARVELO_PID" || fail "$CASE: the program ended"
  locked || fail "$CASE: the screen is no longer locked"
  stop_sampler
  SAMPLE=$SAMPLED
  expect_unexposed "$CASE"
  unlock_here a "$PASSWORD"
  expect_given_back "$CASE: the right password after the burst"
}

for mode in ${ONLY_MODES-a b}; do
  for sent in keys click both; do
    run_case "lock screen $mode, synthetic $sent" synthetic_case "$mode" "$sent"
  done
done
run_case "lock screen b, synthetic moves" synthetic_case b moves
run_case "lock screen a, guessing through XTEST" guessing_case
run_case "lock screen a, a burst of keys through XTEST" burst_case keys
run_case "lock screen a, a burst of pointer moves through XTEST" burst_case moves
finish_cases
