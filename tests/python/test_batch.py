"""write_fasta() and extract() run through the batch: every check of the request and of its plan
holds before anything is opened or written, as on the command line."""
import os
import subprocess

import pytest

import ravelind

RECORD = b"LOCUS       X1\nORIGIN      \n        1 acgtacgtac gtac\n//\n"
OTHER = b"LOCUS       X2\nORIGIN      \n        1 ttttt\n//\n"


@pytest.fixture
def sources(tmp_path):
    a = tmp_path / "a.gb"
    c = tmp_path / "c.gb"
    a.write_bytes(RECORD)
    c.write_bytes(OTHER)
    return a, c


def test_a_target_that_is_a_source_is_refused_before_anything_is_written(tmp_path, sources):
    a, c = sources
    os.link(a, tmp_path / "hard.gb")
    for target in (a, tmp_path / "hard.gb"):
        # The files first: a refusal that came after the write would be no refusal.
        with pytest.raises(ravelind.Error) as caught:
            ravelind.write_fasta([c, a], target)
        assert a.read_bytes() == RECORD
        assert c.read_bytes() == OTHER
        assert isinstance(caught.value, ravelind.UsageError)
        assert isinstance(caught.value, ValueError)
        assert "is the SOURCE" in str(caught.value)


def test_the_command_line_refuses_the_same(tmp_path, sources, program):
    a, c = sources
    run = subprocess.run([program, "-a", "-f", "-o", str(a), str(c), str(a)],
                         capture_output=True, check=False)
    assert run.returncode == 2
    assert a.read_bytes() == RECORD


def test_a_parameter_that_does_not_convert_empties_nothing(tmp_path, sources):
    a, _ = sources
    keep = tmp_path / "keep.ptn"
    keep.write_bytes(b"older")
    with pytest.raises(ravelind.InvalidParameter, match="'1O' is not a valid integer value"):
        ravelind.extract(a, keep, "column", indentation="1O")
    assert keep.read_bytes() == b"older"


@pytest.mark.parametrize("ids,message", [
    ([""], "an ID cannot be empty"),
    (["X1", ""], "an ID cannot be empty"),
    (["X\n"], "an ID cannot hold a line break"),
    (["X1\r"], "an ID cannot hold a line break"),
])
def test_ids_the_command_line_refuses_are_refused(tmp_path, sources, ids, message):
    a, _ = sources
    target = tmp_path / "out.fasta"
    target.write_bytes(b"older")
    with pytest.raises(ravelind.Error) as caught:
        ravelind.write_fasta([a], target, ids=ids)
    assert target.read_bytes() == b"older"
    assert isinstance(caught.value, ravelind.UsageError)
    assert message in str(caught.value)


def test_records_passed_over_are_warnings_without_the_programs_name(tmp_path):
    source = tmp_path / "two.gb"
    source.write_bytes(b"LOCUS       E1\n//\nLOCUS       E2\n//\n" + RECORD)
    with pytest.warns(RuntimeWarning) as warned:
        ravelind.write_fasta([source], tmp_path / "out.fasta")
    messages = [str(warning.message) for warning in warned]
    assert messages == [f"{source}: 2 records without a sequence section skipped"]
    assert (tmp_path / "out.fasta").read_bytes() == b">X1\nACGTACGTACGTAC\n"


def test_a_longer_target_ends_where_the_new_bytes_end(tmp_path, sources):
    """An existing target is written over and cut to its new length, after a failure too."""
    a, c = sources
    cut_short = tmp_path / "cut.gb"
    cut_short.write_bytes(b"LOCUS       X3\nORIGIN      \n        1 gggg\n")
    older = b"~" * 100_000
    chain = tmp_path / "a.ptn"
    chain.write_bytes(older)
    ravelind.extract(a, chain)
    assert chain.read_bytes() == b"acgtacgtacgtac"
    fasta = tmp_path / "all.fasta"
    fasta.write_bytes(older)
    ravelind.write_fasta([c, a], fasta)
    assert fasta.read_bytes() == b">X2\nTTTTT\n>X1\nACGTACGTACGTAC\n"
    fasta.write_bytes(older)
    with pytest.raises(ravelind.Error):
        ravelind.write_fasta([c, cut_short], fasta)
    assert fasta.read_bytes() == b">X2\nTTTTT\n>X3\nGGGG\n"
