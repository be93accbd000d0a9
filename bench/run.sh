#!/usr/bin/env bash
# Measures extract-file on large generated records against cat, wc -l and a plain dd copy.
#
#   bench/run.sh [SIZE_MIB [ROUNDS]]        default: 256 MiB, 5 alternating rounds
#   LONG_LINE_MIB=2048 bench/run.sh          also a record whose sequence is one line
#
# Last, ravelind-extract -o FILE against extract-file on the same record, when it is built.
#
# Every round runs all commands once, in turn, so that a slow moment of the machine hits them
# alike; the ratios are medians of the per-round ratios. Peak memory comes from GNU time.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
size=${1:-256}
rounds=${2:-5}
extract=$build/bench/extract-file
make_record=$build/bench/make-record
for tool in "$extract" "$make_record"; do
    [[ -x "$tool" ]] || { echo "missing $tool: build the tree $build first" >&2; exit 1; }
done
command -v /usr/bin/time >/dev/null || { echo "needs GNU time (Debian package time)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/ravelind-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

seconds() {  # runs a command, prints its wall time in seconds
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo "scale=4; ($end - $start) / 1000000000" | bc
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

printf '%-18s %-12s %8s %8s %9s %8s %9s %9s %8s\n' record method "file s" "MiB/s" "÷dd" "null s" "÷wc -l" "peak KiB" ""
for kind in "nucleotide lf" "nucleotide crlf" "protein lf" "protein crlf"; do
    read -r alphabet layout <<<"$kind"
    source=$work/$alphabet-$layout.gb
    "$make_record" "$source" "$size" "$alphabet" "$layout"
    bytes=$(stat -c %s "$source")
    declare -A file_times=() null_times=() dd_ratio=() wc_ratio=()
    cat_times=() wc_times=() dd_times=()
    for ((round = 1; round <= rounds; round++)); do
        t_cat=$(seconds cat "$source")
        t_wc=$(seconds wc -l "$source")
        t_dd=$(seconds dd if="$source" of="$work/copy" bs=1M status=none)
        cat_times+=("$t_cat"); wc_times+=("$t_wc"); dd_times+=("$t_dd")
        for method in ncbi intelligent; do
            t_file=$(seconds "$extract" "$source" "$work/out.ptn" "$method")
            t_null=$(seconds "$extract" "$source" /dev/null "$method")
            file_times[$method]+="$t_file "
            null_times[$method]+="$t_null "
            dd_ratio[$method]+="$(echo "scale=4; $t_file / $t_dd" | bc) "
            wc_ratio[$method]+="$(echo "scale=4; $t_null / $t_wc" | bc) "
        done
    done
    rm -f "$work/copy"
    printf '%-18s %-12s %8s %8s %9s %8s %9s\n' "$alphabet $layout" "(cat $(printf '%s\n' "${cat_times[@]}" | median)s)" \
        "dd $(printf '%s\n' "${dd_times[@]}" | median)" "" "" "wc $(printf '%s\n' "${wc_times[@]}" | median)" ""
    for method in ncbi intelligent; do
        t_file=$(tr ' ' '\n' <<<"${file_times[$method]}" | grep . | median)
        mbps=$(echo "scale=0; $bytes / 1048576 / $t_file" | bc)
        printf '%-18s %-12s %8s %8s %9s %8s %9s %9s\n' "" "$method" "$t_file" "$mbps" \
            "$(tr ' ' '\n' <<<"${dd_ratio[$method]}" | grep . | median)" \
            "$(tr ' ' '\n' <<<"${null_times[$method]}" | grep . | median)" \
            "$(tr ' ' '\n' <<<"${wc_ratio[$method]}" | grep . | median)" \
            "$(peak_kib "$extract" "$source" "$work/out.ptn" "$method")"
    done
    rm -f "$source" "$work/out.ptn"
done

if [[ -n "${LONG_LINE_MIB:-}" ]]; then
    source=$work/long-line.gb
    "$make_record" "$source" "$LONG_LINE_MIB" nucleotide long-line
    echo "one line of $LONG_LINE_MIB MiB:"
    for method in ncbi intelligent; do
        printf '%-18s %-12s %8s %8s %9s %8s %9s %9s\n' "" "$method" \
            "$(seconds "$extract" "$source" "$work/out.ptn" "$method")" "" "" "" "" \
            "$(peak_kib "$extract" "$source" "$work/out.ptn" "$method")"
    done
fi

# The command-line program on the same work as the driver: the same run, its own start-up and
# option parsing on top.
command_line=$build/ravelind-extract
if [[ -x "$command_line" ]]; then
    source=$work/nucleotide-lf.gb
    "$make_record" "$source" "$size" nucleotide lf
    cli_times=() driver_times=() cli_ratio=()
    for ((round = 1; round <= rounds; round++)); do
        t_cli=$(seconds "$command_line" -o "$work/out.ptn" "$source")
        t_driver=$(seconds "$extract" "$source" "$work/out.ptn" ncbi)
        cli_times+=("$t_cli"); driver_times+=("$t_driver")
        cli_ratio+=("$(echo "scale=4; $t_cli / $t_driver" | bc)")
    done
    echo "ravelind-extract -o FILE against the driver, nucleotide lf, column method:"
    printf '%-18s %8s %9s %9s\n' program "file s" "÷driver" "peak KiB"
    printf '%-18s %8s %9s %9s\n' ravelind-extract "$(printf '%s\n' "${cli_times[@]}" | median)" \
        "$(printf '%s\n' "${cli_ratio[@]}" | median)" "$(peak_kib "$command_line" -o "$work/out.ptn" "$source")"
    printf '%-18s %8s %9s %9s\n' extract-file "$(printf '%s\n' "${driver_times[@]}" | median)" "" \
        "$(peak_kib "$extract" "$source" "$work/out.ptn" ncbi)"
    rm -f "$source" "$work/out.ptn"
fi
