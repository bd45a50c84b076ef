#!/usr/bin/env bash
# Sets up and runs every test: installs what is missing, builds, and runs the unit tests,
# the scenario files and the end-to-end suites with CTest; then the same build again under
# AddressSanitizer and UndefinedBehaviorSanitizer for the headless tests; then the Debian
# package: built, linted, installed, the x11 end-to-end suites run against the installed
# program, purged.
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup.sh test
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKARVELO_WERROR=ON
cmake --build build -j "$jobs"

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKARVELO_SANITIZE=ON -DKARVELO_WERROR=ON
cmake --build build-sanitize -j "$jobs"
# The sanitizer build runs the tests that exercise the program's own code in-process;
# the end-to-end suites drive the real windows of the plain build.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -LE 'e2e|wine'

# libFuzzer on the command-line parser and start-up, a fixed number of inputs (clang only).
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKARVELO_BACKEND=none -DKARVELO_FUZZ=ON -DKARVELO_SANITIZE=ON
cmake --build build-fuzz -j "$jobs" --target startup_fuzzer
ctest --test-dir build-fuzz --output-on-failure -L fuzz

ctest --test-dir build --output-on-failure

# The package as a user gets it (installing it needs root, which CI has).
if [ "$(id -u)" -eq 0 ]; then
  tests/package/installed.sh build
else
  echo "test.sh: the installed-package check installs the .deb and needs root: sudo tests/package/installed.sh build"
fi
