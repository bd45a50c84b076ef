#!/usr/bin/env bash
# A HiDPI screen, 3840x2160 at 192 dots an inch. The forms are laid out in twips (1440 an inch),
# so every form is drawn twice as large in pixels as at 96 dots an inch, its fonts included,
# whether the density comes from the Xft.dpi resource (what a desktop sets; the server itself
# says 96) or from the server (Xvfb -dpi 192, no resource). As a table: where the density comes
# from × the options dialog and the two lock screens. Each case measures the form on the
# screen's pixels (the dialog's window, the password box and its "Ok" as the screen shows them,
# the height of the "Ok" caption's ink) and keeps a screenshot in the work folder; each lock
# screen is then ended from the keyboard alone.
source "$(dirname "$0")/lib.sh"

TWIPS_PER_PIXEL=7.5   # 1440 / 192
PASSWORD=pw192
# The size a length in twips has on this screen, and whether a measure is within 3 pixels of it.
px() { awk -v t="$1" -v r="$TWIPS_PER_PIXEL" 'BEGIN { printf "%d", t / r + 0.5 }'; }
near() { local d=$(($1 - $2)); [ "${d#-}" -le 3 ]; }

# expect_size WHAT MEASURED_W MEASURED_H TWIPS_W TWIPS_H
expect_size() {
  local want_w want_h
  want_w=$(px "$4")
  want_h=$(px "$5")
  near "$2" "$want_w" && near "$3" "$want_h" ||
    note_failure "$CASE: $1 is ${2}x$3 pixels, not about ${want_w}x$want_h"
  step "  $1: ${2}x$3 pixels (${want_w}x$want_h expected)"
}

controls() { "$X_PROBE" lock-controls; }
shot() { import -window root "$WORK/$1.png"; step "  screenshot: $WORK/$1.png"; }

options_case() {
  start_karvelo
  local dialog X Y WIDTH HEIGHT
  dialog=$(form_window Form2)
  [ -n "$dialog" ] || fail "$CASE: no options dialog"
  geometry "$dialog"
  expect_size "the options dialog's client area" "$WIDTH" "$HEIGHT" 3930 2550
  shot "options-$SOURCE"
  kill "$KARVELO_PID"
  expect_exit "$CASE"
}

# lock_case MODE BOX_TWIPS OK_TWIPS: the lock screen's box and "Ok" as drawn.
lock_case() {
  local mode=$1 line i
  start_karvelo "\\$PASSWORD\\Marquee\\$mode"
  expect "$CASE: no lock" locked
  if [ "$mode" = b ]; then
    for i in $(seq 1 45); do xdotool mousemove $((60 + i * 3)) $((60 + (i % 2) * 5)); done
  fi
  wait_until 5 controls || fail "$CASE: no password box and Ok on the screen: $(controls)"
  line=$(controls)
  local bx by bw bh ox oy ow oh
  IFS=, read -r bx by bw bh <<<"$(field "$line" box)"
  IFS=, read -r ox oy ow oh <<<"$(field "$line" ok)"
  # shellcheck disable=SC2086  # two numbers each
  expect_size "the password box" "$bw" "$bh" $2
  # shellcheck disable=SC2086
  expect_size "Ok" "$ow" "$oh" $3
  # The caption's ink, inside the button's frame: rows with dark pixels.
  local inset; inset=$(px 60)
  import -window root -crop "$((ow - 2 * inset))x$((oh - 2 * inset))+$((ox + inset))+$((oy + inset))" "$WORK/ok.png"
  local ink_rows
  ink_rows=$(convert "$WORK/ok.png" -colorspace Gray -threshold 50% -negate -trim -format '%h' info: 2>/dev/null || echo 0)
  [ "$ink_rows" -ge 11 ] || note_failure "$CASE: the Ok caption is $ink_rows pixels high: its font is not at 192 dots an inch"
  step "  the Ok caption: $ink_rows pixels high"
  shot "lock-$mode-$SOURCE"
  unlock_by_keyboard "$mode" "$PASSWORD"
  expect_exit "$CASE: the password typed from the keyboard"
}

for SOURCE in xft server; do
  if [ "$SOURCE" = xft ]; then
    start_xvfb --size 3840x2160 --dpi 96
    printf 'Xft.dpi: 192\n' | xrdb -merge || fail "xrdb cannot set Xft.dpi"
  else
    start_xvfb --size 3840x2160 --dpi 192
  fi
  CASE="Xft.dpi 192 over a 96-dpi server"
  [ "$SOURCE" = server ] && CASE="a 192-dpi server, no Xft.dpi"
  step "$CASE"
  base=$CASE
  CASE="$base: the options dialog"; options_case
  CASE="$base: lock screen a"; lock_case a "2895 285" "855 495"
  CASE="$base: lock screen b"; lock_case b "2895 285" "375 255"
  stop_xvfb
done
finish_suite
