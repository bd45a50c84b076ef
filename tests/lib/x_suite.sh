# shellcheck shell=bash
# Shared by every X test suite (end-to-end, faults, the Wine run) and the benchmarks: a private
# Xvfb, a window manager when asked, waiting on what another client can observe, the program
# and its log, and clean-up of everything a suite started, the program's guard and whatever
# it restarted included.
#
# A suite sources this file, then calls start_xvfb. Environment (set by CTest):
#   KARVELO   the program (karvelo98)           X_PROBE   the X probe (karvelo_x_probe)
#   KARVELO_E2E_WM   a window manager to run the suite under (e.g. openbox), optional
set -euo pipefail

SUITE=${SUITE:-$(basename "$0" .sh)}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/karvelo-$SUITE.XXXXXX")
LOG="$WORK/karvelo.log"
PIDS=()
XVFB_PID=
SCREEN_W=1024
SCREEN_H=768
CLEANUP_HOOKS=()
WAIT_POLL=0.02
: >"$LOG"

# --- reporting ------------------------------------------------------------------------

fail() { echo "FAIL [$SUITE]: $*" >&2; exit 1; }
# STEP_FD=2 keeps the steps off standard output (the benchmarks print their tables there).
step() { echo "[$SUITE] $*" >&"${STEP_FD:-1}"; }

# A table of cases goes on after a case fails, so that one run shows every case that fails:
# note_failure records it, finish_suite fails the suite if anything was recorded.
FAILURES=()
note_failure() { echo "FAIL [$SUITE]: $*" >&2; FAILURES+=("$*"); }
finish_suite() {
  if [ ${#FAILURES[@]} -gt 0 ]; then
    echo "[$SUITE] ${#FAILURES[@]} failed:" >&2
    printf '  %s\n' "${FAILURES[@]}" >&2
    exit 1
  fi
  step "passed"
}

# Runs CMD before the suite's own clean-up (e.g. to end a Wine server).
on_cleanup() { CLEANUP_HOOKS+=("$1"); }

# --- waiting --------------------------------------------------------------------------

# Runs the command until it succeeds; false after SECONDS (fractions allowed).
wait_until() {
  local seconds=$1; shift
  local deadline=$(($(now_us) + $(awk -v s="$seconds" 'BEGIN { printf "%d", s * 1000000 }')))
  until "$@" >/dev/null 2>&1; do
    [ "$(now_us)" -ge "$deadline" ] && return 1
    sleep "$WAIT_POLL"
  done
}
now_us() { echo "${EPOCHREALTIME//[.,]/}"; }
expect() { local what=$1; shift; wait_until 10 "$@" || fail "$what"; }

# --- the X server and a window manager -----------------------------------------------

# start_xvfb [--size WxH] [--screens N] [--dpi N] [--wm PROGRAM]: a private Xvfb with Composite
# (on :N, exported as DISPLAY), N screens of the size (1024x768) at N dots an inch (96, the
# forms' design-time density: Xvfb's own default is 100, and the lock lays its forms out at the
# server's). Runs the window manager given, or KARVELO_E2E_WM when set, and waits until it
# manages windows.
start_xvfb() {
  local size="${SCREEN_W}x${SCREEN_H}" screens=1 dpi=96 wm=${KARVELO_E2E_WM:-}
  while [ $# -gt 0 ]; do
    case $1 in
      --size) size=$2; shift 2 ;;
      --dpi) dpi=$2; shift 2 ;;
      --screens) screens=$2; shift 2 ;;
      --wm) wm=$2; shift 2 ;;
      *) fail "start_xvfb: unknown option $1" ;;
    esac
  done
  SCREEN_W=${size%x*}
  SCREEN_H=${size#*x}
  local args=() s
  for s in $(seq 0 $((screens - 1))); do args+=(-screen "$s" "${size}x24"); done
  local fdfile="$WORK/display.$RANDOM"
  : >"$fdfile"
  # -noreset: a server that resets when its last client goes refuses connections meanwhile,
  # and a tool that dies right after starting the lock (xss-lock without logind) is often
  # that last client.
  Xvfb -displayfd 9 "${args[@]}" -dpi "$dpi" +extension Composite -nolisten tcp -noreset 9>"$fdfile" >>"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  wait_until 30 grep -q . "$fdfile" || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
  DISPLAY=":$(head -n1 "$fdfile")"
  export DISPLAY
  step "Xvfb on $DISPLAY ($screens x $size)"
  if [ -n "$wm" ]; then start_wm "$wm"; fi
}

