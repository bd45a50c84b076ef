#!/usr/bin/env bash
# Measures karvelo98's Wayland lock beside swaylock on the same sway (Debian 13's, headless, two
# outputs, in the root the Wayland lock suites use), one run of each, and prints the figures
# and karvelo98's ratios to swaylock's:
# - exec to "locked": from the exec to the compositor's ext_session_lock_v1.locked event as the
#   client received it (the client's own WAYLAND_DEBUG timestamps, against the clock read just
#   before the exec);
# - exec to covered: every output has a buffer: the client's first commit of a buffer on the
#   last of its lock surfaces (same timestamps; the compositor shows it at its next refresh);
# - exec to the form drawn: every output shows what the locker draws on it: on a surface whose
#   first buffer was a cover (one colour, the client lets its buffer go at once, and a second
#   buffer follows), the second commit; otherwise the first;
# - peak RSS: the sum of VmHWM over the locker's processes (swaylock and its password child;
#   karvelo98: the program, its guard and what they started) once the lock is up;
# - wakeups in 10 s idle: voluntary context switches of every thread of those processes over
#   10 s with nothing happening, starting 2 s after the lock is up (involuntary ones beside).
# Each locker is started RUNS times (default 5) in the one session: the times and the RSS are
# the median of the runs (with the lowest and highest beside), the wakeups are counted in the
# first run. The lock lines use the default marquee ("Marquee"), as a lock started from the
# options dialog without one does (another marquee loads the screen-saver lock hidden behind the
# normal one, and its marquee ticks wake the program: the X11 bench measures that case).
# No pass or fail: figures to read beside the targets (time to lock at most swaylock's, every
# output covered no later than swaylock's first frame, RSS at most 1.2 x swaylock's, no wakeup
# on the normal lock screen).
#
#   bench/wayland_lock.sh [BUILD_DIR]     (default: build; karvelo98 and the tests' virtual
#                                          mouse and keyboard are built there when missing)
# Needs root (the compositor runs in a chroot); exits 77 like the suites where it cannot run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
idle_s=10
runs=${RUNS:-5}

