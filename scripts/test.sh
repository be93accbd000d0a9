#!/usr/bin/env bash
# Sets everything up on a Debian machine, builds everything and runs every test.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/build.sh" -DRAVELIND_TESTS=ON
bash "$root/scripts/lint.sh" "$root/build"
bash "$root/scripts/package-test.sh" "$root/build"
ctest --test-dir "$root/build" --output-on-failure --parallel "$(nproc)"
bash "$root/scripts/sanitize.sh"
bash "$root/scripts/fuzz.sh"
