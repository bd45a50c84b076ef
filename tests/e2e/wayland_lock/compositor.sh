# shellcheck shell=bash
# A Wayland session for the session-lock suites: sway or labwc, headless, run inside the Debian 13
# root (make_root.sh) as an unprivileged user, with its runtime folder inside the root so that a
# program built here and run outside the root reaches the same socket.
#
# A suite sources this file before anything else. It needs root (chroot, mounts) and runs the
# rest of the suite in a mount namespace of its own, so the root's proc, sys and dev mounts go
# with the suite however it ends; it then sources the X suites' library (reporting, waiting,
# clean-up). Then:
#   wl_start sway|labwc [--outputs N]   the session, every output showing the desktop colour;
#       sets WL_COMPOSITOR, WL_ROOT, WL_SESSION (its folder, seen from outside),
#       WL_DISPLAY (the socket's absolute path) and WL_CLIENT_ENV (a client outside the root)
#   wl_in_session CMD...       CMD inside the root as the session's user, with its variables
#   wl_outputs                 the enabled outputs' names, one a line
#   wl_screenshot FILE [OUT]   a PNG of everything, or of one output, as a person sees it
#   wl_count FILE RRGGBB       how many pixels have that colour;  wl_dominant FILE  the commonest
#   wl_type TEXT, wl_key KEY   typed and pressed on a virtual keyboard of one keymap
#                              (wl_input keys N / moves N: bursts; WL_INPUT_WAIT: how long a
#                              command may take, 10 s unless set)
#   wl_wtype TEXT              typed by wtype, whose keyboard brings a keymap of its own
#   wl_cursor_move DX DY       the pointer moved by so many pixels, wl_cursor_to X Y to a point
#                              of the layout, wl_click a left click where it is
#   (the virtual mouse and keyboard are WL_VIRTUAL_INPUT: the compositors have none here)
#   wl_output_geometry OUT     "X Y W H" of an output in the layout
#   wl_add_output              a new output (its name printed once it is there)
#   wl_remove_output OUT       an added output removed (on labwc only the last one added)
#   wl_stop                    everything the session started ended by pid, the mounts gone
# Exits 77 (skipped) with one line why when the root cannot be made or the compositor cannot
# run here.

WL_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP [$(basename "$0" .sh)]: the Wayland lock suites run compositors in a Debian 13 root (chroot, mounts) and need root" >&2
  exit 77
fi
# The same process goes on in its own mount namespace (unshare runs the suite again in place).
if [ "${KARVELO_WL_NAMESPACE:-}" != "$$" ]; then
  if ! unshare --mount --propagation private true 2>/dev/null; then
    echo "SKIP [$(basename "$0" .sh)]: no mount namespace can be made here (unshare --mount), which the Debian 13 root's mounts need" >&2
    exit 77
  fi
  export KARVELO_WL_NAMESPACE=$$
  exec unshare --mount --propagation private "$BASH" "$0" "$@"
fi

# shellcheck source=../../lib/x_suite.sh
source "$WL_LIB_DIR/../../lib/x_suite.sh"

WL_USER=karvelo-wl
# The desktop's colour, which no lock shows: a screenshot tells the desktop from a lock by it.
WL_DESKTOP=3050a0
WL_COMPOSITOR=
WL_PID=
WL_MOUNTS=()
WL_SESSION=
WL_SESSION_IN=

wl_skip() { echo "SKIP [$SUITE]: $*" >&2; exit 77; }