# --- the build (before the session: the suite library re-runs this script in a namespace) ----
if [ -z "${KARVELO_WL_NAMESPACE:-}" ]; then
  "$root/scripts/setup.sh" test >&2
  [ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
  cmake --build "$build" -j2 --target karvelo98 karvelo98_program karvelo98_guard karvelo_virtual_input >&2
fi

# shellcheck disable=SC2034  # read by the library
SUITE=wayland-bench STEP_FD=2
# shellcheck source=../tests/e2e/wayland_lock/compositor.sh
source "$root/tests/e2e/wayland_lock/compositor.sh"
KARVELO=$build/karvelo98
WL_VIRTUAL_INPUT=$build/tests/e2e/wayland_lock/karvelo_virtual_input
# shellcheck source=../tests/e2e/wayland_lock/program.sh
source "$root/tests/e2e/wayland_lock/program.sh"

wl_start sway --outputs 2

# The clock as WAYLAND_DEBUG prints it: the wall clock in microseconds, cut to 32 bits, shown
# as milliseconds (it wraps every 71 minutes).
debug_clock_now() {
  local us=${EPOCHREALTIME//[.,]/}
  awk -v us="$us" 'BEGIN { printf "%.3f", (us % 4294967296) / 1000 }'
}

# From a client's WAYLAND_DEBUG log: "LOCKED COVERED DRAWN", the times (ms after START) of the
# locked event, of the first buffer committed on the last lock surface to get one, and of the
# drawn buffer (see above) on the last lock surface to get one.
# (Objects are written interface#id by Debian 13's libwayland, interface@id by Debian 12's.)
debug_times() {
  awk -v start="$2" '
    function at(line) { d = substr(line, 2, index(line, "]") - 2) - start; if (d < -2147483.648) d += 4294967.296; return d }
    function surface(line) { match(line, /wl_surface[#@][0-9]+/); return substr(line, RSTART + 11, RLENGTH - 11) }
    function buffer(line) { match(line, /wl_buffer[#@][0-9]+/); return substr(line, RSTART + 10, RLENGTH - 10) }
    BEGIN { locked = -1 }
    /ext_session_lock_v1[#@][0-9]+\.locked\(\)/ && locked < 0 { locked = at($0) }
    /-> ext_session_lock_v1[#@][0-9]+\.get_lock_surface\(/ { lock[surface($0)] = 1; surfaces++ }
    /-> wl_surface[#@][0-9]+\.attach\(wl_buffer[#@]/ { attached[surface($0)] = buffer($0) }
    /-> wl_surface[#@][0-9]+\.commit\(\)/ {
      s = surface($0)
      if ((s in lock) && (s in attached) && n[s] < 2) { n[s]++; when[s, n[s]] = at($0); committed[attached[s]] = s SUBSEP n[s] } }
    # A buffer let go right after its commit, before the surface commits again: a cover.
    /-> wl_buffer[#@][0-9]+\.destroy\(\)/ { b = buffer($0); if (b in committed) { gone[committed[b]] = 1; delete committed[b] } }
    END {
      covered = drawn = -1; all = surfaces > 0
      for (s in lock) {
        if (!n[s]) { all = 0; continue }
        d = (n[s] >= 2 && gone[s, 1]) ? when[s, 2] : when[s, 1]
        if (when[s, 1] > covered) covered = when[s, 1]
        if (d > drawn) drawn = d
      }
      f = "%.1f"
      printf "%s %s %s\n", (locked < 0 ? "-" : sprintf(f, locked)), (all ? sprintf(f, covered) : "-"), (all ? sprintf(f, drawn) : "-") }' "$1"
}

# Peak RSS (KiB) summed over processes, and voluntary / involuntary switches of all their threads.
peak_rss() { local pid sum=0 v; for pid in "$@"; do v=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null) && sum=$((sum + ${v:-0})); done; echo "$sum"; }
switches() {
  local pid
  for pid in "$@"; do cat /proc/"$pid"/task/*/status 2>/dev/null; done |
    awk '/^voluntary_ctxt_switches:/ { v += $2 } /^nonvoluntary_ctxt_switches:/ { n += $2 } END { print v + 0, n + 0 }'
}

# RUNS[name] holds "LOCKED COVERED DRAWN RSS" lines, one a run; WAKE[name] "VOLUNTARY INVOLUNTARY".
declare -A RUNS_OF WAKE
NAMES=()
# measure NAME PIDS_COMMAND LOG START RUN: the figures of a locker that is up.
measure() {
  local name=$1 pids_of=$2 log=$3 start=$4 run=$5 times pids before after
  times=$(debug_times "$log" "$start")
  sleep 2
  # shellcheck disable=SC2046
  pids=$($pids_of | xargs)
  [ "$run" -eq 1 ] && NAMES+=("$name")
  # shellcheck disable=SC2086
  RUNS_OF[$name]+="$times $(peak_rss $pids)"$'\n'
  if [ "$run" -eq 1 ]; then
    # shellcheck disable=SC2086
    before=$(switches $pids)
    sleep "$idle_s"
    # shellcheck disable=SC2086
    after=$(switches $pids)
    WAKE[$name]="$((${after% *} - ${before% *})) $((${after#* } - ${before#* }))"
  fi
  step "$name, run $run: $times $(peak_rss $pids)"
}

# swaylock and the child it forks to check passwords.
swaylock_pids() {
  local file stat ppid
  echo "$SWAYLOCK_PID"
  for file in /proc/[0-9]*/stat; do
    { read -r stat <"$file"; } 2>/dev/null || continue
    stat=${stat##*) }
    ppid=$(cut -d' ' -f2 <<<"$stat")
    [ "$ppid" = "$SWAYLOCK_PID" ] && { file=${file#/proc/}; echo "${file%/stat}"; }
  done
  return 0
}
# Its libraries into the page cache first, as the program's are (it was just built).
"${WL_IN_SESSION[@]}" swaylock --version >/dev/null 2>&1 || true
for run in $(seq "$runs"); do
  step "swaylock, run $run"
  pointer_to_middle "$(pointer_output)"
  start=$(debug_clock_now)
  "${WL_IN_SESSION[@]}" WAYLAND_DEBUG=1 swaylock --color 00ff00 2>"$WORK/swaylock.debug" &
  SWAYLOCK_PID=$!
  PIDS+=("$SWAYLOCK_PID")
  wait_until 20 wl_every_output 00ff00 || fail "swaylock did not lock"
  measure swaylock swaylock_pids "$WORK/swaylock.debug" "$start" "$run"
  # swaylock unlocks on SIGUSR1.
  kill -USR1 "$SWAYLOCK_PID"
  wait_until 20 wl_desktop_shown || fail "swaylock did not unlock"
done

for mode in a b; do
  name=karvelo98-$mode
  for run in $(seq "$runs"); do
    step "$name, run $run"
    pointer_to_middle "$(pointer_output)"
    ERR=$WORK/stderr.$mode
    start=$(debug_clock_now)
    env -u DISPLAY "${WL_CLIENT_ENV[@]}" XDG_SESSION_TYPE=wayland \
      WAYLAND_DEBUG=1 "$KARVELO" --auto-start-fd 3 3< <(printf '%s\n' "\\$PASSWORD\\Marquee\\$mode") \
      >>"$LOG" 2>"$WORK/$name.debug" &
    KARVELO_PID=$!
    PIDS+=("$KARVELO_PID")
    cp /dev/null "$ERR"
    lock_up_or_ended() { gone "$KARVELO_PID" || lock_shown "$mode"; }
    wait_until 30 lock_up_or_ended || fail "$name did not lock ($LOCK_SEEN)"
    gone "$KARVELO_PID" && fail "$name ended before it locked: $(grep -v '^\[' "$WORK/$name.debug" | tail -n 3)"
    measure "$name" our_processes "$WORK/$name.debug" "$start" "$run"
    [ "$mode" = b ] && FORM_OUTPUT=$(pointer_output)
    type_password "$mode" "$PASSWORD"
    wait_until 20 none_of_ours_left || fail "$name did not end with its password"
    wait_until 20 wl_desktop_shown || fail "$name did not unlock"
  done
done
wl_stop

# --- the table --------------------------------------------------------------------------
# "MEDIAN (LOW-HIGH)" of column COLUMN of a locker's runs ("-" where a run has no figure).
median_of() {
  printf '%s' "${RUNS_OF[$1]}" | awk -v c="$2" 'NF { print $c }' | sort -g | awk '
    { v[n++] = $1; if ($1 == "-") bad = 1 }
    END { if (n == 0 || bad) { print "-"; exit } m = n % 2 ? v[(n - 1) / 2] : (v[n / 2 - 1] + v[n / 2]) / 2
          printf "%g (%g-%g)\n", m, v[0], v[n - 1] }'
}
ratio() { awk -v a="${1%% *}" -v b="${2%% *}" 'BEGIN { if (a == "-" || b == "-" || b == 0) print "-"; else printf "%.2f", a / b }'; }
echo "Medians of $runs runs (lowest-highest); wakeups in the first run."
echo
echo "| locker | exec to locked (ms) | exec to covered, every output (ms) | exec to form drawn, every output (ms) | peak RSS (KiB) | wakeups in ${idle_s} s idle (involuntary) | ratios to swaylock: locked, covered, drawn, RSS; covered to swaylock's first frame |"
echo "|---|---|---|---|---|---|---|"
# swaylock draws what it shows in its first frame: its covered and drawn are one moment.
base_locked=$(median_of swaylock 1) base_covered=$(median_of swaylock 2) base_drawn=$(median_of swaylock 3) base_rss=$(median_of swaylock 4)
for name in "${NAMES[@]}"; do
  locked=$(median_of "$name" 1) covered=$(median_of "$name" 2) drawn=$(median_of "$name" 3) rss=$(median_of "$name" 4)
  read -r wake involuntary <<<"${WAKE[$name]}"
  echo "| $name | $locked | $covered | $drawn | $rss | $wake ($involuntary) | $(ratio "$locked" "$base_locked"), $(ratio "$covered" "$base_covered"), $(ratio "$drawn" "$base_drawn"), $(ratio "$rss" "$base_rss"); $(ratio "$covered" "$base_drawn") |"
done
echo
echo "sway $(wl_as_user sway --version 2>/dev/null | awk '{ print $NF }'), 2 outputs of 1024x768, headless, pixman; $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg)"