# The window manager has announced itself and manages a new window (sets its WM_STATE).
# Each is a step a loaded machine can take seconds over; none is a fixed sleep.
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wm_manages() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state'; }
wm_up_or_gone() { wm_running || gone "$WM_PID"; }
start_wm() {
  local attempt
  # A manager that could not start on a loaded machine (it gave up on the display) is started
  # again; one that is merely slow is waited for.
  for attempt in 1 2 3; do
    "$1" --sm-disable >>"$WORK/wm.log" 2>&1 &
    WM_PID=$!
    PIDS+=("$WM_PID")
    wait_until 60 wm_up_or_gone || fail "$1 did not start within 60 s: $(tail -n 5 "$WORK/wm.log")"
    wm_running && break
    alive "$XVFB_PID" || fail "Xvfb ended under $1: $(tail -n 5 "$WORK/xvfb.log")"
    step "$1 ended at start (attempt $attempt): $(tail -n 1 "$WORK/wm.log")"
  done
  wm_running || fail "$1 did not start: $(tail -n 5 "$WORK/wm.log")"
  # A window mapped now is managed once the manager is past its start-up. Openbox drops a map
  # request that comes in the middle of its start-up (the window then stays unmapped for
  # good, seen in about one start in ten): a window it has not taken on within a few seconds
  # is replaced by a new one.
  local probe_pid managed=0
  for attempt in 1 2 3 4 5 6; do
    start_helper window normal
    probe_pid=$HELPER_PID
    wait_until 10 wm_manages "$HELPER_OUT" && managed=1
    stop_helper "$probe_pid"
    [ "$managed" = 1 ] && break
    step "$1 took on no window within 10 s (attempt $attempt); mapping another"
  done
  [ "$managed" = 1 ] || fail "$1 does not manage windows: $(tail -n 5 "$WORK/wm.log")"
  step "under $(basename "$1")"
}

stop_xvfb() {
  end_our_processes
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
  XVFB_PID=
}

# --- processes ------------------------------------------------------------------------

