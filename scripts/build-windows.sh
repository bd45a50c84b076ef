#!/usr/bin/env bash
# Cross-builds the Windows program, Karvelo98.exe, with mingw-w64 from this CMake tree.
# Usage: scripts/build-windows.sh [build-dir] [extra cmake options...]
#   build-dir defaults to build-win/ at the top of the tree; the executable ends up in
#   <build-dir>/src/forms/win32/Karvelo98.exe.
# KARVELO_WIN_TARGETS names the targets (default: Karvelo98; the Wine suite adds its probe and
# the Windows benchmark).
# Installs the toolchain when it is missing (scripts/install-missing.sh: as root, or through sudo).
# Exits 77 when the toolchain is missing and cannot be installed.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-win}
shift $(( $# > 0 ? 1 : 0 ))
jobs=${KARVELO_JOBS:-2}
# The toolchain file names the compilers; host compilers from the environment must not win.
unset CC CXX

"$root/scripts/install-missing.sh" --as build-windows --status 77 mingw-w64 cmake ninja-build

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DKARVELO_TESTS=OFF \
  "$@"
# shellcheck disable=SC2086  # a list of target names
cmake --build "$build" -j "$jobs" --target ${KARVELO_WIN_TARGETS:-Karvelo98}

exe="$build/src/forms/win32/Karvelo98.exe"
[ -f "$exe" ] || { echo "build-windows: $exe was not built" >&2; exit 1; }
echo "build-windows: built $exe"
