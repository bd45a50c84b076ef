#!/usr/bin/env bash
# The x11 user32 layer's pointer counter past the end of an int (desktop_counter.cpp).
# shellcheck source=../lib/x_suite.sh
source "$(dirname "$0")/../lib/x_suite.sh"
start_xvfb
out=$("$DESKTOP_COUNTER") || fail "the pointer counter: $out"
step "$out"
step "passed"
