"""A source as a path, a path-like object, a file object, standard input and gzip data."""
import gzip
import pathlib
import subprocess
import sys

import ravelind

RECORD = b"""LOCUS       AB000001
VERSION     AB000001.1
DEFINITION  first.
ORIGIN
        1 acgtacgtac gtac
//
LOCUS       AB000002
DEFINITION  second
ORIGIN
        1 ttttgggg
//
"""
EXPECTED = [("AB000001.1", "first", b"acgtacgtacgtac"), ("AB000002", "second", b"ttttgggg")]


def read(source, **options):
    options.setdefault("keep_case", True)
    return [(r.id, r.definition, r.chain) for r in ravelind.records(source, **options)]


def test_paths_and_file_objects(tmp_path):
    path = tmp_path / "two.gb"
    path.write_bytes(RECORD)
    assert read(str(path)) == EXPECTED
    assert read(pathlib.Path(path)) == EXPECTED
    with open(path, "rb") as handle:
        assert read(handle) == EXPECTED


def test_a_file_object_is_read_where_it_stands(tmp_path):
    path = tmp_path / "two.gb"
    path.write_bytes(RECORD)
    with open(path, "rb") as handle:
        handle.seek(RECORD.index(b"LOCUS       AB000002"))
        assert read(handle) == EXPECTED[1:]


def test_gzip_data_is_decompressed(tmp_path):
    path = tmp_path / "two.gb.gz"
    # Two members, as bgzip writes them.
    path.write_bytes(gzip.compress(RECORD[:100]) + gzip.compress(RECORD[100:]))
    assert read(path) == EXPECTED


def test_upper_case_unless_the_case_is_kept(tmp_path):
    path = tmp_path / "two.gb"
    path.write_bytes(RECORD)
    assert [r.chain for r in ravelind.records(path)] == [b"ACGTACGTACGTAC", b"TTTTGGGG"]
    assert [chain for _, _, chain in read(path, keep_case=True)] == [b"acgtacgtacgtac", b"ttttgggg"]


def test_standard_input():
    program = ("import sys, ravelind\n"
               "for r in ravelind.records(sys.stdin.buffer, keep_case=True):\n"
               "    print(r.id, r.chain.decode())\n")
    done = subprocess.run([sys.executable, "-c", program], input=RECORD, capture_output=True,
                          check=True)
    assert done.stdout == b"AB000001.1 acgtacgtacgtac\nAB000002 ttttgggg\n"
