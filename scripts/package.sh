#!/usr/bin/env bash
# Builds the packages of Karvelo 98.
# Usage: scripts/package.sh [build-dir]
#   The Debian package <build-dir>/karvelo98_<version>_<arch>.deb. build-dir defaults to
#   build-pkg/ (a Release build of the program alone, no tests or benchmarks); an existing
#   build directory (./test.sh passes build/) is reused, its install prefix set to /usr.
# Usage: scripts/package.sh windows [build-dir]
#   The zip of the Windows program (Karvelo98.exe, a readme, the licence), cross-built with
#   mingw-w64 by scripts/build-windows.sh in build-dir (default build-win/).
# Installs what the build and CPack need when it is missing (as root, or through sudo).
# Prints the package's path on its last line.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" = windows ]; then
  build=$(realpath -m "${2:-$root/build-win}")
  "$root/scripts/build-windows.sh" "$build"
  rm -f "$build"/Karvelo98-*.zip
  (cd "$build" && cpack -G ZIP >/dev/null)
  zips=("$build"/Karvelo98-*.zip)
  [ -f "${zips[0]}" ] || { echo "package: cpack made no Karvelo98-*.zip in $build" >&2; exit 1; }
  echo "package: built ${zips[0]}"
  echo "${zips[0]}"
  exit 0
fi

build=$(realpath -m "${1:-$root/build-pkg}")

"$root/scripts/setup.sh" package

# The dates in the man page and the changelog: the last commit's, so the same source gives the
# same package.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)
  export SOURCE_DATE_EPOCH
fi

if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
else
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKARVELO_TESTS=OFF -DKARVELO_BENCH=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
fi
cmake --build "$build" -j "$(nproc)"

rm -f "$build"/karvelo98_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/karvelo98_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "package: cpack made no karvelo98_*.deb in $build" >&2; exit 1; }
deb=${debs[0]}

# Every part of the program the build made beside the launcher (the module, the lock guard)
# must be in the package: a package without its guard would not fail closed.
contents=$(dpkg-deb --contents "$deb")
for part in "$build"/karvelo98-*; do
  name=$(basename "$part")
  grep -q "/lib/karvelo98/$name\$" <<<"$contents" || { echo "package: $deb lacks $name" >&2; exit 1; }
done
grep -q ' \./usr/bin/karvelo98$' <<<"$contents" || { echo "package: $deb lacks usr/bin/karvelo98" >&2; exit 1; }

echo "package: built $deb"
echo "$deb"
