"""The letters of every record that ravelind-extract -m auto -a reads, against Biopython's SeqIO.

Usage: compare_with_biopython.py PROGRAM SOURCES.md --emboss DIR --records DIR --fixtures DIR
       --work DIR [--records-named 0|1]
       (with tests/support on PYTHONPATH, for record_tables)

SOURCES.md lists the record files in tables, one row a file: | folder | file | format | use | why |,
the folder `emboss` (Debian's emboss-test package), `records` (the shared sample records) or
`fixtures` (the small records cut from public test data, in the repository), the
file's path in it, the SeqIO format name, and "compared" or "left out". Every compared file's
records must give the same letters, record by record and in order, compared case-insensitively;
a record that SeqIO reads without a sequence (a CONTIG record) must be one that the program skips
and reports. A listed file that is missing fails, so that the table and the package stay one;
the records folder alone may be missing where it was not named, and its rows are skipped then.
Last, every compared file that reads without a fault goes into one file, which must give each
record as its own file did, in order: layouts mixed as a release or a download mixes them.
"""

import subprocess
import sys
import warnings
from pathlib import Path

from Bio import BiopythonParserWarning, SeqIO
from Bio.Seq import UndefinedSequenceError

from record_tables import located_files, parse_arguments, table_rows


def reference_letters(path, form):
    """The letters of each record SeqIO reads; None for a record without a sequence."""
    letters = []
    for record in SeqIO.parse(path, form):
        try:
            letters.append(str(record.seq).upper())
        except UndefinedSequenceError:
            letters.append(None)
    return letters


def program_letters(program, path):
    """The letters of each FASTA entry the program writes, and its exit status."""
    run = subprocess.run(
        [program, "-m", "auto", "-a", "-f", "-w", "0", "-q", "-o", "-", str(path)],
        capture_output=True,
        check=False,
    )
    entries = []
    for line in run.stdout.decode("latin-1").split("\n"):
        if line.startswith(">"):
            entries.append("")
        elif line and entries:
            entries[-1] += line.upper()
    return entries, run.returncode, run.stderr.decode("utf-8", "replace")


def main():
    arguments, roots = parse_arguments(("emboss", "records", "fixtures"))
    program = arguments.program
    # Biopython's notes on the files' oddities are not this comparison's business.
    warnings.simplefilter("ignore", BiopythonParserWarning)
    failures = 0

    def fail(message):
        nonlocal failures
        failures += 1
        print(f"FAIL {message}")

    compared = 0
    whole = []  # the compared files that read without a fault, and their entries
    rows = [cells for cells in table_rows(arguments.sources) if cells[3] == "compared"]
    for folder, path, cells in located_files(arguments, roots, rows, fail):
        relative, form = cells[1].strip("`"), cells[2].strip("`")
        compared += 1
        try:
            everything = reference_letters(path, form)
        except Exception as error:  # pylint: disable=broad-except
            failures += 1
            print(f"FAIL {folder}/{relative}: Biopython cannot read it ({type(error).__name__}: {error})")
            continue
        expected = [letters for letters in everything if letters is not None]
        skipped = len(everything) - len(expected)
        entries, status, errors = program_letters(program, path)
        problems = []
        if not expected:
            # No record with a sequence: the program's no-start error says so.
            if status != 1 or "No sequence section found in the source" not in errors:
                problems.append(f"exit status {status} without a record: {errors.strip()}")
        elif status != 0:
            problems.append(f"exit status {status}: {errors.strip()}")
        if len(entries) != len(expected):
            problems.append(f"{len(entries)} entries, Biopython {len(expected)} records")
        for number, (got, want) in enumerate(zip(entries, expected), start=1):
            if got != want:
                problems.append(f"record {number}: {len(got)} letters, Biopython {len(want)}")
        if expected and skipped and f"{skipped} record" not in errors:
            problems.append(f"{skipped} records without a sequence not reported as skipped")
        if problems:
            failures += 1
            print(f"FAIL {folder}/{relative} ({form}): " + "; ".join(problems))
        else:
            print(f"ok   {folder}/{relative} ({form}): {len(expected)} records")
            whole.append((path, entries))
    # Every layout in one file: each record as in its own file, in order.
    if whole:
        mixed = Path(arguments.work) / "mixed-layouts.txt"
        parts = [path.read_bytes() for path, _ in whole]
        mixed.write_bytes(b"".join(part if part.endswith((b"\n", b"\r")) else part + b"\n"
                                   for part in parts))
        entries, status, _ = program_letters(program, mixed)
        compared += 1
        if status != 0 or entries != [entry for _, each in whole for entry in each]:
            failures += 1
            print(f"FAIL every compared file in one: {len(entries)} entries, status {status}")
        else:
            print(f"ok   every compared file in one: {len(entries)} records")
    print(f"{compared - failures} passed, {failures} failed")
    return 1 if failures or compared == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
