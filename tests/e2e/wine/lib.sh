# shellcheck shell=bash
# Shared by the Wine suites, on top of the X suite library: waiting with a message, and a
# private Xvfb with a fresh 64-bit Wine prefix. The suite defines fail (its own way of saying
# what went wrong) and work (its folder).

# wait_for <seconds> <description> <command...>: polls until the command succeeds.
wait_for() {
  local seconds=$1 what=$2
  shift 2
  wait_until "$seconds" "$@" || fail "timed out after ${seconds}s waiting until $what"
}

# start_wine SIZE NAME: an Xvfb of SIZE and a new prefix in $work/prefix; NAME starts its line.
start_wine() {
  start_xvfb --size "$1"
  export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all
  # No Mono or Gecko download prompts, no menu entries in the host's desktop.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  echo "$2: $(wine --version 2>/dev/null) on $DISPLAY, prefix $WINEPREFIX"
  make_prefix "$2" || fail "wineboot could not make the prefix: $(tail -n 5 "$work/wineboot.log")"
}

# make_prefix NAME: wineboot makes the prefix, then everything it started is waited for until
# the prefix's wineserver has ended (wineserver -w), so that the suite's first program does not
# race the rest of the set-up. wineboot's own waits for what it starts can run out on a loaded
# machine: a failed make is started over once, from an empty prefix.
make_prefix() {
  local attempt
  for attempt in 1 2; do
    if timeout 300 wineboot -i >>"$work/wineboot.log" 2>&1 && timeout 300 wineserver -w; then return 0; fi
    echo "$1: wineboot failed (attempt $attempt): $(tail -n 2 "$work/wineboot.log")"
    wineserver -k >/dev/null 2>&1 || true
    timeout 60 wineserver -w || true
    rm -rf "$WINEPREFIX"
  done
  return 1
}
