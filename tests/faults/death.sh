#!/usr/bin/env bash
# The lock program dies while a lock screen is up: killed (SIGKILL), crashed (SIGSEGV,
# SIGABRT), out of memory (an address-space limit, then a long text typed into the password
# box), its X connection closed by another client (XKillClient), or killed while a program of
# the same user floods both ends of its socket pair with its guard with random and forged
# messages (taken with pidfd_getfd, and held open past the program's end). Each way, on each
# lock screen, as a table. The guard behind the lock must keep it whole:
#   - a 1 ms sampler watching a coloured desktop sees it in no sample;
#   - keys typed at the desktop during the restart reach it no time;
#   - keyboard and pointer never come free while the program is still there (a program that
#     fails lets nothing go itself: the server does, as it ends, and the guard takes them);
#   - keyboard and pointer are held again within 50 ms of the end;
#   - a new lock screen is up within 1 s (both bounds times the load scale on a busy machine,
#     printed beside the figures) and takes the right password from the keyboard alone
#     (no click: its box has the focus; after the out-of-memory case, with the mouse);
#   - after it, keyboard, pointer and panel are free and no process of ours is left.
# Killed at its first frame, before the module has loaded, the lock comes back the same way.
# With no lock screen up the same end leaves nothing behind. Then the guard itself is killed:
# it is replaced, and the lock still survives a crash. A lock whose restarts cannot come up (a
# descriptor limit) is ended by its password at the guard's own prompt. A start that fails
# for want of descriptors says so, and never that the lock holds on without a guard.
# shellcheck source=../lib/x_suite.sh
source "$(dirname "$0")/../lib/x_suite.sh"
start_xvfb

start_helper panel
PANEL=$HELPER_OUT
start_desktop

form_of() { if [ "$1" = b ]; then echo Form3; else echo Form1; fi; }
# The window of a lock screen's form; empty when none is up.
lock_form_window() { "$X_PROBE" lock-windows | awk -v f="$1" '$2 == f { print $1; exit }'; }
lock_form_up() { [ -n "$(lock_form_window "$1")" ]; }
# A lock screen of a program other than OLD_PID is up.
relocked() { local pid; pid=$(program_pid) && [ "$pid" != "$1" ] && lock_form_up "$2"; }

# Opens the password prompt of lock screen MODE and puts the pointer in its box.
focus_prompt() {
  local i
  if [ "$1" = b ]; then
    for i in $(seq 1 45); do xdotool mousemove $((60 + i * 3)) $((60 + (i % 2) * 5)); done
  fi
  xdotool mousemove $((SCREEN_W / 2 - 1)) $((SCREEN_H / 2 - 1)) click 1
}

# Ends PROGRAM abnormally in the way KIND.
fault() {
  local kind=$1 mode=$2
  case $kind in
    KILL | SEGV | ABRT) kill -"$kind" "$PROGRAM" ;;
    xkill) "$X_PROBE" kill-client "$(lock_form_window "$(form_of "$mode")")" >/dev/null ;;
    flood)
      # Into both ends, for long after the kill: the flood holds its copies of the program's
      # end open all that while, so the guard learns of the end from the process alone.
      local flood_file="$WORK/flood.$mode"
      "$X_PROBE" socket-flood 3000 "$PROGRAM" "$(guard_pid)" >"$flood_file" 2>>"$WORK/helpers.log" &
      FLOOD=$!
      PIDS+=("$FLOOD")
      wait_until 5 grep -q flooding "$flood_file" || fail "$case_name: the flood did not start"
      grep -q "flooding sockets=[1-9]" "$flood_file" || fail "$case_name: no socket to flood: $(cat "$flood_file")"
      sleep 0.5
      kill -KILL "$PROGRAM"
      ;;
    oom)
      # A little more address space than it has now; the text typed into the box needs more.
      local size
      size=$(awk '/^VmSize:/ { print $2 }' "/proc/$PROGRAM/status")
      prlimit --pid "$PROGRAM" --as=$(((size + 128) * 1024)) || fail "prlimit refused"
      focus_prompt "$mode"
      local chunk
      chunk=$(head -c 400 /dev/zero | tr '\0' 'x')
      for _ in $(seq 1 20); do
        alive "$PROGRAM" || break
        xdotool type --delay 0 "$chunk" 2>/dev/null || true
      done
      ;;
  esac
}

