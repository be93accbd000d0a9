"""Every real record, by each method, gives its expected chain or outcome."""
import pytest

import ravelind
from conftest import record_files

METHODS = {"column": "ncbi", "filter": "intelligent"}
CASES = [(path, method) for path in record_files() for method in METHODS]


def expected(path, method):
    """The expected chain (or None) and outcome ("no-start", "no-end" or None)."""
    stem = f"{path.name}.{METHODS[method]}"
    chain = path.with_name(stem + ".ptn")
    outcome = path.with_name(stem + ".outcome")
    return (chain.read_bytes() if chain.exists() else None,
            outcome.read_text().strip() if outcome.exists() else None)


@pytest.mark.parametrize("path,method", CASES, ids=[f"{p.name}-{m}" for p, m in CASES])
def test_extract_writes_the_expected_chain(path, method, tmp_path):
    chain, outcome = expected(path, method)
    target = tmp_path / "chain.ptn"
    if outcome == "no-start":
        with pytest.raises(ravelind.NoSequenceSection):
            ravelind.extract(path, target, method)
        assert not target.exists()
    elif outcome == "no-end":
        with pytest.raises(ravelind.NoEndMarker):
            ravelind.extract(path, target, method)
        assert target.read_bytes() == chain
    else:
        ravelind.extract(path, target, method)
        assert target.read_bytes() == chain


@pytest.mark.parametrize("path,method", CASES, ids=[f"{p.name}-{m}" for p, m in CASES])
def test_first_record_is_the_expected_chain(path, method):
    chain, outcome = expected(path, method)
    iterator = ravelind.records(path, method, keep_case=True)
    if outcome == "no-start":
        with pytest.raises(ravelind.NoSequenceSection):
            next(iterator)
    elif outcome == "no-end":
        # The one record ends without its end marker: it is never yielded.
        with pytest.raises(ravelind.NoEndMarker):
            next(iterator)
    elif outcome is None:
        assert next(iterator).chain == chain
