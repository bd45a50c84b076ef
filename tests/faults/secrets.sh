#!/usr/bin/env bash
# A password box gives its text to nobody: copying (Ctrl+C, Ctrl+Insert), cutting (Ctrl+X,
# Shift+Delete) and selecting (a drag, a double-click, Shift+Home) in the password box of
# either lock screen and of the options dialog leave CLIPBOARD and PRIMARY without the typed
# text (another client owns both to begin with, so a program taking them over shows). Pasting
# into the box still works: the right password pasted with Ctrl+V, or with the middle button,
# ends the lock.
source "$(dirname "$0")/defence_lib.sh"
start_xvfb

SECRET=Leak9Me
ACTIONS=(ctrl+c ctrl+x ctrl+Insert shift+Delete drag double-click shift+Home)

# Another program's text on both selections; CLIPBOARD_OWNER/PRIMARY_OWNER are the helpers.
offer_selections() {
  start_helper offer-selection CLIPBOARD "${1:-from-another-program}"
  CLIPBOARD_OWNER=$HELPER_PID
  start_helper offer-selection PRIMARY "${1:-from-another-program}"
  PRIMARY_OWNER=$HELPER_PID
}
withdraw_selections() {
  stop_helper "$CLIPBOARD_OWNER"
  stop_helper "$PRIMARY_OWNER"
}

# keeps_secret SELECTION: what any client gets from the selection holds nothing of the text.
keeps_secret() {
  local got
  got=$("$X_PROBE" selection "$1")
  case $got in *"$SECRET"*) fail "$CASE: $1 gives the typed text away ($got)" ;; esac
}

# act ACTION: the action on the box at BOX_X BOX_Y BOX_W BOX_H, holding the typed text.
act() {
  local y=$((BOX_Y + BOX_H / 2))
  case $1 in
    drag) xdotool mousemove $((BOX_X + 4)) "$y" mousedown 1 mousemove $((BOX_X + BOX_W / 2)) "$y" \
      mousemove $((BOX_X + BOX_W - 4)) "$y" mouseup 1 ;;
    double-click) xdotool mousemove $((BOX_X + BOX_W / 4)) "$y" click --repeat 2 --delay 40 1 ;;
    *) xdotool key "$1" ;;
  esac
}

# secret_case ACTION: types the text into the box (already found), does the action, and looks
# at both selections, which another program owned before.
secret_case() {
  offer_selections
  click_box
  clear_box
  xdotool type --delay 10 "$SECRET"
  # Everything selected first, as a person copying the whole password would.
  [ "$1" = shift+Home ] || [ "$1" = drag ] || [ "$1" = double-click ] || xdotool key ctrl+a
  act "$1"
  keeps_secret CLIPBOARD
  keeps_secret PRIMARY
  withdraw_selections
}
# The cases of one lock screen or dialog share the program.
SHARED_PROGRAM=1

# The lock screens: every action, then the password pasted from CLIPBOARD with Ctrl+V.
for mode in a b; do
  step "lock screen $mode"
  lock "$mode"
  show_prompt "$mode"
  find_controls
  for action in "${ACTIONS[@]}"; do
    run_case "lock screen $mode: $action in the password box" secret_case "$action"
  done
  step "lock screen $mode: the password pasted with Ctrl+V"
  offer_selections "$PASSWORD"
  click_box
  clear_box
  xdotool key ctrl+v
  wait_until 3 box_holds_text || fail "lock screen $mode: nothing was pasted with Ctrl+V"
  click_ok
  expect_given_back "lock screen $mode: the password pasted with Ctrl+V"
  withdraw_selections

  step "lock screen $mode: the password pasted with the middle button"
  offer_selections "$PASSWORD"
  lock "$mode"
  show_prompt "$mode"
  find_controls
  click_box
  clear_box
  click_box 2
  wait_until 3 box_holds_text || fail "lock screen $mode: nothing was pasted with the middle button"
  click_ok
  expect_given_back "lock screen $mode: the password pasted with the middle button"
  withdraw_selections
done

# The options dialog's two password boxes: the first, and the second (the screen saver's,
# open for typing once "Karvelo Screen Saver" is chosen). In twips from the client area.
dialog_box() {
  local info x y options
  options=$(xdotool search --sync --onlyvisible --classname '^Form2$' | head -n1)
  info=$(xwininfo -id "$options")
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  BOX_X=$((x + 120 / 15)) BOX_Y=$((y + $1 / 15)) BOX_W=$((2415 / 15)) BOX_H=$((285 / 15))
}
step "the options dialog"
start_karvelo
dialog_box 360
for action in "${ACTIONS[@]}"; do
  run_case "options dialog, first password box: $action" secret_case "$action"
done
dialog_box 840
xdotool mousemove $((BOX_X + 10)) $((BOX_Y + 8)) click 1
dialog_box 1320
for action in "${ACTIONS[@]}"; do
  run_case "options dialog, screen-saver password box: $action" secret_case "$action"
done
kill "$KARVELO_PID"
expect_exit "ending the options dialog"
finish_cases
