#!/usr/bin/env bash
# `cmake --install` into a staging folder: the launcher in bin, its parts in the private
# folder it looks in, the menu entry, the icons, the man page and the docs where Debian puts
# them; the menu entry and the man page pass the checks lintian makes of them.
# Usage: install_layout.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
stage=$(mktemp -d "${TMPDIR:-/tmp}/karvelo-install.XXXXXX")
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$stage cmake --install "$build" --prefix /usr >"$stage.log" 2>&1 || { cat "$stage.log" >&2; rm -f "$stage.log"; fail "cmake --install"; }
rm -f "$stage.log"
root=$stage/usr

for f in bin/karvelo98 lib/karvelo98/karvelo98-program.so \
         share/applications/karvelo98.desktop \
         share/icons/hicolor/32x32/apps/karvelo98.png share/icons/hicolor/16x16/apps/karvelo98.png \
         share/man/man1/karvelo98.1.gz \
         share/doc/karvelo98/README.md share/doc/karvelo98/copyright share/doc/karvelo98/changelog.gz; do
  [ -s "$root/$f" ] || fail "the install lacks usr/$f"
done
[ -x "$root/bin/karvelo98" ] || fail "usr/bin/karvelo98 is not executable"
# Every part the build made beside its launcher is installed beside the module.
for part in "$build"/karvelo98-*; do
  [ -f "$root/lib/karvelo98/$(basename "$part")" ] || fail "the install lacks usr/lib/karvelo98/$(basename "$part")"
done

# The launcher looks for its parts in ../lib/karvelo98 from its own folder.
grep -qa '\.\./lib/karvelo98' "$root/bin/karvelo98" || fail "the launcher does not look in ../lib/karvelo98"

for size in 32 16; do
  [ "$(identify -format '%wx%h' "$root/share/icons/hicolor/${size}x$size/apps/karvelo98.png")" = "${size}x$size" ] ||
    fail "the ${size}x$size icon has another size"
done

desktop-file-validate "$root/share/applications/karvelo98.desktop" || fail "the menu entry does not validate"
grep -qx 'Exec=karvelo98' "$root/share/applications/karvelo98.desktop" || fail "the menu entry does not start karvelo98"

# The man page: as lintian reads it (man --warnings), not one warning from groff.
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$root/share/man/man1/karvelo98.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man page warnings: $warnings"
text=$(MANWIDTH=80 man -l "$root/share/man/man1/karvelo98.1.gz" 2>/dev/null)
version=$(sed -n 's/^project(Karvelo98 VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
for want in "auto-start-fd" "KARVELO_DEFAULT_PASSWORD" "SIGTERM" "EXIT STATUS" "lib/karvelo98/karvelo98-program.so" "Karvelo 98 $version"; do
  grep -qF -- "$want" <<<"$text" || fail "the man page does not say \"$want\""
done
# gzip -9n: no file name or time stamp in the header.
[ "$(od -An -tx1 -j3 -N5 "$root/share/man/man1/karvelo98.1.gz" | tr -d ' ')" = "0000000000" ] ||
  fail "the man page's gzip header carries a name or a time stamp"

grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' "$root/share/doc/karvelo98/copyright" ||
  fail "the copyright file is not in Debian's machine-readable format"
grep -q '^License: Expat$' "$root/share/doc/karvelo98/copyright" || fail "the copyright file names no licence"
echo "install layout: every file in place; menu entry and man page clean"
