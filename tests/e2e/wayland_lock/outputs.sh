#!/usr/bin/env bash
# Outputs that come and go while the normal lock screen is up: an output added while locked
# shows the form's colour (never the desktop), one removed takes nothing of the lock with it,
# and the right password still ends the lock on what is left.
# Usage: outputs.sh sway|labwc PROGRAM
# Exits 77 (skipped) when the Debian 13 root cannot be made or the compositor cannot run here.
# shellcheck source=compositor.sh
source "$(dirname "$0")/compositor.sh"
[ $# -eq 2 ] || fail "usage: $0 sway|labwc PROGRAM"
KARVELO=$2
# shellcheck source=program.sh
source "$WL_LIB_DIR/program.sh"

wl_start "$1" --outputs 1
FIRST=$(wl_outputs)
pointer_to_middle "$FIRST"
start_lock a
expect_locked a "the lock on one output"

step "an output added while locked"
ADDED=$(wl_add_output)
wait_until 20 lock_shown a || fail "the output $ADDED added while locked is not covered ($LOCK_SEEN)"
[ "$FORM_OUTPUT" = "$FIRST" ] || note_failure "the form moved to $FORM_OUTPUT"

step "a second one, then removed"
SECOND=$(wl_add_output)
wait_until 20 lock_shown a || fail "the second output $SECOND added while locked is not covered ($LOCK_SEEN)"
wl_remove_output "$SECOND"
alive "$KARVELO_PID" || fail "the program ended when an output went: $(cat "$ERR")"
wait_until 20 lock_shown a || fail "the lock is not whole after $SECOND went ($LOCK_SEEN)"

step "the right password ends it"
type_password a "$PASSWORD"
wait_until 20 gone "$KARVELO_PID" || fail "the right password did not end the program"
status=0
wait "$KARVELO_PID" || status=$?
[ "$status" = 0 ] || fail "the program ended with status $status, not 0; stderr: $(cat "$ERR")"
wait_until 10 none_of_ours_left || fail "processes are left: $(our_processes | xargs)"
wait_until 20 wl_desktop_shown || fail "the desktop did not come back on every output"

wl_stop
finish_suite
