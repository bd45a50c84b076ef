#!/usr/bin/env bash
# The auto-start line handed over on standard input (--auto-start-fd 0) is read by no other
# program: /proc/PID/cmdline and /proc/PID/environ of the program and of every process it
# starts, read as fast as can be from the exec on, never show the password, in any of 20
# starts. The lock it starts takes that password; a final CR LF is not part of it; a
# descriptor that cannot be read is one line on stderr and status 2; and the plain command
# line form works as before.
#
# Nor is the password in a core file or in reach of another process's reads of memory: the
# program and its guard run without a core limit and are not dumpable from their start (and a
# program the guard restarts as well). Another process of the same user without privileges
# reads the memory of a child of its own but not theirs; a crash with core files allowed, in a
# folder where the kernel would write them, leaves none, and the guard still brings the lock
# back, which the password typed from the keyboard alone then ends.
# shellcheck source=../lib/x_suite.sh
source "$(dirname "$0")/../lib/x_suite.sh"
start_xvfb

SECRET=s3cretPw
for run in $(seq 1 20); do
  mode=a
  [ $((run % 2)) = 0 ] && mode=b
  out=$(KARVELO_DEFAULT_PASSWORD=karvelo "$X_PROBE" watch-cmdline "$SECRET" 400 \
    --stdin "\\$SECRET\\Gone fishing\\$mode"$'\n' -- "$KARVELO" --auto-start-fd 0 2>>"$LOG")
  pid=$(field "$out" pid)
  [ "$(field "$out" leaks)" = 0 ] || note_failure "run $run (lock screen $mode): the password was readable: $out"
  [ "$run" = 1 ] && step "run 1: $out"
  # The program is no child of this shell: it is ended through the display's process list.
  if ! wait_until 10 locked; then
    note_failure "run $run: the line from standard input did not lock"
    end_our_processes
    break
  fi
  end_our_processes
  wait_until 5 gone "$pid" || fail "run $run: the program did not end"
done
step "$run starts watched"

for mode in a b; do
  step "lock screen $mode from standard input takes its password"
  start_karvelo_stdin "\\$SECRET\\Gone fishing\\$mode"
  expect "lock screen $mode from standard input does not lock" locked
  unlock "$mode" "$SECRET"
  expect_exit "lock screen $mode from standard input, right password"
done

step "a final CR LF is not part of the line"
KARVELO_DEFAULT_PASSWORD=karvelo "$KARVELO" --auto-start-fd 0 \
  < <(printf '%s\r\n' "\\$SECRET\\Gone fishing\\a") >>"$LOG" 2>&1 &
KARVELO_PID=$!
PIDS+=("$KARVELO_PID")
expect "the CR LF line does not lock" locked
unlock a "$SECRET"
expect_exit "the CR LF line, right password"

step "a descriptor that cannot be read: one line on stderr, status 2"
status=0
"$KARVELO" --auto-start-fd 9 >"$WORK/bad-fd.out" 2>"$WORK/bad-fd.err" 9<&- || status=$?
[ "$status" = 2 ] || note_failure "an unreadable descriptor ended with status $status, not 2"
[ "$(wc -l <"$WORK/bad-fd.err")" = 1 ] || note_failure "an unreadable descriptor: stderr was [$(cat "$WORK/bad-fd.err")]"
! covered || note_failure "an unreadable descriptor left the screen covered"

