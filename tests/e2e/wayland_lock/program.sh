# shellcheck shell=bash
# The program under test on the session of compositor.sh: started outside the root like any
# program of the session (an auto-start line on a descriptor, no X server), its processes, its
# lock screens as a screenshot shows them, and the password typed as a person types it.
# Sourced after compositor.sh; KARVELO is the program (karvelo98, its guard beside it).

REFUSED=69
PASSWORD=pw
# A wrong password, long enough that its stars show plainly in the box.
WRONG=xyzxyzxyzxyz

# start_lock MODE: the lock line for lock screen MODE (a: the normal lock screen, b: the
# screen-saver lock) handed over on descriptor 3; KARVELO_PID is the program, ERR its stderr.
start_lock() {
  ERR=$WORK/stderr.$1.$RANDOM
  env -u DISPLAY "${WL_CLIENT_ENV[@]}" XDG_SESSION_TYPE=wayland \
    KARVELO_DEFAULT_PASSWORD=karvelo "$KARVELO" --auto-start-fd 3 \
    3< <(printf '%s\n' "\\$PASSWORD\\marquee\\$1") >>"$LOG" 2>"$ERR" &
  KARVELO_PID=$!
  PIDS+=("$KARVELO_PID")
}

# Every process of the program for this session (the program, its guard, a restarted program),
# whoever started it.
our_processes() {
  local file pid
  [ -n "${WL_DISPLAY:-}" ] || return 0
  for file in $(grep -lszxF "WAYLAND_DISPLAY=$WL_DISPLAY" /proc/[0-9]*/environ); do
    pid=${file#/proc/}
    pid=${pid%/environ}
    grep -qsE '^karvelo98' "/proc/$pid/comm" && alive "$pid" && echo "$pid"
  done
  return 0
}
# The program itself: the process named karvelo98 started last (the guard's restart, after a
# crash).
program_pid() {
  local pid stat started latest=-1 found=
  for pid in $(our_processes); do
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = karvelo98 ] || continue
    { read -r stat <"/proc/$pid/stat"; } 2>/dev/null || continue
    started=$(awk '{ print $20 }' <<<"${stat##*) }")
    [ "$started" -gt "$latest" ] && { latest=$started; found=$pid; }
  done
  [ -n "$found" ] && echo "$found"
}
end_our_processes() {
  local pids
  pids=$(our_processes)
  [ -n "$pids" ] || return 0
  # shellcheck disable=SC2086  # a list of pids
  kill -TERM $pids 2>/dev/null || true
  wait_until 5 none_of_ours_left || {
    # shellcheck disable=SC2046
    kill -KILL $(our_processes) 2>/dev/null || true
  }
}
on_cleanup end_our_processes

not() { ! "$@"; }

# --- the lock on the screen ------------------------------------------------------------

# The picture of each output, taken now: SHOT[output] is its file.
declare -A SHOT
shoot_outputs() {
  local output
  SHOT=()
  for output in $(wl_outputs); do
    SHOT[$output]=$WORK/shot.$output.png
    wl_screenshot "${SHOT[$output]}" "$output" || return 1
  done
}
# Pixels brighter than half white (a text box, a button; not the red of a title or marquee).
bright_pixels() {
  wl_histogram "$1" | awk 'function hex(h) { return index("0123456789abcdef", substr(h, 1, 1)) * 16 + index("0123456789abcdef", substr(h, 2, 1)) - 17 }
    { if (0.299 * hex(substr($2, 1, 2)) + 0.587 * hex(substr($2, 3, 2)) + 0.114 * hex(substr($2, 5, 2)) > 128) n += $1 } END { print n + 0 }'
}

# Lock screen MODE covers every output: no output shows any of the desktop, none shows what the
# compositor shows with no locker, and:
# - a: one output has the form (the red title on the form's colour), then FORM_OUTPUT, and
#   every other output is the form's colour alone;
# - b: every output is black (the marquee runs across the form's output, off it much of the time).
# LOCK_SEEN says what was seen when it does not.
lock_shown() {
  local mode=$1 output desktop dominant back='' died form=''
  died=$(wl_died_colour)
  shoot_outputs || { LOCK_SEEN="no screenshot"; return 1; }
  for output in "${!SHOT[@]}"; do
    desktop=$(wl_desktop_pixels "${SHOT[$output]}")
    dominant=$(wl_dominant "${SHOT[$output]}")
    LOCK_SEEN="$output: $desktop desktop pixels, mostly $dominant"
    [ "$desktop" = 0 ] || return 1
    case $mode in
      a)
        [ "$dominant" != "$died" ] || return 1
        if [ "$(wl_count "${SHOT[$output]}" ff0000)" -ge 50 ]; then
          [ -z "$form" ] || { LOCK_SEEN="the form's title on $form and $output"; return 1; }
          form=$output
          back=$dominant
        fi
        ;;
      b) [ "$dominant" = 000000 ] || return 1 ;;
    esac
  done
  if [ "$mode" = a ]; then
    [ -n "$form" ] || { LOCK_SEEN="no output shows the form's red title"; return 1; }
    for output in "${!SHOT[@]}"; do
      [ "$output" = "$form" ] && continue
      wl_mostly "${SHOT[$output]}" "$back" || { LOCK_SEEN="$output is not the form's colour $back alone"; return 1; }
    done
    FORM_OUTPUT=$form
  fi
  return 0
}

