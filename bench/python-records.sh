#!/bin/bash
# records() of the Python package against the command line: a million short records and a file of
# the real records of ../shared/records repeated to SIZE_MIB, iterating every record and touching
# its chain, against `ravelind-extract -a -f -o /dev/null`, in ROUNDS alternating rounds (medians
# of the wall-clock and CPU times and of the peak memory), and beside them the interpreter's
# start and end with `import ravelind` alone, which records() pays and the command line does
# not; then the peak memory of one record whose chain is CHAIN_MIB long: the process's own
# memory (RssAnon + RssFile) and its chain files' (memory files, whose pages are counted once,
# whether mapped or not), sampled every 10 ms.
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
# The package's bytecode compiled once, as an installation has it (pip and the .deb compile it):
# the build tree holds none, and where PYTHONDONTWRITEBYTECODE is set every start would compile
# __init__.py anew, about 2 ms.
unset PYTHONDONTWRITEBYTECODE
export PYTHONPYCACHEPREFIX=$work/bytecode
"$python" -c 'import ravelind'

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

# Each program timed to the millisecond here, with its CPU time from wait4; its peak memory from
# three more runs under GNU time (a child of this interpreter would count the interpreter's pages
# as its own until its exec).
"$python" - "$work" "$program" "$python" "$rounds" <<'PYTHON'
import os, statistics, sys, time
work, program, python, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
quiet = [(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
         (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)]
memory = os.path.join(work, "memory")

def spawn(argv):
    _, _, usage = os.wait4(os.posix_spawn(argv[0], argv, os.environ, file_actions=quiet), 0)
    return usage

def run(argv):
    start = time.monotonic()
    usage = spawn(argv)
    return time.monotonic() - start, usage.ru_utime + usage.ru_stime

def peak(argv):
    spawn(["/usr/bin/time", "-q", "-f", "%M", "-o", memory] + argv)
    with open(memory) as told:
        return int(told.read().split()[-1])

for name in ("million.gb", "real.gb"):
    path = os.path.join(work, name)
    commands = {"cli": [program, "-a", "-f", "-q", "-o", os.devnull, path],
                "py": [python, os.path.join(work, "loop.py"), path],
                "import": [python, "-c", "import ravelind"]}
    runs = {kind: [] for kind in commands}
    for _ in range(rounds):
        for kind, command in commands.items():
            runs[kind].append(run(command))
    cli, py, start = ([statistics.median(column) for column in zip(*runs[kind])]
                      for kind in commands)
    for kind, median in (("cli", cli), ("py", py)):
        median.append(statistics.median(peak(commands[kind]) for _ in range(3)))
    print(f"{name:<11} {os.stat(path).st_size >> 20:4} MiB  command line {cli[0]:.3f} s "
          f"(CPU {cli[1]:.3f} s) {cli[2]:6.0f} KiB  records() {py[0]:.3f} s (CPU {py[1]:.3f} s) "
          f"{py[2]:6.0f} KiB  {py[0] / cli[0]:.2f} x (CPU {py[1] / cli[1]:.2f} x); "
          f"interpreter and import alone {start[0]:.3f} s")
PYTHON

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
