#!/usr/bin/env bash
# A lock left alone sleeps: the normal lock screen does not wake at all, the screen-saver lock
# only for its marquee (one tick every 150 ms). A wakeup is a voluntary context switch: the
# process blocking, e.g. to wait for the X server's reply or for its next event.
# shellcheck source=../lib/x_suite.sh
source "$(dirname "$0")/../lib/x_suite.sh"
start_xvfb

idle_seconds=3
# Every thread of the process.
wakeups() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches:/ { n += $2 } END { print n }'; }

for mode in a b; do
  step "lock screen $mode left alone for ${idle_seconds} s"
  start_karvelo "\\pw\\Marquee\\$mode"
  expect "lock screen $mode does not lock" locked
  # What the start and the check above stirred up has settled by then.
  sleep 1
  before=$(wakeups "$KARVELO_PID")
  sleep "$idle_seconds"
  after=$(wakeups "$KARVELO_PID")
  woke=$((after - before))
  allowed=0
  [ "$mode" = b ] && allowed=$((idle_seconds * 1000 / 150 + 1))
  step "  woke $woke times (at most $allowed)"
  [ "$woke" -le "$allowed" ] || fail "lock screen $mode woke $woke times in ${idle_seconds} s, more than $allowed"
  # A lock ends only with its password.
  unlock "$mode" pw
  expect_exit "ending lock screen $mode"
done
step "passed"
