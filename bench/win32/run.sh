#!/usr/bin/env bash
# Runs the Windows lock's cost benchmark under Wine on a virtual display of its own and prints
# its figures. Usage: bench/win32/run.sh [windows-build-dir]   (default: build-win, as
# KARVELO_WIN_TARGETS="Karvelo98 karvelo_win_bench" scripts/build-windows.sh makes it)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-$root/build-win}")
bench=$build/bench/win32/karvelo_win_bench.exe
exe=$build/src/forms/win32/Karvelo98.exe
for f in "$bench" "$exe"; do [ -f "$f" ] || { echo "win32 bench: no $f" >&2; exit 1; }; done
"$root/scripts/install-missing.sh" --as win32-bench wine wine64 xvfb

# shellcheck disable=SC2034  # read by the library
SUITE=win32-bench
# shellcheck source=../../tests/lib/x_suite.sh
source "$root/tests/lib/x_suite.sh"
on_cleanup '[ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ] && wineserver -k >/dev/null 2>&1'
STEP_FD=2 start_xvfb
export WINEPREFIX="$WORK/prefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
timeout 300 wineboot -i >/dev/null 2>&1
echo "Windows lock costs under $(wine --version 2>/dev/null):"
wine "$bench" "Z:${exe//\//\\}" 2000 2>/dev/null
