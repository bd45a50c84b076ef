#!/usr/bin/env bash
# The package as a user gets it: builds the .deb from a build directory, runs lintian on it
# (no errors), installs it with apt-get, checks what it gives (karvelo98 on the PATH, the man
# page, the menu entry, the icons), runs the x11 end-to-end suites against
# /usr/bin/karvelo98, then purges it and checks that nothing of it is left.
# Usage: tests/package/installed.sh [build-dir]   (default: build/; as root, which ./test.sh
# is on CI). Refuses to run where karvelo98 is installed already: it would remove it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-$root/build}")
fail() { echo "FAIL [installed package]: $*" >&2; exit 1; }
step() { echo "[installed package] $*"; }

[ "$(id -u)" -eq 0 ] || fail "installing the package needs root"
if dpkg-query -W -f='${Status}' karvelo98 2>/dev/null | grep -q "ok installed"; then
  fail "karvelo98 is installed already; this check installs and purges its own copy"
fi

installed=0
cleanup() {
  local status=$?
  if [ "$installed" = 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -q karvelo98 >/dev/null 2>&1 || true
  fi
  # The build's own suites drive the build's program again.
  cmake -S "$root" -B "$build" -UKARVELO_E2E_PROGRAM >/dev/null 2>&1 || true
  exit "$status"
}
trap cleanup EXIT

step "building the package"
deb=$("$root/scripts/package.sh" "$build" | tail -n1)
[ -f "$deb" ] || fail "scripts/package.sh made no package"

step "lintian $(basename "$deb")"
lintian_out=$(lintian --info --display-level '>=info' "$deb" 2>&1) || true
echo "${lintian_out:-(lintian: no tags)}"
! grep -q '^E: ' <<<"$lintian_out" || fail "lintian reports errors"

step "installing it"
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" >"$build/apt-install.log" 2>&1 ||
  { cat "$build/apt-install.log" >&2; fail "apt-get install"; }
installed=1
mapfile -t paths < <(dpkg -L karvelo98)
step "Depends: $(dpkg-query -W -f='${Depends}' karvelo98)"

[ "$(command -v karvelo98)" = /usr/bin/karvelo98 ] || fail "karvelo98 is not on the PATH"
[ "$(man -w karvelo98)" = /usr/share/man/man1/karvelo98.1.gz ] || fail "man karvelo98 finds no page"
MANWIDTH=80 man karvelo98 2>/dev/null | grep -q -- '--auto-start-fd' || fail "man karvelo98 does not show the page"
desktop-file-validate /usr/share/applications/karvelo98.desktop || fail "the menu entry does not validate"
for size in 16x16 32x32; do
  [ "$(identify -format '%wx%h' "/usr/share/icons/hicolor/$size/apps/karvelo98.png")" = "$size" ] ||
    fail "no $size icon"
done
[ -f /usr/share/doc/karvelo98/copyright ] || fail "no copyright file"

step "the x11 end-to-end suites against /usr/bin/karvelo98"
cmake -S "$root" -B "$build" -DKARVELO_E2E_PROGRAM=/usr/bin/karvelo98 >/dev/null
ctest --test-dir "$build" --output-on-failure -R '^e2e_x11_'

step "purging it"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -q karvelo98 >"$build/apt-purge.log" 2>&1 ||
  { cat "$build/apt-purge.log" >&2; fail "apt-get purge"; }
installed=0
! dpkg-query -W -f='${Status}' karvelo98 2>/dev/null | grep -q "installed" || fail "dpkg still knows karvelo98"
left=()
for path in "${paths[@]}"; do
  [ -e "$path" ] || continue
  # A folder that stays is one other packages still use.
  if [ -d "$path" ] && { dpkg -S "$path" >/dev/null 2>&1 || [ -n "$(ls -A "$path")" ]; }; then continue; fi
  left+=("$path")
done
[ ${#left[@]} -eq 0 ] || fail "left after the purge: ${left[*]}"
for dir in /usr/lib/karvelo98 /usr/share/doc/karvelo98; do
  [ ! -e "$dir" ] || fail "$dir is left after the purge"
done
step "nothing of it is left (${#paths[@]} paths checked)"
