#!/usr/bin/env bash
# Builds the core's and the command line's tests with ThreadSanitizer (the preset tsan, tree
# build/tsan) and runs them; any report of a data race fails the run. The test preset leaves out
# AllocationFaultsTest: ThreadSanitizer brings its own operator new (std::nothrow), which the
# test's counting replacement does not see, and the sanitizers preset runs it. Extra arguments
# pass on to ctest.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

cmake --preset tsan >/dev/null
cmake --build --preset tsan --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
ctest --preset tsan --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "$@"
