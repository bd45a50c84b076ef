# Installing the program and packaging it with CPack: a .deb on Linux (scripts/package.sh
# makes it), a .zip of the Windows build. Included at the end of the top-level CMakeLists,
# when every target exists.

set(KARVELO_PACKAGE_MAINTAINER "The Karvelo 98 developers <karvelo98@example.org>" CACHE STRING
  "Maintainer named in the Debian package and its changelog")
set(KARVELO_PACKAGE_SUMMARY "desktop lock for X11 and Wayland with a password")
set(KARVELO_PACKAGE_DESCRIPTION
  "Karvelo 98 covers the screen with a lock screen that only its password takes
down. While it is up the pointer and the desktop's panels are hidden, the
keyboard and the pointer are held, and no other window gets above it. It has
a plain lock screen, a screen-saver lock with a moving marquee, and a small
ready window that locks with a double-click.

On Wayland desktops whose compositor offers the session-lock protocol
(sway, labwc, wayfire, river, niri, Hyprland, COSMIC) its lock screens are the
compositor's session lock, which keeps the session locked even if the program
dies; elsewhere on Wayland it refuses to lock, visibly.

An auto-start line (on the command line or, keeping the password secret, on
a file descriptor) locks at once, so idle timers such as xautolock and lock
daemons such as xss-lock can start it. A guard process brings the same lock
back if the program ends abnormally.")

set(CPACK_PACKAGE_NAME karvelo98)
set(CPACK_PACKAGE_VENDOR "The Karvelo 98 developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${KARVELO_PACKAGE_SUMMARY})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

if(WIN32)
  # The Windows zip: the executable, a short readme and the licence.
  if(TARGET Karvelo98)
    install(TARGETS Karvelo98 RUNTIME DESTINATION .)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt DESTINATION .)
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "Karvelo98-${PROJECT_VERSION}-windows-${CMAKE_SYSTEM_PROCESSOR}")
  include(CPack)
  return()
endif()

if(NOT TARGET karvelo98)
  return()  # no x11 program in this build (KARVELO_BACKEND=none): nothing to install
endif()

set(karvelo_docdir ${CMAKE_INSTALL_DATADIR}/doc/karvelo98)
set(karvelo_gen ${CMAKE_BINARY_DIR}/packaging)

# The program: the launcher on the PATH, its other parts in the private folder it looks in.
install(TARGETS karvelo98 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS karvelo98_program LIBRARY DESTINATION ${KARVELO_INSTALL_PARTSDIR})
# The Wayland session lock's modules (the full one, the one for lock lines and its text), where the
# Wayland packages were found to build them.
if(TARGET karvelo98_wayland)
  install(TARGETS karvelo98_wayland karvelo98_wayland_lock karvelo98_wayland_text LIBRARY DESTINATION ${KARVELO_INSTALL_PARTSDIR})
  # The guard's own session lock, beside the guard.
  install(TARGETS karvelo98_last_resort RUNTIME DESTINATION ${KARVELO_INSTALL_PARTSDIR})
endif()
if(TARGET karvelo98_guard)
  install(TARGETS karvelo98_guard RUNTIME DESTINATION ${KARVELO_INSTALL_PARTSDIR})
else()
  # scripts/package.sh refuses a package that lacks a part the build made, so a guard that
  # exists but is not installed cannot slip through.
  message(STATUS "packaging: this tree builds no lock guard (karvelo98_guard); an install carries none")
endif()

# Why the statically linked guard is no packaging mistake, for lintian.
get_property(karvelo_guard_linked_static GLOBAL PROPERTY KARVELO_GUARD_LINKED_STATIC)
if(karvelo_guard_linked_static)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/karvelo98.lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME karvelo98)
endif()

