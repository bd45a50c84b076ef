#!/usr/bin/env bash
# The x11 user32 layer's pointer counter past the end of an int (desktop_counter.cpp).
source "$(dirname "$0")/lib.sh"
start_xvfb
out=$("$DESKTOP_COUNTER") || fail "the pointer counter: $out"
step "$out"
step "passed"
