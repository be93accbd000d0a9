# Type stubs of the package ravelind, for editors and type checkers.
import builtins
import os
from types import TracebackType
from typing import (
    Iterable,
    Iterator,
    Literal,
    Optional,
    Protocol,
    Type,
    Union,
    final,
)

__version__: str

# A path as open() takes one.
_Path = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]

class _BinaryReader(Protocol):
    """A binary file object: an open(..., "rb") file, gzip.open(), bz2.open(), io.BytesIO, a
    socket's makefile("rb"), or any object whose read() gives bytes (readinto1, readinto or
    read1 are used where it has them). A text file object is a TypeError."""

    def read(self, size: int = ..., /) -> bytes: ...

_Source = Union[_Path, _BinaryReader]

class _FileWithDescriptor(Protocol):
    """A binary file object over a descriptor, such as an open(..., "wb") file."""

    def fileno(self) -> int: ...

class _CompiledClass(type):
    """The metaclass of the compiled module's pybind11 classes."""

class Error(Exception): ...
class NoSequenceSection(Error): ...
class NoEndMarker(Error): ...
class UsageError(Error, ValueError): ...
class InvalidParameter(Error, ValueError): ...
class CompressedSourceDamaged(Error): ...

class FileError(Error, OSError):
    """Raised as FileError.FileNotFoundError, FileError.IsADirectoryError, ... (each also the
    OSError subclass of its name) where Python has one for the errno."""

    code: int

    # One for each OSError subclass of Python's, that one too.
    class BlockingIOError(FileError, builtins.BlockingIOError): ...
    class ChildProcessError(FileError, builtins.ChildProcessError): ...
    class ConnectionError(FileError, builtins.ConnectionError): ...
    class FileExistsError(FileError, builtins.FileExistsError): ...
    class FileNotFoundError(FileError, builtins.FileNotFoundError): ...
    class InterruptedError(FileError, builtins.InterruptedError): ...
    class IsADirectoryError(FileError, builtins.IsADirectoryError): ...
    class NotADirectoryError(FileError, builtins.NotADirectoryError): ...
    class PermissionError(FileError, builtins.PermissionError): ...
    class ProcessLookupError(FileError, builtins.ProcessLookupError): ...
    class TimeoutError(FileError, builtins.TimeoutError): ...
    class BrokenPipeError(FileError, builtins.BrokenPipeError): ...
    class ConnectionAbortedError(FileError, builtins.ConnectionAbortedError): ...
    class ConnectionRefusedError(FileError, builtins.ConnectionRefusedError): ...
    class ConnectionResetError(FileError, builtins.ConnectionResetError): ...

_Layout = Literal["genbank", "embl", "uniprot"]

@final
class Record:
    """One record of a source, with its chain. Records compare, hash and pickle by their
    fields; len() is the chain's length."""

    def __init__(
        self,
        id: str = "",
        accession: str = "",
        version: str = "",
        name: str = "",
        definition: str = "",
        layout: _Layout = "genbank",
        chain: bytes = b"",
        database: str = "",
    ) -> None: ...
    @property
    def id(self) -> str:
        """ACCESSION.VERSION (UniProtKB: the accession), else the accession, else the entry
        name; empty when the record names none."""
    @property
    def accession(self) -> str:
        """The record's first accession."""
    @property
    def version(self) -> str:
        """The sequence version, or empty when the record gives none."""
    @property
    def name(self) -> str:
        """The entry's name: GenBank's LOCUS name, the first word of an EMBL or UniProtKB ID
        line."""
    @property
    def definition(self) -> str:
        """What the record's database writes after the identifier in FASTA: GenBank's
        definition without its final full stop, ENA's description, UniProtKB's protein name
        with its OS, OX, GN, PE and SV fields."""
    @property
    def layout(self) -> _Layout:
        """The record's flat-file layout, told by its first header line."""
    @property
    def database(self) -> str:
        """UniProtKB's section, "sp" (reviewed) or "tr" (unreviewed); empty otherwise."""
    @property
    def chain(self) -> bytes:
        """The residue letters of the record's sequence section."""
    def __len__(self) -> int: ...
    def __eq__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...

@final
class RecordIterator(Iterator[Record]):
    def __iter__(self) -> RecordIterator: ...
    def __next__(self) -> Record: ...
    def close(self) -> None: ...
    def __enter__(self) -> RecordIterator: ...
    def __exit__(
        self,
        kind: Optional[Type[BaseException]],
        value: Optional[BaseException],
        traceback: Optional[TracebackType],
    ) -> None: ...

_Method = Literal["auto", "column", "filter"]
_Parameter = Union[int, str]

