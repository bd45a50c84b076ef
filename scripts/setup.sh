#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# Usage: scripts/setup.sh [build|test]   (default: test). The Windows cross build and its
# Wine test install their own toolchain and Wine (scripts/build-windows.sh, tests/e2e/wine/run.sh).
set -euo pipefail

what=${1:-test}
build_packages=(cmake ninja-build g++ pkg-config libfltk1.3-dev libxfixes-dev libxcomposite-dev libxrandr-dev libx11-dev fonts-liberation)
test_packages=(clang libclang-rt-14-dev googletest libgtest-dev libbenchmark-dev xvfb xdotool x11-utils imagemagick
  openbox fonts-liberation)

case "$what" in
  build) wanted=("${build_packages[@]}") ;;
  test) wanted=("${build_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [build|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null; then SUDO=sudo; else
    echo "These packages are missing and this is not root: ${missing[*]}" >&2; exit 1
  fi
else
  SUDO=
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