wl_start() {
  WL_COMPOSITOR=$1
  shift
  local outputs=1
  while [ $# -gt 0 ]; do
    case $1 in
      --outputs) outputs=$2; shift 2 ;;
      *) fail "wl_start: unknown option $1" ;;
    esac
  done
  case $WL_COMPOSITOR in sway | labwc) ;; *) fail "wl_start: no compositor '$WL_COMPOSITOR' (sway or labwc)" ;; esac

  local status=0
  WL_ROOT=$("$WL_LIB_DIR/make_root.sh") || status=$?
  [ "$status" -eq 77 ] && exit 77
  [ "$status" -eq 0 ] || fail "the Debian 13 root could not be made (make_root.sh ended with status $status)"
  # Held while the session uses the root: the root is never made again under it.
  exec {WL_ROOT_LOCK}>"$WL_ROOT.lock"
  flock -s "$WL_ROOT_LOCK"
  on_cleanup wl_stop

  wl_user
  wl_mount -t proc proc "$WL_ROOT/proc"
  wl_mount --bind /sys "$WL_ROOT/sys"
  wl_mount --bind /dev "$WL_ROOT/dev"
  # The shared memory the clients and the compositor pass buffers in.
  wl_mount --bind /dev/shm "$WL_ROOT/dev/shm"

  # The session's folder: its runtime folder (the socket), the user's home (the configuration)
  # and the screenshots. Root reaches all of it from outside.
  WL_SESSION=$(mktemp -d "$WL_ROOT/run/karvelo-wl.XXXXXX")
  WL_SESSION_IN=${WL_SESSION#"$WL_ROOT"}
  chmod 711 "$WL_SESSION"
  mkdir -p "$WL_SESSION/run" "$WL_SESSION/home" "$WL_SESSION/shots"
  chmod 700 "$WL_SESSION/run"
  "wl_config_$WL_COMPOSITOR"
  chown -R "$WL_UID:$WL_GID" "$WL_SESSION/run" "$WL_SESSION/home" "$WL_SESSION/shots"

  WL_NAME=
  WL_SWAYSOCK=
  wl_user_commands
  local start=(sway -c "$WL_SESSION_IN/home/sway.config")
  [ "$WL_COMPOSITOR" = labwc ] && start=(labwc -C "$WL_SESSION_IN/home/labwc" -s "sh $WL_SESSION_IN/home/announce.sh")
  "${WL_AS_USER[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS="$outputs" \
    "${start[@]}" >"$WORK/$WL_COMPOSITOR.log" 2>&1 &
  WL_PID=$!
  wait_until 60 wl_announced_or_gone || fail "$WL_COMPOSITOR did not start within 60 s: $(tail -n 5 "$WORK/$WL_COMPOSITOR.log")"
  if gone "$WL_PID"; then
    wait "$WL_PID" || true
    wl_skip "$WL_COMPOSITOR cannot run here: $(grep -m3 -iE 'error|unable|failed' "$WORK/$WL_COMPOSITOR.log" || tail -n 3 "$WORK/$WL_COMPOSITOR.log")"
  fi
  read -r WL_NAME WL_SWAYSOCK <"$WL_SESSION/run/session"
  [ -n "$WL_NAME" ] || fail "$WL_COMPOSITOR announced no WAYLAND_DISPLAY"
  wl_user_commands
  WL_DISPLAY=$WL_SESSION/run/$WL_NAME
  # A client outside the root (built on this machine) needs only the socket's absolute path:
  # libwayland-client takes a WAYLAND_DISPLAY that starts with "/" as the socket itself. Its
  # runtime folder is given too, as a session gives it to its programs.
  WL_CLIENT_ENV=(WAYLAND_DISPLAY="$WL_DISPLAY" XDG_RUNTIME_DIR="$WL_SESSION/run")

  wait_until 30 wl_outputs_are "$outputs" || fail "$WL_COMPOSITOR has not $outputs outputs: $(wl_outputs | xargs)"
  wl_input_start
  wait_until 30 wl_desktop_shown || fail "$WL_COMPOSITOR does not show the desktop colour on every output"
  step "$WL_COMPOSITOR $(wl_as_user "$WL_COMPOSITOR" --version 2>&1 | head -n1 | awk '{print $NF}') headless as $WL_USER in $WL_ROOT: $(wl_outputs | xargs), $WL_DISPLAY"
}

# The session's user in the root, made once (two suites at once make it once).
wl_user() {
  if ! grep -q "^$WL_USER:" "$WL_ROOT/etc/passwd"; then
    flock "$WL_ROOT.user.lock" sh -c 'grep -q "^$2:" "$1/etc/passwd" ||
      chroot "$1" useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$2"' \
      wl_user "$WL_ROOT" "$WL_USER" || fail "no user $WL_USER could be made in $WL_ROOT"
  fi
  WL_UID=$(awk -F: -v u="$WL_USER" '$1 == u { print $3 }' "$WL_ROOT/etc/passwd")
  WL_GID=$(awk -F: -v u="$WL_USER" '$1 == u { print $4 }' "$WL_ROOT/etc/passwd")
}

wl_mount() {
  mount "$@" || fail "mount $* failed"
  WL_MOUNTS+=("${*: -1}")
}

