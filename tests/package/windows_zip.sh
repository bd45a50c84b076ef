#!/usr/bin/env bash
# The Windows zip: CPack makes it from the cross build, and it holds the program, its readme
# and the licence, nothing else. Usage: windows_zip.sh WINDOWS_BUILD_DIR
set -euo pipefail
build=$(realpath -m "$1")
[ -f "$build/CPackConfig.cmake" ] && [ -f "$build/src/forms/win32/Karvelo98.exe" ] ||
  { echo "windows zip: no cross build in $build" >&2; exit 77; }
rm -f "$build"/Karvelo98-*.zip
(cd "$build" && cpack -G ZIP >/dev/null)
zips=("$build"/Karvelo98-*.zip)
[ -f "${zips[0]}" ] || { echo "FAIL: cpack made no zip" >&2; exit 1; }
listing=$(cd "$build" && cmake -E tar tf "${zips[0]}" | sed 's|^[^/]*/||' | grep -v '/$' | sort | tr '\n' ' ')
[ "$listing" = "Karvelo98.exe LICENSE.txt README.txt " ] || { echo "FAIL: the zip holds: $listing" >&2; exit 1; }
echo "windows zip: $(basename "${zips[0]}") holds $listing"
