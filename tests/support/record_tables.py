"""The tables of record files in a SOURCES.md, as the comparisons with Biopython walk them.

A table row names a file in its second cell, in backticks, and the folder it lies in in its
first: a name that the script's command line gives a folder for (--emboss DIR, --records DIR,
...). Both scripts take PROGRAM SOURCES.md, those folders, --work DIR and --records-named 0|1.
"""

import argparse
import os
from pathlib import Path


def parse_arguments(folders):
    """The command line, and the folder of each name of `folders`."""
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("sources")
    for folder in folders:
        parser.add_argument("--" + folder, required=True)
    parser.add_argument("--records-named", choices=("0", "1"), default="0")
    parser.add_argument("--work", required=True, help="a folder for the files the script makes")
    arguments = parser.parse_args()
    return arguments, {folder: Path(getattr(arguments, folder)) for folder in folders}


def table_rows(sources):
    """The cells of each row of the tables in `sources` that names a file, stripped."""
    rows = []
    for line in Path(sources).read_text(encoding="utf-8").splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) >= 5 and cells[1].startswith("`"):
            rows.append(cells)
    return rows


def located_files(arguments, roots, rows, fail):
    """(folder, path, cells) of the file of each row of `rows`, in order.

    A file that is missing is passed to `fail` as a message and left out, so that the tables
    and the packages stay one. Only the records folder may be missing, where the build did not
    name it and CI does not run; its rows are left out then.
    """
    records = roots.get("records")
    records_needed = arguments.records_named == "1" or os.environ.get("CI") == "true"
    skip_records = records is not None and not records.is_dir() and not records_needed
    if skip_records:
        print(f"records rows skipped: no folder {records}")
    for cells in rows:
        folder, name = cells[0], cells[1].strip("`")
        if folder == "records" and skip_records:
            continue
        path = roots[folder] / name
        if not path.is_file():
            fail(f"{folder}/{name}: missing (emboss-test and the records installed?)")
            continue
        yield folder, path, cells
