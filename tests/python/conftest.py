"""What the Python package's tests share: the records folder and temporary files."""
import os
import pathlib

import pytest


def records_dir():
    """The folder of real records with their expected outputs, or None to skip."""
    folder = pathlib.Path(os.environ.get("RAVELIND_RECORDS_DIR", ""))
    named = os.environ.get("RAVELIND_RECORDS_NAMED") == "1" or os.environ.get("CI") == "true"
    if folder.is_dir():
        return folder
    if named:
        raise RuntimeError(f"the records folder {folder} is missing")
    return None


def record_files():
    folder = records_dir()
    if folder is None:
        return []
    return sorted(path for path in folder.iterdir()
                  if path.is_file() and path.name != "SOURCES.md"
                  and not path.name.endswith((".ptn", ".outcome")))


@pytest.fixture
def records():
    folder = records_dir()
    if folder is None:
        pytest.skip("the records folder beside the checkout is missing")
    return folder


@pytest.fixture
def program():
    """The command line of the build tree, to compare with."""
    path = os.environ.get("RAVELIND_EXTRACT_PROGRAM", "")
    if not path:
        pytest.skip("RAVELIND_EXTRACT_PROGRAM does not name ravelind-extract")
    return path
