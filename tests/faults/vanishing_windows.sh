#!/usr/bin/env bash
# Other clients' windows disappear under the lock's hands: panels are made and destroyed
# without pause while each lock screen hides the taskbar again and again (every load, every
# activation, every wrong password), and a panel the lock has hidden is destroyed before the
# lock shows it again. The X errors this causes must not end or weaken the lock.
# shellcheck source=../lib/x_suite.sh
source "$(dirname "$0")/../lib/x_suite.sh"
start_xvfb

for mode in a b; do
  step "lock screen $mode among vanishing panels"
  start_helper panel
  KEPT=$HELPER_OUT
  KEPT_PID=$HELPER_PID
  start_helper panel
  DOOMED=$HELPER_OUT
  DOOMED_PID=$HELPER_PID
  start_helper panel-churn
  CHURN=$HELPER_PID
  start_karvelo "\\pw\\Marquee\\$mode"
  expect "lock screen $mode does not lock" locked
  expect "lock screen $mode does not hide the panels" unmapped "$KEPT"
  unmapped "$DOOMED" || fail "the second panel is not hidden"

  step "  the hidden panel's owner goes away"
  stop_helper "$DOOMED_PID"

  step "  wrong passwords hide the taskbar again while panels come and go"
  for attempt in $(seq 1 15); do
    unlock "$mode" "wrong$attempt"
    alive "$KARVELO_PID" || fail "the lock ended among vanishing panels"
    unmapped "$KEPT" || fail "a panel came back during the lock"
  done
  # A panel mapped a moment ago may sit above the lock until the lock restacks, so the
  # cover is judged once the churn has stopped.
  stop_helper "$CHURN"
  expect "the lock let go among vanishing panels" locked

  step "  the password still unlocks and the surviving panel comes back"
  unlock "$mode" pw
  # After fifteen wrong passwords its check may wait as long as any (30 s): delayed, not refused.
  wait_until 40 gone "$KARVELO_PID" || fail "lock screen $mode: the right password did not end the lock within the longest wait of a check"
  expect_exit "lock screen $mode, right password"
  keyboard_free || fail "the keyboard is still held"
  mapped "$KEPT" || fail "the surviving panel was not shown again"
  stop_helper "$KEPT_PID"
  if grep -q 'X error' "$WORK/karvelo.log"; then
    step "  (errors the program reported: $(grep -c 'X error' "$WORK/karvelo.log"))"
  fi
done
step "passed"
