"""records() gives Biopython's letters for every record that Biopython reads."""
import pathlib

import pytest

import ravelind
from conftest import record_files

Bio = pytest.importorskip("Bio")
from Bio import GenBank, SeqIO  # noqa: E402

# Biopython reads GenBank and GenPept text; the saved pages are HTML.
TEXT_RECORDS = [path for path in record_files() if not path.name.endswith(".html")]
# EMBL and UniProtKB test files of EMBOSS, where Debian's emboss-test has put them.
EMBOSS = pathlib.Path("/usr/share/EMBOSS/test")
OTHER_LAYOUTS = sorted(
    [(path, "embl") for path in EMBOSS.glob("embl/*.dat")] +
    [(path, "swiss") for path in EMBOSS.glob("sw*/*.dat") if path.name != "outfile.dbiflat"] +
    [(path, "swiss") for path in EMBOSS.glob("data/*.swiss")])


def genbank_letters(path):
    """Biopython's record parser's letters by identifier (text mode: CR, LF and CR LF end a
    line), in order; a record without a sequence has none."""
    letters = []
    with open(path, encoding="latin-1") as handle:
        try:
            for record in GenBank.parse(handle):
                # An empty VERSION or ACCESSION, or one of only ".", names nothing.
                names = [record.version] + list(record.accession[:1]) + [record.locus]
                name = next(n for n in names if n not in ("", "."))
                letters.append((name, (record.sequence or "").upper()))
        except ValueError:
            pass  # a file cut short: the records before it count
    return letters


def ours(path):
    """Our records' identifiers and letters, and whether the source ended in an error."""
    yielded = []
    try:
        for record in ravelind.records(path, keep_case=False):
            yielded.append((record.id, record.chain.decode("latin-1")))
    except (ravelind.NoSequenceSection, ravelind.NoEndMarker):
        return yielded, True
    return yielded, False


@pytest.mark.parametrize("path", TEXT_RECORDS, ids=[path.name for path in TEXT_RECORDS])
def test_genbank_letters_agree_with_biopython(path):
    reference = genbank_letters(path)
    yielded, ended_in_error = ours(path)
    with_letters = [(name, letters) for name, letters in reference if letters]
    if ended_in_error:
        # The records before the one cut short, each as Biopython reads it.
        assert yielded == [entry for entry in reference if entry in yielded]
    else:
        assert [entry for entry in yielded if entry[1]] == with_letters


@pytest.mark.parametrize("path,layout", OTHER_LAYOUTS, ids=[p.name for p, _ in OTHER_LAYOUTS])
def test_embl_and_uniprot_letters_agree_with_biopython(path, layout):
    try:
        reference = [str(record.seq).upper() for record in SeqIO.parse(path, layout)]
    except (ValueError, AssertionError) as error:
        pytest.skip(f"Biopython does not read {path.name}: {error}")
    yielded, _ = ours(path)
    assert [letters for _, letters in yielded] == reference
