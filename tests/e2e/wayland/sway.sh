#!/usr/bin/env bash
# A Wayland desktop is refused, visibly: Debian's sway under its headless backend (no GPU) with
# its XWayland, a native Wayland window that logs the keys it gets (wev) and has the focus,
# input typed with wtype and screenshots taken with grim. On it:
# - an auto-start line for the normal lock and for the screen-saver lock puts up no lock, no
#   cover, no grab and no guard; a message box says why (in the X tree and on the screenshot),
#   stderr says the same, and once the box is closed the program ends with status 69 and
#   nothing of it is left; what is typed next reaches the Wayland window;
# - "I'm done" in the options dialog shows the box, and the dialog stays up and working;
# - the ready window's double-click with Auto-Start shows the box, and the ready window stays
#   as it was (closing it ends the program, as before the double-click);
# - where logind is there (python3-dbusmock's stand-in), a refused lock hands the caller's
#   session to the desktop's own lock (its Lock called), the box and stderr say so, and the
#   status is still 69; elsewhere nothing is asked of logind and nothing was locked.
# On a plain Xvfb the same lines still lock with WAYLAND_DISPLAY and XDG_SESSION_TYPE=wayland
# set (the X server is no XWayland), and with no X server at all an auto-start lock line ends
# at once with status 69.
# sway refuses to run as root: the session runs as an unprivileged user (made when missing).
# Needs KARVELO and X_PROBE (CTest sets them); exits 77 (skipped) only when sway cannot run here.
# shellcheck source=../../lib/x_suite.sh
source "$(dirname "$0")/../../lib/x_suite.sh"
# shellcheck source=../../lib/logind_mock.sh
source "$(dirname "$0")/../../lib/logind_mock.sh"
# No logind unless a case starts its stand-in: nothing to hand a session to.
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/karvelo-e2e-no-bus

REFUSED=69
# refusal_line SIGN [asked] [handed]: "asked" when the program could ask the compositor
# (WAYLAND_DISPLAY set, and the Wayland module built): Debian 12's sway offers no session lock,
# and the line says so; "handed" when logind took the session for the desktop's own lock.
refusal_line() {
  local offers= outcome="nothing was locked"
  [ "${2:-}" = asked ] && [ -f "$(dirname "$KARVELO")/karvelo98-wayland.so" ] &&
    offers=" whose compositor offers no session-lock protocol (ext-session-lock-v1)"
  [ "${3:-}" = handed ] &&
    outcome="it was locked with the desktop's own lock screen instead, which the desktop's own password ends"
  echo "karvelo98: this desktop cannot be locked by karvelo98: it is a Wayland session ($1)$offers, where an X program can neither hold the keyboard and the pointer nor cover the desktop's own windows; $outcome"
}
BY_SERVER="the X server is XWayland: its screens are XWAYLAND outputs"

skip() { echo "SKIP [$SUITE]: $*" >&2; exit 77; }

# --- an X session with the Wayland variables set still locks ----------------------------

start_xvfb
for mode in a b; do
  step "Xvfb with WAYLAND_DISPLAY and XDG_SESSION_TYPE=wayland: mode $mode still locks"
  export WAYLAND_DISPLAY=wayland-0 XDG_SESSION_TYPE=wayland
  start_karvelo "\\pw\\Hi\\$mode"
  unset WAYLAND_DISPLAY XDG_SESSION_TYPE
  expect "mode $mode does not lock on an X server" locked
  wait_until 5 guard_pid || fail "mode $mode: no lock guard on an X server"
  # A lock ends only with its password (a signal would leave it for the guard to bring back).
  unlock "$mode" pw
  expect_exit "mode $mode"
  expect "mode $mode left a process behind" none_of_ours_left
done
grep -q "cannot be locked" "$LOG" && fail "a lock was refused on an X server"
stop_xvfb

step "no X server, WAYLAND_DISPLAY set: an auto-start lock line ends at once"
status=0
err=$(env -u DISPLAY WAYLAND_DISPLAY=wayland-0 "$KARVELO" '\pw\Hi\a' 2>&1 >/dev/null) || status=$?
[ "$status" = "$REFUSED" ] || fail "with no X server the line ended with status $status, not $REFUSED"
[ "$err" = "$(refusal_line "WAYLAND_DISPLAY is set and no X server answers")" ] || fail "with no X server it said: $err"

