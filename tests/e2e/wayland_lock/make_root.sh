#!/usr/bin/env bash
# Makes, or reuses, the Debian 13 root whose compositors offer the session-lock protocol
# (Debian 12 has none): sway, labwc and the tools that look and type for a person.
# Usage: make_root.sh            prints the root's path when it is ready
# The root is $KARVELO_TRIXIE_ROOT, by default /var/cache/karvelo98/trixie-root: outside the
# work tree and kept between runs. A ready root has a stamp written last, holding its package
# list, so a root left half-made (a run stopped midway) is made again. Two runs at once are
# safe: one makes the root while the other waits on the lock.
# Exits 77 (a skip for CTest) with one line why when the root cannot be made here: not root,
# or no Debian mirror reachable.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scripts=$(cd "$here/../../../scripts" && pwd)

root=${KARVELO_TRIXIE_ROOT:-/var/cache/karvelo98/trixie-root}
stamp=$root/.karvelo98-root-ready
# What the suites run inside the root: the compositors and their wallpaper, the locker they are
# compared with, screenshots, a keyboard with a keymap of its own, the outputs' list, a font
# for the lockers' text, and the idle tool that holds sleep until the lock holds.
packages=(sway swaybg swaylock labwc grim wtype wlr-randr fonts-dejavu-core swayidle)
wanted=$(printf '%s\n' "${packages[@]}")

skip() { echo "make_root: $*" >&2; exit 77; }

ready() { [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; }

# The shared lock is enough to see a ready root; making it needs the exclusive one, which
# waits for every suite that holds the shared lock while it uses the root.
mkdir -p "$(dirname "$root")"
exec 9>"$root.lock"
flock -s 9
if ready; then echo "$root"; exit 0; fi
flock -u 9

[ "$(id -u)" -eq 0 ] || skip "making the Debian 13 root needs root (debootstrap, chroot); not root here"
"$scripts/install-missing.sh" --as make_root --status 77 debootstrap wget
flock -x 9
if ready; then echo "$root"; exit 0; fi

# The machine's own Debian mirror, read from its apt sources: the first archive that is not the
# security one (deb822 .sources files first, then the one-line sources.list).
mirror() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
      { uris = ""; suites = ""; deb = 0
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^URIs:/) { uris = $i; sub(/^URIs:[ \t]*/, "", uris) }
          if ($i ~ /^Suites:/) suites = $i
          if ($i ~ /^Types:.*(^|[ \t:])deb([ \t]|$)/) deb = 1
        }
        if (deb && uris != "" && suites !~ /security/) { split(uris, u, /[ \t]+/); print u[1] } }' "$f"
  done
  [ -f /etc/apt/sources.list ] &&
    awk '$1 == "deb" && $0 !~ /security/ { for (i = 2; i <= NF; i++) if ($i !~ /^\[/ && $i !~ /\]$/) { print $i; break } }' \
      /etc/apt/sources.list
  return 0
}
url=$(mirror | grep -E '^https?://' | head -n 1 | sed 's:/*$::')
[ -n "$url" ] || skip "no http Debian mirror in this machine's apt sources"
wget -q -T 20 -t 2 -O /dev/null "$url/dists/trixie/InRelease" ||
  skip "the Debian mirror in this machine's apt sources has no trixie release reachable from here"

# Removes a half-made root without ever going through a file system mounted into it (a run that
# died with proc or dev still bound there): those are let go first, and if one stays, nothing goes.
remove_root() {
  local target=$1 mounts
  mounts=$(awk -v r="$target" 'index($5, r "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r)
  for m in $mounts; do umount -l "$m" || true; done
  if awk -v r="$target" 'index($5, r "/") == 1 { found = 1 } END { exit !found }' /proc/self/mountinfo; then
    echo "make_root: $target still has file systems mounted in it; not removing it" >&2
    exit 1
  fi
  rm -rf --one-file-system "$target"
}

started=$SECONDS
if [ -d "$root" ] && [ -f "$stamp" ]; then
  # A ready root of an older package list: only what is new is added.
  echo "make_root: adding to $root: ${packages[*]}" >&2
  rm -f "$stamp"
  unshare -m --propagation private sh -c '
    r=$1; shift
    mount -t proc proc "$r/proc" && mount --rbind /dev "$r/dev" &&
    DEBIAN_FRONTEND=noninteractive chroot "$r" sh -c "apt-get update -qq && apt-get install -y -q --no-install-recommends \"\$@\"" apt "$@"
  ' make_root "$root" "${packages[@]}" >&2
else
  echo "make_root: making the Debian 13 root in $root from $url (a few minutes, once)" >&2
  [ ! -e "$root" ] || remove_root "$root"
  log=$root.debootstrap.log
  if ! debootstrap --variant=minbase --include="$(IFS=,; echo "${packages[*]}")" trixie "$root" "$url" >"$log" 2>&1; then
    tail -n 20 "$log" >&2
    echo "make_root: debootstrap failed (whole log: $log)" >&2
    exit 1
  fi
fi
# The package lists and the downloaded archives are not kept: nothing is installed later
# without fetching the lists again.
rm -rf "$root"/var/cache/apt/archives/*.deb "$root"/var/cache/apt/*.bin "$root"/var/lib/apt/lists/*
echo "make_root: the root is ready after $((SECONDS - started)) s, $(du -sh --one-file-system "$root" | cut -f1)" >&2
printf '%s\n' "$wanted" >"$stamp.new"
mv "$stamp.new" "$stamp"
echo "$root"
