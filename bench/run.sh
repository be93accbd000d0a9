#!/usr/bin/env bash
# Measures extract-file on large generated records against cat, wc -l and a plain dd copy.
#
#   bench/run.sh [SIZE_MIB [ROUNDS [REPEATS]]]   default: 256 MiB, 5 alternating rounds, 10 runs
#   LONG_LINE_MIB=2048 bench/run.sh               also a record whose sequence is one line
#   MEMBER_MIB=256 bench/run.sh                   the one large gzip member at 256 MiB (0: none)
#
# The records: nucleotide and protein sequences with LF and with CR LF line ends, and two shapes
# of the CR rule, a sequence line of nothing but CRs ("lone-crs") and CRs inside every line
# ("cr-in-lines"). Every round times each command on every record in turn, so that a slow moment
# of the machine hits them alike, what only reads before what writes; each timing is REPEATS
# runs in a row, long enough that a scheduler tick or a step of the clock does not decide it.
# The ratios are medians of the per-round ratios: to dd (writing a file), to wc -l (both to
# /dev/null), and the time per byte against the nucleotide LF record by the same method. Peak
# memory comes from GNU time.
# Last, ravelind-extract -o FILE against extract-file on the same record, when it is built, and
# whole files through it: every record of a release-style file as FASTA, and a compressed record;
# sources side by side by -j; and every record of a file of the shared sample records (RAVELIND_RECORDS_DIR, else
# ../shared/records) repeated to SIZE_MIB, by -m auto against -m filter, beside Biopython.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
size=${1:-256}
rounds=${2:-5}
repeats=${3:-10}
extract=$build/bench/extract-file
make_record=$build/bench/make-record
for tool in "$extract" "$make_record"; do
    [[ -x "$tool" ]] || { echo "missing $tool: build the tree $build first" >&2; exit 1; }