# A command inside the root as the session's user, with nothing of this environment but what
# is given: "${WL_AS_USER[@]}" CMD, and "${WL_IN_SESSION[@]}" CMD with the session's variables.
# (Started in the background, $! is CMD's own pid: chroot and env replace themselves.)
wl_user_commands() {
  WL_AS_USER=(chroot --userspec="$WL_UID:$WL_GID" --groups="$WL_GID" "$WL_ROOT" /usr/bin/env -i PATH=/usr/bin:/bin
    HOME="$WL_SESSION_IN/home" XDG_RUNTIME_DIR="$WL_SESSION_IN/run" LANG=C.UTF-8)
  WL_IN_SESSION=("${WL_AS_USER[@]}" WAYLAND_DISPLAY="$WL_NAME")
  [ -z "${WL_SWAYSOCK:-}" ] || WL_IN_SESSION+=(SWAYSOCK="$WL_SWAYSOCK")
}
wl_as_user() { "${WL_AS_USER[@]}" "$@"; }
wl_in_session() { "${WL_IN_SESSION[@]}" "$@"; }

wl_announced_or_gone() { [ -s "$WL_SESSION/run/session" ] || gone "$WL_PID"; }

# Writes the compositor's variables once it runs its start-up commands.
wl_announce_script() {
  cat >"$WL_SESSION/home/announce.sh" <<'EOF'
printf '%s %s\n' "$WAYLAND_DISPLAY" "${SWAYSOCK:-}" >"$XDG_RUNTIME_DIR/session.new"
mv "$XDG_RUNTIME_DIR/session.new" "$XDG_RUNTIME_DIR/session"
EOF
}

wl_config_sway() {
  wl_announce_script
  cat >"$WL_SESSION/home/sway.config" <<EOF
output * resolution 1024x768 bg #$WL_DESKTOP solid_color
exec sh $WL_SESSION_IN/home/announce.sh
EOF
}

# labwc draws no background of its own: swaybg gives the desktop its colour. Keys bound also
# while locked add an output and remove the last one added, as labwc has no command for it.
wl_config_labwc() {
  wl_announce_script
  mkdir -p "$WL_SESSION/home/labwc"
  cat >"$WL_SESSION/home/labwc/rc.xml" <<'EOF'
<?xml version="1.0"?>
<labwc_config>
  <keyboard>
    <keybind key="W-F12" allowWhenLocked="yes"><action name="VirtualOutputAdd"/></keybind>
    <keybind key="W-F11" allowWhenLocked="yes"><action name="VirtualOutputRemove"/></keybind>
  </keyboard>
</labwc_config>
EOF
  cat >"$WL_SESSION/home/labwc/autostart" <<EOF
swaybg -c '#$WL_DESKTOP' >/dev/null 2>&1 &
EOF
}

# --- outputs and screenshots ------------------------------------------------------------

wl_outputs() {
  wl_in_session wlr-randr 2>/dev/null | awk '/^[^ ]/ { name = $1 } /^ *Enabled: yes/ { print name }'
}
wl_outputs_are() { [ "$(wl_outputs | grep -c .)" -eq "$1" ]; }

wl_screenshot() {
  local file=$1 output=${2:-} args=()
  [ -n "$output" ] && args=(-o "$output")
  local shot=shot.$BASHPID.$RANDOM.png
  wl_in_session grim "${args[@]}" "$WL_SESSION_IN/shots/$shot" || return 1
  mv "$WL_SESSION/shots/$shot" "$file"
}

# The colours of a picture, "COUNT rrggbb" a line, the commonest first.
wl_histogram() {
  convert "$1" -alpha off -format %c histogram:info:- |
    sed -n 's/^ *\([0-9]*\):.*#\([0-9A-Fa-f]\{6\}\).*/\1 \2/p' | tr 'A-F' 'a-f' | sort -rn
}
wl_count() { wl_histogram "$1" | awk -v c="$2" '$2 == c { n = $1 } END { print n + 0 }'; }
wl_dominant() { wl_histogram "$1" | awk 'NR == 1 { print $2 }'; }

# How many pixels show the desktop: its blue, also where the compositor shades it (labwc darkens
# the edges). Grey, black, white, red and green, what the lockers show, are never counted.
wl_desktop_pixels() {
  wl_histogram "$1" | awk 'function hex(h) { return index("0123456789abcdef", substr(h, 1, 1)) * 16 + index("0123456789abcdef", substr(h, 2, 1)) - 17 }
    { r = hex(substr($2, 1, 2)); g = hex(substr($2, 3, 2)); b = hex(substr($2, 5, 2))
      if (b >= 24 && g > r && b > g * 3 / 2) n += $1 } END { print n + 0 }'
}
# The share of a picture in one colour is at least 99 % (a pointer drawn on it is allowed).
wl_mostly() { wl_histogram "$1" | awk -v c="$2" '{ all += $1 } $2 == c { n = $1 } END { exit !(all > 0 && n * 100 >= all * 99) }'; }

