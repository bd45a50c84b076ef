#!/usr/bin/env bash
# Another client holds the keyboard (the pointer) when a lock screen comes up: the lock covers
# the screen at once and the desktop never shows, it says so on stderr once (not again while
# nothing changes), keeps trying, takes the keyboard (the pointer) as soon as it is free and
# says that once too. Nothing is said about what the lock did get.
#
# While the keyboard is another program's, the lock screen does not ask for the password: its
# box is gone and a line in its place (black on yellow) says another program has the keyboard;
# what is typed then reaches that program and not the lock. The moment the lock holds the
# keyboard the line goes, the box is back, empty, with the focus: the password typed from the
# keyboard alone (no click) ends the lock.
#
# Without Ctrl-Alt-Delete protection the lock holds no keyboard grab of its own (what is typed
# follows the focus): another client's grab, there when "I'm done" locks, is found all the same
# and the warning stands until it ends.
#
# The same when the lock loses its grab while locked: the X server here has the XKB option
# grab:break_actions, with which any client breaks every grab (the XF86Ungrab key). Broken
# alone, the lock takes keyboard and pointer back at once; broken by a client that then holds
# the keyboard itself, the lock shows the line until it can take it back. The same option's
# XF86ClearGrab kills the client holding a grab, the lock program: its guard brings it back.
# shellcheck source=defence_lib.sh
source "$(dirname "$0")/defence_lib.sh"
start_xvfb
command -v setxkbmap >/dev/null || fail "setxkbmap (x11-xkb-utils) is missing"
setxkbmap -option grab:break_actions || fail "the XKB option grab:break_actions cannot be set"

refused() { echo "karvelo98: another program holds the $1; the screen stays covered and the lock keeps trying to take it"; }
taken() { echo "karvelo98: the lock holds the $1 now"; }
# How often LINE is in the log after line MARK.
said() { tail -n +"$(($1 + 1))" "$LOG" | grep -cxF "$2" || true; }

WARNING_COLOUR=ffdd00
warning_shown() { "$X_PROBE" shows --colour "$WARNING_COLOUR"; }
warning_gone() { ! warning_shown; }
keys_at() { grep -c '^key ' "$1" || true; }
# Pixels of red ink (the screen-saver prompt's "Enter Password") within 20 pixels of the
# warning line: the label and the line drawn over each other.
red_by_warning() {
  local w h x y
  import -window root "$WORK/shot.png"
  read -r w h x y <<<"$(convert "$WORK/shot.png" -fill black +opaque "#$WARNING_COLOUR" -trim \
    -format '%w %h %[fx:page.x] %[fx:page.y]' info:)"
  convert "$WORK/shot.png" -crop "$((w + 40))x$((h + 40))+$((x > 20 ? x - 20 : 0))+$((y > 20 ? y - 20 : 0))" +repage \
    -fill black -opaque white -fuzz 25% -fill white -opaque '#ff0000' -fuzz 0 -fill black +opaque white \
    -colorspace Gray -format '%[fx:int(mean*w*h+0.5)]' info:
}
# The other client (HOLDER_FILE its output) has had at least N keys.
holder_got() { [ "$(keys_at "$HOLDER_FILE")" -ge "$1" ]; }

