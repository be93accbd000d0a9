#!/usr/bin/env bash
# Measures the feature options on real annotated records against -a -f and Biopython's loop.
#
#   bench/features.sh [SIZE_MIB [REPEATS]]   default: 256 MiB, 3 runs each (the median counts)
#
# The file: the annotated records of tests/features/data (a chloroplast, a plant mitochondrion,
# a plasmid in GenBank and EMBL, E. coli, phages, human contigs, cosmids) one after the other,
# repeated to SIZE_MIB. Timed on it, each writing to /dev/null: ravelind-extract -a -f (every
# record's letters), --proteins, --cds and --translate with -a, and Biopython 1.80 (Debian's
# /usr/bin/python3) doing the same in the loop its tutorial gives: SeqIO.parse, then for each
# CDS its /translation, feature.extract() or feature.translate(cds=False). Peak memory from GNU
# time.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
size=${1:-256}
repeats=${2:-3}
program=$build/ravelind-extract
[[ -x "$program" ]] || { echo "missing $program: build the tree $build first" >&2; exit 1; }
command -v /usr/bin/time >/dev/null || { echo "needs GNU time (Debian package time)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/ravelind-features.XXXXXX")
trap 'rm -rf "$work"' EXIT
for file in "$root"/tests/features/data/*.gb.gz "$root"/tests/features/data/*.gbk.gz; do
    gzip -dc "$file"
done >"$work/one.gb"
target=$((size << 20))
: >"$work/all.gb"
while (($(stat -c %s "$work/all.gb") < target)); do cat "$work/one.gb" >>"$work/all.gb"; done
echo "file: $(($(stat -c %s "$work/all.gb") >> 20)) MiB, $(grep -c '^LOCUS' "$work/all.gb") records," \
    "$(grep -c '^     CDS  ' "$work/all.gb") CDS"

cat >"$work/loop.py" <<'PY'
import sys, warnings
from Bio import SeqIO
warnings.simplefilter("ignore")
mode, path = sys.argv[1], sys.argv[2]
out = open("/dev/null", "w")
for record in SeqIO.parse(path, "genbank"):
    for feature in record.features:
        if feature.type != "CDS" or any(part.ref for part in feature.location.parts):
            continue
        if mode == "proteins":
            out.write(feature.qualifiers.get("translation", [""])[0])
        elif mode == "cds":
            out.write(str(feature.extract(record.seq)))
        else:
            table = int(feature.qualifiers.get("transl_table", ["1"])[0])
            out.write(str(feature.translate(record.seq, table=table, cds=False)))
PY

# median SECONDS... and the peak memory of the last run, as "SECONDS KIB"; the time to the
# millisecond by the shell's clock (GNU time counts hundredths, too coarse for a run of a tenth
# of a second)
measure() {
    local times=() run peak start end
    for ((run = 0; run < repeats; run++)); do
        start=$EPOCHREALTIME
        peak=$(/usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n 1)
        end=$EPOCHREALTIME
        times+=("$(echo "${end/,/.} - ${start/,/.}" | bc -l)")
    done
    printf '%.3f %s\n' "$(printf '%s\n' "${times[@]}" | sort -g | sed -n "$(((repeats + 1) / 2))p")" "${peak}"
}

read -r fasta fasta_kib < <(measure "$program" -q -a -f -o /dev/null "$work/all.gb")
echo "-a -f:          ${fasta} s, ${fasta_kib} KiB"
for mode in proteins cds translate; do
    read -r ours kib < <(measure "$program" -q -a "--$mode" -o /dev/null "$work/all.gb")
    read -r theirs theirs_kib < <(repeats=1 measure /usr/bin/python3 "$work/loop.py" "$mode" "$work/all.gb")
    printf -- '--%-12s %s s, %s KiB; %.2f x -a -f; Biopython %s s, %s KiB: %.1f x faster\n' \
        "$mode:" "$ours" "$kib" "$(echo "$ours / $fasta" | bc -l)" "$theirs" "$theirs_kib" \
        "$(echo "$theirs / $ours" | bc -l)"
done