step "no X server, logind there: the session goes to the desktop's own lock, the status still says no"
start_logind_mock
status=0
err=$(env -u DISPLAY WAYLAND_DISPLAY=wayland-0 DBUS_SYSTEM_BUS_ADDRESS="$LOGIND_BUS" XDG_SESSION_ID="$LOGIND_SESSION" \
  "$KARVELO" '\pw\Hi\a' 2>&1 >/dev/null) || status=$?
[ "$status" = "$REFUSED" ] || fail "handed to logind, the line ended with status $status, not $REFUSED"
[ "$err" = "$(refusal_line "WAYLAND_DISPLAY is set and no X server answers" "" handed)" ] ||
  fail "handed to logind, it said: $err"
logind_locked "$LOGIND_SESSION" || fail "logind was not asked to lock session $LOGIND_SESSION: $(cat "$LOGIND_LOG")"
step "  logind: $(grep -E ' (GetSession|Lock)( |$)' "$LOGIND_LOG" | cut -d' ' -f2- | xargs)"
unset DISPLAY

# --- the session: an unprivileged user, sway headless, XWayland, wev -----------------

E2E_USER=karvelo-e2e
AS_USER=()
if [ "$(id -u)" -eq 0 ]; then
  if ! id -u "$E2E_USER" >/dev/null 2>&1; then
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$E2E_USER" ||
      skip "sway refuses to run as root and no unprivileged user could be made (useradd $E2E_USER failed)"
  fi
  AS_USER=(setpriv --reuid="$(id -u "$E2E_USER")" --regid="$(id -g "$E2E_USER")" --clear-groups)
