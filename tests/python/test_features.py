"""features() against Biopython on real annotated records, and its Feature objects."""
import gzip
import io
import pathlib
import pickle
import warnings

import pytest

import ravelind

Bio = pytest.importorskip("Bio")
from Bio import SeqIO  # noqa: E402

DATA = pathlib.Path(__file__).parent.parent / "features" / "data"


def biopython_cds(path, form):
    """(record id, location parts, bases, /translation) of each CDS on its own record."""
    text = gzip.decompress(path.read_bytes()).decode("latin-1")
    found = []
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        for record in SeqIO.parse(io.StringIO(text), form):
            for feature in record.features:
                if feature.type != "CDS" or any(p.ref for p in feature.location.parts):
                    continue
                parts = [(int(p.start) + 1, int(p.end), p.strand) for p in feature.location.parts]
                found.append((record.id, parts, bytes(feature.extract(record.seq)).upper(),
                              feature.qualifiers.get("translation", [None])[0]))
    return found


@pytest.mark.parametrize("name, form", [("NC_000932.gb.gz", "genbank"),
                                        ("PX1CG.gb.gz", "genbank"),
                                        ("AE017046.embl.gz", "embl")])
def test_every_cds_as_biopython_reads_it(name, form):
    expected = biopython_cds(DATA / name, form)
    got = [(f.record_id, [tuple(p) for p in f.parts], f.sequence.upper(),
            None if f.translation is None else f.translation.decode())
           for f in ravelind.features(DATA / name)]
    assert got == [(r, p, s, t) for r, p, s, t in expected]
    assert len(got) > 5


def test_translations_keys_and_qualifiers(tmp_path):
    record = (b"LOCUS       T1                        12 bp    DNA     linear   BCT 01-JAN-2026\n"
              b"VERSION     T1.1\n"
              b"FEATURES             Location/Qualifiers\n"
              b"     CDS             1..12\n"
              b"                     /note=\"a \"\"quoted\"\" note\"\n"
              b"                     /db_xref=\"GeneID:1\"\n"
              b"                     /db_xref=\"GeneID:2\"\n"
              b"                     /translation=\"MEQ\"\n"
              b"     tRNA            complement(4..6)\n"
              b"     CDS             join(1..3,X99999.1:1..3)\n"
              b"     CDS             1..20\n"
              b"ORIGIN      \n"
              b"        1 atggagctgt ga\n//\n")
    source = tmp_path / "t.gb"
    source.write_bytes(record)
    with pytest.warns(RuntimeWarning) as told:
        cds = list(ravelind.features(source))
    messages = [str(warning.message) for warning in told]
    assert "record T1.1: CDS at 1..20: 1..20 lies past the record's end (12 bases)" in messages
    assert "1 feature on another record passed over" in messages
    [first] = cds
    assert first.qualifiers == {"note": ['a "quoted" note'], "db_xref": ["GeneID:1", "GeneID:2"],
                                "translation": ["MEQ"]}
    assert first.translation == b"MEQ"
    assert first.sequence == b"atggagctgtga"
    with pytest.warns(RuntimeWarning):
        [translated] = ravelind.features(source, translate=True)
    assert translated.translation == b"MEL"
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        [trna] = ravelind.features(source, keys=("tRNA",))
    assert (trna.key, trna.parts, trna.sequence, trna.translation) == (
        "tRNA", [(4, 6, -1)], b"ctc", None)
    copy = pickle.loads(pickle.dumps(first))
    assert (copy.record_id, copy.key, copy.location, copy.parts, copy.qualifiers, copy.sequence,
            copy.translation) == (first.record_id, first.key, first.location, first.parts,
                                  first.qualifiers, first.sequence, first.translation)


@pytest.mark.parametrize("remote, out_of_frame, told", [
    (1, 1, ["1 feature on another record passed over",
            "1 /transl_except out of its CDS's reading frame not applied"]),
    (2, 2, ["2 features on other records passed over",
            "2 /transl_except out of their CDS's reading frame not applied"]),
])
def test_counts_told_as_the_command_line_tells_them(tmp_path, remote, out_of_frame, told):
    # A /transl_except whose codon starts off the frame (2..4 of a CDS at 1) is not applied.
    record = (b"LOCUS       T1                        12 bp    DNA     linear   BCT 01-JAN-2026\n"
              b"VERSION     T1.1\n"
              b"FEATURES             Location/Qualifiers\n"
              + b"     CDS             join(1..3,X99999.1:1..3)\n" * remote
              + (b"     CDS             1..12\n"
                 b"                     /transl_except=(pos:2..4,aa:Sec)\n") * out_of_frame
              + b"ORIGIN      \n"
              b"        1 atggagctgt ga\n//\n")
    source = tmp_path / "t.gb"
    source.write_bytes(record)
    with pytest.warns(RuntimeWarning) as warned:
        cds = list(ravelind.features(source, translate=True))
    assert [str(warning.message) for warning in warned] == told
    assert [f.translation for f in cds] == [b"MEL"] * out_of_frame


def test_uncertain_ends_as_biopython_reads_them(tmp_path):
    locations = ["(2.5)..20", "1..(25.28)", "complement((3.6)..24)", "5..one-of(20,24)",
                 "join((1.3)..10,one-of(18,15)..30)"]
    record = (b"LOCUS       T1                        30 bp    DNA     linear   BCT 01-JAN-2026\n"
              b"VERSION     T1.1\n"
              b"FEATURES             Location/Qualifiers\n"
              + b"".join(b"     misc_feature    %s\n" % text.encode() for text in locations)
              + b"ORIGIN      \n"
              b"        1 atggagctgt gacgtaccgt tagcattgca\n//\n")
    source = tmp_path / "t.gb"
    source.write_bytes(record)
    expected = [(str(f.location), bytes(f.extract(r.seq)).decode())
                for r in SeqIO.parse(source, "genbank") for f in r.features]
    got = [(f.location, f.sequence.decode().upper())
           for f in ravelind.features(source, keys=("misc_feature",))]
    assert [sequence for _, sequence in got] == [sequence for _, sequence in expected]
    assert [location for location, _ in got] == locations


def test_errors_of_the_source(tmp_path):
    with pytest.raises(ravelind.FileError):
        list(ravelind.features(tmp_path / "missing.gb"))
