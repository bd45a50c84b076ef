#!/usr/bin/env bash
# Another client raises an override-redirect window of its own (the desktop's colour) above
# everything, every 1, 10 or 40 ms for 3 s. A 1 ms sampler may see it in less than 1 % of its
# samples and never for more than 5 ms at once; the lock still holds and takes its password.
source "$(dirname "$0")/defence_lib.sh"
start_xvfb

flood_case() {
  local mode=$1 every=$2 samples exposed longest
  lock "$mode"
  start_sampler 3600
  start_helper raise-flood "$every" 3000 --colour "$DESKTOP_COLOUR"
  local raiser=$HELPER_PID raiser_file=$HELPER_FILE
  wait "$raiser" || fail "$CASE: the raising client failed"
  finish_sampler
  step "  $SAMPLE $(tail -n1 "$raiser_file")"
  samples=$(field "$SAMPLE" samples)
  exposed=$(field "$SAMPLE" exposed)
  longest=$(field "$SAMPLE" longest_ms)
  [ $((exposed * 100)) -lt "$samples" ] || fail "$CASE: the raised window showed in $exposed of $samples samples"
  awk -v l="$longest" 'BEGIN { exit !(l <= 5) }' || fail "$CASE: the raised window showed for $longest ms at once"
  wait_until 2 locked || fail "$CASE: the screen is not locked after the flood"
  unlock_here "$mode" "$PASSWORD"
  expect_given_back "$CASE: the right password"
}

for mode in a b; do
  for every in 1 10 40; do
    run_case "lock screen $mode, a window raised every $every ms" flood_case "$mode" "$every"
  done
done
finish_cases
