#!/usr/bin/env bash
# --daemonize under a compositor with the session lock, as an idle tool runs it before sleep
# (swayidle -w waits for the command): the command returns 0 only once the compositor said
# `locked` and every output shows the lock, so a screenshot taken the moment it returns shows
# no desktop and not the compositor's own "no locker" colour; the lock goes on detached and
# ends with its password. A lock the compositor refuses (another locker holds the session)
# returns the refusal's status, not 0.
# Usage: daemonize.sh sway|labwc PROGRAM
# shellcheck source=compositor.sh
source "$(dirname "$0")/compositor.sh"
[ $# -eq 2 ] || fail "usage: $0 sway|labwc PROGRAM"
KARVELO=$2
# shellcheck source=program.sh
source "$WL_LIB_DIR/program.sh"

wl_start "$1" --outputs 2
POINTER_OUTPUT=$(pointer_output)
pointer_to_middle "$POINTER_OUTPUT"

daemonize_lock() {
  ERR=$WORK/stderr.daemonize.$RANDOM
  timeout 30 env -u DISPLAY "${WL_CLIENT_ENV[@]}" XDG_SESSION_TYPE=wayland \
    KARVELO_DEFAULT_PASSWORD=karvelo "$KARVELO" --daemonize --auto-start-fd 3 \
    3< <(printf '%s\n' "\\$PASSWORD\\marquee\\a") >>"$LOG" 2>"$ERR"
}

step "--daemonize returns once locked with every output covered"
started=$(now_us)
status=0
daemonize_lock || status=$?
returned=$(now_us)
shoot_outputs || fail "no screenshot"
[ "$status" -eq 0 ] || fail "--daemonize returned status $status: $(cat "$ERR")"
step "  returned after $(((returned - started) / 1000)) ms"
died=$(wl_died_colour)
for output in "${!SHOT[@]}"; do
  desktop=$(wl_desktop_pixels "${SHOT[$output]}")
  dominant=$(wl_dominant "${SHOT[$output]}")
  [ "$desktop" = 0 ] || fail "$output shows $desktop desktop pixels the moment --daemonize returned"
  [ "$dominant" != "$died" ] || fail "$output shows the compositor's own colour ($died), not the lock, the moment --daemonize returned"
done
KARVELO_PID=$(program_pid)
[ -n "$KARVELO_PID" ] || fail "no lock went on after --daemonize returned"
[ "$(ps -o sid= -p "$KARVELO_PID" | tr -d ' ')" = "$KARVELO_PID" ] || fail "the lock is not in a session of its own"
expect_locked a "the detached lock"

step "a second --daemonize, refused while the first holds the session, does not return 0"
status=0
daemonize_lock || status=$?
[ "$status" -eq "$REFUSED" ] || fail "a refused --daemonize returned status $status, not $REFUSED: $(cat "$ERR")"

step "the detached lock ends with its password"
type_password a "$PASSWORD"
wait_until 15 none_of_ours_left || fail "the right password did not end the detached lock"
expect "the desktop shows again" wl_desktop_shown
step "passed"
