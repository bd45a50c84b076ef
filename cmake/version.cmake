# The program's version, in every form it is shown in, from the one in project(): the Debian
# package's version and the man page carry PROJECT_VERSION ("6.0"); the Windows version block
# has it as four numbers ("6.0.0.0") and as text with two-digit minor ("6.00").
set(KARVELO_VERSION_MAJOR ${PROJECT_VERSION_MAJOR})
set(KARVELO_VERSION_MINOR ${PROJECT_VERSION_MINOR})
if(KARVELO_VERSION_MINOR STREQUAL "")
  set(KARVELO_VERSION_MINOR 0)
endif()
if(KARVELO_VERSION_MINOR GREATER 99)
  message(FATAL_ERROR "version: the minor version ${KARVELO_VERSION_MINOR} does not fit the two digits Windows shows")
endif()
if(KARVELO_VERSION_MINOR LESS 10)
  set(KARVELO_VERSION_TEXT "${KARVELO_VERSION_MAJOR}.0${KARVELO_VERSION_MINOR}")
else()
  set(KARVELO_VERSION_TEXT "${KARVELO_VERSION_MAJOR}.${KARVELO_VERSION_MINOR}")
endif()
set(KARVELO_VERSION_QUAD "${KARVELO_VERSION_MAJOR}.${KARVELO_VERSION_MINOR}.0.0")
