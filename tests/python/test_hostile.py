"""Hostile inputs end in one of the package's errors or in records, never in a crash."""
import gzip
import random
import subprocess
import sys

import pytest

from conftest import record_files

READER = """
import sys, ravelind
for path in sys.argv[1:]:
    for method in ("column", "filter"):
        try:
            for record in ravelind.records(path, method, indentation="0", block_length="7"):
                record.chain, record.id, record.definition
        except ravelind.Error:
            pass
print("read")
"""


def hostile_inputs(folder):
    """Damaged copies of the real records, and shapes made to hurt a reader."""
    generator = random.Random(20261231)
    seeds = [path.read_bytes() for path in record_files()
             if path.stat().st_size < 200_000] or [b"LOCUS X\nORIGIN\n 1 acgt\n//\n"]
    made = []
    for number in range(60):
        data = bytearray(generator.choice(seeds))
        for _ in range(generator.randint(1, 40)):
            at = generator.randrange(len(data))
            choice = generator.random()
            if choice < 0.4:
                data[at] = generator.randrange(256)
            elif choice < 0.7:
                del data[at:at + generator.randint(1, 200)]
            else:
                data[at:at] = generator.choice([b"\r", b"\n//\n", b"\x00", b"ORIGIN\n", b"LOCUS  "])
        made.append(bytes(data))
    made += [
        b"", b"\x1f", b"\x1f\x8b", gzip.compress(seeds[0])[:40], b"ORIGIN\n" + b"a" * 3_000_000,
        b"ORIGIN\n" + b"\r" * 100_000 + b"\n//\n", b"LOCUS " * 100_000, b"\n" * 100_000,
        b"ORIGIN\n" + b"//\n" * 10_000,
    ]
    paths = []
    for number, data in enumerate(made):
        path = folder / f"hostile{number}"
        path.write_bytes(data)
        paths.append(str(path))
    return paths


def test_hostile_inputs_never_crash_the_interpreter(tmp_path):
    done = subprocess.run([sys.executable, "-c", READER, *hostile_inputs(tmp_path)],
                          capture_output=True, text=True, timeout=600)
    assert done.returncode == 0, done.stderr
    assert done.stdout == "read\n"
