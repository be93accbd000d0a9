"""The features of real annotated records as ravelind-extract writes them, against Biopython.

Usage: compare_with_biopython.py PROGRAM SOURCES.md --data DIR --emboss DIR --records DIR
       --work DIR [--records-named 0|1]
       (with tests/support on PYTHONPATH, for record_tables)

SOURCES.md lists the record files in a table, one row a file: | folder | file | format | ncbi |
why |, the folder `data` (this folder's copies), `emboss` (Debian's emboss-test package) or
`records` (the shared sample records), the file's path there, the SeqIO format name, and the
files of NCBI's own proteins (.faa) and coding sequences (.ffn) of it (in `data`), or "-". For
every file, with -a:

- --cds gives each CDS's bases as Biopython's feature.extract() does, entry by entry in order,
  the N of each entry counting the record's CDS features;
- --proteins gives each CDS's /translation as Biopython reads it, and headers that name the
  feature's protein_id, location and key;
- --translate gives what Biopython's own translation with the feature's table, frame and start
  codon gives, wherever the feature has no /transl_except and no partial codon;
- --check-translations succeeds: every difference the feature explains;
- NCBI's .faa and .ffn, where shipped, hold the same letters, entry by entry.

Then a copy of a file with one residue of a /translation changed must fail the check, naming the
record and the protein. Files compressed with gzip are read as such by both.
"""

import gzip
import io
import re
import subprocess
import sys
import warnings
from pathlib import Path

from Bio import BiopythonParserWarning, SeqIO
from Bio.Data import CodonTable
from Bio.SeqFeature import AfterPosition, BeforePosition

from record_tables import located_files, parse_arguments, table_rows


def text_of(path):
    data = Path(path).read_bytes()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    return data.decode("latin-1")


def fasta_entries(text):
    """[(header, letters)] of a FASTA text."""
    entries = []
    for line in text.split("\n"):
        if line.startswith(">"):
            entries.append([line[1:], ""])
        elif line and entries:
            entries[-1][1] += line.strip()
    return [(header, letters) for header, letters in entries]


def run(program, *arguments):
    done = subprocess.run([program, "-q", *arguments], capture_output=True, check=False)
    return done.returncode, done.stdout.decode("latin-1"), done.stderr.decode("utf-8", "replace")


def own_translation(feature, bases):
    """Biopython's translation of the bases by the feature's table, frame and start codon, the
    final stop dropped; None where the feature asks for more (a /transl_except, a partial
    codon)."""
    qualifiers = feature.qualifiers
    if "transl_except" in qualifiers:
        return None
    table = int(qualifiers.get("transl_table", ["1"])[0])
    frame = int(qualifiers.get("codon_start", ["1"])[0])
    coding = bases[frame - 1 :]
    if len(coding) % 3 != 0:
        return None
    code = CodonTable.unambiguous_dna_by_id[table]
    protein = str(coding.translate(table=table))
    five_prime = feature.location.parts[0]
    end5 = five_prime.end if five_prime.strand == -1 else five_prime.start
    partial5 = isinstance(end5, (BeforePosition, AfterPosition))
    if frame == 1 and not partial5 and str(coding[:3]) in code.start_codons:
        protein = "M" + protein[1:]
    if protein.endswith("*"):
        protein = protein[:-1]
    return protein


def reference(path, form):
    """Per CDS of this file, in order: (record id, N, bases, /translation, own translation,
    feature); N counts the file's CDS through all its records, as NCBI's files do."""
    cds = []
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", BiopythonParserWarning)
        number = 0
        for record in SeqIO.parse(io.StringIO(text_of(path)), form):
            for feature in record.features:
                if feature.type != "CDS":
                    continue
                number += 1
                if feature.location is None or any(p.ref for p in feature.location.parts):
                    continue
                bases = feature.extract(record.seq)
                translation = feature.qualifiers.get("translation", [None])[0]
                cds.append(
                    (
                        record.id,
                        number,
                        str(bases).upper(),
                        translation,
                        own_translation(feature, bases.upper()),
                        feature,
                    )
                )
    return cds


# The qualifiers that say why a /translation may differ from the translation of the location.
EXPLAINED = {"exception", "ribosomal_slippage", "pseudo", "pseudogene", "artificial_location"}


def entry_number(header):
    return int(header.split(" ", 1)[0].rsplit("_", 1)[1])


class Checks:
    def __init__(self):
        self.failures = []

    def expect(self, condition, message):
        if not condition:
            self.failures.append(message)