# Waits for lock screen MODE on every output; fails at once when the program ends before it,
# with its status and what it said.
expect_locked() {
  local mode=$1 what=$2
  lock_shown_or_ended() { gone "$KARVELO_PID" || lock_shown "$1"; }
  wait_until 30 lock_shown_or_ended "$mode" || fail "$what: lock screen $mode is not on every output within 30 s ($LOCK_SEEN); stderr: $(cat "$ERR")"
  if gone "$KARVELO_PID"; then
    local status=0
    wait "$KARVELO_PID" || status=$?
    fail "$what: the program ended with status $status before it locked; stderr: $(cat "$ERR")"
  fi
}

# The screen-saver lock's prompt (a bright box) is up on its output.
prompt_shown() {
  local output
  shoot_outputs || return 1
  for output in "${!SHOT[@]}"; do
    [ "$(bright_pixels "${SHOT[$output]}")" -ge 1000 ] && { FORM_OUTPUT=$output; return 0; }
  done
  return 1
}

# Dark pixels inside the password box of the lock screen on FORM_OUTPUT (the box, 193 x 19
# pixels, is centred on its output): what is typed shows there as stars, and the box is empty
# again once a wrong password was checked. Measured against the box as it was before the
# typing (BOX_BEFORE), its caret and all.
box_dark_pixels() {
  local shot=$WORK/box.png OX OY OW OH
  wl_output_box "$FORM_OUTPUT"
  wl_screenshot "$shot" "$FORM_OUTPUT" || return 1
  convert "$shot" -crop "186x13+$((OW / 2 - 93))+$((OH / 2 - 7))" +repage -colorspace Gray -threshold 90% -negate \
    -format '%[fx:int(mean*w*h+0.5)]' info:
}
stars_in_box() { [ "$(box_dark_pixels)" -ge $((BOX_BEFORE + 40)) ]; }
box_empty() { [ "$(box_dark_pixels)" -le $((BOX_BEFORE + 20)) ]; }

# The output the pointer is put on before a lock: the one not at the layout's corner, so that
# "the form where the pointer is" differs from "the form on the first output".
pointer_output() {
  local output OX OY OW OH
  for output in $(wl_outputs); do
    wl_output_box "$output"
    [ "$OX" != 0 ] || [ "$OY" != 0 ] && { echo "$output"; return 0; }
  done
  wl_outputs | head -n 1
}

# --- typing the password ---------------------------------------------------------------

# The pointer into the middle of an output, where the password box is.
pointer_to_middle() {
  local OX OY OW OH
  wl_output_box "$1"
  wl_cursor_to $((OX + OW / 2 - 1)) $((OY + OH / 2 - 1))
}

# The screen-saver lock shows its prompt after so many pointer moves over it (5 with no
# stored setting, at most 100): 45 small moves away from the marquee's band, near the top.
open_prompt() {
  local OX OY OW OH i
  wl_output_box "$1"
  wl_cursor_to $((OX + 60)) $((OY + 60))
  for i in $(seq 1 45); do wl_cursor_move $((i % 2 * 6 - 3)) 0; done
  wait_until 10 prompt_shown || fail "the screen-saver lock showed no password prompt after 45 pointer moves"
}

# type_into_box MODE TEXT [wtype|keys]: into the password box of the lock screen on FORM_OUTPUT.
# The box is clicked first, but for the screen-saver lock's first prompt: opened by pointer
# moves, it is typed into without a click, as a person whose pointer moves but cannot click
# does. After a password was checked the focus stays on "Ok" (both lock screens), so the box
# is clicked then. Typed on the session's keyboard, or by wtype (a keyboard that brings its
# own keymap); "keys": on the session's keyboard with no pointer at all, the screen-saver lock's
# prompt opened by the first key typed, which goes into its box.
OK_PRESSED=
type_into_box() {
  local mode=$1 text=$2 typist=${3:-keyboard}
  [ "$mode" = b ] && [ "$typist" != keys ] && open_prompt "$FORM_OUTPUT"
  if [ "$typist" != keys ] && { [ "$mode" = a ] || [ "$OK_PRESSED" = "$mode" ]; }; then
    pointer_to_middle "$FORM_OUTPUT"
    wl_click
  fi
  BOX_BEFORE=$(box_dark_pixels)
  if [ "$typist" = wtype ]; then wl_wtype "$text"; else wl_type "$text"; fi
}
# Confirmed with "Ok" from the keyboard: Enter in the box does nothing, Tab goes on to "Ok",
# Enter presses it.
press_ok() {
  wl_key Tab
  wl_key Return
  OK_PRESSED=$1
}
type_password() {
  type_into_box "$@"
  press_ok "$1"
}
