"""A record's fields in each layout, and FASTA as the command line writes it."""
import subprocess

import pytest

import ravelind

GENBANK = b"""LOCUS       NC_000001               12 bp    DNA     linear   CON 01-JAN-2026
DEFINITION  A record of
            two lines.
ACCESSION   NC_000001
VERSION     NC_000001.2
ORIGIN
        1 acgtacgtac gt
//
"""
EMBL = b"""ID   MN908947; SV 3; linear; genomic RNA; STD; VRL; 12 BP.
AC   MN908947;
DE   Severe acute respiratory syndrome coronavirus 2 isolate Wuhan-Hu-1,
DE   complete genome.
SQ   Sequence 12 BP; 3 A; 3 C; 3 G; 3 T; 0 other;
     acgtacgtac gt                                                            12
//
"""
UNIPROT = b"""ID   HBA_HUMAN               Reviewed;         10 AA.
AC   P69905; P01922;
DT   21-JUL-1986, sequence version 2.
DE   RecName: Full=Hemoglobin subunit alpha {ECO:0000305};
GN   Name=HBA1;
OS   Homo sapiens (Human).
OX   NCBI_TaxID=9606;
PE   1: Evidence at protein level;
SQ   SEQUENCE   10 AA;  1000 MW;  0 CRC64;
     MVLSPADKTN
//
"""


@pytest.mark.parametrize("data,expected", [
    (GENBANK, ("NC_000001.2", "NC_000001", "2", "genbank", "A record of two lines", b"acgtacgtacgt")),
    (EMBL, ("MN908947.3", "MN908947", "3", "embl",
            "Severe acute respiratory syndrome coronavirus 2 isolate Wuhan-Hu-1, complete genome.",
            b"acgtacgtacgt")),
    (UNIPROT, ("P69905", "P69905", "2", "uniprot",
               "Hemoglobin subunit alpha OS=Homo sapiens OX=9606 GN=HBA1 PE=1 SV=2",
               b"MVLSPADKTN")),
], ids=["genbank", "embl", "uniprot"])
def test_fields_of_each_layout(tmp_path, data, expected):
    path = tmp_path / "record"
    path.write_bytes(data)
    (record,) = ravelind.records(path, keep_case=True)
    assert (record.id, record.accession, record.version, record.layout, record.definition,
            record.chain) == expected


def test_write_fasta_writes_what_the_command_line_writes(tmp_path, program):
    sources = []
    for number, data in enumerate([GENBANK, EMBL + UNIPROT]):
        sources.append(tmp_path / f"source{number}")
        sources[-1].write_bytes(data)
    ravelind.write_fasta(sources, tmp_path / "python.fasta")
    subprocess.run([program, "-a", "-f", "-o", tmp_path / "cli.fasta", *sources], check=True)
    written = (tmp_path / "python.fasta").read_bytes()
    assert written == (tmp_path / "cli.fasta").read_bytes()
    assert written.startswith(b">NC_000001.2 A record of two lines\nACGTACGTACGT\n")
    assert b">sp|P69905|HBA_HUMAN Hemoglobin subunit alpha OS=Homo sapiens" in written


@pytest.mark.parametrize("options,expected", [
    ({}, b">NC_000001.2 A record of two lines\nACGTACGTACGT\n"),
    ({"width": 5}, b">NC_000001.2 A record of two lines\nACGTA\nCGTAC\nGT\n"),
    ({"keep_case": True}, b">NC_000001.2 A record of two lines\nacgtacgtacgt\n"),
])
def test_write_fasta_options(tmp_path, options, expected):
    source = tmp_path / "source"
    source.write_bytes(GENBANK)
    ravelind.write_fasta([source], tmp_path / "out.fasta", **options)
    assert (tmp_path / "out.fasta").read_bytes() == expected


def test_write_fasta_raises_the_first_failure(tmp_path):
    good = tmp_path / "good"
    good.write_bytes(GENBANK)
    with pytest.raises(ravelind.FileError) as caught:
        ravelind.write_fasta([tmp_path / "missing", good], tmp_path / "out.fasta")
    assert (caught.value.code, caught.value.filename) == (2, str(tmp_path / "missing"))
    # The batch goes on with the next source, as the command line's does.
    assert (tmp_path / "out.fasta").read_bytes().startswith(b">NC_000001.2 ")
    # The failure named is the failing source's, wherever it stands, and the first of several.
    with pytest.raises(ravelind.FileError) as caught:
        ravelind.write_fasta([good, tmp_path / "gone", tmp_path / "also gone"],
                             tmp_path / "out.fasta")
    assert caught.value.filename == str(tmp_path / "gone")


def test_write_fasta_chooses_records_by_id(tmp_path):
    source = tmp_path / "source"
    source.write_bytes(GENBANK + EMBL + UNIPROT)
    ravelind.write_fasta([source], tmp_path / "out.fasta", ids=["P69905", "MN908947.3"])
    headers = [line for line in (tmp_path / "out.fasta").read_bytes().splitlines()
               if line.startswith(b">")]
    assert headers == [
        b">ENA|MN908947|MN908947.3 Severe acute respiratory syndrome coronavirus 2 isolate"
        b" Wuhan-Hu-1, complete genome.",
        b">sp|P69905|HBA_HUMAN Hemoglobin subunit alpha OS=Homo sapiens OX=9606 GN=HBA1 PE=1 SV=2"]
    with pytest.raises(ravelind.Error, match="NOT_THERE: no record of this ID in any source"):
        ravelind.write_fasta([source], tmp_path / "out.fasta", ids=["NOT_THERE"])
