#!/usr/bin/env bash
# What a lock screen costs while another client takes the keyboard focus from it every
# millisecond (as a window manager that insists on the focus would): the lock's CPU (program
# and guard, one core = 100 %), its wakeups, and how often it took the focus back. Each run
# gets a fresh Xvfb; prints one line per lock screen and run.
#
#   bench/focus_fight.sh [--runs N] [--seconds S] [--program KARVELO98] [--build DIR]
#
# --program measures another build of the program (e.g. one kept from before a change).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

runs=3
seconds=10
build="$root/build"
program=
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --program) program=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    *) echo "usage: $0 [--runs N] [--seconds S] [--program KARVELO98] [--build DIR]" >&2; exit 2 ;;
  esac
done
export KARVELO=${program:-$build/karvelo98} X_PROBE=$build/karvelo_x_probe
if [ ! -x "$KARVELO" ] || [ ! -x "$X_PROBE" ]; then
  echo "build karvelo98 and karvelo_x_probe first ($build)" >&2
  exit 2
fi

# shellcheck disable=SC2034  # read by the library
SUITE=focus-fight STEP_FD=2
# shellcheck source=../tests/lib/x_suite.sh
source "$root/tests/lib/x_suite.sh"

echo "program: $KARVELO; the focus taken every 1 ms for $seconds s" >&2
for run in $(seq 1 "$runs"); do
  for mode in a b; do
    start_xvfb
    start_karvelo "\\bench\\Marquee\\$mode"
    expect "lock screen $mode does not lock" locked
    sleep 1
    line=$("$X_PROBE" focus-thief 1 $((seconds * 1000)) --pid "$KARVELO_PID" | tail -n 1)
    echo "mode=$mode run=$run $line"
    alive "$KARVELO_PID" || fail "the lock ended under the focus fight"
    locked || fail "the lock did not hold under the focus fight"
    kill "$KARVELO_PID"
    expect_exit "ending lock screen $mode"
    stop_xvfb
  done
done
