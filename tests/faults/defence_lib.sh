# shellcheck shell=bash
# Shared by the suites that attack the lock's defences from another client: the lock started
# with its usual auto-start line, its controls found on the screen, and what must hold once
# the right password has been typed. Sources the X suites' library.
source "$(dirname "${BASH_SOURCE[0]}")/../lib/x_suite.sh"

PASSWORD=s3cret

# lock MODE: an auto-start lock (Ctrl-Alt-Delete protection on by default), up and holding
# the keyboard.
lock() {
  start_karvelo "\\$PASSWORD\\Marquee text\\$1"
  expect "lock screen $1 does not lock" locked
}

# The saver lock shows its prompt after 40 pointer moves over its surface (moves made while
# only the first bare cover is up do not count, so they go on until the prompt shows). The
# moves are made on the primary monitor, from PRIMARY_X (0).
PRIMARY_X=0
show_prompt() {
  local i
  [ "$1" = b ] || return 0
  local moves=()
  for i in $(seq 1 45); do moves+=(mousemove $((PRIMARY_X + 60 + i * 3)) $((60 + (i % 2) * 5))); done
  for _ in 1 2 3 4 5; do
    xdotool "${moves[@]}"
    wait_until 1 controls_found && return 0
  done
}

# Finds the password box and its "Ok" on the screen's pixels: sets BOX_X BOX_Y BOX_W BOX_H,
# OK_X OK_Y OK_W OK_H and BOX_INK (how much of the box its text covers); false while they are
# not both there.
controls_found() {
  local line
  line=$("$X_PROBE" lock-controls) || return 1
  IFS=, read -r BOX_X BOX_Y BOX_W BOX_H <<<"$(field "$line" box)"
  IFS=, read -r OK_X OK_Y OK_W OK_H <<<"$(field "$line" ok)"
  BOX_INK=$(field "$line" ink)
}
# The box shows text (more than its cursor): a paste has arrived.
box_holds_text() { controls_found && [ "$BOX_INK" -ge 30 ]; }
find_controls() {
  wait_until 5 controls_found || fail "no password box and Ok on the screen: $("$X_PROBE" lock-controls)"
  controls_found
}

# click_box [BUTTON]: a click in the middle of the box (the left button unless told).
# shellcheck disable=SC2120  # the middle button only where a paste is wanted
click_box() { xdotool mousemove $((BOX_X + BOX_W / 2)) $((BOX_Y + BOX_H / 2)) click "${1:-1}"; }
click_ok() { xdotool mousemove $((OK_X + OK_W / 2)) $((OK_Y + OK_H / 2)) click 1; }
# Empties the box, however much was typed into it.
clear_box() {
  # shellcheck disable=SC2046  # one word per key on purpose
  xdotool key --delay 0 ctrl+a BackSpace End $(printf 'BackSpace %.0s' $(seq 1 80))
}

# unlock_here MODE PASSWORD: the password typed into the box wherever the lock shows it.
unlock_here() {
  show_prompt "$1"
  find_controls
  click_box
  clear_box
  xdotool type --delay 15 "$2"
  click_ok
}

# After the right password: the program has ended with status 0, keyboard and pointer can be
# grabbed by anyone, the panel (when given) is back and no process of ours is left.
expect_given_back() {
  local what=$1 panel=${2:-}
  expect_exit "$what"
  wait_until 5 keyboard_free || fail "$what: the keyboard is still held"
  wait_until 5 pointer_free || fail "$what: the pointer is still held"
  if [ -n "$panel" ]; then wait_until 5 mapped "$panel" || fail "$what: the panel was not given back"; fi
  wait_until 5 nothing_of_ours_left || fail "$what: processes of ours are left: $(our_processes | paste -sd ' ')"
}

# Waits for the sampler started last; SAMPLE is its line (samples=N exposed=M longest_ms=L ...).
# (Not in a command substitution: only this shell can wait for the sampler.)
finish_sampler() {
  sampler_result
  SAMPLE=$SAMPLED
}

# No karvelo98 or karvelo98-guard process for this display: the names read without a process
# per entry, as a loaded machine has hundreds of them.
nothing_of_ours_left() {
  local dir comm
  for dir in /proc/[0-9]*; do
    read -r comm 2>/dev/null <"$dir/comm" || continue
    case $comm in karvelo98 | karvelo98-guard) ;; *) continue ;; esac
    alive "${dir#/proc/}" || continue
    tr '\0' '\n' <"$dir/environ" 2>/dev/null | grep -qx "DISPLAY=$DISPLAY" && return 1
  done
  return 0
}

# expect_unexposed WHAT: the sampler never saw the desktop.
expect_unexposed() {
  [ "$(field "$SAMPLE" exposed)" = 0 ] || fail "$1: the desktop showed ($SAMPLE)"
}

# run_case NAME FUNCTION ARGS...: one case of a suite's table, in a subshell so that a failed
# case ends only itself; the suite goes on with the next and fails at the end, naming every
# failed case (finish_cases). What a failed case left running of ours is ended, unless the
# cases share one program (SHARED_PROGRAM=1).
FAILED_CASES=()
SHARED_PROGRAM=0
run_case() {
  local name=$1; shift
  step "$name"
  # shellcheck disable=SC2034  # read by the case functions, for their messages
  CASE=$name
  if ! ("$@"); then
    FAILED_CASES+=("$name")
    [ "$SHARED_PROGRAM" = 1 ] || nothing_of_ours_left || end_our_processes
  fi
}
finish_cases() {
  [ ${#FAILED_CASES[@]} -eq 0 ] || fail "${#FAILED_CASES[@]} cases failed: $(printf '[%s] ' "${FAILED_CASES[@]}")"
  step "passed"
}