def compare_file(program, path, form, ncbi, data, checks, counts):
    name = path.name
    expected = reference(path, form)

    status, out, err = run(program, "--cds", "-a", "-o", "-", str(path))
    checks.expect(status == 0, f"{name}: --cds exit {status}: {err}")
    entries = fasta_entries(out)
    checks.expect(
        [(entry_number(h), letters) for h, letters in entries]
        == [(n, bases) for _, n, bases, _, _, _ in expected],
        f"{name}: --cds differs from Biopython's extract()",
    )
    for (header, _), (record_id, n, _, _, _, feature) in zip(entries, expected):
        checks.expect(
            header.startswith(f"lcl|{record_id}_cds_"), f"{name}: {header!r}: not {record_id}"
        )
        location = re.search(r"\[location=([^\]]*)\]", header)
        checks.expect(
            location is not None and "[gbkey=CDS]" in header, f"{name}: {header!r}: attributes"
        )
        protein_id = feature.qualifiers.get("protein_id", [None])[0]
        if protein_id:
            checks.expect(
                header.startswith(f"lcl|{record_id}_cds_{protein_id}_{n} ")
                and f"[protein_id={protein_id}]" in header,
                f"{name}: {header!r}: protein_id {protein_id}",
            )
    counts["cds"] += len(entries)

    status, out, err = run(program, "--proteins", "-a", "-o", "-", str(path))
    checks.expect(status == 0, f"{name}: --proteins exit {status}: {err}")
    proteins = fasta_entries(out)
    with_translation = [(n, t.upper()) for _, n, _, t, _, _ in expected if t is not None]
    checks.expect(
        [(entry_number(h), letters) for h, letters in proteins] == with_translation,
        f"{name}: --proteins differs from the /translation qualifiers",
    )
    counts["proteins"] += len(proteins)

    status, out, err = run(program, "--translate", "-a", "-o", "-", str(path))
    checks.expect(status == 0, f"{name}: --translate exit {status}: {err}")
    translated = {
        (h[4:].split("_prot_", 1)[0], entry_number(h)): letters
        for h, letters in fasta_entries(out)
    }
    for record_id, n, _, _, own, _ in expected:
        if own is None:
            continue
        counts["translations"] += 1
        checks.expect(
            translated.get((record_id, n)) == own,
            f"{name}: {record_id} CDS {n}: --translate differs",
        )

    # Where nothing explains a difference, the translation is the /translation itself, whatever
    # the table, start codon or /transl_except (the mitochondria's stop codons completed by
    # the mRNA's poly-A tail).
    for record_id, n, _, translation, _, feature in expected:
        if translation is None or EXPLAINED & set(feature.qualifiers):
            continue
        counts["exact"] += 1
        checks.expect(
            translated.get((record_id, n)) == translation.upper(),
            f"{name}: {record_id} CDS {n}: --translate is not its /translation",
        )

    status, _, err = run(program, "--check-translations", "-a", str(path))
    checks.expect(status == 0 and "differs from" not in err, f"{name}: check: {err}")

    for ncbi_name in ncbi:
        ncbi_entries = fasta_entries(text_of(data / ncbi_name))
        ours = proteins if ncbi_name.endswith(".faa.gz") else entries
        checks.expect(
            [letters.upper() for _, letters in ncbi_entries]
            == [letters for _, letters in ours],
            f"{name}: differs from NCBI's {ncbi_name}",
        )
        counts["ncbi"] += len(ncbi_entries)


def planted_difference(program, path, work, checks):
    """A /translation with one residue changed fails the check, naming record and protein."""
    text = text_of(path)
    match = re.search(r'/protein_id="([^"]+)"(?:(?!\n     \S).)*?/translation="(\w)', text, re.S)
    if match is None:
        return False
    residue = "W" if match.group(2) != "W" else "A"
    changed = text[: match.start(2)] + residue + text[match.end(2) :]
    copy = Path(work) / ("changed-" + path.name.removesuffix(".gz"))
    copy.write_text(changed, encoding="latin-1")
    status, _, err = run(program, "--check-translations", "-a", str(copy))
    checks.expect(
        status == 1 and match.group(1) in err and "differs from" in err,
        f"{copy.name}: the changed /translation of {match.group(1)} passed: {status} {err}",
    )
    return True


def main():
    arguments, roots = parse_arguments(("data", "emboss", "records"))
    checks = Checks()
    counts = {"cds": 0, "proteins": 0, "translations": 0, "exact": 0, "ncbi": 0}
    planted = False
    rows = table_rows(arguments.sources)
    for folder, path, cells in located_files(arguments, roots, rows, checks.failures.append):
        form = cells[2].strip("`")
        ncbi = [] if cells[3] == "-" else [name.strip("` ") for name in cells[3].split(",")]
        compare_file(arguments.program, path, form, ncbi, roots["data"], checks, counts)
        if not planted and folder == "data":
            planted = planted_difference(arguments.program, path, arguments.work, checks)
    checks.expect(planted, "no file to plant a difference in")
    print(
        f"{counts['cds']} CDS, {counts['proteins']} proteins, {counts['translations']} "
        f"translations compared with Biopython, {counts['exact']} translations with their "
        f"/translation, {counts['ncbi']} entries with NCBI's files"
    )
    for failure in checks.failures:
        print("FAIL:", failure)
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
