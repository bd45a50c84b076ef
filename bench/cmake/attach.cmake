# Given to a build of the whole project as CMAKE_PROJECT_INCLUDE by bench/run.sh: brings in
# bench/ once the top-level list has run, unless the top-level list added it itself. The
# list is included rather than added (CMake makes no subdirectory in deferred code), which
# is why bench/CMakeLists.txt names its files from its own location.
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL karvelo_bench_attach)
function(karvelo_bench_attach)
  get_property(added GLOBAL PROPERTY KARVELO_BENCH_ADDED)
  if(NOT added)
    include(${CMAKE_SOURCE_DIR}/bench/CMakeLists.txt)
  endif()
endfunction()
