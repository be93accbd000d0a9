"""records() gives Biopython's letters for every record that both read."""
import io

import pytest

import ravelind
from conftest import record_files

Bio = pytest.importorskip("Bio")
from Bio import GenBank  # noqa: E402

# Biopython reads GenBank and GenPept text; the saved pages are HTML.
TEXT_RECORDS = [path for path in record_files() if not path.name.endswith(".html")]


def biopython_letters(path):
    """Biopython's record parser's letters by identifier (text mode: CR, LF and CR LF end a
    line); a record without a sequence has none."""
    letters = {}
    with open(path, encoding="latin-1") as handle:
        try:
            for record in GenBank.parse(handle):
                # An empty VERSION or ACCESSION, or one of only ".", names nothing.
                names = [record.version] + list(record.accession[:1]) + [record.locus]
                name = next(n for n in names if n not in ("", "."))
                letters[name] = (record.sequence or "").upper()
        except ValueError:
            pass  # a file cut short: the records before it count
    return letters


@pytest.mark.parametrize("path", TEXT_RECORDS, ids=[path.name for path in TEXT_RECORDS])
def test_letters_agree_with_biopython(path):
    reference = biopython_letters(path)
    yielded = []
    try:
        for record in ravelind.records(path, "filter", keep_case=False):
            yielded.append((record.id, record.chain.decode("latin-1")))
    except (ravelind.NoSequenceSection, ravelind.NoEndMarker):
        pass
    for name, chain in yielded:
        assert name in reference, f"{name}: a record Biopython does not read"
        assert chain == reference[name], name
