#!/usr/bin/env bash
# An auto-start line asking for a lock puts up a bare cover before the program's own windows
# exist. Once they are up, that cover is gone: handed over to the lock screen without the
# desktop showing in between, or taken down at once, with the keyboard, when the line shows
# no lock screen.
# shellcheck source=../lib/x_suite.sh
source "$(dirname "$0")/../lib/x_suite.sh"
start_xvfb

covers() { "$X_PROBE" covers --clients; }
# The program covers the screen with FORM on top and no unnamed window of its connection (the
# first cover) left. The guard's cover, of its own connection, may stay below, and so may the
# program's named backstop under the overlay.
only_cover_is() {
  local list client
  list=$(covers)
  client=$(awk -v f="$1" '$1 == f { print $2 }' <<<"$list")
  [ -n "$client" ] && [ "$(grep -c "^- $client\$" <<<"$list")" = 0 ] && [ "$(tail -n1 <<<"$list" | cut -d' ' -f1)" = "$1" ]
}

for mode in a b; do
  form=Form1
  [ "$mode" = b ] && form=Form3
  step "lock screen $mode: the first cover hands over to the lock screen"
  # Watching from before the start: the whole way from the first cover to the lock screen.
  "$X_PROBE" watch-cover 3 >"$WORK/watch.$mode" 2>&1 &
  WATCH=$!
  PIDS+=("$WATCH")
  start_karvelo "\\pw\\Marquee\\$mode"
  expect "lock screen $mode does not lock" locked
  wait_until 5 only_cover_is "$form" ||
    fail "lock screen $mode: the screen is covered by [$(covers | paste -sd " ")], not by $form alone"
  wait "$WATCH" || fail "lock screen $mode: $(cat "$WORK/watch.$mode")"
  keyboard_held || fail "lock screen $mode: the keyboard was let go in the handover"
  # A lock ends only with its password.
  unlock "$mode" pw
  expect_exit "ending lock screen $mode"
done

# No lock screen: the ready window (mode c), no mode at all, a letter that is no mode, and a
# mode letter outside the mode field.
# shellcheck disable=SC1003  # the backslashes are the lines' own, not escapes
for line in '\pw\Marquee\c' '\pw\Marquee\' '\pw\Marquee\x' '\pw\a\'; do
  step "auto-start line $line: nothing covers the screen"
  start_karvelo "$line"
  if [ "$line" = '\pw\Marquee\c' ]; then
    expect "the ready window does not show" xdotool search --onlyvisible --classname Form5
  else
    # The program shows nothing and stays: nothing to wait on but time.
    sleep 1
  fi
  alive "$KARVELO_PID" || fail "$line: the program ended"
  ! covered || fail "$line: the screen is covered by [$(covers | paste -sd ' ')]"
  keyboard_free || fail "$line: the keyboard is held"
  kill "$KARVELO_PID"
  expect_exit "ending $line"
done
step "passed"
