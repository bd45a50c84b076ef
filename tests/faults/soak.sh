#!/usr/bin/env bash
# Soak: random pointer moves, clicks and keystrokes at each lock screen for SOAK_SECONDS
# (default 40) each. After every batch the lock must still hold (program alive, screen covered,
# keyboard held, panel hidden); over the whole run its resident size must stay flat; at the
# end the password must still unlock it. Prints how many events were sent and the unlocks seen.
# shellcheck source=../lib/x_suite.sh
source "$(dirname "$0")/../lib/x_suite.sh"
start_xvfb

soak_seconds=${SOAK_SECONDS:-40}
batch=200
# No random key can type the capital Z (no Shift, no Caps Lock among them), and passwords are
# case-sensitive by default: random input can never type this password.
password='soakZpass'
keys=(a b c d e f g h i j k l m n o p q r s t u v w x y 0 1 2 3 4 5 6 7 8 9 space period slash
      BackSpace Delete Return KP_Enter Tab Escape Home End Left Right Up Down
      alt+F4 alt+Tab ctrl+alt+Delete ctrl+w ctrl+q ctrl+a super F1)
# Resident size may grow by this much from the first quarter of the run to the last.
rss_slack_kib=1024

# What another client sees, for a failure message.
lock_state() {
  local c=covered k=held
  covered || c="not covered"
  keyboard_free && k="keyboard free"
  echo "$c, $k"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

start_helper panel
PANEL=$HELPER_OUT
for mode in a b; do
  step "lock screen $mode: random input for ${soak_seconds} s"
  start_karvelo "\\$password\\Soak marquee\\$mode"
  expect "lock screen $mode does not lock" locked
  expect "lock screen $mode does not hide the panel" unmapped "$PANEL"

  moves=0 clicks=0 keystrokes=0 random_unlocks=0
  rss_samples=()
  deadline=$((SECONDS + soak_seconds))
  while [ "$SECONDS" -lt "$deadline" ]; do
    args=()
    for _ in $(seq 1 "$batch"); do
      r=$((RANDOM % 10))
      if [ "$r" -lt 5 ]; then
        args+=(mousemove $((RANDOM % SCREEN_W)) $((RANDOM % SCREEN_H)))
        moves=$((moves + 1))
      elif [ "$r" -lt 7 ]; then
        # Half the clicks land around the middle, where the box and "Ok" are.
        if [ $((RANDOM % 2)) -eq 0 ]; then
          args+=(mousemove $((SCREEN_W / 2 - 60 + RANDOM % 120)) $((SCREEN_H / 2 - 20 + RANDOM % 100)))
          moves=$((moves + 1))
        fi
        args+=(click --delay 0 $((RANDOM % 3 + 1)))
        clicks=$((clicks + 1))
      else
        args+=(key --delay 0 "${keys[$((RANDOM % ${#keys[@]}))]}")
        keystrokes=$((keystrokes + 1))
      fi
    done
    xdotool "${args[@]}" 2>>"$WORK/xdotool.log" || true
    if gone "$KARVELO_PID"; then
      status=0
      wait "$KARVELO_PID" || status=$?
      [ "$status" -eq 0 ] || fail "lock screen $mode: the program died (status $status)"
      random_unlocks=1
    fi
    [ "$random_unlocks" -eq 0 ] || fail "lock screen $mode: random input ended the lock"
    # Alt+F4 sends the normal lock screen round the restore relay, which replaces its window;
    # the lock must be whole again a moment later. (Whether the desktop shows during the
    # replacement is relay_cover.sh's question.)
    wait_until 1 locked || fail "lock screen $mode: the lock let go under random input ($(lock_state))"
    unmapped "$PANEL" || fail "lock screen $mode: the panel came back under random input"
    rss_samples+=("$(rss_kib "$KARVELO_PID")")
  done

  n=${#rss_samples[@]}
  [ "$n" -ge 4 ] || fail "lock screen $mode: too few batches ($n) to judge the resident size"
  quarter=$((n / 4))
  rss_start=$(printf '%s\n' "${rss_samples[@]:0:quarter}" | median)
  rss_end=$(printf '%s\n' "${rss_samples[@]:n-quarter}" | median)
  events=$((moves + clicks + keystrokes))

  unlock "$mode" "$password"
  # Random clicks on Ok and random Enters were wrong passwords in a row: the right one's check
  # may wait the throttle's longest (30 s) before it runs.
  wait_until 35 gone "$KARVELO_PID" || fail "lock screen $mode: the password after the soak: the program is still running"
  expect_exit "lock screen $mode: the password after the soak"
  keyboard_free || fail "lock screen $mode: the keyboard is still held after the unlock"
  mapped "$PANEL" || fail "lock screen $mode: the panel was not shown again"

  step "  $events events sent ($moves pointer moves, $clicks clicks, $keystrokes keystrokes);" \
    "unlocks seen: $random_unlocks by random input, 1 by the password;" \
    "RSS $rss_start KiB -> $rss_end KiB over $n batches"
  [ $((rss_end - rss_start)) -le "$rss_slack_kib" ] ||
    fail "lock screen $mode: resident size grew from $rss_start KiB to $rss_end KiB"
done
step "passed"
