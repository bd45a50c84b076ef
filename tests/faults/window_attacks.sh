#!/usr/bin/env bash
# Another client goes for the lock's windows: it unmaps, moves, resizes or lowers each of them
# every 20 ms for a second (and unmaps the Composite overlay window they live in), while keys
# are typed. A 1 ms sampler watching a coloured desktop must never see it, no key may reach
# the desktop, the lock must hold keyboard and pointer again, and the right password must
# still end it and give everything back.
source "$(dirname "$0")/defence_lib.sh"
start_xvfb
start_desktop
start_helper panel
PANEL=$HELPER_OUT

attack_case() {
  local mode=$1 attack=$2 keys_before target
  lock "$mode"
  wait_until 5 unmapped "$PANEL" || fail "$CASE: the panel is not hidden"
  keys_before=$(desktop_keys)
  start_sampler 2500
  # The sampler's first sample comes once it has set up its shared image.
  sleep 0.3
  if [ "$attack" = unmap-overlay ]; then
    # The lock windows' parent: the overlay window, while a client holds it.
    target=$("$X_PROBE" overlay)
    [ "$target" != none ] || fail "$CASE: no Composite overlay window is held during the lock"
    "$X_PROBE" attack unmap "$target" --every 20 --for 1000 >/dev/null
  else
    "$X_PROBE" attack "$attack" lock --every 20 --for 1000 >/dev/null || fail "$CASE: no lock window to attack"
  fi
  xdotool type --delay 10 "attackers"
  finish_sampler
  step "  $SAMPLE keys_reached=$(($(desktop_keys) - keys_before))"
  expect_unexposed "$CASE"
  [ "$(desktop_keys)" -eq "$keys_before" ] || fail "$CASE: $(($(desktop_keys) - keys_before)) keys reached the desktop"
  wait_until 2 keyboard_held || fail "$CASE: the keyboard is not held again"
  wait_until 2 pointer_held || fail "$CASE: the pointer is not held again"
  wait_until 2 locked || fail "$CASE: the screen is not locked again"
  unlock_here "$mode" "$PASSWORD"
  expect_given_back "$CASE: the right password" "$PANEL"
}

for mode in a b; do
  for attack in unmap move resize lower unmap-overlay; do
    run_case "lock screen $mode, $attack" attack_case "$mode" "$attack"
  done
done
finish_cases
