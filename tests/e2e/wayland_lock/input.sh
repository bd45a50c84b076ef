#!/usr/bin/env bash
# Input at any rate and from any keyboard on the session lock, and what typing leaves in the
# program's memory (one output, lock screen a):
# - a burst of 100,000 keys into the password box, and one of 100,000 pointer moves, each also
#   sent while the program is stopped (SIGSTOP) for 5 s: no screenshot meanwhile shows the
#   desktop, the lock is up after it (the same program, or the one the guard brings back where
#   the compositor dropped a program that could not take its events), and the password, typed
#   then, ends it;
# - keyboards with keymaps of their own (each wtype is one): the password typed on one and Tab
#   and Return each on another end the lock; after a wrong password typed on one, the right one
#   typed on another ends it;
# - copies of a 15-character password in the program's memory, as root reads it: at rest, while
#   typed (one more), of a wrong guess once it was checked (none), and in the program the guard
#   brings back after a kill -9 (for the record).
# Usage: input.sh sway|labwc PROGRAM
# Exits 77 (skipped) when the Debian 13 root cannot be made or the compositor cannot run here.
# shellcheck source=compositor.sh
source "$(dirname "$0")/compositor.sh"
[ $# -eq 2 ] || fail "usage: $0 sway|labwc PROGRAM"
KARVELO=$2
# shellcheck source=program.sh
source "$WL_LIB_DIR/program.sh"

BURST=${WL_BURST:-100000}
STOPPED_MS=5000

wl_start "$1" --outputs 1
OUTPUT=$(wl_outputs | head -n 1)

# copies_in TEXT PID: how many times TEXT is in the readable memory of the process.
copies_in() {
  local text=$1 pid=$2 range perms rest from to n=0 found
  while read -r range perms rest; do
    [[ $perms == r* ]] || continue
    [[ $rest == *'[vvar]'* || $rest == *'[vsyscall]'* ]] && continue
    from=$((16#${range%-*}))
    to=$((16#${range#*-}))
    found=$(dd if="/proc/$pid/mem" bs=4096 skip=$((from / 4096)) count=$(((to - from) / 4096)) status=none 2>/dev/null |
      grep -aoF -- "$text" | wc -l)
    n=$((n + found))
  done <"/proc/$pid/maps"
  echo "$n"
}

# The box of the lock up now takes the keys: clicked, emptied (Escape), as before any typing.
box_ready() {
  pointer_to_middle "$OUTPUT"
  wl_click
  wl_key Escape
  BOX_BEFORE=$(box_dark_pixels)
}

# The lock up now, whichever program shows it, ends on the password typed and confirmed.
ends_on_password() {
  local what=$1
  box_ready
  wl_type "$PASSWORD"
  press_ok a
  if ! wait_until 30 none_of_ours_left; then
    note_failure "$what: the password did not end the lock (left: $(our_processes | xargs); on the screen: $(lock_shown a; echo "$LOCK_SEEN"))"
    end_our_processes
    return 0
  fi
  wait_until 20 wl_desktop_shown || note_failure "$what: the desktop did not come back after the password"
}

# flood_case keys|moves [stopped]
flood_case() {
  local kind=$1 stopped=${2:-} what program started sent left sampled how
  what="a burst of $BURST ${kind/keys/keys into the box}${stopped:+ sent while the program is stopped for $((STOPPED_MS / 1000)) s}"
  step "$what"
  pointer_to_middle "$OUTPUT"
  start_lock a
  expect_locked a "$what"
  FORM_OUTPUT=$OUTPUT
  [ "$kind" = keys ] && box_ready
  program=$(program_pid) || fail "$what: no program process"
  wl_sampler_start
  started=$(now_us)
  [ -n "$stopped" ] && kill -STOP "$program"
  WL_INPUT_WAIT=600 wl_input "$kind" "$BURST"
  sent=$((($(now_us) - started) / 1000))
  if [ -n "$stopped" ]; then
    left=$((STOPPED_MS - sent))
    [ "$left" -gt 0 ] && sleep "$((left / 1000)).$(printf %03d $((left % 1000)))"
    kill -CONT "$program"
  fi
  # The lock is up: the form drawn, by this program or by the one brought back.
  if ! wait_until 60 lock_shown a; then
    note_failure "$what: no lock screen within 60 s after the burst ($LOCK_SEEN; program: $(program_pid || echo none))"
  fi
  wl_sampler_more 2
  sampled=$(wl_sampler_stop)
  how="the same program took it"
  gone "$program" && how="the compositor dropped the program, the guard brought the lock back as $(program_pid || echo nothing)"
  step "  sent in $sent ms; $how; screenshots meanwhile: $sampled"
  [ "$(field "$sampled" exposed)" = 0 ] || note_failure "$what: the desktop showed: $sampled"
  ends_on_password "$what"
  wait "$KARVELO_PID" 2>/dev/null || true
}

for kind in keys moves; do
  flood_case "$kind"
  flood_case "$kind" stopped
done

# Each wtype is a keyboard of its own, with a keymap of only the keys it types: the compositor
# sends the lock that keymap before its first key.
step "the password on one keyboard, Tab and Return each on another"
pointer_to_middle "$OUTPUT"
start_lock a
expect_locked a "keyboards of their own"
FORM_OUTPUT=$OUTPUT
box_ready
wl_wtype "$PASSWORD"
wl_in_session wtype -k Tab
wl_in_session wtype -k Return
wait_until 20 gone "$KARVELO_PID" ||
  note_failure "keyboards of their own: Tab and Return, each on a keyboard of its own, did not confirm the password"
end_our_processes
wait "$KARVELO_PID" 2>/dev/null || true

step "a wrong password on one keyboard, the right one on another"
pointer_to_middle "$OUTPUT"
start_lock a
expect_locked a "a wrong password, then the right one"
box_ready
wl_wtype "$WRONG"
wait_until 10 stars_in_box || fail "a wrong password, then the right one: the wrong one does not show in the box"
wl_in_session wtype -k Tab -k Return
wait_until 20 box_empty || fail "a wrong password, then the right one: the box did not empty after the wrong one"
box_ready
wl_wtype "$PASSWORD"
wl_in_session wtype -k Tab -k Return
wait_until 20 gone "$KARVELO_PID" ||
  note_failure "a wrong password, then the right one: the right password typed on another keyboard did not end the lock"
end_our_processes
wait "$KARVELO_PID" 2>/dev/null || true

# A password of 15 characters: as long as a text kept inside a string object itself gets, so
# copies on the stack count as well as those on the heap. The guess is as long.
step "copies of the password in the program's memory"
PASSWORD=Fifteen-chars15
GUESS=Wrong-guess-159
pointer_to_middle "$OUTPUT"
start_lock a
expect_locked a "copies"
FORM_OUTPUT=$OUTPUT
program=$(program_pid) || fail "copies: no program process"
at_rest=$(copies_in "$PASSWORD" "$program")
box_ready
wl_type "$PASSWORD"
wait_until 10 stars_in_box || fail "copies: the password typed does not show in the box"
typed=$(copies_in "$PASSWORD" "$program")
box_ready
wl_type "$GUESS"
press_ok a
wait_until 20 box_empty || fail "copies: the box did not empty after a wrong guess"
guess=$(copies_in "$GUESS" "$program")
kill -KILL "$program"
relocked_by_other() { local pid; lock_shown a && pid=$(program_pid) && [ "$pid" != "$program" ]; }
wait_until 30 relocked_by_other || fail "copies: the lock did not come back after kill -9 ($LOCK_SEEN)"
restarted=$(program_pid)
relocked=$(copies_in "$PASSWORD" "$restarted")
step "  copies of the password: at rest $at_rest, typed $typed, after a kill -9 $relocked; of a wrong guess once checked: $guess (guard: $(copies_in "$PASSWORD" "$(our_processes | grep -vx "$restarted" | head -n 1)"))"
# At rest the password is in the options' two password boxes (the normal lock's and the screen
# saver's, both set from the lock line) and in the password slot; typed, in the lock's box too.
[ "$at_rest" -le 3 ] || note_failure "copies: $at_rest copies of the password at rest"
[ "$typed" -le $((at_rest + 1)) ] || note_failure "copies: $typed copies of the password while typed ($at_rest at rest)"
[ "$guess" = 0 ] || note_failure "copies: $guess copies of a wrong guess once it was checked"
# (After a kill -9 the restarted program also holds two encoded lock records on its stack, left
# by the start: counted for the record, not yet held to the count at rest.)
ends_on_password "copies"
wait "$KARVELO_PID" 2>/dev/null || true

wl_stop
finish_suite
