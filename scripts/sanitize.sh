#!/usr/bin/env bash
# Builds every test with AddressSanitizer and UndefinedBehaviorSanitizer in build/asan and runs
# them; any report fails the run. Extra arguments pass on to ctest.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tree=$root/build/asan

options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVELIND_SANITIZE=ON -DRAVELIND_TESTS=ON
         -DRAVELIND_BENCHMARKS=OFF)
# The core alone builds without Qt; the window's tests join in once the window is there.
[[ -d "$root/window" ]] || options+=(-DRAVELIND_GUI=OFF)
cmake -S "$root" -B "$tree" "${options[@]}" >/dev/null
cmake --build "$tree" --parallel "$(nproc)"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$tree" --output-on-failure --parallel "$(nproc)" "$@"