def records(
    source: _Source,
    method: _Method = "auto",
    *,
    indentation: _Parameter = "10",
    block_length: _Parameter = "10",
    block_separation: _Parameter = "1",
    keep_case: bool = False,
    encoding: str = "utf-8",
    errors: str = "strict",
) -> RecordIterator:
    """The records of `source`, in order: a path, or a binary file object read from where it
    stands (its position is left where the reading ended).

    "auto" reads each record by its own layout (GenBank/GenPept from ORIGIN, EMBL/ENA and
    UniProtKB from SQ); "column" and "filter" are the window's two methods. The chains are in
    upper case, as the databases write FASTA and as Biopython gives sequences; keep_case=True
    gives the letters as the record holds them. Header texts are decoded by `encoding` and
    `errors` as open() decodes. A gzip, xz, bzip2 or zstd source is decompressed as it is read. A
    source that cannot be opened raises at the call. Records without a sequence section, and
    ORIGIN lines the method passes over, are told once a source as a RuntimeWarning; a record
    that the next record's first line cuts short is told and passed over. Raises
    NoSequenceSection when the source has no record at all, NoEndMarker when it ends inside one
    (after yielding the records before it), CompressedSourceDamaged, InvalidParameter,
    FileError or UnicodeDecodeError (for the record whose header does not decode).
    """

def extract(
    source: _Source,
    target: Union[_Path, _FileWithDescriptor],
    method: _Method = "auto",
    *,
    indentation: _Parameter = "10",
    block_length: _Parameter = "10",
    block_separation: _Parameter = "1",
) -> None:
    """Writes the first record's chain of `source` into the chain file `target`, replacing it,
    as the program ravelind's window does with method="column". `source` is read as records()
    reads it, a file object from where it stands (io.BytesIO and gzip.open() too), Python's own
    file over a pipe, socket or terminal through its descriptor; a target file object must
    have a descriptor (fileno())."""

def write_fasta(
    sources: Union[_Path, Iterable[_Path], Iterable[Record]],
    target: _Path,
    method: _Method = "auto",
    *,
    width: Optional[int] = None,
    keep_case: bool = False,
    ids: Optional[Iterable[str]] = None,
    jobs: int = 1,
) -> None:
    """Writes every record of every source into the FASTA file `target`, as
    `ravelind-extract -a -f -o TARGET SOURCE...` does: each entry as its database writes it
    (NCBI 70 letters a line, ENA and UniProtKB 60, upper case), `width` and `keep_case` as
    --width and --keep-case, `ids` as --id (only the records of these ACCESSION.VERSION,
    accessions or entry names), `jobs` as -j (sources at once, 0: one a processor; the file
    is the same). A single path is one source; a file object is a TypeError. `sources` may instead be an
    iterable of Records (records() filtered in Python, or Record(...)), each written as the
    command line writes its entry. A failing source does not stop the others; then the first
    failure is raised, or Error with the batch's reports (an ID found in no source, a record
    cut short)."""

class Feature(metaclass=_CompiledClass):
    """One feature of a record, with its bases; pickles."""

    @property
    def record_id(self) -> str:
        """The record's ACCESSION.VERSION."""
    @property
    def key(self) -> str:
        """The feature's key: "CDS", "tRNA", ..."""
    @property
    def location(self) -> str:
        """The location as the record writes it, without spaces."""
    @property
    def parts(self) -> list[tuple[int, int, int]]:
        """(start, end, strand) of each part in the order the feature reads them: 1-based and
        inclusive, strand 1 or -1."""
    @property
    def qualifiers(self) -> dict[str, list[str]]:
        """Every qualifier's values, a list for each name, in order."""
    @property
    def sequence(self) -> bytes:
        """The bases of the location, as the record writes them."""
    @property
    def translation(self) -> Optional[bytes]:
        """/translation, or with translate=True the translation of the bases; None for a
        feature without one."""

@final
class FeatureIterator(Iterator[Feature]):
    """The features of one source, in order, read on a thread of their own; shared by threads,
    ravelind.Error in a child of os.fork(), a context manager."""

    def __iter__(self) -> FeatureIterator: ...
    def __next__(self) -> Feature: ...
    def close(self) -> None: ...
    def __enter__(self) -> FeatureIterator: ...
    def __exit__(
        self,
        kind: Optional[Type[BaseException]],
        value: Optional[BaseException],
        traceback: Optional[TracebackType],
    ) -> None: ...

def features(
    source: _Source,
    keys: Iterable[str] = ...,
    translate: bool = False,
) -> FeatureIterator:
    """The features of these keys (by default ["CDS"]) of every record of `source` (a path,
    compressed or not: gzip, xz, bzip2, zstd, or a binary file object, as records() takes
    them), as ravelind-extract --cds and --translate read them, streamed as records() streams
    records; features that fail or lie on other records, and /transl_except out of their CDS's
    reading frame (with translate=True), are warned of (RuntimeWarning)."""