# While another client (its output in HOLDER_FILE) has the keyboard: the warning stands where
# the box was (the screen-saver lock's prompt opened first), no box is on the screen, and the
# password typed with Tab and Return goes to that client, not to the lock.
expect_warning_while_held() {
  local case_name=$1 mode=$2
  if [ "$mode" = b ]; then
    local i
    for i in $(seq 1 45); do xdotool mousemove $((60 + i * 3)) $((60 + (i % 2) * 5)); done
  fi
  wait_until 5 warning_shown || note_failure "$case_name: no warning on the lock screen"
  # Pointer moves go on coming while the warning stands; the box must not come with them.
  ! controls_found || note_failure "$case_name: the password box is offered (box=$BOX_X,$BOX_Y) while another program has the keyboard"
  if [ "$mode" = b ]; then
    local red; red=$(red_by_warning)
    [ "$red" -eq 0 ] || note_failure "$case_name: the prompt's label shows beside the warning line, drawn over each other ($red red pixels)"
  fi
  local before; before=$(keys_at "$HOLDER_FILE")
  xdotool type --delay 15 "$PASSWORD"
  xdotool key Tab Return
  wait_until 5 holder_got $((before + ${#PASSWORD} + 2)) ||
    note_failure "$case_name: the keys typed did not reach the other program ($(keys_at "$HOLDER_FILE") of $((${#PASSWORD} + 2)))"
  alive "$KARVELO_PID" || fail "$case_name: the lock ended while another program had the keyboard"
}

# Once the lock holds the keyboard again: the warning gone, the box back and empty (nothing
# typed meanwhile counted), and the password from the keyboard alone ends the lock.
expect_box_ready() {
  local case_name=$1 mode=$2
  wait_until 3 keyboard_held || note_failure "$case_name: the lock did not take the keyboard back"
  wait_until 3 warning_gone || note_failure "$case_name: the warning stays after the lock took the keyboard"
  show_prompt "$mode"
  if wait_until 3 controls_found; then
    ! box_holds_text || note_failure "$case_name: the box holds text typed while another program had the keyboard (ink $BOX_INK)"
  else
    note_failure "$case_name: no password box once the lock holds the keyboard"
  fi
  unlock_by_keyboard "$mode" "$PASSWORD"
  wait_until 10 gone "$KARVELO_PID" || note_failure "$case_name: the password typed without a click did not end the lock"
}

for device in keyboard pointer; do
  other=pointer
  [ "$device" = pointer ] && other=keyboard
  for mode in a b; do
    case_name="lock screen $mode while another client holds the $device"
    step "$case_name"
    mark=$(wc -l <"$LOG")
    start_helper "hold-$device"
    HOLDER=$HELPER_PID
    HOLDER_FILE=$HELPER_FILE
    # Watches from before the lock starts until well after the device is let go.
    "$X_PROBE" watch-cover 6 >"$WORK/watch.$mode" 2>&1 &
    WATCH=$!
    PIDS+=("$WATCH")
    start_karvelo "\\$PASSWORD\\Marquee\\$mode"
    wait_until 3 covered || fail "$case_name: the lock did not cover the screen"
    wait_until 3 grep -qxF "$(refused "$device")" "$LOG" || note_failure "$case_name: the refusal was not reported"
    if [ "$device" = keyboard ]; then
      expect_warning_while_held "$case_name" "$mode"
    else
      # The lock has had time to try again, and must still be trying: nothing to observe but time.
      sleep 1.5
      # (The screen-saver lock's prompt would need the pointer, which is the other client's.)
      [ "$mode" = b ] || controls_found || note_failure "$case_name: no password box while the lock holds the keyboard"
      warning_gone || note_failure "$case_name: the keyboard warning shows while the lock holds the keyboard"
    fi
    alive "$KARVELO_PID" || fail "$case_name: the lock ended"
    [ "$(said "$mark" "$(refused "$device")")" -le 1 ] || note_failure "$case_name: the refusal was reported more than once"
    stop_helper "$HOLDER"
    wait_until 3 "${device}_held" || note_failure "$case_name: the lock did not take the $device once it was free"
    wait_until 3 grep -qxF "$(taken "$device")" "$LOG" || note_failure "$case_name: taking the $device was not reported"
    wait "$WATCH" || note_failure "$case_name: $(cat "$WORK/watch.$mode")"
    step "  $(cat "$WORK/watch.$mode")"
    locked || note_failure "$case_name: not locked at the end"
    pointer_held || note_failure "$case_name: the pointer is not held at the end"
    [ "$(said "$mark" "$(taken "$device")")" = 1 ] || note_failure "$case_name: taking the $device was reported $(said "$mark" "$(taken "$device")") times"
    [ "$(said "$mark" "$(refused "$other")")" = 0 ] && [ "$(said "$mark" "$(taken "$other")")" = 0 ] ||
      note_failure "$case_name: the $other, which was free, was reported on"
    if [ "$device" = keyboard ]; then
      expect_box_ready "$case_name" "$mode"
    else
      # A lock ends only with its password.
      unlock_by_keyboard "$mode" "$PASSWORD"
    fi
    expect_exit "$case_name"
    end_our_processes
  done
done

# Protection off: the options dialog's "More..." and the more-options dialog's first box,
# unticked, then "I'm done" once another client holds the keyboard (all by the mouse).
click_at_twips() {
  local x y info
  info=$(xwininfo -id "$1")
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  xdotool mousemove $((x + $2 / 15)) $((y + $3 / 15)) click 1
}
# The options dialog, with protection turned off in the more-options dialog, all by the mouse.
options_without_protection() {
  start_karvelo
  wait_until 10 "$X_PROBE" find Form2 || fail "$1: no options dialog"
  click_at_twips "$("$X_PROBE" find Form2)" $((3240 + 735 / 2)) $((2160 + 435 / 2))
  wait_until 10 "$X_PROBE" find Form4 || fail "$1: no more-options dialog"
  click_at_twips "$("$X_PROBE" find Form4)" $((120 + 150)) 97
  xdotool key alt+F4
  wait_until 10 bash -c "! '$X_PROBE' find Form4" || fail "$1: the more-options dialog stays"
}
for mode in a; do
  case_name="lock screen $mode without Ctrl-Alt-Delete protection while another client holds the keyboard"
  step "$case_name"
  mark=$(wc -l <"$LOG")
  options_without_protection "$case_name"
  start_helper hold-keyboard
  HOLDER=$HELPER_PID
  HOLDER_FILE=$HELPER_FILE
  click_at_twips "$("$X_PROBE" find Form2)" $((2760 + 855 / 2)) $((480 + 375 / 2))
  wait_until 5 covered || fail "$case_name: the lock did not cover the screen"
  expect_warning_while_held "$case_name" "$mode"
  # (The lock wanted no grab: it said of none that it was refused.)
  [ "$(said "$mark" "$(refused keyboard)")" = 0 ] || fail "$case_name: protection is still on"
  stop_helper "$HOLDER"
  wait_until 3 warning_gone || note_failure "$case_name: the warning stays after the other client let go"
  if wait_until 3 controls_found; then
    ! box_holds_text || note_failure "$case_name: the box holds text typed while another program had the keyboard (ink $BOX_INK)"
  else
    note_failure "$case_name: no password box once the other client let go"
  fi
  unlock_by_keyboard "$mode" karvelo
  wait_until 10 gone "$KARVELO_PID" || note_failure "$case_name: the password typed without a click did not end the lock"
  expect_exit "$case_name"
  end_our_processes
done

# Keys taken another way than the core keyboard's grab: a slave keyboard grabbed through
# XInput2 while the lock holds its grab (the device leaves its master, the lock's grab hears
# nothing), and a passive grab of every key on the root while the lock holds none (protection
# off; the lock's probe sees active grabs only). Neither is refused or told: the lock sees the
# first key typed go elsewhere. From then on the warning stands and no box is offered while
# the keys go there; once the other client lets go, the next key reaches the lock and the box
# is back. (Before: the box stayed up, no warning, and the thief had every key.)
# expect_keys_stolen CASE MODE: the thief (HOLDER, HOLDER_FILE) is up and the lock screen too.
expect_keys_stolen() {
  local case_name=$1 mode=$2
  show_prompt "$mode"
  xdotool key x
  wait_until 5 warning_shown || note_failure "$case_name: no warning after a key went to the other client"
  ! controls_found || note_failure "$case_name: the password box is offered (box=$BOX_X,$BOX_Y) while the keys go to another client"
  xdotool type --delay 15 "$PASSWORD"
  wait_until 5 holder_got "${#PASSWORD}" ||
    note_failure "$case_name: the keys typed did not reach the other client ($(keys_at "$HOLDER_FILE"))"
  warning_shown || note_failure "$case_name: the warning went while the keys went to the other client"
  alive "$KARVELO_PID" || fail "$case_name: the lock ended while another client had the keys"
  stop_helper "$HOLDER"
  xdotool key shift
  wait_until 3 warning_gone || note_failure "$case_name: the warning stays once a key reaches the lock again"
  show_prompt "$mode"
  if wait_until 3 controls_found; then
    ! box_holds_text || note_failure "$case_name: the box holds text typed while the keys went elsewhere (ink $BOX_INK)"
  else
    note_failure "$case_name: no password box once a key reaches the lock again"
  fi
}
for mode in a b; do
  case_name="lock screen $mode while another client grabs a slave keyboard through XInput2"
  step "$case_name"
  lock "$mode"
  start_helper steal-keys xi
  [ "$HELPER_OUT" != "held 0" ] || fail "$case_name: the probe grabbed no slave keyboard"
  HOLDER=$HELPER_PID
  HOLDER_FILE=$HELPER_FILE
  expect_keys_stolen "$case_name" "$mode"
  unlock_by_keyboard "$mode" "$PASSWORD"
  wait_until 10 gone "$KARVELO_PID" || note_failure "$case_name: the password typed without a click did not end the lock"
  expect_exit "$case_name"
  end_our_processes
done
case_name="lock screen a without Ctrl-Alt-Delete protection while another client holds a passive grab of every key"
step "$case_name"
options_without_protection "$case_name"
click_at_twips "$("$X_PROBE" find Form2)" $((2760 + 855 / 2)) $((480 + 375 / 2))
wait_until 5 covered || fail "$case_name: the lock did not cover the screen"
start_helper steal-keys passive
HOLDER=$HELPER_PID
HOLDER_FILE=$HELPER_FILE
PASSWORD_SET=$PASSWORD
PASSWORD=karvelo
expect_keys_stolen "$case_name" a
unlock_by_keyboard a karvelo
PASSWORD=$PASSWORD_SET
wait_until 10 gone "$KARVELO_PID" || note_failure "$case_name: the password typed without a click did not end the lock"
expect_exit "$case_name"
end_our_processes

# The lock's grabs broken while it is up (the server's Ungrab action, typed through XTEST
# while the breaking client holds the server, so that nothing of the lock's runs in between).
for mode in a b; do
  for how in alone held cleared; do
    case_name="lock screen $mode, its grabs broken ($how)"
    step "$case_name"
    lock "$mode"
    if [ "$how" = cleared ]; then
      program=$KARVELO_PID
      xdotool key ctrl+alt+KP_Multiply
      wait_until 5 gone "$program" || fail "$case_name: XF86ClearGrab did not end the program"
      wait_until 10 lock_back || fail "$case_name: the guard did not bring the lock back"
      KARVELO_PID=$(program_pid) || fail "$case_name: no program brought back"
      warning_gone || note_failure "$case_name: the warning shows though the lock holds the keyboard"
      unlock_by_keyboard "$mode" "$PASSWORD"
      wait_until 10 none_of_ours_left || note_failure "$case_name: the lock brought back did not end on its password"
      end_our_processes
      continue
    elif [ "$how" = alone ]; then
      "$X_PROBE" break-grab | grep -qx broken || fail "$case_name: the probe could not break the grabs"
      wait_until 2 keyboard_held || note_failure "$case_name: the lock did not take the keyboard back at once"
      wait_until 2 pointer_held || note_failure "$case_name: the lock did not take the pointer back at once"
      warning_gone || note_failure "$case_name: the warning shows though the lock holds the keyboard"
      expect_box_ready "$case_name" "$mode"
    else
      start_helper break-grab --hold-keyboard
      [ "$HELPER_OUT" = "broken held" ] || fail "$case_name: the probe could not break the grabs and hold the keyboard ($HELPER_OUT)"
      HOLDER=$HELPER_PID
      HOLDER_FILE=$HELPER_FILE
      wait_until 2 pointer_held || note_failure "$case_name: the lock did not take the pointer back at once"
      expect_warning_while_held "$case_name" "$mode"
      stop_helper "$HOLDER"
      expect_box_ready "$case_name" "$mode"
    fi
    expect_exit "$case_name"
    end_our_processes
  done
done
finish_suite
