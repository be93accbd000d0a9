# Type stubs of the package ravelind, for editors and type checkers.
import os
from typing import BinaryIO, Iterable, Iterator, Literal, Optional, Union

__version__: str

Source = Union[str, os.PathLike[str], BinaryIO]

class Error(Exception): ...
class NoSequenceSection(Error): ...
class NoEndMarker(Error): ...
class UsageError(Error, ValueError): ...
class InvalidParameter(Error, ValueError): ...
class CompressedSourceDamaged(Error): ...

class FileError(Error, OSError):
    code: int

class Record:
    """One record of a source, with its chain."""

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
    def definition(self) -> str:
        """What the record's database writes after the identifier in FASTA: GenBank's
        definition without its final full stop, ENA's description, UniProtKB's protein name
        with its OS, OX, GN, PE and SV fields."""
    @property
    def layout(self) -> Literal["genbank", "embl", "uniprot"]:
        """The record's flat-file layout, told by its first header line."""
    @property
    def chain(self) -> bytes:
        """The residue letters of the record's sequence section."""

class RecordIterator(Iterator[Record]):
    def __iter__(self) -> RecordIterator: ...
    def __next__(self) -> Record: ...

Method = Literal["auto", "column", "filter"]

def records(
    source: Source,
    method: Method = "auto",
    *,
    indentation: str = "10",
    block_length: str = "10",
    block_separation: str = "1",
    keep_case: bool = True,
) -> RecordIterator:
    """The records of `source` (a path, or a binary file object with a fileno(), read where it
    stands), in order.

    "auto" reads each record by its own layout (GenBank/GenPept from ORIGIN, EMBL/ENA and
    UniProtKB from SQ); "column" and "filter" are the window's two methods. A gzip-compressed
    source is decompressed as it is read. Records without a sequence section, and ORIGIN lines
    the method passes over, are told once a source as a RuntimeWarning; a record that the next
    record's first line cuts short is told and passed over. Raises NoSequenceSection when the
    source has no record at all, NoEndMarker when it ends inside one (after yielding the
    records before it), CompressedSourceDamaged, InvalidParameter or FileError.
    """

def extract(
    source: Union[str, os.PathLike[str]],
    target: Union[str, os.PathLike[str]],
    method: Method = "column",
    *,
    indentation: str = "10",
    block_length: str = "10",
    block_separation: str = "1",
) -> None:
    """Writes the first record's chain of `source` into the chain file `target`, replacing it,
    exactly as the program ravelind's window does."""

def write_fasta(
    sources: Iterable[Union[str, os.PathLike[str]]],
    target: Union[str, os.PathLike[str]],
    method: Method = "auto",
    *,
    width: Optional[int] = None,
    keep_case: bool = False,
    ids: Optional[Iterable[str]] = None,
) -> None:
    """Writes every record of every source into the FASTA file `target`, as
    `ravelind-extract -a -f -o TARGET SOURCE...` does: each entry as its database writes it
    (NCBI 70 letters a line, ENA and UniProtKB 60, upper case), `width` and `keep_case` as
    --width and --keep-case, `ids` as --id (only the records of these ACCESSION.VERSION,
    accessions or entry names). A failing source does not stop the others; then the first
    failure is raised, or Error with the batch's reports (an ID found in no source, a record cut
    short)."""
