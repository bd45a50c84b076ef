#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# Usage: scripts/setup.sh [build|package|test]   (default: test). `test` installs everything any
# test needs before the first one runs, the Windows cross toolchain and Wine included, and makes
# the Debian 13 root of the Wayland lock suites (a test that installed lazily could meet another
# apt at work midway).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

what=${1:-test}
# The second line: the Wayland lock's client library and protocol generator, the protocols'
# XML, keymaps, and the drawing of its lock screens; sd-bus's header for the hand-over to a
# desktop's own lock through logind (libsystemd itself is loaded only then).
build_packages=(cmake ninja-build g++ pkg-config libfltk1.3-dev libxfixes-dev libxcomposite-dev libxrandr-dev libxi-dev libx11-dev libx11-xcb-dev libxext-dev fonts-liberation
  libwayland-dev wayland-protocols libxkbcommon-dev libcairo2-dev libpango1.0-dev libsystemd-dev)
# Making the .deb: dpkg-shlibdeps works out its dependencies, CPack finds the binaries with file.
package_packages=(dpkg-dev file)
# The tests also check the package (lintian, the menu entry, the man page) and lock from an idle
# timer, a lock daemon and under a desktop panel (xautolock, xss-lock, tint2), under a compositor
# (picom, xcompmgr), beside another locker in the benchmarks (i3lock), and refuse a Wayland session under a
# real compositor (sway headless with XWayland; wev, wtype and grim), and make the Debian 13 root
# whose compositors offer the session lock (debootstrap; its virtual mouse and keyboard are a Wayland client),
# and stand in for logind on a bus of their own (dbus, python3-dbusmock; gdbus to send its signals).
test_packages=(clang googletest libgtest-dev libbenchmark-dev xvfb xdotool procps x11-utils x11-xserver-utils x11-xkb-utils util-linux imagemagick openbox fonts-liberation
  lintian desktop-file-utils man-db xautolock xss-lock tint2 picom xcompmgr i3lock
  sway xwayland wev wtype grim
  debootstrap wget libwayland-dev libxkbcommon-dev
  mingw-w64 wine wine64
  dbus python3-dbusmock libglib2.0-bin)

case "$what" in
  build) "$here/install-missing.sh" --as setup "${build_packages[@]}" ;;
  package) "$here/install-missing.sh" --as setup "${build_packages[@]}" "${package_packages[@]}" ;;
  test)
    "$here/install-missing.sh" --as setup "${build_packages[@]}" "${package_packages[@]}" "${test_packages[@]}"
    # The fuzz build's sanitizer and libFuzzer runtime must be the one of the clang installed:
    # its major version names the package.
    clang_major=$(clang -dumpversion | cut -d. -f1)
    "$here/install-missing.sh" --as setup "libclang-rt-$clang_major-dev"
    # Made once and kept; where it cannot be made here (not root, no mirror) the suites skip.
    "$here/../tests/e2e/wayland_lock/make_root.sh" >/dev/null || [ $? -eq 77 ]
    ;;
  *) echo "usage: $0 [build|package|test]" >&2; exit 2 ;;
esac
