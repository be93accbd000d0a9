#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (the preset fuzz, tree build/fuzz) and runs each for a
# fixed number of inputs, seeded with the sample records. Extra arguments pass on to every fuzzer (a later -runs=N wins).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
records=${RAVELIND_RECORDS_DIR:-$root/../shared/records}
tree=$root/build/fuzz
if [[ ! -d "$records" ]]; then
    echo "fuzz.sh: no sample records in $records (set RAVELIND_RECORDS_DIR)" >&2
    exit 1
fi

(cd "$root" && cmake --preset fuzz >/dev/null && cmake --build --preset fuzz --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}")

# Each run starts from the records alone, so that it does the same work every time; what it finds
# worth keeping goes to a scratch folder, never into the records.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$tree/artifacts"

# fuzz NAME RUNS MAX_LEN [OPTION...]
fuzz() {
    local name=$1 runs=$2 maxLength=$3
    shift 3
    mkdir "$scratch/$name"
    echo "fuzzing $name: $runs inputs of at most $maxLength bytes"
    if ! "$tree/fuzz/$name" -seed=1 -runs="$runs" -max_len="$maxLength" -timeout=60 \
        -artifact_prefix="$tree/artifacts/$name-" "$@" "${extra[@]}" \
        "$scratch/$name" "$records" >"$tree/$name.log" 2>&1; then
        tail -n 60 "$tree/$name.log"
        echo "fuzz.sh: $name failed; the input is in $tree/artifacts/, the log in $tree/$name.log" >&2
        return 1
    fi
    grep -E '^(#[0-9]+[[:space:]]+DONE|Done)' "$tree/$name.log"
}

extra=("$@")
fuzz LineStepsFuzzer 5000 16384 -dict="$root/fuzz/LineSteps.dict"
# Every input is run at read and write blocks down to one byte, so the inputs stay short.
fuzz RunFuzzer 1000 4096 -dict="$root/fuzz/LineSteps.dict"
# Locations are short texts; each input is parsed, extracted and translated once.
fuzz LocationFuzzer 20000 512 -dict="$root/fuzz/Location.dict"
# Each input is compressed (or taken as gzip data) and decompressed four ways besides zlib's, so the inputs stay short.
fuzz GzipFuzzer 1000 32768