for mode in a b; do
  for kind in KILL SEGV ABRT oom xkill flood; do
    case_name="lock screen $mode, $kind"
    step "$case_name"
    start_karvelo "\\pw\\Marquee\\$mode"
    expect "$case_name: no lock" locked
    expect "$case_name: the panel is not hidden" unmapped "$PANEL"
    expect "$case_name: no lock screen" lock_form_up "$(form_of "$mode")"
    PROGRAM=$KARVELO_PID
    keys_before=$(desktop_keys)

    start_sampler 30000
    REGRAB_FILE="$WORK/regrab.$mode.$kind"
    "$X_PROBE" regrab "$PROGRAM" --timeout 1500 --form "$(form_of "$mode")" >"$REGRAB_FILE" 2>>"$WORK/helpers.log" &
    REGRAB=$!
    PIDS+=("$REGRAB")
    expect "$case_name: the regrab watch did not start" grep -q watching "$REGRAB_FILE"
    fault "$kind" "$mode"
    # Keys typed at the desktop while the lock comes back.
    xdotool type --delay 2 "letmein" 2>/dev/null || true

    wait "$REGRAB" || true
    regrab=$(tail -n1 "$REGRAB_FILE")
    gap=$(field "$regrab" gap_ms)
    [ "$(field "$regrab" end)" = none ] && note_failure "$case_name: the fault did not end the program"
    within "$gap" 50 ||
      note_failure "$case_name: keyboard and pointer not held again within 50 ms times the load, $(load_scale) ($regrab)"

    # Its X connection cut, the program still runs when the server lets go; any other way, the
    # grabs must outlive the process.
    [ "$kind" = xkill ] || [ "$(field "$regrab" freed_before_exit)" = 0 ] ||
      note_failure "$case_name: the program let keyboard or pointer go itself before it ended ($regrab)"

    relock_ms=$(field "$regrab" relock_ms)
    within "$relock_ms" 1000 ||
      note_failure "$case_name: no new lock screen within 1 s times the load, $(load_scale), of the end ($regrab; -1: none within 1.5 s)"

    # The sampler goes on a little past the new lock screen (or the time one was due).
    sleep 0.3
    stop_sampler
    [ "$(field "$SAMPLED" exposed)" = 0 ] || note_failure "$case_name: the desktop showed: $SAMPLED"
    keys=$(($(desktop_keys) - keys_before))
    [ "$keys" = 0 ] || note_failure "$case_name: $keys typed keys reached the desktop"
    step "  regrab: $regrab; sampler: $SAMPLED; keys at the desktop: $keys; load scale $(load_scale)"

    if wait_until 3 relocked "$PROGRAM" "$(form_of "$mode")"; then
      wait_until 3 lock_back || note_failure "$case_name: the guard did not hand keyboard and pointer over"
      if [ "$kind" = oom ]; then unlock "$mode" pw; else unlock_by_keyboard "$mode" pw; fi
      wait_until 10 none_of_ours_left || note_failure "$case_name: processes left after the right password (typed without a click): $(our_processes)"
      keyboard_free || note_failure "$case_name: the keyboard is held after the right password"
      pointer_free || note_failure "$case_name: the pointer is held after the right password"
      expect "$case_name: the panel is not shown again" mapped "$PANEL"
      # The guard's cover stands over the new lock screen until the hand-over: the guard's
      # own, never taken for another program's window put over the lock.
      ! grep -q "cut off from the display" "$LOG" || note_failure "$case_name: the guard was taken for an intruder"
      if [ "$kind" = flood ]; then
        grep -q "the lock guard refused [0-9]* messages" "$LOG" || note_failure "$case_name: the guard reported no refused message"
        step "  flood: $(tail -n1 "$WORK/flood.$mode"); $(grep -o "refused [0-9]* messages" "$LOG" | tail -n1)"
      fi
    else
      note_failure "$case_name: the lock did not come back within 3 s"
    fi
    # Whatever is left of a failed case goes before the next.
    if [ "$kind" = flood ]; then kill "$FLOOD" 2>/dev/null || true; wait "$FLOOD" 2>/dev/null || true; fi
    end_our_processes
    wait "$PROGRAM" 2>/dev/null || true
  done