fi
SESSION=$WORK/session
chmod 711 "$WORK"
mkdir -p "$SESSION/run" "$SESSION/home"
chmod 700 "$SESSION/run"
# A build in a folder the session's user cannot reach (root's home, say) is copied for it; the
# launcher finds its parts beside it.
if [ ${#AS_USER[@]} -gt 0 ] && ! "${AS_USER[@]}" test -x "$KARVELO"; then
  mkdir -p "$SESSION/bin"
  for part in karvelo98 karvelo98-program.so karvelo98-guard; do
    cp "$(dirname "$KARVELO")/$part" "$SESSION/bin/" || fail "$part is not beside $KARVELO"
  done
  # The Wayland modules, where built: they ask the compositor for a session lock.
  for part in karvelo98-wayland.so karvelo98-wayland-lock.so karvelo98-wayland-text.so; do
    [ ! -f "$(dirname "$KARVELO")/$part" ] || cp "$(dirname "$KARVELO")/$part" "$SESSION/bin/"
  done
  KARVELO=$SESSION/bin/karvelo98
fi
if [ ${#AS_USER[@]} -gt 0 ] && ! "${AS_USER[@]}" test -x "$X_PROBE"; then
  mkdir -p "$SESSION/bin"
  cp "$X_PROBE" "$SESSION/bin/"
  X_PROBE=$SESSION/bin/$(basename "$X_PROBE")
fi
cat >"$SESSION/home/announce.sh" <<'EOF'
printf '%s %s %s\n' "$DISPLAY" "$WAYLAND_DISPLAY" "$SWAYSOCK" >"$XDG_RUNTIME_DIR/session.new"
mv "$XDG_RUNTIME_DIR/session.new" "$XDG_RUNTIME_DIR/session"
EOF
cat >"$SESSION/home/config" <<EOF
xwayland force
output HEADLESS-1 resolution 1024x768
exec sh $SESSION/home/announce.sh
EOF
[ ${#AS_USER[@]} -eq 0 ] || chown -R "$E2E_USER:" "$SESSION"

user_env=(env -i PATH="$PATH" HOME="$SESSION/home" XDG_RUNTIME_DIR="$SESSION/run" LANG=C.UTF-8
  DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS")
"${AS_USER[@]}" "${user_env[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
  sway -c "$SESSION/home/config" >"$WORK/sway.log" 2>&1 &
SWAY_PID=$!
XWAYLAND_PID=
WEV_PID=
end_session() {
  local pid
  [ -n "${XDISPLAY:-}" ] && for pid in $(DISPLAY=$XDISPLAY our_processes); do kill "$pid" 2>/dev/null; done
  for pid in $WEV_PID $SWAY_PID $XWAYLAND_PID; do kill "$pid" 2>/dev/null; done
  for pid in $WEV_PID $SWAY_PID $XWAYLAND_PID; do wait_until 5 gone "$pid" || kill -KILL "$pid" 2>/dev/null; done
}
on_cleanup end_session

session_up() { [ -s "$SESSION/run/session" ] || gone "$SWAY_PID"; }
wait_until 60 session_up || fail "sway did not start within 60 s: $(tail -n 5 "$WORK/sway.log")"
if gone "$SWAY_PID"; then
  wait "$SWAY_PID" || true
  skip "sway cannot run on this machine: $(grep -m3 -E 'ERROR|Unable|Failed|fail' "$WORK/sway.log" || tail -n 3 "$WORK/sway.log")"
fi
read -r XDISPLAY WAYLAND_DISPLAY_NAME SWAYSOCK_PATH <"$SESSION/run/session"
[ -n "$XDISPLAY" ] || fail "sway started no XWayland: $(tail -n 5 "$WORK/sway.log")"
in_session() {
  "${AS_USER[@]}" "${user_env[@]}" DISPLAY="$XDISPLAY" WAYLAND_DISPLAY="$WAYLAND_DISPLAY_NAME" \
    SWAYSOCK="$SWAYSOCK_PATH" "$@"
}
# XWayland is started by sway and left to run on its own: found by its display.
xwayland_pid() {
  local pid
  for pid in $(pgrep -x Xwayland); do
    tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | grep -qxF "$XDISPLAY" && { echo "$pid"; return 0; }
  done
  return 1
}
wait_until 30 xwayland_pid || fail "no XWayland runs for $XDISPLAY"
XWAYLAND_PID=$(xwayland_pid)
wait_until 30 in_session xwininfo -root || fail "XWayland on $XDISPLAY does not answer"
step "sway $(sway --version | awk '{print $3}') headless as $(in_session id -un), XWayland on $XDISPLAY (pid $XWAYLAND_PID), $WAYLAND_DISPLAY_NAME"

# wev's output goes to a file: line-buffered, so that what it got is there when it got it.
"${AS_USER[@]}" "${user_env[@]}" WAYLAND_DISPLAY="$WAYLAND_DISPLAY_NAME" stdbuf -oL wev >"$WORK/wev.log" 2>&1 &
WEV_PID=$!
expect "wev's window does not come up focused" grep -q '^ *activated' "$WORK/wev.log"

shot() { in_session grim "$SESSION/run/$1.png"; }
shot desktop

# Keys typed now (wtype's virtual keyboard) reach the focused Wayland window: wev logs them.
wev_got_since() { tail -n +"$(($1 + 1))" "$WORK/wev.log" | grep -qF "utf8: '$2'"; }
typed_reached_wev() {
  local mark text=$1 i
  mark=$(wc -l <"$WORK/wev.log")
  in_session wtype -s 100 "$text"
  for ((i = 0; i < ${#text}; i++)); do
    wait_until 5 wev_got_since "$mark" "${text:i:1}" || return 1
  done
}
typed_reached_wev "hello" || fail "wev does not get what is typed, before any lock was asked for"

# What another X client sees on the XWayland display (the X probe, run in the session).
x_probe() { in_session "$X_PROBE" "$@"; }
box_up() { in_session xwininfo -root -tree | grep -qF '"Karvelo 98": ("FLTK" "FLTK")'; }
box_gone() { ! box_up; }
form_up() { in_session xwininfo -root -tree | grep -qF "(\"$1\" \"Karvelo98\")"; }
form_id() { in_session xwininfo -root -tree | sed -n "s/^ *\(0x[0-9a-f]*\) .*(\"$1\" \"Karvelo98\").*/\1/p" | head -n1; }
ours_in_session() { DISPLAY=$XDISPLAY our_processes; }
none_in_session() { [ -z "$(ours_in_session)" ]; }

# While the box is up: nothing locked, covered or grabbed, no guard, and the box on the screen.
check_nothing_locked() {
  local what=$1 comm pid changed
  # (The program's dialogs are among its windows; a lock screen or a lock window is not.)
  x_probe lock-windows | grep -E ' (Form1|Form3|Backstop|karvelo98[^ ]*) ' &&
    note_failure "$what: lock windows are up: $(x_probe lock-windows)"
  [ "$(x_probe overlay)" = none ] || note_failure "$what: the Composite overlay window is held"
  x_probe keyboard-free || note_failure "$what: the keyboard is grabbed"
  x_probe pointer-free || note_failure "$what: the pointer is grabbed"
  for pid in $(ours_in_session); do
    { read -r comm <"/proc/$pid/comm"; } 2>/dev/null || continue
    [ "$comm" = karvelo98-guard ] && note_failure "$what: a lock guard runs (pid $pid)"
  done
  shot "$2"
  changed=$(compare -metric AE "$SESSION/run/desktop.png" "$SESSION/run/$2.png" null: 2>&1 >/dev/null) || true
  step "  the screenshot differs from the desktop's in $changed pixels"
  [ "${changed%%[!0-9]*}" -gt 20000 ] 2>/dev/null || note_failure "$what: the box is not on the screen ($changed pixels changed)"
}

# --- an auto-start line for each lock screen ------------------------------------------------

for mode in a b; do
  case_name="auto-start line, mode $mode"
  step "$case_name"
  err="$WORK/err.$mode"
  # Mode a as a Wayland session's programs are started; mode b with no Wayland variable at all:
  # the X server's own word is enough.
  extra=()
  asked=
  [ "$mode" = a ] && extra=(WAYLAND_DISPLAY="$WAYLAND_DISPLAY_NAME" XDG_SESSION_TYPE=wayland) && asked=asked
  "${AS_USER[@]}" "${user_env[@]}" DISPLAY="$XDISPLAY" "${extra[@]}" KARVELO_DEFAULT_PASSWORD=karvelo \
    "$KARVELO" "\\pw\\Hi\\$mode" >>"$LOG" 2>"$err" &
  KARVELO_PID=$!
  PIDS+=("$KARVELO_PID")
  wait_until 10 box_up || fail "$case_name: no message box came up"
  wait_until 5 grep -qxF "$(refusal_line "$BY_SERVER" $asked)" "$err" || note_failure "$case_name: stderr says: $(cat "$err")"
  check_nothing_locked "$case_name" "box-$mode"
  alive "$KARVELO_PID" || fail "$case_name: the program ended before its box was closed"
  # The box has the focus: Enter presses its OK.
  in_session wtype -s 100 -k Return
  expect_exit "$case_name" "$REFUSED"
  wait_until 5 none_in_session || note_failure "$case_name: processes are left: $(ours_in_session)"
  [ "$(grep -c . "$err")" = 1 ] || note_failure "$case_name: stderr has more than the refusal: $(cat "$err")"
  typed_reached_wev "typed$mode" || note_failure "$case_name: what was typed afterwards did not reach wev"
done

# --- the same line where logind is there: handed to the desktop's own lock ----------------

case_name="auto-start line with logind there"
step "$case_name"
start_logind_mock "${AS_USER[@]}"
err="$WORK/err.logind"
"${AS_USER[@]}" "${user_env[@]}" DISPLAY="$XDISPLAY" WAYLAND_DISPLAY="$WAYLAND_DISPLAY_NAME" XDG_SESSION_TYPE=wayland \
  DBUS_SYSTEM_BUS_ADDRESS="$LOGIND_BUS" XDG_SESSION_ID="$LOGIND_SESSION" KARVELO_DEFAULT_PASSWORD=karvelo \
  "$KARVELO" '\pw\Hi\a' >>"$LOG" 2>"$err" &
KARVELO_PID=$!
PIDS+=("$KARVELO_PID")
wait_until 10 box_up || fail "$case_name: no message box came up"
wait_until 5 grep -qxF "$(refusal_line "$BY_SERVER" asked handed)" "$err" || note_failure "$case_name: stderr says: $(cat "$err")"
logind_locked "$LOGIND_SESSION" || note_failure "$case_name: logind was not asked to lock session $LOGIND_SESSION"
check_nothing_locked "$case_name" box-logind
in_session wtype -s 100 -k Return
expect_exit "$case_name" "$REFUSED"
wait_until 5 none_in_session || note_failure "$case_name: processes are left: $(ours_in_session)"

# --- the options dialog's "I'm done" --------------------------------------------------------

case_name="\"I'm done\" in the options dialog"
step "$case_name"
err="$WORK/err.options"
"${AS_USER[@]}" "${user_env[@]}" DISPLAY="$XDISPLAY" WAYLAND_DISPLAY="$WAYLAND_DISPLAY_NAME" XDG_SESSION_TYPE=wayland \
  KARVELO_DEFAULT_PASSWORD=karvelo "$KARVELO" >>"$LOG" 2>"$err" &
KARVELO_PID=$!
PIDS+=("$KARVELO_PID")
wait_until 10 form_up Form2 || fail "$case_name: no options dialog"
OPTIONS=$(form_id Form2)
# "I'm done" (twips 2760,480 855x375): clicked through XWayland's own input (XTEST), as the
# compositor's seat has no pointer here.
in_session xdotool mousemove --window "$OPTIONS" $(((2760 + 855 / 2) / 15)) $(((480 + 375 / 2) / 15)) click 1
wait_until 10 box_up || fail "$case_name: no message box came up"
grep -qxF "$(refusal_line "$BY_SERVER" asked)" "$err" || note_failure "$case_name: stderr says: $(cat "$err")"
x_probe mapped "$OPTIONS" || note_failure "$case_name: the options dialog went away under the box"
check_nothing_locked "$case_name" box-options
in_session wtype -s 100 -k Return
wait_until 10 box_gone || fail "$case_name: the box did not close"
sleep 0.5
alive "$KARVELO_PID" || fail "$case_name: the program ended with the box"
x_probe mapped "$OPTIONS" || note_failure "$case_name: the options dialog is gone after the box"
form_up Form1 && note_failure "$case_name: the normal lock screen is mapped"
# The dialog is as it was: "Exit" (twips 0,2160 615x435) ends the program.
in_session xdotool mousemove --window "$OPTIONS" $((615 / 2 / 15)) $(((2160 + 435 / 2) / 15)) click 1
expect_exit "$case_name: Exit after the refusal"
wait_until 5 none_in_session || note_failure "$case_name: processes are left: $(ours_in_session)"

# --- the ready window's double-click with Auto-Start ----------------------------------------

case_name="the ready window's double-click with Auto-Start"
step "$case_name"
err="$WORK/err.ready"
"${AS_USER[@]}" "${user_env[@]}" DISPLAY="$XDISPLAY" KARVELO_DEFAULT_PASSWORD=karvelo "$KARVELO" '\pw\Hi\c' \
  >>"$LOG" 2>"$err" &
KARVELO_PID=$!
PIDS+=("$KARVELO_PID")
wait_until 10 form_up Form5 || fail "$case_name: no ready window"
READY=$(form_id Form5)
# Its popup menu opens at the pointer; "Auto-Start" is its first item.
in_session xdotool mousemove --window "$READY" 20 20 click 3
sleep 0.5
in_session xdotool mousemove_relative 15 8 click 1
sleep 0.3
in_session xdotool mousemove --window "$READY" 20 20 click --repeat 2 --delay 80 1
wait_until 10 box_up || fail "$case_name: no message box came up"
grep -qxF "$(refusal_line "$BY_SERVER")" "$err" || note_failure "$case_name: stderr says: $(cat "$err")"
check_nothing_locked "$case_name" box-ready
in_session wtype -s 100 -k Return
wait_until 10 box_gone || fail "$case_name: the box did not close"
x_probe mapped "$READY" || note_failure "$case_name: the ready window is gone after the box"
# Closed, the ready window ends the program, as it did before the double-click.
in_session swaymsg -q "[class=\"Karvelo98\"] kill"
expect_exit "$case_name: closing the ready window"
wait_until 5 none_in_session || note_failure "$case_name: processes are left: $(ours_in_session)"
typed_reached_wev "after" || note_failure "what was typed at the end did not reach wev"

finish_suite
