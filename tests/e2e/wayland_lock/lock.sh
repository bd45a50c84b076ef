#!/usr/bin/env bash
# Both lock screens as the session lock of a compositor that offers it, on two outputs, seen
# by screenshots and driven by a virtual keyboard and mouse. For each (an auto-start line on a
# descriptor, no X server):
# - every output is locked: the form on the output the pointer was on, the form's colour on
#   the other, nothing of the desktop anywhere;
# - a start without a lock line says it has no X server for its dialogs, and locks nothing;
# - a lock line runs in the lock module, with no toolkit loaded;
# - the screen-saver lock shows its prompt only after pointer moves, or at the first key, which
#   goes into it (the lock is ended from the keyboard alone);
# - a wrong password fills the box with stars and is checked (the box empties, the prompt of
#   the screen-saver lock goes), and the lock stays;
# - the right password ends the program with status 0, also when it comes from a keyboard
#   whose keymap the lock has not seen before, nothing of the program left, and the
#   compositor shows the desktop again (a program that ended without unlocking would leave
#   the session locked by the compositor).
# Usage: lock.sh sway|labwc PROGRAM
# Exits 77 (skipped) when the Debian 13 root cannot be made or the compositor cannot run here.
# shellcheck source=compositor.sh
source "$(dirname "$0")/compositor.sh"
[ $# -eq 2 ] || fail "usage: $0 sway|labwc PROGRAM"
KARVELO=$2
# shellcheck source=program.sh
source "$WL_LIB_DIR/program.sh"

wl_start "$1" --outputs 2
POINTER_OUTPUT=$(pointer_output)

# A start without a lock line runs in the full module, whose dialogs want an X server: there is
# none here, so it says why and ends, having locked nothing.
step "an ordinary start without an X server"
ERR=$WORK/stderr.ordinary
status=0
timeout 20 env -u DISPLAY "${WL_CLIENT_ENV[@]}" XDG_SESSION_TYPE=wayland "$KARVELO" >>"$LOG" 2>"$ERR" || status=$?
[ "$status" -ne 0 ] && [ "$status" -ne 124 ] ||
  note_failure "an ordinary start without an X server ended with status $status"
grep -q 'no X server (XWayland) to show them on' "$ERR" ||
  note_failure "an ordinary start without an X server did not say why: $(head -c 300 "$ERR")"
wl_desktop_shown || note_failure "an ordinary start without an X server left the desktop hidden"

for mode in a b; do
  case_name="lock screen $mode"
  step "$case_name"
  pointer_to_middle "$POINTER_OUTPUT"
  start_lock "$mode"
  expect_locked "$mode" "$case_name"
  if [ "$mode" = a ]; then
    # A lock line shows nothing but a lock screen: it runs in the lock module, which brings no
    # toolkit (the dialogs' FLTK) with it.
    step "  the lock line runs in the lock module, no toolkit loaded"
    maps=$(cat "/proc/$(program_pid)/maps" 2>/dev/null || true)
    grep -q 'karvelo98-wayland-lock\.so' <<<"$maps" ||
      note_failure "$case_name: the program does not run in karvelo98-wayland-lock.so"
    ! grep -q 'libfltk' <<<"$maps" || note_failure "$case_name: a lock line loaded FLTK"
  fi
  if [ "$mode" = a ] && [ "$WL_COMPOSITOR" = sway ]; then
    # Headless sway here tells a new lock surface nothing of the pointer before it moves (the
    # program's WAYLAND_DEBUG shows the first wl_pointer.enter only at the first move), and
    # the suite's virtual pointer lands its moves on another output than the one aimed at: the
    # form is on one output and the form's colour on the others (lock_shown), which output is
    # not checked here. labwc tells the pointer at once, and is checked below.
    step "  the form on one output (which one: not known on headless sway)"
  elif [ "$mode" = a ]; then
    # The program learns where the pointer is when it enters a lock surface, just after the
    # surfaces are made: the form may come up on the first output and move over.
    form_on_pointer_output() { lock_shown a && [ "$FORM_OUTPUT" = "$POINTER_OUTPUT" ]; }
    wait_until 10 form_on_pointer_output ||
      note_failure "$case_name: the form is on $FORM_OUTPUT, not on $POINTER_OUTPUT where the pointer was"
  else
    prompt_shown && note_failure "$case_name: the prompt is up on $FORM_OUTPUT before any pointer move"
    FORM_OUTPUT=$POINTER_OUTPUT
  fi

  step "  a wrong password keeps it"
  type_into_box "$mode" "$WRONG"
  [ "$mode" = b ] && [ "$FORM_OUTPUT" != "$POINTER_OUTPUT" ] &&
    note_failure "$case_name: the prompt came up on $FORM_OUTPUT, not on $POINTER_OUTPUT where the pointer was"
  wait_until 10 stars_in_box || fail "$case_name: what was typed does not show in the box ($(box_dark_pixels) dark pixels)"
  press_ok "$mode"
  if [ "$mode" = a ]; then
    wait_until 20 box_empty || fail "$case_name: the box did not empty after a wrong password"
  else
    wait_until 20 not prompt_shown || fail "$case_name: the prompt stayed after a wrong password"
  fi
  alive "$KARVELO_PID" || fail "$case_name: a wrong password ended the program"
  lock_shown "$mode" || fail "$case_name: a wrong password did not keep the lock ($LOCK_SEEN)"

  # On the normal lock screen the password comes from a keyboard with a keymap of its own
  # (wtype's): the compositor hands the lock a new keymap just before the first key.
  typist=keyboard
  [ "$mode" = a ] && typist=wtype
  step "  the right password ends it (typed on a $typist)"
  type_password "$mode" "$PASSWORD" "$typist"
  wait_until 20 gone "$KARVELO_PID" || fail "$case_name: the right password typed on a $typist did not end the program"
  status=0
  wait "$KARVELO_PID" || status=$?
  [ "$status" = 0 ] || note_failure "$case_name: the program ended with status $status, not 0; stderr: $(cat "$ERR")"
  wait_until 10 none_of_ours_left || note_failure "$case_name: processes are left: $(our_processes | xargs)"
  wait_until 20 wl_desktop_shown || fail "$case_name: the desktop did not come back after the right password"
done

# A key is the person back as a pointer move is: with no pointer at all, the first key typed on
# the screen-saver lock opens its prompt and goes into it, and the password ends the lock.
case_name="lock screen b from the keyboard alone"
step "$case_name"
start_lock b
expect_locked b "$case_name"
FORM_OUTPUT=$POINTER_OUTPUT
OK_PRESSED=
type_password b "$PASSWORD" keys
wait_until 20 gone "$KARVELO_PID" || fail "$case_name: the password typed with no pointer did not end the program"
status=0
wait "$KARVELO_PID" || status=$?
[ "$status" = 0 ] || note_failure "$case_name: the program ended with status $status, not 0; stderr: $(cat "$ERR")"
wait_until 20 wl_desktop_shown || fail "$case_name: the desktop did not come back after the right password"

wl_stop
finish_suite
