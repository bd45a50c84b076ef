# shellcheck shell=bash
# A stand-in for logind (org.freedesktop.login1) on a bus of its own, for the suites that check
# what the program asks of it: python3-dbusmock's logind template with one session, every method
# call written to a log. Sourced after tests/lib/x_suite.sh (for PIDS, on_cleanup, fail and
# wait_until).
LOGIND_SESSION=c7

# start_logind_mock [PREFIX...]: the bus and the mock, run under the command prefix given (the
# session's user, where the program runs as one). Sets LOGIND_BUS (for DBUS_SYSTEM_BUS_ADDRESS)
# and LOGIND_LOG; the session is LOGIND_SESSION (for XDG_SESSION_ID), of the prefix's user.
start_logind_mock() {
  local dir bus_pid
  # Outside the suite's own folder, which the prefix's user may not reach.
  dir=$(mktemp -d "${TMPDIR:-/tmp}/karvelo-logind.XXXXXX")
  on_cleanup "rm -rf '$dir'"
  [ $# -eq 0 ] || chown "$("$@" id -u):$("$@" id -g)" "$dir"
  LOGIND_BUS="unix:path=$dir/bus"
  LOGIND_LOG="$dir/calls.log"
  bus_pid=$("$@" dbus-daemon --session --fork --nopidfile --address="$LOGIND_BUS" --print-pid=1) ||
    fail "logind stand-in: the bus did not start"
  on_cleanup "kill $bus_pid 2>/dev/null"
  "$@" env DBUS_SYSTEM_BUS_ADDRESS="$LOGIND_BUS" /usr/bin/python3 -m dbusmock --template logind --system \
    -l "$LOGIND_LOG" >"$dir/mock.out" 2>&1 &
  PIDS+=("$!")
  wait_until 10 logind_add_session "$("$@" id -u)" "$@" ||
    fail "logind stand-in: no session could be added ($(cat "$dir/mock.out"))"
}

# logind_add_session UID [PREFIX...]: the session LOGIND_SESSION, the user's, active.
logind_add_session() {
  local uid=$1; shift
  "$@" env DBUS_SYSTEM_BUS_ADDRESS="$LOGIND_BUS" dbus-send --system --print-reply --dest=org.freedesktop.login1 \
    /org/freedesktop/login1 org.freedesktop.DBus.Mock.AddSession string:"$LOGIND_SESSION" string:seat0 \
    uint32:"$uid" string:person boolean:true >/dev/null 2>&1
}

# logind was asked to lock this session.
logind_locked() { grep -q "emit /org/freedesktop/login1/session/$1 org.freedesktop.login1.Session.Lock" "$LOGIND_LOG"; }
# Anything was asked of logind past the stand-in's own set-up (a session looked up, a lock).
logind_asked() { grep -qE '^[0-9.]+ (GetSession|GetSessionByPID|Lock|LockSession)( |$)' "$LOGIND_LOG"; }
