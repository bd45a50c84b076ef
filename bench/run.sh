#!/usr/bin/env bash
# Measures karvelo98 beside the screen lockers people already use (i3lock, slock and
# xsecurelock, from Debian's packages) and beside the floor, a bare Xlib program that only
# covers the screen and grabs the keyboard. Every run of every locker gets a fresh Xvfb;
# the lockers take turns within each round, so a noisy machine hits them all alike.
# Prints markdown tables of min / median / max and whether each target is met.
#
#   bench/run.sh [--runs N] [--idle-seconds S] [--quick]
#
# --quick: 3 runs and 2 s of idle time, to check that everything works.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

runs=5
idle_s=10
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --idle-seconds) idle_s=$2; shift 2 ;;
    --quick) runs=3; idle_s=2; shift ;;
    *) echo "usage: $0 [--runs N] [--idle-seconds S] [--quick]" >&2; exit 2 ;;
  esac
done

# --- what is needed -------------------------------------------------------------------
"$root/scripts/setup.sh" build
"$root/scripts/install-missing.sh" --as bench xvfb i3lock suckless-tools xsecurelock libbenchmark-dev picom

build="$root/build-bench"
# -U: build directories from when the benchmarks were hooked into the project from outside
# still name that hook, which is gone.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKARVELO_TESTS=OFF \
  -U CMAKE_PROJECT_INCLUDE >/dev/null
jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))
targets=(karvelo_x_probe floor_lock)
known=$(ninja -C "$build" -t targets all)
grep -q '^karvelo98:' <<<"$known" && targets+=(karvelo98)
grep -q '^pointer_move_bench:' <<<"$known" && targets+=(pointer_move_bench interface_floor_bench)
ninja -C "$build" -j "$jobs" "${targets[@]}" >&2

# The shared X suite library: a private Xvfb for each run, clean-up of all of it on exit.
# shellcheck disable=SC2034  # read by the library
SUITE=bench STEP_FD=2
# shellcheck source=../tests/lib/x_suite.sh
source "$root/tests/lib/x_suite.sh"
work=$WORK

# Debian installs slock with file capabilities (to shield itself from the OOM killer); where
# the kernel refuses those (containers), exec fails. A plain copy runs and only warns.
install -m 755 /usr/bin/slock "$work/slock"

probe=("$build/karvelo_x_probe" lock-time)
lockers=(floor)
if [ -x "$build/karvelo98" ]; then
  lockers+=(karvelo98 karvelo98-saver karvelo98-marquee)
else
  echo "karvelo98 is not built yet: measuring the others only" >&2
fi
lockers+=(i3lock slock xsecurelock)

# Sets argv to the command line of one locker. Ours locks from its auto-start line.
locker_argv() {
  case "$1" in
    floor) argv=("$build/bench/floor_lock") ;;
    karvelo98) argv=("$build/karvelo98" '\bench\Marquee\a') ;;
    karvelo98-saver) argv=("$build/karvelo98" '\bench\Marquee\b') ;;
    # A marquee other than "Marquee" loads the screen-saver lock hidden behind the normal one,
    # and its marquee timer ticks while hidden (as the program is written).
    karvelo98-marquee) argv=("$build/karvelo98" '\bench\Hello\a') ;;
    i3lock) argv=(i3lock -n -c 000000) ;;
    slock) argv=("$work/slock") ;;
    # Told not to use the composite overlay, it covers the screen with ordinary windows that a
    # second client can see; with the overlay it would cover it all the same.
    xsecurelock) argv=(env XSECURELOCK_NO_COMPOSITE=1 xsecurelock) ;;
  esac
}

results="$work/results"
: >"$results"
echo "Measuring ${#lockers[@]} programs, $runs runs each, ${idle_s} s idle per run..." >&2
for run in $(seq "$runs"); do
  for name in "${lockers[@]}"; do
    locker_argv "$name"
    start_xvfb --size 1280x800 --wm ""
    if line=$("${probe[@]}" --server-pid "$XVFB_PID" --idle-ms $((idle_s * 1000)) \
        -- "${argv[@]}" 2>>"$work/$name.log"); then
      echo "$name $line" >>"$results"
    else
      echo "run $run: $name did not lock ($line); its log:" >&2
      tail -5 "$work/$name.log" >&2
    fi
    stop_xvfb
  done
  echo "  round $run of $runs done" >&2
done

