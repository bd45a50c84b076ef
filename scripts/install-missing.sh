#!/usr/bin/env bash
# Installs the Debian packages of a list that are not installed yet; does nothing when all are.
# Usage: scripts/install-missing.sh [--as NAME] [--status N] PACKAGE...
#   --as NAME    how its messages start (default: install-missing)
#   --status N   the exit status when packages are missing and cannot be installed (default 1;
#                77 lets CTest report a suite as skipped)
# Installs as root, or through sudo when sudo needs no password; it never waits on a prompt. Another
# apt or dpkg at work (a second build, the system's own updates) is waited for, not failed on.
set -euo pipefail

name=install-missing
unavailable=1
while [ $# -gt 0 ]; do
  case "$1" in
    --as) name=$2; shift 2 ;;
    --status) unavailable=$2; shift 2 ;;
    --) shift; break ;;
    -*) echo "usage: $0 [--as NAME] [--status N] PACKAGE..." >&2; exit 2 ;;
    *) break ;;
  esac
done

missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  sudo=(sudo -n)
else
  echo "$name: these packages are missing and cannot be installed without root: ${missing[*]}" >&2
  exit "$unavailable"
fi
echo "$name: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
# Two of our own installs at once take turns; apt waits up to ten minutes for anyone else's lock.
wait_lock=(-o DPkg::Lock::Timeout=600)
exec 8>/tmp/karvelo98-install-missing.lock
flock 8
"${sudo[@]}" apt-get "${wait_lock[@]}" update -qq >&2
"${sudo[@]}" apt-get "${wait_lock[@]}" install -y -q --no-install-recommends "${missing[@]}" >&2
