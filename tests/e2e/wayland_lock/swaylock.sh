#!/usr/bin/env bash
# The session lock as the compositor keeps it, shown with swaylock (a locker of the same
# protocol), so that the suites of our lock stand on what is checked here:
# - swaylock's colour on every output, also on an output added while locked;
# - swaylock killed: the compositor keeps the session locked (sway solid red, labwc black),
#   and no screenshot taken meanwhile shows the desktop;
# - a second locker takes the abandoned session over (what our guard's restart relies on);
# - keys typed on the suites' virtual keyboard reach the lock surface.
# Usage: swaylock.sh sway|labwc
# Exits 77 (skipped) when the Debian 13 root cannot be made or the compositor cannot run here.
# shellcheck source=compositor.sh
source "$(dirname "$0")/compositor.sh"
[ $# -eq 1 ] || fail "usage: $0 sway|labwc"

wl_start "$1" --outputs 2
DIED=$(wl_died_colour)

swaylock_with() {
  "${WL_IN_SESSION[@]}" swaylock --color "$1" >>"$WORK/swaylock.log" 2>&1 &
  SWAYLOCK_PID=$!
  PIDS+=("$SWAYLOCK_PID")
}

step "swaylock locks every output"
swaylock_with 00ff00
wait_until 20 wl_every_output 00ff00 || fail "swaylock's green is not on every output: $(tail -n 3 "$WORK/swaylock.log")"

step "an output added while locked is covered"
added=$(wl_add_output)
wait_until 20 wl_every_output 00ff00 || fail "the output $added added while locked is not green"

step "swaylock killed: the session stays locked ($DIED), never the desktop"
wl_sampler_start
wl_sampler_more 2
kill -KILL "$SWAYLOCK_PID"
wait_until 20 wl_every_output "$DIED" || fail "$WL_COMPOSITOR does not show $DIED on every output after swaylock died"
wl_sampler_more 3
sampled=$(wl_sampler_stop)
step "  $sampled"
[ "$(field "$sampled" exposed)" = 0 ] || fail "the desktop showed after swaylock died: $sampled"
wl_desktop_shown && fail "the desktop is back after swaylock died"

step "a second locker takes the abandoned session over"
swaylock_with 00ffff
wait_until 20 wl_every_output 00ffff ||
  fail "a second swaylock did not lock after the first died: $(tail -n 3 "$WORK/swaylock.log")"
alive "$SWAYLOCK_PID" || fail "the second swaylock ended: $(tail -n 3 "$WORK/swaylock.log")"

step "keys typed on the virtual keyboard reach the lock: swaylock draws its ring"
ring_drawn() {
  local output shot=$WORK/ring.png
  for output in $(wl_outputs); do
    wl_screenshot "$shot" "$output" || return 1
    [ $(($(wl_histogram "$shot" | awk '{ n += $1 } END { print n + 0 }') - $(wl_count "$shot" 00ffff))) -ge 1000 ] && return 0
  done
  return 1
}
wl_type abc
wait_until 10 ring_drawn || fail "swaylock drew no ring for the keys typed"

wl_stop
finish_suite