# Under a compositor (picom, xrender backend), started before the lock or during it: the X
# server's peak memory and its longest round trip while locked, ours beside i3lock's. A
# compositor keeps a pixmap for every window it draws, so what a locker's windows cost shows
# in the server.
compositor_results="$work/compositor"
: >"$compositor_results"
peak_mib() { awk '/^VmHWM:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }
for run in $(seq "$runs"); do
  for name in karvelo98 karvelo98-saver i3lock; do
    for when in before during; do
      locker_argv "$name"
      start_xvfb --size 1280x800 --wm ""
      [ "$when" = before ] && { picom --backend xrender --config /dev/null >>"$work/picom.log" 2>&1 & PIDS+=("$!"); sleep 1; }
      "${argv[@]}" >>"$work/$name.log" 2>&1 &
      locker_pid=$!
      PIDS+=("$locker_pid")
      if ! wait_until 10 "$build/karvelo_x_probe" locked; then
        echo "compositor run $run: $name did not lock" >&2
        stop_xvfb
        continue
      fi
      [ "$when" = during ] && { picom --backend xrender --config /dev/null >>"$work/picom.log" 2>&1 & PIDS+=("$!"); }
      trips=$("$build/karvelo_x_probe" round-trips 3000)
      echo "$name $when peak_mib=$(peak_mib "$XVFB_PID") $trips" >>"$compositor_results"
      kill "$locker_pid" 2>/dev/null || true
      stop_xvfb
    done
  done
done

# Google Benchmark's CSV: one "name repetition-time" pair per repetition.
benchmark_pairs() {
  awk -F, '/^"BM_[^"]*repeats:[0-9]+",/ && $2 != "" { split($1, n, "/"); gsub(/"/, "", n[1]); print n[1], $3 }'
}
pointer=
if [ -x "$build/bench/pointer_move_bench" ]; then
  start_xvfb --size 1280x800 --wm ""
  pointer=$("$build/bench/pointer_move_bench" --benchmark_format=csv 2>/dev/null | benchmark_pairs)
  stop_xvfb
  pointer+=" $("$build/bench/interface_floor_bench" --benchmark_format=csv 2>/dev/null | benchmark_pairs)"
fi

# --- the tables -----------------------------------------------------------------------
echo
echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) cores ($(uname -m)), $runs runs each, Xvfb 1280x800."
awk -v idle_s="$idle_s" -v pointer="$pointer" '
function stats(key, v,   n, i, j, t, a) {
  n = split(v, a, " ")
  for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
  lo[key] = a[1]; hi[key] = a[n]
  med[key] = (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
function row3(key, fmt) { return sprintf("| " fmt " | " fmt " | " fmt " |", lo[key], med[key], hi[key]) }
{
  name = $1
  if (!(name in seen)) { seen[name] = 1; order[++count] = name }
  for (i = 2; i <= NF; i++) { split($i, kv, "="); vals[name, kv[1]] = vals[name, kv[1]] " " kv[2] }
}
END {
  fields = "lock_ms rss_kib cpu_ms wakeups preempted x_cpu_ms x_wakeups guard_rss_kib"
  nf = split(fields, f, " ")
  for (k = 1; k <= count; k++) for (i = 1; i <= nf; i++) stats(order[k] SUBSEP f[i], vals[order[k], f[i]])

  print "\n### Time to lock (ms): exec to screen covered and keyboard taken\n"
  print "| program | min | median | max |\n|---|---:|---:|---:|"
  for (k = 1; k <= count; k++) print "| " order[k] " " row3(order[k] SUBSEP "lock_ms", "%.1f")

  print "\n### Peak RSS while locked (MiB, whole process tree)\n"
  print "| program | min | median | max |\n|---|---:|---:|---:|"
  for (k = 1; k <= count; k++) {
    key = order[k] SUBSEP "rss_kib"; lo[key] /= 1024; med[key] /= 1024; hi[key] /= 1024
    print "| " order[k] " " row3(key, "%.2f")
  }

  print "\n### Peak RSS of karvelo98'"'"'s lock guard (MiB, its own process, part of the tree above)\n"
  print "| program | min | median | max |\n|---|---:|---:|---:|"
  for (k = 1; k <= count; k++) {
    if (order[k] !~ /^karvelo98/) continue
    key = order[k] SUBSEP "guard_rss_kib"; lo[key] /= 1024; med[key] /= 1024; hi[key] /= 1024
    print "| " order[k] " " row3(key, "%.2f")
  }

  printf "\n### Idle cost over %d s locked, nothing touched (medians; wakeups min / median / max)\n\n", idle_s
  print "| program | CPU ms | wakeups | preempted | X server CPU ms | X server wakeups |"
  print "|---|---:|---:|---:|---:|---:|"
  for (k = 1; k <= count; k++) {
    p = order[k]
    printf "| %s | %.2f | %d / %d / %d | %d | %.2f | %d |\n", p, med[p, "cpu_ms"], lo[p, "wakeups"], med[p, "wakeups"],
      hi[p, "wakeups"], med[p, "preempted"], med[p, "x_cpu_ms"], med[p, "x_wakeups"]
  }

  np = split(pointer, pv, " ")
  if (np > 0) {
    for (i = 1; i < np; i += 2) bm[pv[i]] = bm[pv[i]] " " pv[i + 1]
    print "\n### Pointer moves on the x11 user32 layer (us per move, 5 repetitions of 20000)\n"
    print "| benchmark | min | median | max |\n|---|---:|---:|---:|"
    for (b in bm) { stats("bm" SUBSEP b, bm[b]); print "| " b " " row3("bm" SUBSEP b, "%.3f") }
  }

  if (!("karvelo98" in seen)) exit
  print "\n### Targets (medians of this run)\n"
  fastest = ""
  split("i3lock slock xsecurelock", other, " ")
  for (i = 1; i <= 3; i++) if (other[i] in seen && (fastest == "" || med[other[i], "lock_ms"] < fastest)) fastest = med[other[i], "lock_ms"]
  ours = med["karvelo98", "lock_ms"]
  verdict("time to lock at or below the fastest other locker", ours <= fastest, sprintf("%.1f ms vs %.1f ms", ours, fastest))
  floor_ms = med["floor", "lock_ms"]
  verdict("time to lock within 2x the floor", ours <= 2 * floor_ms, sprintf("%.1f ms vs 2 x %.1f ms", ours, floor_ms))
  rss = med["karvelo98", "rss_kib"]
  verdict("peak RSS below i3lock and xsecurelock", rss < med["i3lock", "rss_kib"] && rss < med["xsecurelock", "rss_kib"],
    sprintf("%.2f MiB vs %.2f and %.2f MiB", rss, med["i3lock", "rss_kib"], med["xsecurelock", "rss_kib"]))
  verdict("zero wakeups on the normal lock screen", hi["karvelo98", "wakeups"] == 0,
    sprintf("at most %d in %d s", hi["karvelo98", "wakeups"], idle_s))
  verdict("the lock guard'"'"'s peak RSS at most 1.5 MiB", hi["karvelo98", "guard_rss_kib"] <= 1.5,
    sprintf("at most %.2f MiB", hi["karvelo98", "guard_rss_kib"]))
  ticks = int((idle_s * 1000 + 149) / 150)
  verdict("screen-saver lock wakes only for its marquee ticks", hi["karvelo98-saver", "wakeups"] <= ticks,
    sprintf("at most %d wakeups for %d ticks", hi["karvelo98-saver", "wakeups"], ticks))
  if ("karvelo98-marquee" in seen)
    printf "- the normal lock with a marquee other than \"Marquee\": %d wakeups in %d s (the hidden screen-saver lock'"'"'s %d marquee ticks; not a target)\n",
      med["karvelo98-marquee", "wakeups"], idle_s, ticks
  if (np > 0) verdict("a pointer move over the options dialog under 10 us", med["bm" SUBSEP "BM_PointerMoveOverOptionsDialog"] < 10,
    sprintf("%.3f us; 9999 empty calls through the interface: %.3f us", med["bm" SUBSEP "BM_PointerMoveOverOptionsDialog"],
      med["bm" SUBSEP "BM_Floor9999EmptyInterfaceCalls"]))
}
function verdict(what, ok, detail) { printf "- %s: %s (%s)\n", what, ok ? "met" : "MISSED", detail }
' "$results"

awk '
{
  key = $1 " " $2
  if (!(key in seen)) { seen[key] = 1; order[++count] = key }
  for (i = 3; i <= NF; i++) { split($i, kv, "="); if (kv[2] + 0 > worst[key, kv[1]] + 0) worst[key, kv[1]] = kv[2]; sum[key, kv[1]] += kv[2]; n[key, kv[1]]++ }
}
END {
  if (count == 0) exit
  print "\n### Under picom: the X server while locked (worst of the runs; Xvfb 1280x800)\n"
  print "| program | picom started | X server peak memory (MiB) | longest round trip (ms) | median round trip (ms) |"
  print "|---|---|---:|---:|---:|"
  for (k = 1; k <= count; k++) {
    split(order[k], p, " ")
    printf "| %s | %s the lock | %.1f | %.1f | %.2f |\n", p[1], p[2], worst[order[k], "peak_mib"], worst[order[k], "longest_ms"], sum[order[k], "median_ms"] / n[order[k], "median_ms"]
  }
  for (w = 1; w <= 2; w++) {
    when = w == 1 ? "before" : "during"
    ours = worst["karvelo98 " when, "peak_mib"]; theirs = worst["i3lock " when, "peak_mib"]
    if (theirs > 0) printf "- X server memory with picom started %s the lock at most 1.5x i3lock'"'"'s: %s (%.1f MiB vs %.1f MiB)\n", when, ours <= 1.5 * theirs ? "met" : "MISSED", ours, theirs
    longest = worst["karvelo98 " when, "longest_ms"] + 0
    if (worst["karvelo98-saver " when, "longest_ms"] + 0 > longest) longest = worst["karvelo98-saver " when, "longest_ms"] + 0
    printf "- no round trip over 100 ms with picom started %s the lock: %s (longest %.1f ms)\n", when, (longest <= 100 ? "met" : "MISSED"), longest
  }
}' "$compositor_results"
