"""Each error as its exception class, with the core's message and code."""
import errno
import gzip
import os

import pytest

import ravelind

RECORD = b"LOCUS       X1\nORIGIN      \n        1 acgtacgtac gtac\n//\n"


def test_missing_source_is_a_file_error_with_every_field(tmp_path):
    missing = tmp_path / "missing.gb"
    with pytest.raises(ravelind.FileError) as caught:
        ravelind.records(missing)
    error = caught.value
    assert isinstance(error, OSError) and isinstance(error, ravelind.Error)
    assert (error.errno, error.code, error.strerror) == (errno.ENOENT, 2, os.strerror(errno.ENOENT))
    assert error.filename == str(missing)


@pytest.mark.parametrize("target,code", [("missing/chain.ptn", 3)])
def test_target_errors_name_the_target(tmp_path, target, code):
    source = tmp_path / "source.gb"
    source.write_bytes(RECORD)
    with pytest.raises(ravelind.FileError) as caught:
        ravelind.extract(source, tmp_path / target)
    assert caught.value.code == code
    assert caught.value.filename == str(tmp_path / target)
    assert source.read_bytes() == RECORD


def test_the_target_that_is_the_source_is_a_usage_error(tmp_path):
    source = tmp_path / "source.gb"
    source.write_bytes(RECORD)
    with pytest.raises(ravelind.UsageError, match="is the SOURCE") as caught:
        ravelind.extract(source, source)
    assert isinstance(caught.value, ValueError)
    assert source.read_bytes() == RECORD


def test_section_errors(tmp_path):
    path = tmp_path / "r.gb"
    path.write_bytes(b"LOCUS       X1\n//\n")
    with pytest.raises(ravelind.NoSequenceSection):
        next(ravelind.records(path))
    # The records before a record cut short are yielded first.
    path.write_bytes(RECORD + b"LOCUS       X2\nORIGIN      \n        1 gg\n")
    iterator = ravelind.records(path, keep_case=True)
    assert next(iterator).chain == b"acgtacgtacgtac"
    with pytest.raises(ravelind.NoEndMarker):
        next(iterator)
    with pytest.raises(StopIteration):
        next(iterator)


@pytest.mark.parametrize("options,message", [
    ({"indentation": "1O"}, "'1O' is not a valid integer value"),
    ({"block_length": "0", "block_separation": "0"}, "Division by zero"),
])
def test_invalid_parameters_are_value_errors(tmp_path, options, message):
    source = tmp_path / "source.gb"
    source.write_bytes(RECORD)
    with pytest.raises(ravelind.InvalidParameter, match=message) as caught:
        ravelind.extract(source, tmp_path / "chain.ptn", "column", **options)
    assert isinstance(caught.value, ValueError)


def test_an_unknown_method_is_a_value_error(tmp_path):
    with pytest.raises(ValueError):
        ravelind.records(tmp_path / "x.gb", "columns")


def test_damaged_gzip_data(tmp_path):
    path = tmp_path / "r.gb.gz"
    path.write_bytes(gzip.compress(RECORD * 100)[:-20])
    with pytest.raises(ravelind.CompressedSourceDamaged):
        list(ravelind.records(path))