done

# Killed at its first frame, the moment its guard exists: long before its lock screen is up
# (the module is still loading, slowed to a third of a second by the dynamic linker's debug
# output, so that the kill surely lands before the program could tell its guard anything).
# The guard has had the lock from the start and brings it back.
for mode in a b; do
  case_name="lock screen $mode, killed at its first frame"
  step "$case_name"
  export LD_DEBUG=all LD_DEBUG_OUTPUT="$WORK/ld-debug"
  start_karvelo "\\pw\\Marquee\\$mode"
  unset LD_DEBUG LD_DEBUG_OUTPUT
  PROGRAM=$KARVELO_PID
  if ! wait_until 5 guard_pid; then
    note_failure "$case_name: no guard started"
  else
    kill -KILL "$PROGRAM"
    rm -f "$WORK"/ld-debug.*
    if wait_until 3 relocked "$PROGRAM" "$(form_of "$mode")"; then
      wait_until 3 lock_back || note_failure "$case_name: the guard did not hand keyboard and pointer over"
      unlock_by_keyboard "$mode" pw
      wait_until 10 none_of_ours_left || note_failure "$case_name: processes left after the right password (typed without a click): $(our_processes)"
      keyboard_free || note_failure "$case_name: the keyboard is held after the right password"
      expect "$case_name: the panel is not shown again" mapped "$PANEL"
    else
      note_failure "$case_name: the lock did not come back within 3 s (covered: $(covered && echo yes || echo no))"
    fi
  fi
  end_our_processes
  wait "$PROGRAM" 2>/dev/null || true
done

# No lock screen up: the options dialog (an ordinary start) or the ready window (mode c).
# A program killed there leaves nothing behind: no cover, no grab, no guard.
for start in options ready; do
  case_name="killed with the $start window up"
  step "$case_name"
  if [ "$start" = options ]; then start_karvelo; form=Form2; else start_karvelo '\pw\Marquee\c'; form=Form5; fi
  expect "$case_name: no $form" "$X_PROBE" find "$form"
  kill -KILL "$KARVELO_PID"
  wait "$KARVELO_PID" 2>/dev/null || true
  wait_until 3 none_of_ours_left || note_failure "$case_name: processes left: $(our_processes)"
  ! covered || note_failure "$case_name: the screen is covered by [$("$X_PROBE" covers | paste -sd ' ')]"
  keyboard_free || note_failure "$case_name: the keyboard is held"
  pointer_free || note_failure "$case_name: the pointer is held"
  end_our_processes
done

# A lock line with the program module missing (a broken install): the start fails with
# status 1 and the guard, told the lock by the first frame, is told the program ends too, so
# it does not keep covering the screen for a lock that can never come up.
case_name="the program module missing"
step "$case_name"
mkdir -p "$WORK/broken"
cp "$KARVELO" "$(dirname "$KARVELO")/karvelo98-guard" "$WORK/broken/"
KARVELO_DEFAULT_PASSWORD=karvelo "$WORK/broken/karvelo98" '\pw\Marquee\a' >>"$WORK/broken.log" 2>&1 && status=0 || status=$?
[ "$status" = 1 ] || note_failure "$case_name: status $status, not 1"
grep -q "cannot find the program module" "$WORK/broken.log" || note_failure "$case_name: not said: $(cat "$WORK/broken.log")"
wait_until 3 none_of_ours_left || note_failure "$case_name: processes left: $(our_processes)"
wait_until 3 keyboard_free || note_failure "$case_name: the keyboard is held"
! covered || note_failure "$case_name: the screen is covered by [$("$X_PROBE" covers | paste -sd ' ')]"