alive() {
  local stat
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
  stat=${stat##*) }
  [ "${stat:0:1}" != Z ] && [ "${stat:0:1}" != X ]
}
gone() { ! alive "$1"; }

# Every karvelo98 and karvelo98-guard process running for this suite's display, whoever
# started it (the guard restarts the program itself).
# (One grep over every process's name: a cat for each would take seconds on a busy machine.)
our_processes() {
  local file pid
  for file in $(grep -slxE 'karvelo98|karvelo98-guard' /proc/[0-9]*/comm); do
    pid=${file#/proc/}
    pid=${pid%/comm}
    alive "$pid" || continue
    { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "DISPLAY=$DISPLAY" && echo "$pid"
  done
  return 0
}
guard_pid() {
  local pid comm
  for pid in $(our_processes); do
    { read -r comm <"/proc/$pid/comm"; } 2>/dev/null || continue
    [ "$comm" = karvelo98-guard ] && { echo "$pid"; return 0; }
  done
  return 1
}
# The program itself (not the guard); when the guard restarted it, the new one.
program_pid() {
  local pid comm
  for pid in $(our_processes); do
    { read -r comm <"/proc/$pid/comm"; } 2>/dev/null || continue
    [ "$comm" = karvelo98 ] && { echo "$pid"; return 0; }
  done
  return 1
}
# Every lock the guard brought back since the log began holds keyboard and pointer itself:
# until then what is typed is the guard's and goes nowhere.
lock_back() {
  local ended back
  ended=$(grep -c "the lock program ended abnormally" "$LOG" 2>/dev/null) || true
  back=$(grep -c "the lock is back and holds the keyboard and the pointer" "$LOG" 2>/dev/null) || true
  [ "${ended:-0}" -gt 0 ] && [ "${back:-0}" -ge "$ended" ]
}

none_of_ours_left() { [ -z "$(our_processes)" ]; }

end_our_processes() {
  [ -n "${DISPLAY:-}" ] || return 0
  local pids
  pids=$(our_processes)
  [ -n "$pids" ] || return 0
  # shellcheck disable=SC2086  # a list of pids
  kill -TERM $pids 2>/dev/null || true
  wait_until 2 none_of_ours_left || {
    # shellcheck disable=SC2046
    kill -KILL $(our_processes) 2>/dev/null || true
  }
}

# start_karvelo ARGS...: the program, its output appended to $LOG; KARVELO_PID is its process.
start_karvelo() {
  KARVELO_DEFAULT_PASSWORD=${KARVELO_DEFAULT_PASSWORD:-karvelo} "$KARVELO" "$@" >>"$LOG" 2>&1 &
  KARVELO_PID=$!
  PIDS+=("$KARVELO_PID")
}
# start_karvelo_stdin LINE: the auto-start line handed over on standard input.
start_karvelo_stdin() {
  KARVELO_DEFAULT_PASSWORD=${KARVELO_DEFAULT_PASSWORD:-karvelo} "$KARVELO" --auto-start-fd 0 \
    < <(printf '%s\n' "$1") >>"$LOG" 2>&1 &
  KARVELO_PID=$!
  PIDS+=("$KARVELO_PID")
}

# expect_exit WHAT [STATUS]: waits for the program to end; fails unless it ended with STATUS
# (0). A crash is a status above 128.
expect_exit() {
  local want=${2:-0}
  wait_until 10 gone "$KARVELO_PID" || fail "$1: the program is still running"
  local status=0
  wait "$KARVELO_PID" || status=$?
  [ "$status" -eq "$want" ] || fail "$1: the program ended with status $status, not $want"
}

# Starts a probe mode that prints one line when it is ready; HELPER_PID and HELPER_OUT (that
# line) are set, HELPER_FILE is where the rest of its output goes.
start_helper() {
  HELPER_FILE="$WORK/helper.$1.$RANDOM"
  "$X_PROBE" "$@" >"$HELPER_FILE" 2>>"$WORK/helpers.log" &
  HELPER_PID=$!
  PIDS+=("$HELPER_PID")
  wait_until 10 grep -q . "$HELPER_FILE" || fail "probe $1 did not start: $(tail -n 3 "$WORK/helpers.log")"
  HELPER_OUT=$(head -n1 "$HELPER_FILE")
}
stop_helper() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }

# --- what another client sees ---------------------------------------------------------

locked() { "$X_PROBE" locked; }
covered() { "$X_PROBE" covered; }
keyboard_free() { "$X_PROBE" keyboard-free; }
keyboard_held() { ! "$X_PROBE" keyboard-free; }
pointer_free() { "$X_PROBE" pointer-free; }
pointer_held() { ! "$X_PROBE" pointer-free; }
mapped() { "$X_PROBE" mapped "$1"; }
unmapped() { ! "$X_PROBE" mapped "$1"; }
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }

# A desktop of one colour under everything that counts the keys reaching it (see the probe's
# desktop mode): DESKTOP_FILE holds its output; desktop_keys prints the count.
DESKTOP_COLOUR=00c060
# shellcheck disable=SC2034  # for the suites
start_desktop() {
  start_helper desktop --colour "$DESKTOP_COLOUR" "$@"
  DESKTOP_PID=$HELPER_PID
  DESKTOP_FILE=$HELPER_FILE
  DESKTOP_WINDOW=$HELPER_OUT
}
desktop_keys() { grep -c '^key ' "$DESKTOP_FILE" || true; }

# start_sampler MS: the 1 ms sampler watching for the desktop's colour on every screen, in the
# background, for MS ms at most; sampler_result waits for its line (samples=N exposed=M
# longest_ms=L ...) and sets SAMPLED to it, stop_sampler ends it first. (Not in a $(...):
# the sampler is this shell's child.)
start_sampler() {
  SAMPLER_FILE="$WORK/sampler.$RANDOM"
  "$X_PROBE" sample "$1" --colour "$DESKTOP_COLOUR" >"$SAMPLER_FILE" 2>>"$WORK/helpers.log" &
  SAMPLER_PID=$!
  PIDS+=("$SAMPLER_PID")
}
stop_sampler() { kill -TERM "$SAMPLER_PID" 2>/dev/null || true; sampler_result; }
sampler_result() {
  wait "$SAMPLER_PID" || fail "the sampler failed: $(tail -n 3 "$WORK/helpers.log")"
  # shellcheck disable=SC2034  # for the suites
  SAMPLED=$(cat "$SAMPLER_FILE")
}
# The value of KEY in a line of key=value pairs.
field() { tr ' ' '\n' <<<"$1" | sed -n "s/^$2=//p"; }

# --- the lock screens -----------------------------------------------------------------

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

# The same from the keyboard alone, as a person without a mouse (or whose pointer moves but
# cannot click) does it: the box has the focus as the lock screen comes up, after a relock and
# the moment the lock holds a keyboard another program had; Ctrl+A and Backspaces empty it,
# Tab goes to "Ok" and Return presses it. The screen-saver lock's prompt still opens on the
# pointer's moves (nothing else opens it); no click is made.
unlock_by_keyboard() {
  local mode=$1 password=$2 i
  if [ "$mode" = b ]; then
    for _ in 1 2 3 4 5; do
      for i in $(seq 1 45); do xdotool mousemove $((60 + i * 3)) $((60 + (i % 2) * 5)); done
      wait_until 1 "$X_PROBE" lock-controls && break
    done
  fi
  # shellcheck disable=SC2046  # one word per key on purpose
  xdotool key --delay 0 ctrl+a BackSpace End $(printf 'BackSpace %.0s' $(seq 1 80))
  xdotool type --delay 15 "$password"
  xdotool key Tab Return
}

# --- clean-up -------------------------------------------------------------------------

cleanup() {
  local status=$?
  set +e
  local hook
  for hook in "${CLEANUP_HOOKS[@]}"; do eval "$hook"; done
  # The clients first, so none of them sees its server go away.
  local pid
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  end_our_processes
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null; done
  stop_xvfb
  wait 2>/dev/null
  if [ "$status" -ne 0 ] && [ -s "$LOG" ]; then
    echo "--- program output (last 60 lines) ---" >&2
    tail -n 60 "$LOG" >&2
  fi
  rm -rf "$WORK"
  exit "$status"
}
trap cleanup EXIT

# How much busier the machine is than its cores (the last minute's load average over the number
# of cores, at least 1). A bound on how fast the lock reacts is stretched by it, and the figure
# is printed beside the result: a loaded machine slows the lock and the probe alike, and a bound
# fixed for an idle one would measure the machine. What must never happen (a desktop pixel, a
# key at the desktop) has no such stretch.
load_scale() {
  awk -v n="$(nproc)" '{ s = $1 / n; if (s < 1) s = 1; printf "%.2f\n", s }' /proc/loadavg
}

# within MEASURED BOUND: MEASURED is a number between 0 and BOUND times the load scale.
within() {
  awk -v m="$1" -v b="$2" -v s="$(load_scale)" 'BEGIN { exit !(m >= 0 && m <= b * s) }'
}
