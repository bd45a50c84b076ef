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
  timeout 300 wineboot -i >"$work/wineboot.log" 2>&1 || fail "wineboot could not make the prefix"
}