# Too few descriptors to start at all (no pipe for the termination signals, or no descriptor
# to load the program module with): the start fails, says why, and says nothing of a lock
# holding on without a guard.
case_name="a start with 5 descriptors"
step "$case_name"
status=0
(ulimit -n 5 && KARVELO_DEFAULT_PASSWORD=karvelo exec "$KARVELO" '\pw\Marquee\a') >"$WORK/fd5.log" 2>&1 || status=$?
[ "$status" = 1 ] || note_failure "$case_name: status $status, not 1"
grep -Eq "the program does not start|cannot load the program module" "$WORK/fd5.log" ||
  note_failure "$case_name: no reason said: $(cat "$WORK/fd5.log")"
! grep -q "no lock guard is running" "$WORK/fd5.log" || note_failure "$case_name: said the lock holds on: $(cat "$WORK/fd5.log")"
wait_until 3 none_of_ours_left || note_failure "$case_name: processes left: $(our_processes)"
! covered || note_failure "$case_name: the screen is covered by [$("$X_PROBE" covers | paste -sd ' ')]"
end_our_processes

step "the guard killed: it is replaced and the lock holds"
start_karvelo '\pw\Marquee\a'
expect "no lock" locked
if ! wait_until 3 guard_pid; then
  note_failure "no guard behind the lock"
else
  GUARD=$(guard_pid)
  start_sampler 30000
  kill -KILL "$GUARD"
  replaced() { local g; g=$(guard_pid) && [ "$g" != "$GUARD" ]; }
  wait_until 2 replaced || note_failure "the killed guard was not replaced within 2 s"
  sleep 0.3
  stop_sampler
  [ "$(field "$SAMPLED" exposed)" = 0 ] || note_failure "the guard killed: the desktop showed: $SAMPLED"
  locked || note_failure "the guard killed: the screen is not locked"
  step "  sampler: $SAMPLED"
  PROGRAM=$KARVELO_PID
  "$X_PROBE" regrab "$PROGRAM" --form Form1 >"$WORK/regrab.guard" 2>>"$WORK/helpers.log" &
  REGRAB=$!
  PIDS+=("$REGRAB")
  expect "the regrab watch did not start" grep -q watching "$WORK/regrab.guard"
  kill -SEGV "$PROGRAM"
  wait "$REGRAB" || true
  regrab=$(tail -n1 "$WORK/regrab.guard")
  { within "$(field "$regrab" gap_ms)" 50 && within "$(field "$regrab" relock_ms)" 1000; } ||
    note_failure "the replaced guard: not held again within 50 ms, or no lock within 1 s, times the load $(load_scale) ($regrab)"
  step "  a crash after it: $regrab"
  if wait_until 3 relocked "$PROGRAM" Form1; then
    wait_until 3 lock_back || note_failure "the replaced guard: the lock did not get keyboard and pointer back"
    unlock a pw
    wait_until 10 none_of_ours_left || note_failure "the replaced guard: processes left: $(our_processes)"
    keyboard_free || note_failure "the replaced guard: the keyboard is held after the right password"
  else
    note_failure "the replaced guard did not bring the lock back"
  fi
fi

# Last, as its lock is not brought back (lock_back counts every one since the log began).
# The guard's descriptor limit lowered to 8 (as a ulimit -n 8 session would give it): every
# program it restarts fails before its lock can stay up. After three attempts the guard asks
# for the password on its own cover; the screen stays covered and the keyboard held all along,
# the right password sent as synthetic keys or a wrong one typed changes nothing. Its grabs
# broken by the server (grab:break_actions) and the keyboard taken by another client at once,
# the prompt asks for nothing but says another program has the keyboard, and what is typed
# goes there; the moment that client lets go the guard holds the keyboard again and asks
# again. The right password typed then gives the desktop back.
case_name="restarts stopped by a descriptor limit"
step "$case_name"
start_karvelo '\pw\Marquee\a'
expect "$case_name: no lock" locked
expect "$case_name: the panel is not hidden" unmapped "$PANEL"
if ! wait_until 3 guard_pid; then
  note_failure "$case_name: no guard behind the lock"
