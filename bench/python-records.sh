#!/bin/bash
# records() of the Python package against the command line: a million short records and a file of
# the real records of ../shared/records repeated to SIZE_MIB, iterating every record and touching
# its chain, against `ravelind-extract -a -f -o /dev/null`, in ROUNDS alternating rounds (medians,
# peak memory by GNU time); then the peak memory of one record whose chain is CHAIN_MIB long:
# the process's own memory (RssAnon + RssFile) and its chain files' (memory files, whose pages
# are counted once, whether mapped or not), sampled every 10 ms.
# Usage: bench/python-records.sh [SIZE_MIB [ROUNDS [CHAIN_MIB]]]
set -euo pipefail

size_mib=${1:-265}
rounds=${2:-5}
chain_mib=${3:-1024}
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$here/build}
program=$build/ravelind-extract
python=${PYTHON:-/usr/bin/python3}
records=${RAVELIND_RECORDS_DIR:-$here/../shared/records}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PYTHONPATH=$build/python

"$python" - "$work" "$records" "$size_mib" "$chain_mib" <<'PYTHON'
import pathlib, sys
work, records, size_mib, chain_mib = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]), \
    int(sys.argv[3]), int(sys.argv[4])
with open(work / "million.gb", "w") as handle:
    for number in range(1_000_000):
        handle.write(f"LOCUS       R{number}\nVERSION     R{number}.1\nORIGIN\n"
                     f"        1 acgtacgtac gt\n//\n")
real = b"".join(path.read_bytes() for path in sorted(records.iterdir())
                if path.is_file() and path.name != "SOURCES.md"
                and not path.name.endswith((".ptn", ".outcome")))
with open(work / "real.gb", "wb") as handle:
    for _ in range(size_mib * 2**20 // len(real) + 1):
        handle.write(real)
line = b"        1 " + b" ".join([b"acgtacgtac"] * 6) + b"\n"
with open(work / "chain.gb", "wb") as handle:
    handle.write(b"LOCUS       LONG\nORIGIN\n")
    block = line * 16384
    for _ in range(chain_mib * 2**20 // (60 * 16384)):
        handle.write(block)
    handle.write(b"//\n")
PYTHON

cat >"$work/loop.py" <<'PYTHON'
import sys, warnings, ravelind
warnings.simplefilter("ignore")
count = 0
for record in ravelind.records(sys.argv[1]):
    record.chain
    count += 1
PYTHON

median() { sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

for file in million.gb real.gb; do
    : >"$work/cli.times"
    : >"$work/py.times"
    for _ in $(seq "$rounds"); do
        /usr/bin/time -q -f "%e %M" -a -o "$work/cli.times" "$program" -a -f -q -o /dev/null \
            "$work/$file" 2>/dev/null || true
        /usr/bin/time -q -f "%e %M" -a -o "$work/py.times" "$python" "$work/loop.py" "$work/$file"
    done
    cli=$(cut -d' ' -f1 "$work/cli.times" | median)
    py=$(cut -d' ' -f1 "$work/py.times" | median)
    printf '%-12s %6s MiB  command line %6.3f s %6s KiB  records() %6.3f s %6s KiB  %.2f x\n' \
        "$file" "$(($(stat -c %s "$work/$file") >> 20))" "$cli" \
        "$(cut -d' ' -f2 "$work/cli.times" | median)" "$py" \
        "$(cut -d' ' -f2 "$work/py.times" | median)" "$(echo "$py / $cli" | bc -l)"
done

"$python" - "$work/chain.gb" <<'PYTHON'
import os, sys, threading, time, ravelind

def memory():
    fields = dict(line.split(":", 1) for line in open("/proc/self/status"))
    own = sum(int(fields[name].split()[0]) for name in ("RssAnon", "RssFile")) * 1024
    files = 0
    for descriptor in os.listdir("/proc/self/fd"):
        try:
            if os.readlink(f"/proc/self/fd/{descriptor}").startswith("/memfd:ravelind-chains"):
                files += os.stat(f"/proc/self/fd/{descriptor}").st_blocks * 512
        except OSError:
            pass
    return own + files

peak = memory()
base = peak
done = False
def sample():
    global peak
    while not done:
        peak = max(peak, memory())
        time.sleep(0.01)
sampler = threading.Thread(target=sample)
sampler.start()
(record,) = ravelind.records(sys.argv[1])
done = True
sampler.join()
chain = len(record.chain)
print(f"one chain of {chain >> 20} MiB: peak {peak >> 20} MiB, {(peak - base - chain) >> 20} MiB "
      f"beyond the chain and the interpreter before it ({base >> 20} MiB)")
PYTHON
