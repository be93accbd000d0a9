#!/usr/bin/env bash
# Builds every test with AddressSanitizer and UndefinedBehaviorSanitizer (the preset sanitizers,
# tree build/sanitizers) and runs them; any report fails the run. Extra arguments pass on to ctest.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

options=()
# The core alone builds without Qt; the window's tests take part whenever the window is there.
[[ -d window ]] || options+=(-DRAVELIND_GUI=OFF)
cmake --preset sanitizers "${options[@]}" >/dev/null
cmake --build --preset sanitizers --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

# The suppressions name reports about the system's libraries, each with its reason.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:suppressions=$root/tests/asan-suppressions.txt}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan-suppressions.txt}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --preset sanitizers --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "$@"