else
  prlimit --pid "$(guard_pid)" --nofile=8:8 || fail "$case_name: prlimit refused"
  start_sampler 90000
  started=$(now_us)
  kill -KILL "$KARVELO_PID"
  if wait_until 60 grep -q "asks for the password itself" "$LOG"; then
    prompt_ms=$((($(now_us) - started) / 1000))
    sleep 0.3
    stop_sampler
    [ "$(field "$SAMPLED" exposed)" = 0 ] || note_failure "$case_name: the desktop showed before the prompt: $SAMPLED"
    keyboard_held || note_failure "$case_name: the keyboard is free at the prompt"
    step "  prompt after ${prompt_ms} ms; sampler: $SAMPLED"
    # The right password as keys another client sends: no keys at all.
    "$X_PROBE" send-keys pw >/dev/null || note_failure "$case_name: no synthetic key could be sent"
    sleep 0.5
    if ! { guard_pid >/dev/null && keyboard_held; }; then
      note_failure "$case_name: synthetic keys ended the lock"
    fi
    xdotool type --delay 15 "PW"
    xdotool key Return
    sleep 0.5
    if ! { guard_pid >/dev/null && keyboard_held; }; then
      note_failure "$case_name: a wrong password (another case) ended the lock"
    fi
    # The prompt's first line, as the screen shows it.
    prompt_line() { import -window root -crop 1024x40+0+36 "$WORK/prompt-$1.png"; }
    prompt_line asking
    prompt_says() { prompt_line now && compare -metric AE "$WORK/prompt-$1.png" "$WORK/prompt-now.png" null: 2>/dev/null; }
    prompt_changed() { ! prompt_says asking; }
    setxkbmap -option grab:break_actions || fail "$case_name: the XKB option grab:break_actions cannot be set"
    start_helper break-grab --hold-keyboard
    if [ "$HELPER_OUT" = "broken held" ]; then
      holder=$HELPER_PID
      wait_until 3 prompt_changed || note_failure "$case_name: the prompt still asks for the password while another program has the keyboard"
      xdotool type --delay 15 "pw"
      xdotool key Return
      wait_until 5 grep -q '^key ' "$HELPER_FILE" || note_failure "$case_name: what was typed did not reach the other program"
      guard_pid >/dev/null || note_failure "$case_name: the guard ended while another program had the keyboard"
      stop_helper "$holder"
      wait_until 3 keyboard_held || note_failure "$case_name: the guard did not take the keyboard back"
      wait_until 3 prompt_says asking || note_failure "$case_name: the prompt does not ask again once the guard holds the keyboard"
    else
      note_failure "$case_name: the probe could not break the guard's grabs and hold the keyboard ($HELPER_OUT)"
    fi
    setxkbmap -option ''
    xdotool type --delay 15 "pw"
    xdotool key Return
    wait_until 10 none_of_ours_left || note_failure "$case_name: processes left after the right password: $(our_processes)"
    wait_until 3 "$X_PROBE" shows --colour "$DESKTOP_COLOUR" || note_failure "$case_name: the desktop is not shown again"
    keyboard_free || note_failure "$case_name: the keyboard is held after the right password"
    pointer_free || note_failure "$case_name: the pointer is held after the right password"
    expect "$case_name: the panel is not shown again" mapped "$PANEL"
    grep -q "the desktop is given back" "$LOG" || note_failure "$case_name: the guard did not say it gave the desktop back"
  else
    stop_sampler
    note_failure "$case_name: no prompt within 60 s ($SAMPLED)"
  fi
fi
end_our_processes
finish_suite
