#!/usr/bin/env bash
# A lock's password may be as long as the guard can be told, and no longer: a start asking for
# one a byte past the limit is refused before anything is shown; a lock at the limit, killed,
# comes back asking for the very password it was given (the guard was told it whole).
source "$(dirname "$0")/lib.sh"
start_xvfb

LIMIT=65536
long_text() { head -c "$1" /dev/zero | tr '\0' "$2"; }

step "a password one byte past the limit: refused, nothing shown"
start_karvelo "\\$(long_text $((LIMIT + 1)) x)\\Marquee\\a"
expect_exit "a password past the limit" 2
grep -q "longer than 65536 bytes; nothing is locked" "$LOG" || fail "the refusal was not said"
locked && fail "a lock is up after the refusal"
keyboard_free || fail "the keyboard is held after the refusal"
none_of_ours_left || fail "processes left after the refusal: $(our_processes)"

step "a marquee one byte past the limit: refused the same way"
start_karvelo "\\pw\\$(long_text $((LIMIT + 1)) m)\\a"
expect_exit "a marquee past the limit" 2

step "a password at the limit: killed, the lock comes back with the same password"
# x, then y at the very end: a password cut anywhere would not end in y.
password="$(long_text $((LIMIT - 1)) x)y"
start_karvelo "\\$password\\Marquee\\a"
[ -n "$(form_window Form1)" ] || fail "no lock screen for a password at the limit"
kill_and_relock Form1
grep -q "is not told of it" "$LOG" && fail "the guard was not told a lock at the limit"
xdotool mousemove $((SCREEN_W / 2 - 1)) $((SCREEN_H / 2 - 1)) click 1
typed_at=$SECONDS
xdotool type --delay 0 "$password"
step "  typed in $((SECONDS - typed_at)) s"
xdotool mousemove $((SCREEN_W / 2)) $((SCREEN_H / 2 + 40)) click 1
wait_until 120 none_of_ours_left || fail "the password at the limit does not end the lock brought back"
step "  ended $((SECONDS - typed_at)) s after the typing began"
keyboard_free || fail "the keyboard is held after the right password"
step "passed"