done
command -v /usr/bin/time >/dev/null || { echo "needs GNU time (Debian package time)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/ravelind-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

seconds() {  # runs a command $repeats times, prints the wall time of one run in seconds
    local start end run
    start=$(date +%s%N)
    for ((run = 0; run < repeats; run++)); do "$@" >/dev/null; done
    end=$(date +%s%N)
    echo "scale=5; ($end - $start) / $repeats / 1000000000" | bc
}
ratio() { echo "scale=4; $1 / $2" | bc; }
median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

records=("nucleotide lf" "nucleotide crlf" "protein lf" "protein crlf" "nucleotide lone-crs"
         "nucleotide cr-in-lines")
methods=(ncbi intelligent)
declare -A bytes=() cat_t=() wc_t=() dd_t=() file_t=() null_t=() dd_r=() wc_r=() byte_r=()
for record in "${records[@]}"; do
    read -r alphabet layout <<<"$record"
    "$make_record" "$work/$alphabet-$layout.gb" "$size" "$alphabet" "$layout"
    bytes[$record]=$(stat -c %s "$work/$alphabet-$layout.gb")
done

for ((round = 1; round <= rounds; round++)); do
    declare -A reference=()  # this round's time per byte of the nucleotide LF record, by method
    for record in "${records[@]}"; do
        read -r alphabet layout <<<"$record"
        source=$work/$alphabet-$layout.gb
        # What only reads comes first, after the files written so far have gone to the disk, so
        # that their write-back does not fall on these timings; then what writes a file.
        sync
        t_cat=$(seconds cat "$source")
        t_wc=$(seconds wc -l "$source")
        cat_t[$record]+="$t_cat "; wc_t[$record]+="$t_wc "
        for method in "${methods[@]}"; do
            t_null=$(seconds "$extract" "$source" /dev/null "$method")
            null_t[$record $method]+="$t_null "
            wc_r[$record $method]+="$(ratio "$t_null" "$t_wc") "
        done
        t_dd=$(seconds dd if="$source" of="$work/copy" bs=1M status=none)
        dd_t[$record]+="$t_dd "
        for method in "${methods[@]}"; do
            t_file=$(seconds "$extract" "$source" "$work/out.ptn" "$method")
            per_byte=$(echo "scale=15; $t_file / ${bytes[$record]}" | bc)
            [[ $record == "nucleotide lf" ]] && reference[$method]=$per_byte
            file_t[$record $method]+="$t_file "
            dd_r[$record $method]+="$(ratio "$t_file" "$t_dd") "
            byte_r[$record $method]+="$(ratio "$per_byte" "${reference[$method]}") "
        done
    done
done
rm -f "$work/copy"

printf '%-22s %-12s %8s %8s %7s %8s %7s %8s %9s\n' record method "file s" "MiB/s" "÷dd" "null s" \
    "÷wc -l" "÷LF/B" "peak KiB"
for record in "${records[@]}"; do
    read -r alphabet layout <<<"$record"
    source=$work/$alphabet-$layout.gb
    printf '%-22s %-12s %8s %8s %7s %8s\n' "$alphabet $layout" \
        "cat $(median <<<"${cat_t[$record]}")" "dd $(median <<<"${dd_t[$record]}")" "" "" \
        "wc $(median <<<"${wc_t[$record]}")"
    for method in "${methods[@]}"; do
        t_file=$(median <<<"${file_t[$record $method]}")
        printf '%-22s %-12s %8s %8s %7s %8s %7s %8s %9s\n' "" "$method" "$t_file" \
            "$(echo "scale=0; ${bytes[$record]} / 1048576 / $t_file" | bc)" \
            "$(median <<<"${dd_r[$record $method]}")" "$(median <<<"${null_t[$record $method]}")" \
            "$(median <<<"${wc_r[$record $method]}")" "$(median <<<"${byte_r[$record $method]}")" \
            "$(peak_kib "$extract" "$source" "$work/out.ptn" "$method")"
    done
done

if [[ -n "${LONG_LINE_MIB:-}" ]]; then
    source=$work/long-line.gb
    "$make_record" "$source" "$LONG_LINE_MIB" nucleotide long-line
    sync
    echo "one line of $LONG_LINE_MIB MiB:"
    for method in "${methods[@]}"; do
        printf '%-22s %-12s %8s %8s %7s %8s %7s %8s %9s\n' "" "$method" \
            "$(repeats=1 seconds "$extract" "$source" "$work/out.ptn" "$method")" "" "" "" "" "" \
            "$(peak_kib "$extract" "$source" "$work/out.ptn" "$method")"
    done
fi

# The command-line program on the same work as the driver, the nucleotide LF record made above:
# the same run, its own start-up and option parsing on top.
command_line=$build/ravelind-extract
if [[ -x "$command_line" ]]; then
    source=$work/nucleotide-lf.gb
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
    rm -f "$work/out.ptn"
fi

# Whole files through the command line: every record of a file in the layout of NCBI's release
# files as FASTA, against the single record of the same size as a chain file; that record
# gzip-compressed, against igzip -dc and gzip -dc alone (to /dev/null); and the release file
# gzip-compressed, as releases come, against igzip -dc alone; the release file into a FASTA
# target compressed by its name (.gz, .zst, .xz, their blocks on several threads) against the
# plain FASTA target. Each run takes a good part of a second, so three runs in a row make a
# timing.
make_release=$build/bench/make-release
if [[ -x "$command_line" && -x "$make_release" ]] && command -v igzip >/dev/null; then
    single=$work/nucleotide-lf.gb
    release=$work/release.gb
    compressed=$work/nucleotide-lf.gb.gz
    compressed_release=$work/release.gb.gz
    "$make_release" "$release" "$size"
    igzip -c "$single" >"$compressed"
    igzip -c "$release" >"$compressed_release"
    entries=$("$command_line" -q -a -f -m filter -o - "$release" | grep -c '^>')
    sync
    repeats=3
    fasta_t=() single_t=() fasta_r=() gz_t=() igzip_t=() gzip_t=() igzip_r=() gzip_r=()
    keep_t=() case_r=()
    gz_fasta_t=() igzip_release_t=() igzip_release_r=() dd_release_t=() dd_release_r=()
    declare -A packed_t=() packed_r=()
    packed=(gz zst xz)
    for ((round = 1; round <= rounds; round++)); do
        t_dd_release=$(seconds dd if="$release" of="$work/copy" bs=1M status=none)
        t_fasta=$(seconds "$command_line" -q -a -f -m filter -o "$work/out.fasta" "$release")
        dd_release_t+=("$t_dd_release"); dd_release_r+=("$(ratio "$t_fasta" "$t_dd_release")")
        t_keep=$(seconds "$command_line" -q -a -f -m filter --keep-case -o "$work/out.fasta" "$release")
        t_single=$(seconds "$command_line" -q -m filter -o "$work/out.ptn" "$single")
        t_igzip=$(seconds igzip -dc "$compressed")
        t_gzip=$(seconds gzip -dc "$compressed")
        t_gz=$(seconds "$command_line" -q -o "$work/out.ptn" "$compressed")
        fasta_t+=("$t_fasta"); single_t+=("$t_single"); fasta_r+=("$(ratio "$t_fasta" "$t_single")")
        keep_t+=("$t_keep"); case_r+=("$(ratio "$t_fasta" "$t_keep")")
        gz_t+=("$t_gz"); igzip_t+=("$t_igzip"); gzip_t+=("$t_gzip")
        igzip_r+=("$(ratio "$t_gz" "$t_igzip")"); gzip_r+=("$(ratio "$t_gz" "$t_gzip")")
        t_igzip_release=$(seconds igzip -dc "$compressed_release")
        t_gz_fasta=$(seconds "$command_line" -q -a -f -m filter -o "$work/out.fasta" \
            "$compressed_release")
        gz_fasta_t+=("$t_gz_fasta"); igzip_release_t+=("$t_igzip_release")
        igzip_release_r+=("$(ratio "$t_gz_fasta" "$t_igzip_release")")
        for ending in "${packed[@]}"; do
            t_packed=$(seconds "$command_line" -q -a -f -m filter -o "$work/out.fasta.$ending" \
                "$release")
            packed_t[$ending]+=" $t_packed"
            packed_r[$ending]+=" $(ratio "$t_packed" "$t_fasta")"
        done
    done
    echo "whole files through ravelind-extract ($size MiB; $entries records in the release file):"
    printf '%-44s %8s %9s %9s\n' run "s" "ratio" "peak KiB"
    printf '%-44s %8s %9s %9s\n' "-a -f -m filter, release file" \
        "$(printf '%s\n' "${fasta_t[@]}" | median)" "$(printf '%s\n' "${fasta_r[@]}" | median)" \
        "$(peak_kib "$command_line" -q -a -f -m filter -o "$work/out.fasta" "$release")"
    printf '%-44s %8s %9s %9s\n' "  ÷ dd bs=1M of the release file" \
        "$(printf '%s\n' "${dd_release_t[@]}" | median)" \
        "$(printf '%s\n' "${dd_release_r[@]}" | median)" ""
    # The upper case of FASTA letters against the letters as they are.
    printf '%-44s %8s %9s %9s\n' "  its upper case ÷ --keep-case" \
        "$(printf '%s\n' "${keep_t[@]}" | median)" "$(printf '%s\n' "${case_r[@]}" | median)" ""
    printf '%-44s %8s %9s %9s\n' "  ÷ -m filter, one record of the same size" \
        "$(printf '%s\n' "${single_t[@]}" | median)" "" ""
    printf '%-44s %8s %9s %9s\n' "-o FILE, the record's .gz, ÷ igzip -dc" \
        "$(printf '%s\n' "${gz_t[@]}" | median)" "$(printf '%s\n' "${igzip_r[@]}" | median)" \
        "$(peak_kib "$command_line" -q -o "$work/out.ptn" "$compressed")"
    printf '%-44s %8s %9s %9s\n' "  igzip -dc alone" "$(printf '%s\n' "${igzip_t[@]}" | median)" "" ""
    printf '%-44s %8s %9s %9s\n' "  ÷ gzip -dc alone" "$(printf '%s\n' "${gzip_t[@]}" | median)" \
        "$(printf '%s\n' "${gzip_r[@]}" | median)" ""
    printf '%-44s %8s %9s %9s\n' "-a -f -m filter, the release file's .gz" \
        "$(printf '%s\n' "${gz_fasta_t[@]}" | median)" "$(printf '%s\n' "${igzip_release_r[@]}" | median)" \
        "$(peak_kib "$command_line" -q -a -f -m filter -o "$work/out.fasta" "$compressed_release")"
    printf '%-44s %8s %9s %9s\n' "  ÷ igzip -dc alone" \
        "$(printf '%s\n' "${igzip_release_t[@]}" | median)" "" ""
    for ending in "${packed[@]}"; do
        printf '%-44s %8s %9s %9s\n' "-a -f -m filter -o x.fasta.$ending ÷ plain target" \
            "$(median <<<"${packed_t[$ending]}")" "$(median <<<"${packed_r[$ending]}")" \
            "$(peak_kib "$command_line" -q -a -f -m filter -o "$work/out.fasta.$ending" "$release")"
    done

    # --ids with a million IDs, one of them a record's, against the same run with that ID alone:
    # reading the IDs, their table, the look-up of every record's names and the report of the
    # 999,999 IDs no record had (to /dev/null, as a log file would take it). Both read the whole
    # release file and go through the same shell, so that the ratio is what the IDs cost.
    awk 'BEGIN { for (i = 0; i < 999999; i++) printf "MN%06d.1\n", i; print "BX120000.1" }' \
        >"$work/ids-million"
    echo BX120000.1 >"$work/ids-one"
    million_t=() one_t=() million_r=()
    for ((round = 1; round <= rounds; round++)); do
        t_million=$(seconds sh -c '"$0" -q -a -f --ids "$1" -o "$2" "$3" 2>/dev/null; true' \
            "$command_line" "$work/ids-million" "$work/out.fasta" "$release")
        t_one=$(seconds sh -c '"$0" -q -a -f --ids "$1" -o "$2" "$3" 2>/dev/null; true' \
            "$command_line" "$work/ids-one" "$work/out.fasta" "$release")
        million_t+=("$t_million"); one_t+=("$t_one"); million_r+=("$(ratio "$t_million" "$t_one")")
    done
    /usr/bin/time -o "$work/peak" -f %M "$command_line" -q -a -f --ids "$work/ids-million" \
        -o "$work/out.fasta" "$release" 2>/dev/null || true
    printf '%-44s %8s %9s %9s\n' "--ids, 1,000,000 IDs (one a record's)" \
        "$(printf '%s\n' "${million_t[@]}" | median)" "$(printf '%s\n' "${million_r[@]}" | median)" \
        "$(tail -n 1 "$work/peak")"
    printf '%-44s %8s %9s %9s\n' "  ÷ --ids of that one ID" "$(printf '%s\n' "${one_t[@]}" | median)" \
        "" "$(peak_kib "$command_line" -q -a -f --ids "$work/ids-one" -o "$work/out.fasta" "$release")"
    rm -f "$release" "$compressed" "$compressed_release" "$work/out.fasta" "$work/out.ptn" \
        "$work"/out.fasta.* "$work/copy" "$work/ids-million" "$work/ids-one" "$work/peak"
fi

# One large gzip member (MEMBER_MIB, default 1024; 0 leaves it out): the nucleotide record of that
# size compressed by gzip -6 and by igzip, decompressed to /dev/null in chunks side by side,
# against igzip -dc alone, in alternating rounds: by inflate-file (the source stream alone, as
# the extraction reads it: the program's choice, and one thread) and by ravelind-extract -o
# /dev/null (the whole run). The processors it may use and the machine's load are printed with it.
member_mib=${MEMBER_MIB:-1024}
inflate_file=$build/bench/inflate-file
if [[ $member_mib != 0 && -x "$command_line" && -x "$inflate_file" ]] && command -v igzip >/dev/null; then
    member=$work/member.gb
    "$make_record" "$member" "$member_mib" nucleotide lf
    gzip -6 -c "$member" >"$member.gzip6.gz"
    igzip -c "$member" >"$member.igzip.gz"
    rm -f "$member"
    sync
    echo "one gzip member of $member_mib MiB to /dev/null, $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg):"
    printf '%-44s %8s %9s %9s\n' run "s" "÷igzip" "peak KiB"
    for maker in gzip6 igzip; do
        source=$member.$maker.gz
        own_t=() one_t=() cli_t=() igzip_t=() own_r=() one_r=() cli_r=()
        for ((round = 1; round <= rounds; round++)); do
            t_igzip=$(repeats=1 seconds igzip -dc "$source")
            t_own=$(repeats=1 seconds "$inflate_file" "$source")
            t_one=$(repeats=1 seconds "$inflate_file" "$source" one)
            t_cli=$(repeats=1 seconds "$command_line" -q -m filter -o /dev/null "$source")
            igzip_t+=("$t_igzip"); own_t+=("$t_own"); one_t+=("$t_one"); cli_t+=("$t_cli")
            own_r+=("$(ratio "$t_own" "$t_igzip")"); one_r+=("$(ratio "$t_one" "$t_igzip")")
            cli_r+=("$(ratio "$t_cli" "$t_igzip")")
        done
        printf '%-44s %8s %9s %9s\n' "$maker: inflate-file, chunks side by side" \
            "$(printf '%s\n' "${own_t[@]}" | median)" "$(printf '%s\n' "${own_r[@]}" | median)" \
            "$(peak_kib "$inflate_file" "$source")"
        printf '%-44s %8s %9s %9s\n' "$maker: inflate-file, one thread" \
            "$(printf '%s\n' "${one_t[@]}" | median)" "$(printf '%s\n' "${one_r[@]}" | median)" \
            "$(peak_kib "$inflate_file" "$source" one)"
        printf '%-44s %8s %9s %9s\n' "$maker: ravelind-extract -o /dev/null" \
            "$(printf '%s\n' "${cli_t[@]}" | median)" "$(printf '%s\n' "${cli_r[@]}" | median)" \
            "$(peak_kib "$command_line" -q -m filter -o /dev/null "$source")"
        printf '%-44s %8s %9s %9s\n' "$maker: igzip -dc alone" \
            "$(printf '%s\n' "${igzip_t[@]}" | median)" "" ""
    done
    rm -f "$member".*.gz
fi

# Sources side by side: 32 release-style files (SIZE_MIB / 8 each; JOBS_FILES=N another count,
# 0 leaves it out), every record of each as FASTA into a file of its own, by -j 1 and -j 8, and
# into one shared FASTA file by -j 8; then both job counts pinned to one processor (taskset -c 0),
# where -j 8 must cost nothing. Alternating rounds, REPEATS runs each; the ratios are medians of
# the rounds' ratios to -j 1.
jobs_files=${JOBS_FILES:-32}
if [[ -x "$command_line" && -x "$make_release" && "$jobs_files" -gt 0 ]]; then
    jobs_sources=()
    for ((file = 1; file <= jobs_files; file++)); do
        "$make_release" "$work/part$file.gb" $(( (size + 7) / 8 ))
        jobs_sources+=("$work/part$file.gb")
    done
    mkdir -p "$work/jobs"
    sync
    declare -A jobs_t=() jobs_r=()
    jobs_runs=("-j 1" "-j 8" "-j 8 shared" "one core -j 1" "one core -j 8")
    for ((round = 1; round <= rounds; round++)); do
        for run in "${jobs_runs[@]}"; do
            case $run in
                "-j 1") t=$(seconds "$command_line" -q -j 1 -a -f -d "$work/jobs" "${jobs_sources[@]}") ;;
                "-j 8") t=$(seconds "$command_line" -q -j 8 -a -f -d "$work/jobs" "${jobs_sources[@]}") ;;
                "-j 8 shared") t=$(seconds "$command_line" -q -j 8 -a -f -o "$work/jobs/all.fasta" "${jobs_sources[@]}") ;;
                "one core -j 1") t=$(seconds taskset -c 0 "$command_line" -q -j 1 -a -f -d "$work/jobs" "${jobs_sources[@]}") ;;
                "one core -j 8") t=$(seconds taskset -c 0 "$command_line" -q -j 8 -a -f -d "$work/jobs" "${jobs_sources[@]}") ;;
            esac
            jobs_t[$run]+="$t "
            declare "last_${run//[^a-z0-9]/_}=$t"
        done
        jobs_r["-j 8"]+="$(ratio "$last__j_1" "$last__j_8") "
        jobs_r["-j 8 shared"]+="$(ratio "$last__j_1" "$last__j_8_shared") "
        jobs_r["one core -j 8"]+="$(ratio "$last_one_core__j_8" "$last_one_core__j_1") "
    done
    echo "sources side by side ($jobs_files release-style files of $(( (size + 7) / 8 )) MiB, -a -f):"
    printf '%-44s %8s %9s\n' run "s" "ratio"
    for run in "${jobs_runs[@]}"; do
        case $run in
            "-j 8" | "-j 8 shared") what="speed-up over -j 1" ;;
            "one core -j 8") what="÷ one core -j 1" ;;
            *) what="" ;;
        esac
        printf '%-44s %8s %9s %s\n' "$run" "$(echo "${jobs_t[$run]}" | median)" \
            "$( [[ -n ${jobs_r[$run]:-} ]] && echo "${jobs_r[$run]}" | median)" "$what"
    done
    rm -rf "$work/jobs" "${jobs_sources[@]}"