# Every output shows one colour (the pointer aside), or the desktop.
wl_every_output() {
  local colour=$1 output shot=$WORK/every-output.$BASHPID.png
  for output in $(wl_outputs); do
    wl_screenshot "$shot" "$output" || return 1
    if [ "$colour" = desktop ]; then
      local all
      all=$(wl_histogram "$shot" | awk '{ n += $1 } END { print n + 0 }')
      [ $(($(wl_desktop_pixels "$shot") * 100)) -ge $((all * 99)) ] || return 1
    else
      wl_mostly "$shot" "$colour" || return 1
    fi
  done
}
wl_desktop_shown() { wl_every_output desktop; }

# What sway and labwc show while the session stays locked with no locker: solid red, and black.
wl_died_colour() { case $WL_COMPOSITOR in sway) echo ff0000 ;; labwc) echo 000000 ;; esac; }

# A sampler: screenshots of every output one after another, each line the number of desktop
# pixels seen, until wl_sampler_stop; that prints "samples=N exposed=M" (M with desktop pixels).
wl_sampler_start() {
  WL_SAMPLES=$WORK/samples.$RANDOM
  : >"$WL_SAMPLES"
  (
    shot=$WORK/sample.$BASHPID.png
    while :; do
      wl_screenshot "$shot" 2>/dev/null && wl_desktop_pixels "$shot" >>"$WL_SAMPLES"
    done
  ) &
  WL_SAMPLER_PID=$!
  PIDS+=("$WL_SAMPLER_PID")
  wait_until 20 grep -q . "$WL_SAMPLES" || fail "the screenshot sampler took no screenshot"
}
wl_samples() { grep -c . "$WL_SAMPLES" || true; }
# Waits until the sampler has taken N more screenshots.
wl_sampler_more() {
  local want=$(($(wl_samples) + $1))
  wl_sampled_past() { [ "$(wl_samples)" -ge "$1" ]; }
  wait_until 30 wl_sampled_past "$want" || fail "the screenshot sampler stalled"
}
wl_sampler_stop() {
  kill "$WL_SAMPLER_PID" 2>/dev/null || true
  wait "$WL_SAMPLER_PID" 2>/dev/null || true
  awk '{ n++ } $1 > 0 { e++ } END { printf "samples=%d exposed=%d\n", n, e }' "$WL_SAMPLES"
}

wl_output_geometry() {
  wl_in_session wlr-randr 2>/dev/null | awk -v o="$1" '
    /^[^ ]/ { this = ($1 == o) }
    this && /^ *Position:/ { split($2, p, ","); x = p[1]; y = p[2] }
    this && /\(current\)/ { split($1, m, "x"); w = m[1]; h = m[2] }
    this && /^ *Scale:/ { s = $2 }
    END { if (w == "") exit 1; if (s <= 0) s = 1; printf "%d %d %d %d\n", x, y, w / s, h / s }'
}
# Sets OX OY OW OH to an output's place and size; fails the suite when there is no such output.
# shellcheck disable=SC2034  # for the caller
wl_output_box() {
  local box
  box=$(wl_output_geometry "$1") || fail "$WL_COMPOSITOR has no output '$1' (outputs: $(wl_outputs | xargs))"
  read -r OX OY OW OH <<<"$box"
}
# The layout's size: "W H" of the box around every output.
wl_layout_size() {
  local output x y w h width=0 height=0
  for output in $(wl_outputs); do
    read -r x y w h < <(wl_output_geometry "$output")
    [ $((x + w)) -gt "$width" ] && width=$((x + w))
    [ $((y + h)) -gt "$height" ] && height=$((y + h))
  done
  echo "$width $height"
}

# --- input ------------------------------------------------------------------------------