# The menu entry and the icon theme's images.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/karvelo98.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
get_target_property(karvelo_png_dir karvelo_icon_pngs KARVELO_PNG_DIR)
foreach(size 16x16 32x32)
  install(FILES ${karvelo_png_dir}/${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps RENAME karvelo98.png)
endforeach()

# The man page, its paths those of this install, compressed as Debian wants (gzip -9n: no
# name or time stamp inside, so the same source gives the same bytes).
string(TIMESTAMP KARVELO_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP KARVELO_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
foreach(dir BINDIR DATADIR)
  set(KARVELO_MAN_${dir} ${CMAKE_INSTALL_FULL_${dir}})
endforeach()
if(IS_ABSOLUTE "${KARVELO_INSTALL_PARTSDIR}")
  set(KARVELO_MAN_PARTSDIR ${KARVELO_INSTALL_PARTSDIR})
else()
  set(KARVELO_MAN_PARTSDIR ${CMAKE_INSTALL_PREFIX}/${KARVELO_INSTALL_PARTSDIR})
endif()
configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/karvelo98.1.in ${karvelo_gen}/karvelo98.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/changelog.in ${karvelo_gen}/changelog @ONLY)

# The copyright file in Debian's machine-readable format, its licence text taken from LICENSE.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE karvelo_license_lines)
list(REMOVE_AT karvelo_license_lines 0)  # the "MIT License" heading
set(karvelo_license_text "")
set(karvelo_copyright "")
foreach(line IN LISTS karvelo_license_lines)
  if(line STREQUAL "")
    string(APPEND karvelo_license_text " .\n")
  elseif(line MATCHES "^Copyright \\(c\\) (.*)$")
    set(karvelo_copyright "${CMAKE_MATCH_1}")
  else()
    string(APPEND karvelo_license_text " ${line}\n")
  endif()
endforeach()
string(REGEX REPLACE "^ \\.\n( \\.\n)*" "" karvelo_license_text "${karvelo_license_text}")
if(karvelo_copyright STREQUAL "")
  message(FATAL_ERROR "packaging: LICENSE has no \"Copyright (c) ...\" line")
endif()
file(WRITE ${karvelo_gen}/copyright.new
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Karvelo 98
Upstream-Contact: ${KARVELO_PACKAGE_MAINTAINER}

Files: *
Copyright: ${karvelo_copyright}
License: Expat
Comment: The MIT licence, as in the file LICENSE of the source.

License: Expat
${karvelo_license_text}")
file(COPY_FILE ${karvelo_gen}/copyright.new ${karvelo_gen}/copyright ONLY_IF_DIFFERENT)
file(REMOVE ${karvelo_gen}/copyright.new)

find_program(KARVELO_GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT ${karvelo_gen}/karvelo98.1.gz ${karvelo_gen}/changelog.gz
  COMMAND ${KARVELO_GZIP} -9nf -k ${karvelo_gen}/karvelo98.1 ${karvelo_gen}/changelog
  DEPENDS ${karvelo_gen}/karvelo98.1 ${karvelo_gen}/changelog
  COMMENT "Compressing the man page and the changelog"
  VERBATIM)
add_custom_target(karvelo_docs ALL DEPENDS ${karvelo_gen}/karvelo98.1.gz ${karvelo_gen}/changelog.gz)
install(FILES ${karvelo_gen}/karvelo98.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${karvelo_gen}/copyright ${karvelo_gen}/changelog.gz
  DESTINATION ${karvelo_docdir})

# The Debian package: karvelo98_<version>_<arch>.deb, its dependencies worked out from the
# binaries by dpkg-shlibdeps, stripped, no maintainer scripts (nothing to set up or undo).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KARVELO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# The program module is loaded at run time, not linked: dpkg-shlibdeps reads it as well, so
# its libraries (FLTK and what it needs) are in Depends. CPack adds an ldconfig call to
# postinst and postrm for any shared object under /usr/lib, the private module included: the
# one maintainer script content in the package (README, "Packaging").
# libsystemd is loaded only when a refused lock is handed to the desktop's own lock through
# logind, so no binary links it and dpkg-shlibdeps cannot see it: named here (Debian's libsystemd0
# has kept its soname since it began).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsystemd0")
# The synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY; this is the extended description below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${KARVELO_PACKAGE_DESCRIPTION}")
include(CPack)
