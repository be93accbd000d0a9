# Type stubs of the package ravelind, for editors and type checkers.
import os
from typing import BinaryIO, Iterator, Literal, Union

__version__: str

Source = Union[str, os.PathLike[str], BinaryIO]

class Error(Exception): ...
class NoSequenceSection(Error): ...
class NoEndMarker(Error): ...
class InvalidParameter(Error, ValueError): ...
class CompressedSourceDamaged(Error): ...

class FileError(Error, OSError):
    code: int

class Record:
    """One record of a source, with its chain."""

    @property
    def id(self) -> str:
        """The record's identifier: ACCESSION.VERSION as a rule."""
    @property
    def definition(self) -> str:
        """The record's definition, without its final full stop."""
    @property
    def chain(self) -> bytes:
        """The residue letters of the record's sequence section."""

class RecordIterator(Iterator[Record]):
    def __iter__(self) -> RecordIterator: ...
    def __next__(self) -> Record: ...

def records(
    source: Source,
    method: Literal["column", "filter"] = "filter",
    *,
    indentation: str = "10",
    block_length: str = "10",
    block_separation: str = "1",
    keep_case: bool = True,
) -> RecordIterator:
    """The records of `source` (a path, or a binary file object with a fileno()), in order.

    A gzip-compressed source is decompressed as it is read. Raises NoSequenceSection when the
    source has no record at all, NoEndMarker when it ends inside one (after yielding the
    records before it), CompressedSourceDamaged, InvalidParameter or FileError.
    """

def extract(
    source: Union[str, os.PathLike[str]],
    target: Union[str, os.PathLike[str]],
    method: Literal["column", "filter"] = "column",
    *,
    indentation: str = "10",
    block_length: str = "10",
    block_separation: str = "1",
) -> None:
    """Writes the first record's chain of `source` into the chain file `target`, replacing it,
    exactly as the program ravelind's window does."""