fi

# Every record into a file of its own, for a million short records: the memory the batch keeps
# per file written (it must stay under 16 MiB in all). The chains are empty, so that the files
# take inodes only. MANY_RECORDS=N changes the count; MANY_RECORDS=0 leaves it out.
many=${MANY_RECORDS:-1000000}
if [[ -x "$command_line" && "$many" -gt 0 ]]; then
    awk -v n="$many" 'BEGIN { for (i = 0; i < n; i++) printf "LOCUS       R%08d\nORIGIN\n//\n", i }' \
        >"$work/many.gb"
    mkdir "$work/many"
    start=$(date +%s%N)
    peak=$(peak_kib "$command_line" -q -a -d "$work/many" "$work/many.gb")
    end=$(date +%s%N)
    files=$(find "$work/many" -type f | wc -l)
    echo "every record into a file of its own ($many records):"
    printf '%-44s %8s %9s %9s\n' "-a -d DIR" "$(echo "scale=2; ($end - $start) / 1000000000" | bc)" \
        "$files files" "$peak"
    rm -rf "$work/many" "$work/many.gb"
fi

# A mixed file: every sample record file that ends with its end marker, in turn, repeated to the
# size (layouts, ORIGIN lines, line ends and CONTIG records as a download mixes them). -m auto
# against -m filter on it, both -a -f into a file, in alternating rounds; then Biopython, once,
# reading every record in a loop and writing FASTA (Debian's /usr/bin/python3, python3-biopython;
# its record parser, since SeqIO's parsing of features fails on one of the records).
records_dir=${RAVELIND_RECORDS_DIR:-$root/../shared/records}
if [[ -x "$command_line" && -d "$records_dir" ]]; then
    mixed=$work/mixed.gb
    parts=()
    for file in "$records_dir"/*; do
        case $file in *.ptn | *.outcome | *.md) continue ;; esac
        # The last line that holds anything is "//".
        [[ $(tr '\r' '\n' <"$file" | grep -v '^$' | tail -n 1) == // ]] && parts+=("$file")
    done
    : >"$mixed"
    while (($(stat -c %s "$mixed") < size * 1048576)); do cat "${parts[@]}" >>"$mixed"; done
    mixed_mib=$(( $(stat -c %s "$mixed") / 1048576 ))
    auto_entries=$("$command_line" -q -a -f -m auto -o - "$mixed" 2>/dev/null | grep -c '^>')
    filter_entries=$("$command_line" -q -a -f -m filter -o - "$mixed" 2>/dev/null | grep -c '^>')
    sync
    repeats=3
    auto_t=() filter_t=() auto_r=() dd_mixed_t=() dd_mixed_r=()
    for ((round = 1; round <= rounds; round++)); do
        t_dd_mixed=$(seconds dd if="$mixed" of="$work/copy" bs=1M status=none)
        t_auto=$(seconds "$command_line" -q -a -f -m auto -o "$work/out.fasta" "$mixed" 2>/dev/null)
        dd_mixed_t+=("$t_dd_mixed"); dd_mixed_r+=("$(ratio "$t_auto" "$t_dd_mixed")")
        t_filter=$(seconds "$command_line" -q -a -f -m filter -o "$work/out.fasta" "$mixed" 2>/dev/null)
        auto_t+=("$t_auto"); filter_t+=("$t_filter"); auto_r+=("$(ratio "$t_auto" "$t_filter")")
    done
    echo "a mixed file of the sample records (${#parts[@]} files repeated, $mixed_mib MiB):"
    printf '%-44s %8s %9s %9s %9s\n' run "s" "ratio" "peak KiB" entries
    printf '%-44s %8s %9s %9s %9s\n' "-a -f -m auto" "$(printf '%s\n' "${auto_t[@]}" | median)" \
        "$(printf '%s\n' "${auto_r[@]}" | median)" \
        "$(peak_kib "$command_line" -q -a -f -m auto -o "$work/out.fasta" "$mixed")" "$auto_entries"
    printf '%-44s %8s %9s %9s %9s\n' "  ÷ -a -f -m filter" "$(printf '%s\n' "${filter_t[@]}" | median)" \
        "" "$(peak_kib "$command_line" -q -a -f -m filter -o "$work/out.fasta" "$mixed")" \
        "$filter_entries"
    printf '%-44s %8s %9s %9s %9s\n' "  -m auto ÷ dd bs=1M of the mixed file" \
        "$(printf '%s\n' "${dd_mixed_t[@]}" | median)" "$(printf '%s\n' "${dd_mixed_r[@]}" | median)" \
        "" ""
    rm -f "$work/copy"
    if /usr/bin/python3 -c 'import Bio' 2>/dev/null; then
        biopython=$work/biopython.py
        cat >"$biopython" <<'PYTHON'
import sys
from Bio import GenBank
entries = 0
with open(sys.argv[1]) as source, open(sys.argv[2], "w") as out:
    # The record parser, as SeqIO's feature parsing fails on GenBankRepeatRegion.gbk.
    for record in GenBank.parse(source):
        if record.sequence:
            out.write(f">{record.version} {record.definition}\n{record.sequence}\n")
            entries += 1
print(entries)
PYTHON
        start=$(date +%s%N)
        bio_entries=$(/usr/bin/python3 -W ignore "$biopython" "$mixed" "$work/out.fasta")
        end=$(date +%s%N)
        printf '%-44s %8s %9s %9s %9s\n' "Biopython's GenBank parser, records in a loop" \
            "$(echo "scale=3; ($end - $start) / 1000000000" | bc)" "" \
            "$(peak_kib /usr/bin/python3 -W ignore "$biopython" "$mixed" "$work/out.fasta")" \
            "$bio_entries"
    fi
    rm -f "$mixed" "$work/out.fasta"
fi