# The virtual mouse and keyboard run outside the root like the program: they read one command a
# line from a pipe and answer each with "ok" once the compositor has it.
wl_input_start() {
  [ -n "${WL_VIRTUAL_INPUT:-}" ] || fail "WL_VIRTUAL_INPUT (the virtual mouse and keyboard, built with the tests) is not set"
  WL_INPUT_OUT=$WORK/input.out
  mkfifo "$WORK/input.in"
  env -i WAYLAND_DISPLAY="$WL_DISPLAY" "$WL_VIRTUAL_INPUT" <"$WORK/input.in" >"$WL_INPUT_OUT" 2>&1 &
  WL_INPUT_PID=$!
  PIDS+=("$WL_INPUT_PID")
  exec {WL_INPUT_FD}>"$WORK/input.in"
  wait_until 10 grep -qx ready "$WL_INPUT_OUT" || fail "the virtual mouse and keyboard did not start: $(cat "$WL_INPUT_OUT")"
  WL_INPUT_DONE=0
}
wl_input() {
  echo "$*" >&"$WL_INPUT_FD"
  WL_INPUT_DONE=$((WL_INPUT_DONE + 1))
  wl_input_answered() { grep -q '^error' "$WL_INPUT_OUT" || [ "$(grep -cx ok "$WL_INPUT_OUT")" -ge "$WL_INPUT_DONE" ]; }
  if ! wait_until "${WL_INPUT_WAIT:-10}" wl_input_answered || grep -q '^error' "$WL_INPUT_OUT"; then
    fail "the virtual mouse and keyboard did not do '$*': $(tail -n 2 "$WL_INPUT_OUT")"
  fi
}
wl_cursor_move() { wl_input move "$1" "$2"; }
# shellcheck disable=SC2046  # the layout's width and height
wl_cursor_to() { wl_input to "$1" "$2" $(wl_layout_size); }
wl_click() { wl_input click; }
wl_type() { wl_input type "$1"; }
wl_key() { wl_input key "$1"; }
# Typed by wtype, a keyboard of its own keymap: what a client sees when the keymap changes.
wl_wtype() { wl_in_session wtype -- "$1"; }

wl_add_output() {
  local before after
  before=$(wl_outputs | sort)
  case $WL_COMPOSITOR in
    sway) wl_in_session swaymsg -q create_output ;;
    labwc) wl_in_session wtype -M logo -k F12 -m logo ;;
  esac
  wl_new_output() { after=$(wl_outputs | sort); [ -n "$(comm -13 <(echo "$before") <(echo "$after"))" ]; }
  wait_until 10 wl_new_output || fail "$WL_COMPOSITOR added no output"
  comm -13 <(echo "$before") <(echo "$after")
}

# Removes an output wl_add_output added (on labwc, only the last one added can go).
wl_remove_output() {
  case $WL_COMPOSITOR in
    sway) wl_in_session swaymsg -q output "$1" unplug ;;
    labwc) wl_in_session wtype -M logo -k F11 -m logo ;;
  esac
  wl_output_gone() { ! wl_outputs | grep -qxF "$1"; }
  wait_until 10 wl_output_gone "$1" || fail "$WL_COMPOSITOR did not remove the output $1"
}

# --- the end ----------------------------------------------------------------------------

# Every process of the session: the compositor and whatever runs with its runtime folder (its
# wallpaper, lockers and tools started by the suite).
wl_session_processes() {
  [ -n "$WL_SESSION_IN" ] || return 0
  local file pid
  # (One grep over every process's environment: a pipe for each takes seconds on a busy machine.)
  for file in $(grep -lszxF "XDG_RUNTIME_DIR=$WL_SESSION_IN/run" /proc/[0-9]*/environ); do
    pid=${file#/proc/}
    pid=${pid%/environ}
    alive "$pid" && echo "$pid"
  done
  return 0
}
wl_none_left() { [ -z "$(wl_session_processes)" ]; }

wl_stop() {
  # Everything is tried, whatever fails on the way (a process already gone, a busy mount).
  local - pid
  set +e
  # (Its pipe's write end is also held by what the session started since, so it is told to end.)
  if [ -n "${WL_INPUT_PID:-}" ]; then
    echo quit >&"$WL_INPUT_FD"
    exec {WL_INPUT_FD}>&-
    wait_until 5 gone "$WL_INPUT_PID" || kill "$WL_INPUT_PID"
    wait "$WL_INPUT_PID"
    WL_INPUT_PID=
  fi
  if [ -n "$WL_PID" ]; then
    # The clients first, so that none of them sees its compositor go away as a fault.
    for pid in $(wl_session_processes); do [ "$pid" = "$WL_PID" ] || kill "$pid" 2>/dev/null || true; done
    kill "$WL_PID" 2>/dev/null || true
    wait_until 10 wl_none_left || for pid in $(wl_session_processes); do kill -KILL "$pid" 2>/dev/null || true; done
    wait "$WL_PID" 2>/dev/null || true
    wait_until 5 wl_none_left || echo "[$SUITE] session processes left: $(wl_session_processes | xargs)" >&2
    WL_PID=
  fi
  local i
  for ((i = ${#WL_MOUNTS[@]} - 1; i >= 0; i--)); do
    umount "${WL_MOUNTS[i]}" 2>/dev/null || umount -l "${WL_MOUNTS[i]}"
  done
  WL_MOUNTS=()
  if [ -n "$WL_SESSION" ]; then
    rm -rf --one-file-system "$WL_SESSION"
    WL_SESSION=
    WL_SESSION_IN=
  fi
  return 0
}
