#!/usr/bin/env bash
# Locked before the machine sleeps, as a Debian 13 user sets it up: swayidle -w in the session
# runs `karvelo98 -f` before sleep and holds logind's sleep inhibitor until the command
# returns. Against a stand-in logind (python3-dbusmock on a bus of its own): after
# PrepareForSleep(true) the inhibitor is let go only once the lock holds (every output shows
# it), the times to the lock holding and to the inhibitor let go are printed, and the lock then
# ends with its password.
# swayidle runs inside the Debian 13 root, the program under test outside it: swayidle's
# command asks a relay outside the root to run `karvelo98 -f` and waits for its status, so
# swayidle waits exactly as long as the command would.
# Usage: sleep.sh sway|labwc PROGRAM
# shellcheck source=compositor.sh
source "$(dirname "$0")/compositor.sh"
[ $# -eq 2 ] || fail "usage: $0 sway|labwc PROGRAM"
KARVELO=$2
# shellcheck source=program.sh
source "$WL_LIB_DIR/program.sh"
# shellcheck source=../../lib/logind_mock.sh
source "$WL_LIB_DIR/../../lib/logind_mock.sh"

wl_start "$1" --outputs 2
[ -x "$WL_ROOT/usr/bin/swayidle" ] || wl_skip "no swayidle in $WL_ROOT (make_root.sh adds it)"
pointer_to_middle "$(pointer_output)"

# The stand-in logind, as the session's user, its bus inside the root where swayidle sees it.
TMPDIR=$WL_SESSION start_logind_mock setpriv --reuid="$WL_UID" --regid="$WL_GID" --clear-groups
LOGIND_BUS_IN=${LOGIND_BUS#unix:path=}
LOGIND_BUS_IN=unix:path=${LOGIND_BUS_IN#"$WL_ROOT"}
logind_call() {
  setpriv --reuid="$WL_UID" --regid="$WL_GID" --clear-groups env DBUS_SYSTEM_BUS_ADDRESS="$LOGIND_BUS" \
    gdbus call --system --dest org.freedesktop.login1 --object-path /org/freedesktop/login1 --method "$@"
}
sleep_inhibited() { logind_call org.freedesktop.login1.Manager.ListInhibitors | grep -q "'sleep'"; }

# The relay: each line on `ask` runs the lock with --daemonize; its status goes back on `done`,
# and the moment it returned to RETURNED.
RELAY=$WL_SESSION/relay
mkdir -p "$RELAY"
mkfifo "$RELAY/ask" "$RELAY/done"
chown -R "$WL_UID:$WL_GID" "$RELAY"
RETURNED=$WORK/returned
ERR=$WORK/stderr.sleep
relay() {
  local status
  while read -r _ <"$RELAY/ask"; do
    status=0
    env -u DISPLAY "${WL_CLIENT_ENV[@]}" XDG_SESSION_TYPE=wayland KARVELO_DEFAULT_PASSWORD=karvelo \
      "$KARVELO" -f --auto-start-fd 3 3< <(printf '%s\n' "\\$PASSWORD\\marquee\\a") >>"$LOG" 2>>"$ERR" || status=$?
    now_us >"$RETURNED"
    echo "$status" >"$RELAY/done"
  done
}
relay &
PIDS+=("$!")
RELAY_IN=${RELAY#"$WL_ROOT"}
LOCKER="echo lock >$RELAY_IN/ask && read -r s <$RELAY_IN/done && exit \$s"

wl_in_session DBUS_SYSTEM_BUS_ADDRESS="$LOGIND_BUS_IN" swayidle -w -d before-sleep "$LOCKER" \
  >"$WORK/swayidle.log" 2>&1 &
SWAYIDLE_PID=$!
PIDS+=("$SWAYIDLE_PID")
wait_until 15 sleep_inhibited || fail "swayidle took no sleep inhibitor: $(tail -n 5 "$WORK/swayidle.log")"

step "PrepareForSleep: swayidle -w lets sleep go only once the lock holds"
asked_at=$(now_us)
logind_call org.freedesktop.DBus.Mock.EmitSignal org.freedesktop.login1.Manager PrepareForSleep b "[<true>]" >/dev/null ||
  fail "the stand-in logind sent no PrepareForSleep"
released_at=""
deadline=$((SECONDS + 20))
while [ -z "$released_at" ] && [ "$SECONDS" -lt "$deadline" ]; do
  sleep_inhibited || released_at=$(now_us)
done
[ -n "$released_at" ] || fail "the sleep inhibitor was not let go within 20 s: $(tail -n 5 "$WORK/swayidle.log"); $(cat "$ERR")"
# Sleep may come from here on: the lock must be on every output already.
shoot_outputs || fail "no screenshot"
died=$(wl_died_colour)
for output in "${!SHOT[@]}"; do
  [ "$(wl_desktop_pixels "${SHOT[$output]}")" = 0 ] || fail "$output shows the desktop once sleep was let go"
  [ "$(wl_dominant "${SHOT[$output]}")" != "$died" ] || fail "$output shows no lock once sleep was let go"
done
[ -s "$RETURNED" ] || fail "sleep was let go before the lock returned"
returned_at=$(cat "$RETURNED")
[ "$returned_at" -le "$released_at" ] || fail "sleep was let go before the lock held"
step "PrepareForSleep to the lock holding (every output covered): $(((returned_at - asked_at) / 1000)) ms; to the inhibitor let go: $(((released_at - asked_at) / 1000)) ms"
KARVELO_PID=$(program_pid)
[ -n "$KARVELO_PID" ] || fail "no lock went on"
expect_locked a "the lock swayidle started"

step "the lock ends with its password"
type_password a "$PASSWORD"
wait_until 15 none_of_ours_left || fail "the right password did not end the lock"
expect "the desktop shows again" wl_desktop_shown
logind_call org.freedesktop.DBus.Mock.EmitSignal org.freedesktop.login1.Manager PrepareForSleep b "[<false>]" >/dev/null || true
step "passed"
