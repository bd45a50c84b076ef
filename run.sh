#!/usr/bin/env bash
# Builds Karvelo 98 if needed and starts it on your X display, or on a Wayland session (where a
# lock line locks natively without an X server). Arguments go to the program, e.g. an
# auto-start line:  ./run.sh '\password\Marquee text\b'
set -euo pipefail
cd "$(dirname "$0")"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "karvelo98: no display to show its windows on (neither DISPLAY nor WAYLAND_DISPLAY is set); to run it on a virtual display: xvfb-run -a ./run.sh" >&2
  exit 1
fi

# Installs missing build packages (as root, or through sudo).
scripts/setup.sh build

if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build --target karvelo98 -j "$(nproc)"
exec build/karvelo98 "$@"
