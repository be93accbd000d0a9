"""Residue letters from sequence records (GenBank/GenPept, EMBL/ENA, UniProtKB), fast and in
constant memory.

``records(source)`` iterates over the records of a file, compressed or not (gzip, xz, bzip2,
zstd), or of a file object such as ``sys.stdin.buffer``, each with its identifier, accession,
version, definition, layout and chain; ``write_fasta(sources, target)`` writes every record of the
sources as FASTA, as ``ravelind-extract -a -f -o TARGET`` does; ``extract(source, target)`` writes
the first record's chain into a chain file, exactly as the program ravelind's window does. The
reading, decompression and extraction run in compiled code without the interpreter's lock, so
threads that each read a file run in parallel.
"""


class Error(Exception):
    """An extraction failed; the message is the extraction's own."""


class NoSequenceSection(Error):
    """The source has no sequence section for the chosen method; nothing was written."""


class NoEndMarker(Error):
    """The source ends inside a sequence section; a target keeps what was written up to there."""


class UsageError(Error, ValueError):
    """The arguments ask for what cannot be done, such as a target that is a source; nothing was
    opened or written."""


class InvalidParameter(Error, ValueError):
    """A parameter of the column method is not an integer, or its period is zero."""


class CompressedSourceDamaged(Error):
    """The compressed data of the source (gzip, xz, bzip2, zstd) is cut short or damaged."""


class FileError(Error, OSError):
    """A file could not be opened, read, written or closed.

    ``errno`` is the system's error number, ``code`` the I/O error number the program reports
    (for example 32 for a target that is the source itself, or a file another run holds),
    ``filename`` the file as it was given.
    """

    code: int = 0


def _os_error_classes():
    """Python's OSError subclasses that an errno stands for, each in the order OSError knows."""
    found = []
    pending = [OSError]
    while pending:
        for subclass in pending.pop().__subclasses__():
            if subclass.__module__ == "builtins":
                found.append(subclass)
                pending.append(subclass)
    return found


# For each of them a FileError that is one too, as FileError.FileNotFoundError and so on, so that
# ``except FileNotFoundError`` catches a missing source as it catches open()'s.
for _base in _os_error_classes():
    _class = type(_base.__name__, (FileError, _base), {
        "__module__": __name__,
        "__qualname__": f"FileError.{_base.__name__}",
        "__doc__": f"A FileError that is also a {_base.__name__}.",
    })
    setattr(FileError, _base.__name__, _class)
del _base, _class


def _file_error(number, code, filename):
    """The FileError for the system's error `number`, in Python's words, as open() raises it."""
    import os

    base = type(OSError(number, ""))
    kind = getattr(FileError, base.__name__) if base is not OSError else FileError
    args = (number, os.strerror(number)) if filename is None else (
        number, os.strerror(number), filename)
    error = kind(*args)
    error.code = code
    return error


def _module_of_another_python(error):
    """The ImportError for a package whose compiled module this interpreter cannot take: its file
    name says which Python it was built for (_ravelind.cpython-311-x86_64-linux-gnu.so for
    CPython 3.11), and Python imports only a module named for itself."""
    import os
    import platform
    import re
    import sys

    folder = os.path.dirname(os.path.abspath(__file__))
    version = f"{sys.version_info[0]}.{sys.version_info[1]}"
    running = f"this Python ({platform.python_implementation()} {version}, {sys.executable})"
    build = f"build it for this one: {sys.executable} -m pip install SOURCE_FOLDER"
    built = sorted(name for name in os.listdir(folder)
                   if name.startswith("_ravelind.") and name.endswith(".so"))
    if not built:
        return ImportError(f"ravelind's compiled module is missing from {folder}; {build}",
                           name=error.name, path=folder)
    pythons = []
    for name in built:
        tag = re.fullmatch(r"_ravelind\.cpython-(\d)(\d+)[a-z]*-(.+)\.so", name)
        pythons.append(f"CPython {tag[1]}.{tag[2]} on {tag[3]}" if tag else name)
    return ImportError(f"ravelind's compiled module in {folder} was built for "
                       f"{' and '.join(pythons)}, not for {running}; {build}",
                       name=error.name, path=folder)


try:
    from ._ravelind import (  # noqa: E402
        Feature,
        FeatureIterator,
        Record,
        RecordIterator,
        __version__,
        extract,
        features,
        records,
        write_fasta,
    )
except ModuleNotFoundError as error:
    if error.name != f"{__name__}._ravelind":
        raise
    raise _module_of_another_python(error) from None

__all__ = [
    "CompressedSourceDamaged",
    "Error",
    "Feature",
    "FeatureIterator",
    "FileError",
    "InvalidParameter",
    "NoEndMarker",
    "NoSequenceSection",
    "Record",
    "RecordIterator",
    "UsageError",
    "__version__",
    "extract",
    "features",
    "records",
    "write_fasta",
]
