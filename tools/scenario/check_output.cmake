# Runs the scenario runner on FILES (a ;-list, relative to DIR) and checks that it prints
# exactly the content of EXPECTED and exits with STATUS.
execute_process(
  COMMAND ${RUNNER} ${FILES}
  WORKING_DIRECTORY ${DIR}
  OUTPUT_VARIABLE actual
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
file(READ ${EXPECTED} expected)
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
