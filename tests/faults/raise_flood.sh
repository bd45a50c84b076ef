#!/usr/bin/env bash
# Another client raises a window of its own (the desktop's colour) as fast as it can.
# - At the root, an override-redirect window raised every 1, 10 or 40 ms for 3 s: a 1 ms
#   sampler may see it in less than 1 % of its samples and never for more than 5 ms at once.
# - Inside the lock layer (the Composite overlay window) or inside a lock window, where any
#   client may make windows and X cannot stop it: the client is cut off from the display
#   (after raising its window over the lock again, in the layer; at once, inside a lock
#   window), so one that raises in a loop stops; one that connects again each time gets one
#   answer's time per connection, which these cases print.
# The lock still holds and takes its password afterwards.
source "$(dirname "$0")/defence_lib.sh"
start_xvfb

# flood MODE EVERY FLOOD_ARGS...: the lock, then the flood for 3 s under the sampler; sets
# SAMPLE, FLOOD (the raiser's last line) and FLOOD_STATUS.
flood() {
  local mode=$1 every=$2
  shift 2
  lock "$mode"
  start_sampler 3600
  start_helper raise-flood "$every" 3000 --colour "$DESKTOP_COLOUR" "$@"
  FLOOD_STATUS=0
  wait "$HELPER_PID" || FLOOD_STATUS=$?
  finish_sampler
  FLOOD=$(tail -n1 "$HELPER_FILE")
  step "  $SAMPLE $FLOOD"
}

# Still locked, and the right password gives everything back.
unlock_after_flood() {
  wait_until 2 locked || fail "$CASE: the screen is not locked after the flood"
  unlock_here "$1" "$PASSWORD"
  expect_given_back "$CASE: the right password"
}

exposed_under() {
  local percent=$1 samples exposed
  samples=$(field "$SAMPLE" samples)
  exposed=$(field "$SAMPLE" exposed)
  [ $((exposed * 100)) -lt $((samples * percent)) ] || fail "$CASE: the raised window showed in $exposed of $samples samples"
}

root_case() {
  local mode=$1 every=$2
  flood "$mode" "$every"
  [ "$FLOOD_STATUS" = 0 ] || fail "$CASE: the raising client failed"
  exposed_under 1
  within "$(field "$SAMPLE" longest_ms)" 5 ||
    fail "$CASE: the raised window showed for $(field "$SAMPLE" longest_ms) ms at once (load scale $(load_scale))"
  unlock_after_flood "$mode"
}

# One connection raising in the lock layer: cut off (Xlib ends a client whose connection the
# server closed, before it can say how many raises it made).
layer_case() {
  local mode=$1
  flood "$mode" 1 --in overlay
  [ "$FLOOD_STATUS" != 0 ] && ! grep -q '^raised=' "$HELPER_FILE" ||
    fail "$CASE: the raising client was not cut off ($FLOOD)"
  grep -q "another program put windows over the lock; it was cut off from the display" "$LOG" ||
    fail "$CASE: the lock did not say it cut a program off"
  exposed_under 1
  unlock_after_flood "$mode"
}

# A client that connects again each time it is cut off: each connection gets only a few raises
# before it is cut off (a client never cut off raises thousands of times on one connection).
# In the layer the lock must see the window over it twice: about 2 raises a connection on an
# idle machine, just over 3 with both cores busy with other work, so 8 are allowed.
reconnect_case() {
  local mode=$1 in=$2 most=$3 raised connections
  flood "$mode" 1 --in "$in" --reconnect
  [ "$FLOOD_STATUS" = 0 ] || fail "$CASE: the raising client failed ($FLOOD)"
  raised=$(field "$FLOOD" raised)
  connections=$(field "$FLOOD" connections)
  [ "$connections" -gt 1 ] || fail "$CASE: the client was never cut off ($FLOOD)"
  [ "$raised" -le $((connections * most)) ] || fail "$CASE: $raised raises over $connections connections"
  unlock_after_flood "$mode"
}

for mode in a b; do
  for every in 1 10 40; do
    run_case "lock screen $mode, a window at the root raised every $every ms" root_case "$mode" "$every"
  done
  run_case "lock screen $mode, a window in the lock layer raised every 1 ms" layer_case "$mode"
  run_case "lock screen $mode, a window in the lock layer, connecting again" reconnect_case "$mode" overlay 8
  run_case "lock screen $mode, a window inside the lock window, connecting again" reconnect_case "$mode" lock-top 1
done
finish_cases
