# shellcheck shell=bash
# Shared by the fault suites: a private Xvfb, helper clients, waiting on what another client
# can observe, and clean-up of everything a suite started.
# Needs KARVELO (the program) and FAULT_CLIENT (the helper client), set by CTest.
set -euo pipefail

SUITE=$(basename "$0" .sh)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/karvelo-faults-$SUITE.XXXXXX")
PIDS=()
XVFB_PID=
SCREEN_W=1024
SCREEN_H=768

cleanup() {
  local status=$?
  # The clients first, so none of them sees its server go away.
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  if [ "$status" -ne 0 ] && [ -s "$WORK/karvelo.log" ]; then
    echo "--- program output ---" >&2
    tail -n 40 "$WORK/karvelo.log" >&2
  fi
  rm -rf "$WORK"
  exit "$status"
}
trap cleanup EXIT

fail() { echo "FAIL [$SUITE]: $*" >&2; exit 1; }
step() { echo "[$SUITE] $*"; }

# Runs the command until it succeeds; false after SECONDS.
wait_until() {
  local seconds=$1; shift
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.02
  done
}
expect() { local what=$1; shift; wait_until 10 "$@" || fail "$what"; }

start_xvfb() {
  local fdfile="$WORK/display"
  : >"$fdfile"
  Xvfb -displayfd 9 -screen 0 "${SCREEN_W}x${SCREEN_H}x24" -nolisten tcp 9>"$fdfile" 2>"$WORK/xvfb.log" &
  XVFB_PID=$!
  wait_until 15 grep -q . "$fdfile" || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
  export DISPLAY=":$(head -n1 "$fdfile")"
}

alive() { [ -e "/proc/$1" ] && ! grep -q '^[0-9]* ([^)]*) Z' "/proc/$1/stat" 2>/dev/null; }
gone() { ! alive "$1"; }

start_karvelo() {
  KARVELO_DEFAULT_PASSWORD=karvelo "$KARVELO" "$@" >>"$WORK/karvelo.log" 2>&1 &
  KARVELO_PID=$!
  PIDS+=("$KARVELO_PID")
}

# Waits for the program to end; fails unless it ended with status 0 (a crash is a signal).
expect_exit() {
  wait_until 10 gone "$KARVELO_PID" || fail "$1: the program is still running"
  local status=0
  wait "$KARVELO_PID" || status=$?
  [ "$status" -eq 0 ] || fail "$1: the program ended with status $status"
}

# Starts a helper that prints one line when it is ready; HELPER_PID and HELPER_OUT are set.
start_helper() {
  local out="$WORK/helper.$1.$RANDOM"
  "$FAULT_CLIENT" "$@" >"$out" 2>>"$WORK/helpers.log" &
  HELPER_PID=$!
  PIDS+=("$HELPER_PID")
  wait_until 10 grep -q . "$out" || fail "helper $1 did not start"
  HELPER_OUT=$(head -n1 "$out")
}
stop_helper() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }

locked() { "$FAULT_CLIENT" locked; }
covered() { "$FAULT_CLIENT" covered; }
keyboard_free() { "$FAULT_CLIENT" keyboard-free; }
keyboard_held() { ! "$FAULT_CLIENT" keyboard-free; }
pointer_held() { ! "$FAULT_CLIENT" pointer-free; }
mapped() { "$FAULT_CLIENT" mapped "$1"; }
unmapped() { ! "$FAULT_CLIENT" mapped "$1"; }

# Types the password into a lock screen and presses its "Ok", with the pointer only: the
# box is in the middle of the screen, "Ok" 600 (mode a) or 840 (mode b) twips lower. Moving
# straight onto a control does not pin the pointer. The screen-saver lock shows its prompt
# after the set number of pointer moves over its surface (40, the options dialog's scroll bar),
# away from the marquee's band.
unlock() {
  local mode=$1 password=$2 i
  if [ "$mode" = b ]; then
    for i in $(seq 1 45); do xdotool mousemove $((60 + i * 3)) $((60 + (i % 2) * 5)); done
  fi
  xdotool mousemove $((SCREEN_W / 2 - 1)) $((SCREEN_H / 2 - 1)) click 1
  # Whatever was typed into the box before goes first, however long it is.
  # shellcheck disable=SC2046  # one word per key on purpose
  xdotool key --delay 0 ctrl+a BackSpace End $(printf 'BackSpace %.0s' $(seq 1 80))
  xdotool type --delay 15 "$password"
  local below=40
  [ "$mode" = b ] && below=56
  xdotool mousemove $((SCREEN_W / 2)) $((SCREEN_H / 2 + below)) click 1
}

rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