# Another process of the same user. As root both the lock and the reader give up every
# capability first: root's own processes may read anything, and none may read a process that
# holds capabilities it lacks, whatever that process allows. (Runs in place of the subshell it
# is called in.)
unprivileged() {
  if [ "$(id -u)" = 0 ]; then
    exec setpriv --inh-caps=-all --ambient-caps=-all --bounding-set=-all -- "$@"
  fi
  exec "$@"
}
reader() { (unprivileged "$X_PROBE" "$@"); }
core_limit() { awk '/^Max core file size/ { print $5 "/" $6 }' "/proc/$1/limits"; }
# keeps_secrets WHAT PID...: each process has no core limit and its memory is out of the
# reader's reach, while the reader reads its own child's.
keeps_secrets() {
  local what=$1 pid out; shift
  for pid in "$@"; do
    [ "$(core_limit "$pid")" = 0/0 ] || note_failure "$what: process $pid may write a core file ($(core_limit "$pid"))"
  done
  out=$(reader read-memory "$SECRET" "$@")
  case $(field "$out" control) in '' | 0 | unreadable) fail "$what: the reader cannot read even its own child ($out)" ;; esac
  for pid in "$@"; do
    [ "$(field "$out" "$pid")" = unreadable ] || note_failure "$what: another process reads the memory of $pid ($out)"
  done
  # What root still reads (the copies of the password the process holds), for the record.
  [ "$(id -u)" = 0 ] && step "  copies of the password in memory: $("$X_PROBE" read-memory "$SECRET" "$@")"
  return 0
}
core_pattern=$(cat /proc/sys/kernel/core_pattern)
ulimit -c unlimited 2>/dev/null || ulimit -c "$(ulimit -H -c)"
for mode in a b; do
  step "lock screen $mode: no core file, no memory read by another process (core pattern $core_pattern, limit $(ulimit -c))"
  cores="$WORK/cores.$mode"
  mkdir -p "$cores"
  # Started in the folder where a relative core pattern puts a crashed process's core.
  (cd "$cores" && unprivileged "$KARVELO" --auto-start-fd 0 < <(printf '%s\n' "\\$SECRET\\Gone fishing\\$mode")) >>"$LOG" 2>&1 &
  KARVELO_PID=$!
  PIDS+=("$KARVELO_PID")
  expect "lock screen $mode: no lock" locked
  expect "lock screen $mode: no guard" guard_pid
  keeps_secrets "lock screen $mode" "$KARVELO_PID" "$(guard_pid)"
  kill -SEGV "$KARVELO_PID"
  wait "$KARVELO_PID" 2>/dev/null || true
  wait_until 10 lock_back || fail "lock screen $mode: the guard did not bring the lock back after SIGSEGV"
  [ -z "$(ls -A "$cores")" ] || note_failure "lock screen $mode: the crash left a core: $(ls -A "$cores")"
  restarted=$(program_pid) || fail "lock screen $mode: no restarted program"
  keeps_secrets "lock screen $mode, restarted" "$restarted" "$(guard_pid)"
  unlock_by_keyboard "$mode" "$SECRET"
  wait_until 10 none_of_ours_left || note_failure "lock screen $mode: the restarted lock did not end on its password"
done
ulimit -c 0

# A same-user program lying in wait: from each lock process's exec on it takes what it can
# (memory files, socket copies, the process's memory files kept open) and reads them again and
# again. 10 starts, each killed and brought back by its guard: no descriptor it takes of a
# program or a guard holds the password (before: the restarted program's memory file held it in
# clear, 15 of 15, and a copy of the guard's socket read the first lock). What it reads through a
# process's memory file kept from that first moment is counted and shown, not judged (the program's copies are the toolkit's and the runtime's, in ordinary memory; see
# docs/x11.md, "What X11 cannot give").
step "a same-user reader lying in wait for 10 starts and 10 restarts"
(unprivileged "$X_PROBE" steal-secrets "$SECRET" 300) >"$WORK/steal.out" 2>&1 &
THIEF=$!
PIDS+=("$THIEF")
sleep 0.5
for run in $(seq 1 10); do
  mode=a
  [ $((run % 2)) = 0 ] && mode=b
  (unprivileged "$KARVELO" --auto-start-fd 0 < <(printf '%s\n' "\\$SECRET\\Gone fishing\\$mode")) >>"$LOG" 2>&1 &
  KARVELO_PID=$!
  PIDS+=("$KARVELO_PID")
  wait_until 10 locked || { note_failure "race run $run: no lock"; break; }
  wait_until 5 guard_pid || { note_failure "race run $run: no guard"; break; }
  first=$(program_pid)
  kill -KILL "$first"
  restarted_again() { program_pid >/dev/null && [ "$(program_pid)" != "$first" ] && lock_back; }
  wait_until 10 restarted_again || { note_failure "race run $run: the guard did not bring the lock back"; break; }
  unlock_by_keyboard "$mode" "$SECRET"
  wait_until 10 none_of_ours_left || { note_failure "race run $run: the restarted lock did not end on its password"; break; }
done
kill -TERM "$THIEF"
wait "$THIEF" 2>/dev/null || true
out=$(cat "$WORK/steal.out")
step "  the reader: $out (runs: $run)"
[ "$(field "$out" guards)" -ge 10 ] || note_failure "the reader did not see the guards: $out"
[ "$(field "$out" program_fd_leaks)" = 0 ] && [ "$(field "$out" guard_fd_leaks)" = 0 ] ||
  note_failure "a descriptor taken in a lock process's first moment held the password: $out"

step "the plain command line form works as before"
start_karvelo "\\$SECRET\\Gone fishing\\a"
expect "the command line form does not lock" locked
unlock a "$SECRET"
expect_exit "the command line form, right password"
finish_suite
