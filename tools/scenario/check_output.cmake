# Runs the scenario runner on FILES (relative to DIR, separated by "|" as
# add_test would split a ";"-list; none for a usage error) and checks
# that it prints exactly the content of EXPECTED (nothing when not given) and exits with STATUS.
string(REPLACE "|" ";" files "${FILES}")
execute_process(
  COMMAND ${RUNNER} ${files}
  WORKING_DIRECTORY ${DIR}
  OUTPUT_VARIABLE actual
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
set(expected "")
if(EXPECTED)
  file(READ ${EXPECTED} expected)
endif()
set(failed FALSE)
if(NOT "${actual}" STREQUAL "${expected}")
  message("output differs.\n--- expected\n${expected}--- actual\n${actual}---")
  set(failed TRUE)
endif()
if(NOT "${status}" STREQUAL "${STATUS}")
  message("exit status ${status}, expected ${STATUS}")
  set(failed TRUE)
endif()
if(errors)
  message("standard error:\n${errors}")
endif()
if(failed)
  message(FATAL_ERROR "the runner's output or status is not as expected")
endif()
